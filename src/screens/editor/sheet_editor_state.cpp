/*
 * Applies the edits of one sheet and decides when to ask for it to be stored. The setters write
 * into the sheet itself and then call changed(), which stamps it, records it as unsaved and
 * restarts the delay that ends in saveRequested; nothing here writes to storage. The section
 * models keep no scores of their own but read them through the editor's sheet. A new date or a new
 * list of the athlete's sheets runs findPreviousSheet(), which tells the models to refresh their
 * comparison. dispose() stops the delay and makes the last request.
 */
#include "screens/editor/sheet_editor_state.h"

#include "models/athlete_progress.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "screens/sheet_photo_provider.h"
#include "services/unsaved_edits.h"

#include <algorithm>

// The editor is the QObject parent and also holds the model as a member. Members are destroyed
// before the parent deletes its children, and leave the child list as they go, so nothing is
// deleted twice. The span does not own the definitions, which must outlive the model.
AssessmentListModel::AssessmentListModel(
    SheetEditorState &editor, std::span<const AssessmentDefinition> definitions)
    : QAbstractListModel(&editor)
    , m_editor(editor)
    , m_definitions(definitions)
{ }

int AssessmentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

// Null for a row out of range, including the -1 of an invalid index. Otherwise it points at the
// sheet's own entry, so the setters below change the sheet directly through it.
AssessmentEntry *AssessmentListModel::entryAt(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return &m_editor.sheet()->entry(m_definitions[std::size_t(row)].id.toString());
}

QVariant AssessmentListModel::data(const QModelIndex &index, int role) const
{
    const AssessmentEntry *entry = entryAt(index.row());
    if (!entry)
        return {};
    const AssessmentDefinition &definition = m_definitions[std::size_t(index.row())];
    switch (role) {
    case ItemIdRole:
        return definition.id.toString();
    case NumberRole:
        return index.row() + 1;
    case LabelRole:
        return definition.label.toString();
    case ScoreRole:
        return entry->score;
    case PriorityRole:
        return entry->priority;
    case NotesRole:
        return entry->notes;
    }
    return {};
}

QHash<int, QByteArray> AssessmentListModel::roleNames() const
{
    return { { ItemIdRole, "itemId" }, { NumberRole, "number" }, { LabelRole, "label" },
        { ScoreRole, "score" }, { PriorityRole, "priority" }, { NotesRole, "notes" } };
}

QList<int> AssessmentListModel::scores() const
{
    QList<int> list;
    list.reserve(count());
    for (int row = 0; row < count(); ++row)
        list.append(entryAt(row)->score);
    return list;
}

// Gives one score per definition, with notScored where the earlier sheet has no entry, so the list
// is as long as scores(). The radar draws no comparison when the lengths differ.
QList<int> AssessmentListModel::previousScores() const
{
    QList<int> list;
    const SheetPtr &previous = m_editor.previousSheet();
    if (!previous)
        return list;
    list.reserve(count());
    for (const AssessmentDefinition &definition : m_definitions) {
        const AssessmentEntry *entry = std::as_const(*previous).assessments().find(definition.id);
        list.append(entry ? entry->score : AssessmentScale::notScored);
    }
    return list;
}

bool AssessmentListModel::previousRatesAny() const
{
    // With no previous sheet the list is empty and any_of gives false.
    const QList<int> previous = previousScores();
    return std::any_of(previous.begin(), previous.end(),
        [](int score) { return score >= AssessmentScale::minScore && score <= AssessmentScale::maxScore; });
}

QString AssessmentListModel::comparisonLegend() const
{
    const SheetPtr &previous = m_editor.previousSheet();
    if (!previous)
        return {};
    // An undated sheet's date would be its creation, which the coach never gave it.
    QString legend = QStringLiteral("Scheda precedente senza data");
    if (AthleteProgress::hasOwnDate(*previous))
        legend = QStringLiteral("Scheda precedente del ")
            + AthleteProgress::displayDate(previous->sheetDate().date());
    if (!previousRatesAny())
        legend += QStringLiteral(": nessun valore");
    return legend;
}

// An unknown row or a score outside the scale is ignored, without a save or a signal. dataChanged
// refreshes the one row, while scoresChanged is for those who read the whole list through the
// scores property.
void AssessmentListModel::setScore(int row, int score)
{
    AssessmentEntry *entry = entryAt(row);
    if (!entry || score < AssessmentScale::minScore || score > AssessmentScale::maxScore)
        return;
    entry->score = score;
    m_editor.changed();
    emit dataChanged(index(row), index(row), { ScoreRole });
    emit scoresChanged();
}

void AssessmentListModel::setPriority(int row, const QString &code)
{
    AssessmentEntry *entry = entryAt(row);
    // Only a code from the catalogue is stored; anything else leaves the entry as it was.
    const bool known = std::any_of(priorityChoices.begin(), priorityChoices.end(),
        [&code](const PriorityChoice &choice) { return choice.code == code; });
    if (!entry || !known)
        return;
    entry->priority = code;
    m_editor.changed();
    emit dataChanged(index(row), index(row), { PriorityRole });
}

void AssessmentListModel::setNotes(int row, const QString &notes)
{
    AssessmentEntry *entry = entryAt(row);
    if (!entry)
        return;
    entry->notes = notes;
    m_editor.changed();
}

// The section models and m_pdf receive the editor while it is still being built. Their
// constructors only store the reference and use it as parent, and must not call into it.
SheetEditorState::SheetEditorState(SheetPtr sheet, const BrandingSettings &branding, const Clock &clock,
    FileDialogs &fileDialogs, PrintService &printer, SheetPhotos &photos, UnsavedEdits &unsavedEdits,
    QObject *parent)
    : PageRequest(parent)
    , m_sheet(std::move(sheet))
    , m_brandingTitle(branding.title())
    , m_logoBytes(branding.logoBytes())
    , m_clock(clock)
    , m_fileDialogs(fileDialogs)
    , m_photos(photos)
    , m_unsavedEdits(unsavedEdits)
    , m_fundamentals(*this, fundamentalsDefinitions)
    , m_execution(*this, executionDefinitions)
    , m_mental(*this, mentalDefinitions)
    , m_pdf(*this, fileDialogs, printer)
{
    if (m_logoBytes && !m_logoBytes->isEmpty())
        m_logoSource = m_photos.publishLogo(*m_logoBytes);
    m_photos.publish(*m_sheet);
    m_saveTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the typist has really paused.
    m_saveTimer.setTimerType(Qt::PreciseTimer);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &SheetEditorState::saveRequested);
    // A new date can put another sheet right before this one.
    connect(this, &SheetEditorState::sheetDateChanged, this, &SheetEditorState::findPreviousSheet);
}

void SheetEditorState::setAthleteSheets(std::vector<SheetPtr> sheets)
{
    // Kept after the first search, because a later change of date searches the same list again.
    m_athleteSheets = std::move(sheets);
    findPreviousSheet();
}

void SheetEditorState::findPreviousSheet()
{
    SheetPtr previous = AthleteProgress::previousSheet(*m_sheet, m_athleteSheets);
    // Compares the pointers, not the contents: the same earlier sheet with other scores in it
    // sends no signal.
    if (previous == m_previousSheet)
        return;
    m_previousSheet = std::move(previous);
    emit previousSheetChanged();
    // This one signal also refreshes the legend and previousRatesAny, which depend on the same
    // sheet.
    for (AssessmentListModel *model : { &m_fundamentals, &m_execution, &m_mental })
        emit model->previousScoresChanged();
}

void SheetEditorState::setCompareWithPrevious(bool on)
{
    if (on == m_compareWithPrevious)
        return;
    m_compareWithPrevious = on;
    emit compareWithPreviousChanged();
}

void SheetEditorState::chooseCompareWithPrevious(bool on)
{
    if (on == m_compareWithPrevious)
        return;
    // The state changes before the choice is announced, so a listener already reads the new value.
    setCompareWithPrevious(on);
    emit compareWithPreviousChosen(on);
}

// Destruction by itself requests no save; dispose() does that.
SheetEditorState::~SheetEditorState() = default;

void SheetEditorState::setSectionIndex(int index)
{
    if (index < 0 || index >= sectionCount || index == m_sectionIndex)
        return;
    m_sectionIndex = index;
    emit sectionIndexChanged();
}

QString SheetEditorState::photoSource() const
{
    return SheetPhotoProvider::coverSourceFor(*m_sheet);
}

// The signals come last, so that whoever reads the name or the date on them gets the new value. A
// change of date also starts a new search for the previous sheet.
void SheetEditorState::setText(const QString &key, const QString &value)
{
    m_sheet->setField(key, value, m_clock);
    changed();
    if (key == u"nome" || key == u"cognome")
        emit displayNameChanged();
    else if (key == u"dataScheda")
        emit sheetDateChanged();
}

void SheetEditorState::setCheck(const QString &key, bool value)
{
    m_sheet->setCheck(key, value, m_clock);
    changed();
}

// Each call restarts the full delay: edits at 0, 300 and 600 ms lead to one request at 1050 ms. An
// edit after dispose() is still stamped and recorded as unsaved, but starts no timer.
void SheetEditorState::changed()
{
    m_sheet->touch(m_clock);
    m_unsavedEdits.edited(m_sheet);
    if (!m_disposed)
        m_saveTimer.start();
}

void SheetEditorState::save()
{
    emit saveRequested();
}

void SheetEditorState::pickPhoto()
{
    // Returns before the user has chosen; the rest runs when the dialog answers. No bytes or an
    // empty file leaves the photo as it was, without a message.
    Async::on(this, m_fileDialogs.openFile(QString(), readableImageFilter()))
        .then([this](const std::optional<QByteArray> &bytes) {
            if (!bytes || bytes->isEmpty())
                return;
            // The dialog filters by name only; a picture that cannot be drawn would leave an
            // empty tile here and a gap in the report.
            if (!isReadableImage(*bytes)) {
                emit messageRequested(
                    QStringLiteral("Foto non cambiata: il file scelto non è un\u2019immagine leggibile"));
                return;
            }
            m_sheet->setPhotoBytes(*bytes);
            // Publishing takes the sheet, so the new bytes must be in it already; photoChanged
            // follows at the end, when photoSource() is read again.
            m_photos.publish(*m_sheet);
            changed();
            emit photoChanged();
        })
        .onFailed([this](const std::exception &error) {
            emit messageRequested(QStringLiteral("Foto non cambiata: impossibile leggere il file scelto (%1)")
                                      .arg(QString::fromUtf8(error.what())));
        });
}

void SheetEditorState::removePhoto()
{
    m_sheet->setPhotoBytes(std::nullopt);
    changed();
    emit photoChanged();
}

void SheetEditorState::dispose()
{
    if (m_disposed)
        return;
    // Set before the request goes out, so that an edit made in response cannot start the timer
    // again. It also silences PDF errors that arrive later. A second call does nothing, and the
    // page is marked closed only after the save has been requested.
    m_disposed = true;
    m_saveTimer.stop();
    emit saveRequested();
    markClosed();
}
