#include "screens/home/home_screen.h"

#include "app/router.h"
#include "database/app_database.h"
#include "library/sheet_library.h"
#include "models/athlete_progress.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/page_requests.h"
#include "screens/sheet_photo_provider.h"
#include "screens/squad/squad_page_state.h"
#include "services/unsaved_edits.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

HomeScreenState::HomeScreenState(RootSettings &app, HomeServices services, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_services(services)
    , m_router(services.router)
    , m_repository(services.database)
    , m_grid(services.library)
    , m_notes(services.database, services.library)
{ }

HomeScreenState::~HomeScreenState() = default;

QString HomeScreenState::isoDate(const LocalDateTime &date)
{
    return isoDateText(date.date());
}

const std::vector<SheetPtr> &HomeScreenState::sheets() const
{
    return m_services.library.sheets();
}

QFuture<void> HomeScreenState::load()
{
    struct Summaries
    {
        std::vector<SheetPtr> sheets;
        std::vector<AthleteGroup> groups;
    };
    // First what the grid shows, grouped and sorted where it was read: with thousands of
    // sheets that would hold up the window's frames. Reading every row of every sheet takes
    // a good deal longer; it is asked for at once and queued behind, on the one database
    // worker, and given to the same sheets when it comes.
    QFuture<Summaries> summaries = m_services.database.run([](Sqlite::Connection &connection) {
        std::vector<SheetPtr> sheets = SheetRepository::findSummaries(connection);
        std::vector<AthleteGroup> groups = HomeAthleteGrid::visibleAthletes(sheets, QString());
        return Summaries { std::move(sheets), std::move(groups) };
    });
    QFuture<std::vector<SheetPtr>> whole = m_services.database.run([](Sqlite::Connection &connection) {
        return SheetRepository::findAll(connection, SheetRepository::Photos::Skip);
    });
    QFuture<void> loaded
        = Async::on(this, summaries)
              .then([this, whole](Summaries loaded) {
                  if (m_loading) {
                      m_loading = false;
                      emit loadingChanged();
                  }
                  m_services.photos.publish(loaded.sheets);
                  m_services.library.reset(std::move(loaded.sheets), std::move(loaded.groups));
                  return Async::on(this, whole);
              })
              .unwrap()
              .then([this](std::vector<SheetPtr> wholeSheets) {
                  completeSummaries(std::move(wholeSheets));
                  // Sheets written by an import, a restore or another program since the index
                  // last saw them.
                  m_notes.catchUp();
                  if (!m_recoveryOffered) {
                      m_recoveryOffered = true;
                      offerRecovery();
                  }
              });
    m_wholeLoad = loaded;
    return loaded;
}

void HomeScreenState::completeSummaries(std::vector<SheetPtr> wholeSheets)
{
    QHash<QString, AthleteSheet *> byId;
    byId.reserve(qsizetype(wholeSheets.size()));
    for (const SheetPtr &sheet : wholeSheets)
        byId.insert(sheet->id(), sheet.get());
    // A sheet deleted meanwhile is no longer in the library; one added meanwhile was whole.
    for (const SheetPtr &sheet : m_services.library.sheets()) {
        if (!sheet->isSummary())
            continue;
        if (AthleteSheet *read = byId.value(sheet->id()))
            sheet->completeWith(std::move(*read));
    }
}

QFuture<void> HomeScreenState::offerRecovery()
{
    UnsavedEdits &unsaved = m_services.unsavedEdits;
    const QString path = unsaved.recoveryFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QtFuture::makeReadyFuture();
    // Read off the window's thread: the file holds whole sheets, photos included.
    QFuture<std::vector<AthleteSheet>> read
        = Async::run([path] { return UnsavedEdits::readRecoveryFile(path); });
    return Async::on(this, read)
        .then([this](std::vector<AthleteSheet> sheets) -> QFuture<void> {
            if (sheets.empty())
                return QtFuture::makeReadyFuture();
            m_services.unsavedEdits.setOffered(sheets);
            QStringList names;
            for (const AthleteSheet &sheet : sheets)
                names.append(sheet.displayName() + QStringLiteral(" (")
                    + AthleteProgress::displayDate(sheet.sheetDate().date()) + QLatin1Char(')'));
            const QString what = sheets.size() == 1
                ? QStringLiteral("Alla chiusura precedente non è stato possibile salvare le modifiche di una "
                                 "scheda: ")
                : QStringLiteral("Alla chiusura precedente non è stato possibile salvare le modifiche di %1 "
                                 "schede: ")
                      .arg(sheets.size());
            auto *request = new ConfirmationRequest(QStringLiteral("Modifiche non salvate"),
                what + names.join(QStringLiteral(", ")) + QStringLiteral(".\n\nRipristinarle ora?"),
                QStringLiteral("Ripristina"), this);
            request->setCancelLabel(QStringLiteral("Scarta"));
            request->setDismissible(false);
            QFuture<bool> answer = request->answer();
            emit m_router.confirmationRequested(request);
            return Async::on(this, answer)
                .then([this, request, sheets = std::move(sheets)](bool restore) -> QFuture<void> {
                    request->deleteLater();
                    if (!restore) {
                        m_services.unsavedEdits.offerAnswered();
                        return QtFuture::makeReadyFuture();
                    }
                    return restoreRecovered(sheets);
                })
                .unwrap();
        })
        .unwrap();
}

QFuture<void> HomeScreenState::restoreRecovered(const std::vector<AthleteSheet> &sheets)
{
    // Each sheet replaces what is stored under its id, as a save from the editor would.
    const std::vector<AthleteSheet> copies = sheets;
    QFuture<void> restored = m_services.database.run([copies](Sqlite::Connection &connection) {
        for (const AthleteSheet &sheet : copies)
            SheetRepository::save(connection, sheet);
    });
    return Async::on(this, restored)
        .then([this](QFuture<void> done) -> QFuture<void> {
            try {
                done.waitForFinished();
            } catch (const std::exception &error) {
                // The file stays for the next start.
                emit m_router.messageRequested(
                    QStringLiteral("Ripristino non riuscito: ") + QString::fromUtf8(error.what()));
                return QtFuture::makeReadyFuture();
            }
            m_services.unsavedEdits.offerAnswered();
            emit m_router.messageRequested(QStringLiteral("Modifiche ripristinate"));
            return load();
        })
        .unwrap();
}

QFuture<void> HomeScreenState::newSheet()
{
    const qint64 now = m_services.clock.nowEpochMicros();
    const LocalDateTime local = LocalDateTime::fromEpochMicros(now);
    const Technician author = m_technician.value_or(Technician {});
    auto sheet = std::make_shared<AthleteSheet>(AthleteSheet::Init {
        .id = QString::number(now),
        .createdAt = local,
        .updatedAt = local,
        .fields = { { QStringLiteral("dataScheda"), isoDate(local) } },
        .authorFirstName = author.firstName,
        .authorLastName = author.lastName,
    });
    return appendSaveAndOpen(sheet);
}

QFuture<void> HomeScreenState::newSheetFor(const SheetPtr &representative)
{
    const AthleteSheet templ
        = AthleteSheet::newForAthlete(*representative, m_services.clock.nowEpochMicros());
    const Technician author = m_technician.value_or(Technician {});
    auto sheet = std::make_shared<AthleteSheet>(AthleteSheet::Init {
        .id = templ.id(),
        .createdAt = templ.createdAt(),
        .updatedAt = templ.updatedAt(),
        .fields = templ.fields(),
        .photoBytes = templ.photoBytes(),
        .authorFirstName = author.firstName,
        .authorLastName = author.lastName,
    });
    return appendSaveAndOpen(sheet);
}

QFuture<void> HomeScreenState::appendSaveAndOpen(const SheetPtr &sheet)
{
    return Async::on(this, m_repository.save(*sheet))
        .then([this, sheet](QFuture<void> saved) -> QFuture<void> {
            try {
                saved.waitForFinished();
            } catch (const std::exception &error) {
                // Nothing was stored and nothing typed yet: the blank sheet is dropped, and the
                // button works again once the fault is mended.
                emit m_router.messageRequested(QStringLiteral("Creazione della scheda non riuscita: ")
                    + QString::fromUtf8(error.what()));
                return QtFuture::makeReadyFuture();
            }
            m_services.library.add(sheet);
            return openSheet(sheet);
        })
        .unwrap();
}

QFuture<void> HomeScreenState::openSheet(const SheetPtr &sheet, int sectionIndex)
{
    m_services.photos.publish(*sheet);
    auto *editor = new SheetEditorState(sheet, m_app.branding(), m_services.clock, m_services.fileDialogs,
        m_services.printer, m_services.photos, m_services.unsavedEdits, this);
    connect(editor->pdf(), &PdfActions::messageRequested, &m_router, &Router::messageRequested);
    connect(editor, &SheetEditorState::saveRequested, this, [this, sheet] { saveEdited(sheet); });
    const AthletePtr athlete = m_services.library.athlete(sheet->athleteKey());
    editor->setAthleteSheets(athlete ? athlete->sheets : std::vector<SheetPtr> { sheet });
    editor->setCompareWithPrevious(m_app.radarComparison());
    editor->setSectionIndex(sectionIndex);
    connect(editor, &SheetEditorState::compareWithPreviousChosen, this,
        [this](bool on) { m_app.changeRadarComparison(on); });
    connect(editor, &SheetEditorState::messageRequested, &m_router, &Router::messageRequested);
    m_router.pageOpened();
    QFuture<void> closed = editor->closed();
    emit m_router.editorRequested(editor);
    auto storeOnClosing = [this, sheet, editor] {
        m_router.pageClosed();
        editor->deleteLater();
        // Stored once more on closing, changed or not.
        return saveEdited(sheet);
    };
    return Async::on(this, closed).then(storeOnClosing).unwrap();
}

QFuture<void> HomeScreenState::saveEdited(const SheetPtr &sheet)
{
    // The edits stay in memory after a failure, and in the list of unsaved edits, which
    // stores them once the fault clears, editor open or not. One message per run of failures
    // is enough: typing would otherwise repeat it at every pause.
    return Async::on(this, m_services.unsavedEdits.store(sheet))
        .then([this, sheet] {
            m_saveFailureShown = false;
            // The one sheet and its athlete change on show; the photo is published again in
            // case it was replaced.
            m_services.photos.publish(*sheet);
            m_services.library.changed(sheet);
        })
        .onFailed([this](const std::exception &error) {
            if (m_saveFailureShown)
                return;
            m_saveFailureShown = true;
            emit m_router.messageRequested(
                QStringLiteral("Salvataggio non riuscito: ") + QString::fromUtf8(error.what()));
        });
}

QFuture<void> HomeScreenState::openAthlete(const AthleteGroup &group)
{
    if (group.sheets.empty())
        return QtFuture::makeReadyFuture();
    const std::vector<SheetPtr> sheets = group.sheets;
    return onceWhole(sheets, [this, sheets] { return showPicker(sheets); });
}

QFuture<void> HomeScreenState::onceWhole(const std::vector<SheetPtr> &sheets, std::function<QFuture<void>()> open)
{
    const auto summary = [](const SheetPtr &sheet) { return sheet->isSummary(); };
    if (std::none_of(sheets.begin(), sheets.end(), summary))
        return open();
    // A moment after the start the sheets are not read whole yet: the page opens once they
    // are. A read that failed has said so already, where the grid was.
    return Async::on(this, m_wholeLoad)
        .then([sheets, summary, open = std::move(open)](QFuture<void> loaded) -> QFuture<void> {
            try {
                loaded.waitForFinished();
            } catch (const std::exception &) {
                return QtFuture::makeReadyFuture();
            }
            if (loaded.isCanceled() || std::any_of(sheets.begin(), sheets.end(), summary))
                return QtFuture::makeReadyFuture();
            return open();
        })
        .unwrap();
}

void HomeScreenState::openNoteAt(int row)
{
    if (row < 0 || row >= m_notes.count())
        return;
    const NoteSearchModel::Row &note = m_notes.row(row);
    const SheetPtr sheet = note.sheet;
    const int sectionIndex = note.section - 1;
    onceWhole({ sheet }, [this, sheet, sectionIndex] {
        // Deleted while it was being read.
        if (!m_services.library.holds(sheet))
            return QtFuture::makeReadyFuture();
        return openSheet(sheet, sectionIndex);
    });
}

QFuture<void> HomeScreenState::showPicker(const std::vector<SheetPtr> &sheets)
{
    auto *picker = new AthleteSheetPickerState(sheets, this);
    const SheetPtr first = sheets.front();
    connect(picker, &AthleteSheetPickerState::openSheetRequested, this,
        [this](const SheetPtr &s) { openSheet(s); });
    connect(picker, &AthleteSheetPickerState::deleteSheetRequested, this,
        [this](const SheetPtr &s) { deleteSheets({ s }); });
    connect(picker, &AthleteSheetPickerState::newSheetRequested, this, [this, first] {
        emit m_router.closeTopPageRequested();
        newSheetFor(first);
    });
    connect(picker, &AthleteSheetPickerState::progressRequested, this,
        [this, picker] { openProgress(picker->sheets()); });
    connect(&m_services.library, &SheetLibrary::sheetChanged, picker, &AthleteSheetPickerState::sheetChanged);
    m_router.pageOpened();
    QFuture<void> closed = picker->closed();
    emit m_router.pickerRequested(picker);
    return Async::on(this, closed).then([this, picker] {
        m_router.pageClosed();
        picker->deleteLater();
    });
}

QFuture<void> HomeScreenState::openProgress(const std::vector<SheetPtr> &sheets)
{
    if (sheets.empty())
        return QtFuture::makeReadyFuture();
    QStringList ids;
    for (const SheetPtr &sheet : sheets)
        ids.append(sheet->id());
    // The page reads what is stored: an editor closed just before has its last save queued
    // ahead of this read on the one database worker.
    auto *progress = new AthleteProgressPageState(m_repository, ids, sheets.front()->displayName(), this);
    m_router.pageOpened();
    QFuture<void> closed = progress->closed();
    emit m_router.progressRequested(progress);
    progress->load();
    return Async::on(this, closed).then([this, progress] {
        m_router.pageClosed();
        progress->deleteLater();
    });
}

QFuture<void> HomeScreenState::deleteSheets(const std::vector<SheetPtr> &list)
{
    const bool single = list.size() == 1;
    auto *request = new ConfirmationRequest(
        single ? QStringLiteral("Eliminare la scheda?") : QStringLiteral("Eliminare l\u2019atleta?"),
        QString::number(list.size()) + QStringLiteral(" schede verranno eliminate definitivamente."),
        QStringLiteral("Elimina"), this);
    QFuture<bool> answer = request->answer();
    emit m_router.confirmationRequested(request);
    return Async::on(this, answer)
        .then([this, list, single, request](bool yes) -> QFuture<void> {
            request->deleteLater();
            if (!yes)
                return QtFuture::makeReadyFuture();
            for (const SheetPtr &sheet : list) {
                m_services.unsavedEdits.forget(sheet);
                m_services.library.remove(sheet);
            }
            // Deleted one after another; the chain runs to its end even if the screen goes.
            QFuture<void> chain = QtFuture::makeReadyFuture();
            const SheetRepository repository = m_repository;
            for (const SheetPtr &sheet : list) {
                chain = chain.then([repository, id = sheet->id()] { return repository.remove(id); }).unwrap();
            }
            return Async::on(this, chain).then([this, single] {
                if (single && m_router.pagesOpen() > 0)
                    emit m_router.closeTopPageRequested();
            });
        })
        .unwrap();
}

void HomeScreenState::failStart(const QString &failure)
{
    m_startFailure = failure;
    m_loading = false;
    emit loadingChanged();
}

void HomeScreenState::openAthleteAt(int row)
{
    if (row >= 0 && row < m_grid.count())
        openAthlete(m_grid.group(row));
}

void HomeScreenState::deleteAthleteAt(int row)
{
    if (row >= 0 && row < m_grid.count())
        deleteSheets(m_grid.group(row).sheets);
}

void HomeScreenState::setDarkMode(bool dark)
{
    m_app.changeTheme(dark ? ThemeMode::Dark : ThemeMode::Light);
}

void HomeScreenState::openSquad()
{
    // A second click while the page slides in opens no second page.
    if (!m_squad || m_squad->isOpen())
        return;
    m_squad->opened();
    emit m_router.squadRequested(m_squad);
    // A moment after the start the sheets are summaries, without their ratings: the page is
    // read again once they are whole.
    Async::on(this, m_wholeLoad).then([this](QFuture<void>) {
        if (m_squad->isOpen())
            m_squad->refresh();
    });
}
