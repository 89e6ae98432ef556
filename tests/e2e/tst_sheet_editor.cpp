/*
 * Drives the real window's sheet editor with clicks and keys, then checks edits in three places:
 * the sheet in memory, what the window shows, and the database file. Each test builds its own
 * OpenEditor, which starts the app on a prepared database, opens one sheet and records when the
 * editor asks for a save. The sheet changes as keys arrive, a save is asked for after a pause in
 * typing or at once on request, and the write ends some time later. So memory can be compared
 * straight away, while the file has to be polled.
 */
#include "app/router.h"
#include "app/velmora_app.h"
#include "data/assessment_definitions.h"
#include "data/sheet_vocabulary.h"
#include "e2e_support.h"
#include "models/radar_geometry.h"
#include "repositories/settings_repository.h"
#include "repositories/sheet_repository.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/home/home_screen.h"
#include "test_support.h"
#include "theme/theme.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2E7D32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What assistive technology reads for an item: its Accessible.name.
QString accessibleName(QObject *item)
{
    // The attached object is a child of the item and its class is private to Qt Quick, so it is
    // recognised by class name. An item without one gives an empty name, which fails a comparison
    // with a label.
    for (QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    }
    return {};
}

// The file of a database holding the technician and this one sheet of "Bianchi Luca".
QByteArray databaseWith(FieldMap fields, AssessmentMap assessments = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    storeTechnician(path);
    // Overwrites a surname or first name the caller passed, so the athlete is the same in each
    // such database.
    fields.insertOrAssign(QStringLiteral("cognome"), QStringLiteral("Bianchi"));
    fields.insertOrAssign(QStringLiteral("nome"), QStringLiteral("Luca"));
    {
        // The block ends the database object's life before the file is read back, and await makes
        // the save finish first.
        AppDatabase database([path] { return path; });
        const LocalDateTime created(QDate(2024, 3, 1), 9);
        await(SheetRepository(database).save(AthleteSheet({ .id = QStringLiteral("1"),
            .createdAt = created,
            .updatedAt = created,
            .fields = std::move(fields),
            .assessments = std::move(assessments) })));
    }
    // The bytes are read before the temporary folder is deleted with dir at the end of the
    // function.
    return readFile(path);
}

// The real window with a new sheet open in the editor; every save the editor asks for
// is recorded with the time since the start.
class OpenEditor
{
public:
    // A new sheet, or with `database` the one sheet of a copy of that database file.
    explicit OpenEditor(const QByteArray &database = {})
        : app([&database](const QString &path) {
            // An empty byte array stands for no database given: the file then gets the technician
            // alone, and the sheet is added through the window.
            if (database.isEmpty())
                storeTechnician(path);
            else
                writeFile(path, database);
        })
    {
        // The add button leads straight to the editor; a stored sheet is reached through its
        // athlete's card and then the sheet's own card. Each wait is needed because the next item
        // may not be there yet.
        if (database.isEmpty()) {
            QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
            app.click(app.find(QStringLiteral("add-sheet-button")));
        } else {
            QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
            app.click(app.find(QStringLiteral("athlete-card")));
            QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("sheet-card")); }));
            app.click(app.find(QStringLiteral("sheet-card")));
        }
        QVERIFY(app.waitFor([&] { return page(); }));
        QVERIFY(
            app.waitFor([&] { return !app.find(QStringLiteral("navigator"))->property("busy").toBool(); }));
        editor = qvariant_cast<SheetEditorState *>(page()->property("editor"));
        QVERIFY(editor);
        // Taken once and kept: the tests read later edits through this same sheet.
        sheet = editor->sheet();
        // The signal is connected after the sheet is open, so saves counts from the first action
        // of the test, in milliseconds on this clock.
        clock.start();
        QObject::connect(editor, &SheetEditorState::saveRequested, [this] { saves << clock.elapsed(); });
    }

    QQuickItem *page() const { return app.find(QStringLiteral("athlete-form-page")); }
    QQuickItem *field(const QString &key) const { return app.find(key); }

    void showSection(int index)
    {
        app.click(app.find(QStringLiteral("nav-%1").arg(index)));
        QVERIFY(app.waitFor([&] { return editor->sectionIndex() == index; }));
    }

    // No save is asked for within `ms` (longer than the autosave's pause): waits on the signal,
    // and fails as soon as one comes.
    bool noSaveWithin(int ms = 600) const
    {
        // The spy sees signals sent from now on, so a save asked for earlier does not disturb it.
        // Waiting turns the event loop, without which the autosave timer could not fire and the
        // check would prove nothing.
        QSignalSpy spy(editor, &SheetEditorState::saveRequested);
        return !spy.wait(ms);
    }

    // A missing row gives "<absent>", which sets a key never written apart from one stored as
    // empty text.
    QString stored(const QString &key) const
    {
        const QStringList rows = query(app.databasePath(),
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = '%1'").arg(key));
        return rows.isEmpty() ? QStringLiteral("<absent>") : rows.first();
    }

    E2eApp app;
    SheetEditorState *editor = nullptr;
    SheetPtr sheet;
    QElapsedTimer clock;
    QList<qint64> saves;
};

} // namespace

class SheetEditor : public QObject
{
    Q_OBJECT

private slots:
    void typingSavesOnceAfterThePause();
    void salvaSavesAtOnceAndTheTimerStillSaves();
    void closingRightAfterAnEditStillStoresIt();
    void switchingSectionsNeitherSavesNorTouchesTheSheet();
    void photoDialog();
    void dateDialog();
    void choosingAScoreMovesTheRadar();
    void typingInOneGridCellWritesOnlyItsKey();
    void tabWalksTheInputsInReadingOrder();
    void aFailingSaveIsToldOnceAndTheNextSaveStoresEveryEdit();
    void navigationFollowsTheWindowWidth();
    void everyFieldShowsItsLabelAndRoundTrips();
    void textsOfAnyLengthAreEditedAtTheirEndAndStoredWhole();
    void signaturesShareOneLineWheneverTheyFit();
    void aSheetDateWithATimeZoneShowsItsDay();
    void scoresOutsideTheScaleShowUnratedAndStayStored();
    void rowTitlesSitAtTheTopOfTheirRow();
    void everyDestinationShowsAnotherGlyphWhenSelected();
    void assessmentInputsAreNamedWithTheirItem();
};

void SheetEditor::typingSavesOnceAfterThePause()
{
    OpenEditor e;
    QQuickItem *surname = e.field(QStringLiteral("cognome"));
    QVERIFY(surname);
    qint64 lastKey = 0;
    // Ten keys with 100 ms between them, each gap shorter than the pause, so each key has to start
    // the pause again. Typing lasts at least a second: a pause counted from the first key would
    // have run out meanwhile and the size below would not be 0.
    for (const QChar c : QStringLiteral("Bianchiniè")) {
        lastKey = e.clock.elapsed();
        e.app.type(surname, QString(c));
        QTest::qWait(100);
    }
    QCOMPARE(e.saves.size(), 0);
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 1; }, 2000));
    const qint64 delay = e.saves.first() - lastKey;
    // Never early (the clocks count whole milliseconds); late only by what a loaded machine adds.
    QVERIFY2(delay >= 449 && delay < 1500, qPrintable(QString::number(delay)));
    // One run of typing, one save: the timer is not armed again by the save itself.
    QVERIFY(e.noSaveWithin());
    QCOMPARE(e.saves.size(), 1);
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("cognome")) == u"Bianchiniè"; }));
    // The bar follows the display name as it is typed.
    QCOMPARE(e.app.find(QStringLiteral("page-subtitle"))->property("text").toString(), u"Bianchiniè");
    QCOMPARE(inputOf(surname)->property("text").toString(), u"Bianchiniè");
}

void SheetEditor::salvaSavesAtOnceAndTheTimerStillSaves()
{
    OpenEditor e;
    e.app.type(e.field(QStringLiteral("nome")), QStringLiteral("Anna"));
    e.app.click(e.app.find(QStringLiteral("save-sheet-button")));
    // Compared without waiting: the click asks for the save before it returns. The pause begun by
    // the typing keeps running, which brings the second save further down.
    QCOMPARE(e.saves.size(), 1);
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("nome")) == u"Anna"; }));
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 2; }, 2000));

    // Ctrl+S is "Salva".
    QTest::keyClick(e.app.window(), Qt::Key_S, Qt::ControlModifier);
    // With no edit waiting, the shortcut still asks for a save, and this time no timer adds
    // another.
    QCOMPARE(e.saves.size(), 3);
    QVERIFY(e.noSaveWithin());
}

void SheetEditor::closingRightAfterAnEditStillStoresIt()
{
    OpenEditor e;
    e.app.type(e.field(QStringLiteral("luogoNascita")), QStringLiteral("Torino"));
    QTest::keyClick(e.app.window(), Qt::Key_Tab);
    // Leaves without waiting for the pause to pass, so the edit may still be unsaved when the page
    // closes.
    e.app.click(e.app.find(QStringLiteral("back-button")));
    QVERIFY(e.app.waitFor([&] { return !e.page(); }));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("luogoNascita")) == u"Torino"; }));
}

void SheetEditor::switchingSectionsNeitherSavesNorTouchesTheSheet()
{
    OpenEditor e;
    const LocalDateTime updated = e.sheet->updatedAt();
    const auto fields = e.sheet->fields();
    // Visits the other four sections and ends on the first, so the first is left and shown again
    // too. A section that wrote a default into the sheet while being shown would make it differ
    // from the copies taken above.
    for (int index : { 1, 2, 3, 4, 0 })
        e.showSection(index);
    QVERIFY(e.app.find(QStringLiteral("cognome")));
    QVERIFY(e.noSaveWithin());
    QCOMPARE(e.saves.size(), 0);
    QCOMPARE(e.sheet->updatedAt(), updated);
    QVERIFY(e.sheet->fields() == fields);
}

void SheetEditor::photoDialog()
{
    OpenEditor e;
    const LocalDateTime updated = e.sheet->updatedAt();
    // The answers are used up one per dialog; std::nullopt is a dialog closed without a choice.
    e.app.dialogs.openAnswers = { std::nullopt };
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.app.dialogs.calls.size() == 1; }));
    QVERIFY(e.noSaveWithin());
    QVERIFY(!e.sheet->photoBytes());
    QCOMPARE(e.sheet->updatedAt(), updated);
    QCOMPARE(e.saves.size(), 0);
    QVERIFY(!e.app.find(QStringLiteral("remove-athlete-photo")));
    QVERIFY(e.app.dialogs.calls.back().filter.extensions.contains(QStringLiteral("jpg")));

    // A chosen picture is stored as read, shown, and a tap on the tile replaces it.
    const QByteArray first = pngBytes(400, 300);
    const QByteArray second = pngBytes(300, 400);
    e.app.dialogs.openAnswers = { first, second };
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("remove-athlete-photo")); }));
    QCOMPARE(*e.sheet->photoBytes(), first);
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return e.sheet->photoBytes() == second; }));
    QVERIFY(e.app.waitFor([&] {
        const QStringList rows
            = query(e.app.databasePath(), QStringLiteral("SELECT length(photo) FROM athlete_photos"));
        // Compared as a list with one entry, so the second photo must have replaced the first row
        // and not joined it.
        return rows == QStringList { QString::number(second.size()) };
    }));

    e.app.click(e.app.find(QStringLiteral("remove-athlete-photo")));
    QVERIFY(e.app.waitFor([&] { return !e.sheet->photoBytes(); }));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("remove-athlete-photo")); }));
    QCOMPARE(e.app.dialogs.calls.size(), 3u);

    // A chosen file that cannot be read changes nothing and says why.
    e.app.dialogs.openAnswers = { first };
    // A photo has to be in place first, and its write seen in the file, so that the count taken
    // next already includes its save.
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] {
        return query(e.app.databasePath(), QStringLiteral("SELECT length(photo) FROM athlete_photos"))
            == QStringList { QString::number(first.size()) };
    }));
    const int savesBefore = int(e.saves.size());
    e.app.dialogs.openFailure = "il file non esiste più";
    e.app.click(e.app.find(QStringLiteral("athlete-photo")));
    QVERIFY(e.app.waitFor([&] {
        QQuickItem *snackBar = e.app.find(QStringLiteral("snack-bar"));
        return snackBar
            && snackBar->property("text").toString()
            == u"Foto non cambiata: impossibile leggere il file scelto (il file non esiste più)";
    }));
    QCOMPARE(*e.sheet->photoBytes(), first);
    QVERIFY(e.noSaveWithin());
    QCOMPARE(int(e.saves.size()), savesBefore);
    // Each choice offered is a picture this machine reads.
    for (const QString &extension : e.app.dialogs.calls.back().filter.extensions)
        QVERIFY2(QImageReader::supportedImageFormats().contains(extension.toLatin1()), qPrintable(extension));
}

void SheetEditor::dateDialog()
{
    OpenEditor e;
    const QString date = e.sheet->text(u"dataScheda");
    const LocalDateTime updated = e.sheet->updatedAt();
    e.app.click(e.app.find(QStringLiteral("date-field")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("date-picker-cancel")); }));
    // The day is picked and then dropped: the picker keeps it to itself until OK, so the sheet,
    // its time of update and the saves stay as they were.
    e.app.click(e.app.find(QStringLiteral("date-picker-day-5")));
    e.app.click(e.app.find(QStringLiteral("date-picker-cancel")));
    QVERIFY(e.app.waitFor([&] { return !e.app.find(QStringLiteral("date-picker")); }));
    QVERIFY(e.noSaveWithin());
    QCOMPARE(e.sheet->text(u"dataScheda"), date);
    QCOMPARE(e.sheet->updatedAt(), updated);
    QCOMPARE(e.saves.size(), 0);

    // OK stores the day picked in the month shown, and the save follows.
    e.app.click(e.app.find(QStringLiteral("date-field")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("date-picker-ok")); }));
    e.app.click(e.app.find(QStringLiteral("date-picker-day-5")));
    e.app.click(e.app.find(QStringLiteral("date-picker-ok")));
    // The sheet date is text of the form yyyy-MM-dd: its first eight characters, such as
    // "2024-03-", plus "05" give "2024-03-05". This holds because the picker opens on the month of
    // the stored date.
    const QString picked = date.left(8) + QStringLiteral("05");
    QVERIFY(e.app.waitFor([&] { return e.sheet->text(u"dataScheda") == picked; }));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("dataScheda")) == picked; }));
}

void SheetEditor::choosingAScoreMovesTheRadar()
{
    OpenEditor e;
    e.showSection(1);
    // With nothing after the last underscore this is the row's priority, still empty; the name
    // with a number is its score.
    QVERIFY(e.app.find(QStringLiteral("sec2_01_")));
    QQuickItem *radar = e.app.find(QStringLiteral("radar-chart"));
    QVERIFY(radar);
    const LocalDateTime updated = e.sheet->updatedAt();
    e.app.click(e.app.find(QStringLiteral("sec2_01_0")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("select-choice-3")); }));
    // Choices count from 0 and scores from 1, so choice 3 is score 4. The selector's name follows
    // its value, from sec2_01_0 to sec2_01_4, which is why it is looked up anew.
    e.app.click(e.app.find(QStringLiteral("select-choice-3")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("sec2_01_4")); }));
    QCOMPARE(e.sheet->entry(QStringLiteral("sec2_01")).score, 4);
    QVERIFY(e.sheet->updatedAt() != updated);
    const QList<int> values = radar->property("values").value<QList<int>>();
    QCOMPARE(values.size(), 12);
    QCOMPARE(values.first(), 4);
    // The first vertex goes straight up from the centre, four fifths of the radius out.
    const RadarGeometry geometry = radarGeometry(12, QSizeF(radar->width(), radar->height()));
    // Computed from the chart's values and size, not read from its pixels. y grows downwards, so
    // the point above the centre has the smaller y.
    const QPointF vertex = geometry.scorePolygon(values).first();
    QCOMPARE(vertex.x(), geometry.center.x());
    QCOMPARE(geometry.center.y() - vertex.y(), 0.8 * geometry.radius);
    QVERIFY(e.app.waitFor([&] {
        return query(e.app.databasePath(),
                   QStringLiteral("SELECT score FROM assessments WHERE assessment_id = 'sec2_01'"))
            == QStringList { "4" };
    }));
    QCOMPARE(e.saves.size(), 1);
}

void SheetEditor::typingInOneGridCellWritesOnlyItsKey()
{
    OpenEditor e;
    e.showSection(4);
    QQuickItem *card = e.app.find(QStringLiteral("verification-card-3"));
    QVERIFY(card);
    QQuickItem *focus = nullptr;
    for (QQuickItem *item : e.app.findAll(QStringLiteral("ver3Focus")))
        focus = item;
    QVERIFY(focus);
    QCOMPARE(accessibleName(focus), u"Focus verifica");
    // Copies of all three maps, so that a stray key written anywhere in them shows up and not only
    // a wrong value in the cell typed into.
    const FieldMap before = e.sheet->fields();
    const CheckMap checks = e.sheet->checks();
    const AssessmentMap assessments = e.sheet->assessments();
    e.app.type(focus, QStringLiteral("tempo"));
    FieldMap expected = before;
    expected.insertOrAssign(QStringLiteral("ver3Focus"), QStringLiteral("tempo"));
    // No wait is needed, since typing changes the sheet directly and not through the save.
    QVERIFY(e.sheet->fields() == expected);
    QVERIFY(e.sheet->checks() == checks);
    QVERIFY(e.sheet->assessments() == assessments);
}

void SheetEditor::tabWalksTheInputsInReadingOrder()
{
    OpenEditor e;
    QStringList order;
    inputOf(e.field(QStringLiteral("nome")))->forceActiveFocus();
    // The focus is noted before Tab is pressed, so the list begins with the field focused above,
    // and the tenth press leads to an item that is not listed.
    for (int i = 0; i < 10; ++i) {
        QQuickItem *focused = e.app.window()->activeFocusItem();
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(e.app.window(), Qt::Key_Tab);
    }
    QCOMPARE(order,
        (QStringList { "nome", "cognome", "dataNascita", "luogoNascita", "telefono", "email", "societa",
            "idAtleta", "athlete-photo", "tecnico" }));
}

void SheetEditor::aFailingSaveIsToldOnceAndTheNextSaveStoresEveryEdit()
{
    OpenEditor e;
    QStringList messages;
    QObject::connect(e.app.composition().router.get(), &Router::messageRequested,
        [&](const QString &text) { messages << text; });
    // query_only makes SQLite refuse writes on the app's connection while reads still work, so
    // saves fail in an otherwise working app. Waiting for it puts the setting in force before the
    // first key.
    await(e.app.database().run([](Sqlite::Connection &c) { c.exec("PRAGMA query_only = ON"); }));

    QQuickItem *surname = e.field(QStringLiteral("cognome"));
    e.app.type(surname, QStringLiteral("Ve"));
    QVERIFY(e.app.waitFor([&] { return messages.size() == 1; }));
    QVERIFY2(messages.first().startsWith(QStringLiteral("Salvataggio non riuscito: ")),
        qPrintable(messages.first()));
    QVERIFY(messages.first().size() > QStringLiteral("Salvataggio non riuscito: ").size());
    QVERIFY(e.app.waitFor([&] {
        QQuickItem *snackBar = e.app.find(QStringLiteral("snack-bar"));
        return snackBar && snackBar->property("text").toString() == messages.first();
    }));
    // Further failures of the same run say nothing more.
    e.app.type(surname, QStringLiteral("r"));
    // The second save comes from the pause and a third from the button. The spy is made after the
    // second was asked for and listens for 300 ms to catch a repeated message.
    QVERIFY(e.app.waitFor([&] { return e.saves.size() == 2; }));
    {
        QSignalSpy told(e.app.composition().router.get(), &Router::messageRequested);
        e.app.click(e.app.find(QStringLiteral("save-sheet-button")));
        QVERIFY(!told.wait(300));
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(e.stored(QStringLiteral("cognome")), QStringLiteral("<absent>"));

    await(e.app.database().run([](Sqlite::Connection &c) { c.exec("PRAGMA query_only = OFF"); }));
    e.app.type(e.field(QStringLiteral("nome")), QStringLiteral("Lia"));
    QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("nome")) == u"Lia"; }));
    // "Ve" and "r" were typed while saves failed, and the field was not touched since: a save
    // writes what the earlier failed ones could not.
    QCOMPARE(e.stored(QStringLiteral("cognome")), u"Ver");
    QCOMPARE(messages.size(), 1);
}

void SheetEditor::navigationFollowsTheWindowWidth()
{
    OpenEditor e;
    // Both sides of the limit: 899 still has the bar, 900 already the rail. Resizing may take
    // effect later, hence the wait for the page's width.
    for (const auto &[width, rail] : { std::pair { 899, false }, std::pair { 900, true } }) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        QCOMPARE(bool(e.app.find(QStringLiteral("navigation-rail"))), rail);
        QCOMPARE(bool(e.app.find(QStringLiteral("navigation-bar"))), !rail);
    }
}

// Every text key and check of the sheet shows under its label in its section, and what
// is typed or ticked there is stored and shown again when the sheet is opened anew.
void SheetEditor::everyFieldShowsItsLabelAndRoundTrips()
{
    namespace V = SheetVocabulary;
    // One input to fill: where it is, the name it is found by, the label it must bear, and whether
    // it is ticked or typed into.
    struct Entry
    {
        int section; // navigation index
        QString key;
        QString label;
        bool check;
    };
    // Entries of one section stand together, so a pass over the table visits each section once.
    // The lists come to 98 texts and 17 checks, 115 entries; a key added to one of them changes
    // the total and fails the count below.
    std::vector<Entry> table;
    auto add = [&](int section, std::span<const V::FieldDefinition> fields) {
        for (const auto &field : fields) {
            if (field.kind == V::InputKind::SingleLine || field.kind == V::InputKind::MultiLine)
                table.push_back({ section, field.key.toString(), field.label.toString(), false });
        }
    };
    auto addGrid = [&](int section, const V::GridDefinition &grid) {
        for (int row = 1; row <= grid.rows; ++row) {
            for (int column = 0; column < int(grid.columns.size()); ++column)
                table.push_back({ section, grid.key(row, column),
                    grid.columns[std::size_t(column)].label.toString(), false });
        }
    };
    add(0, V::headerFields());
    add(0, V::identityFields());
    add(0, V::sportsProfileFields());
    add(0, V::equipmentFields());
    for (const auto &check : V::checkDefinitions())
        table.push_back({ 0, check.key.toString(), check.editorLabel.toString(), true });
    add(1, V::fundamentalsExtraFields());
    addGrid(2, V::indicatorGrid());
    add(2, V::executionExtraFields());
    add(3, V::mentalProfileFields());
    addGrid(4, V::priorityPlanGrid());
    addGrid(4, V::smartGrid());
    addGrid(4, V::verificationGrid());
    add(4, V::closingFields());
    // Every key but the sheet date (its own picker) and the report-only footer note.
    QCOMPARE(int(table.size()), 98 + 17);

    // Each key gets a value of its own, "v·cognome" for cognome, so a value shown in or stored
    // under another field would not match. The middle dot lies outside ASCII, which puts the
    // text's encoding to the test as well.
    auto valueFor = [](const QString &key) { return QStringLiteral("v·") + key; };
    QString sheetId;
    QByteArray database;
    {
        OpenEditor e;
        sheetId = e.sheet->id();
        for (const Entry &entry : table) {
            if (e.editor->sectionIndex() != entry.section)
                e.showSection(entry.section);
            QQuickItem *item = e.field(entry.key);
            QVERIFY2(item, qPrintable(entry.key));
            if (entry.check) {
                QCOMPARE(item->property("text").toString(), entry.label);
                // The sheet is new, so one click has to turn the check on; a second would turn it
                // off again.
                e.app.click(item);
                QVERIFY2(e.sheet->check(entry.key), qPrintable(entry.key));
            } else {
                QQuickItem *input = inputOf(item);
                QCOMPARE(accessibleName(input), entry.label);
                e.app.type(item, valueFor(entry.key));
                QCOMPARE(e.sheet->text(entry.key), valueFor(entry.key));
            }
        }
        e.app.click(e.app.find(QStringLiteral("back-button")));
        QVERIFY(e.app.waitFor([&] { return !e.page(); }));
        // Waits for one thing from the first section and one from the last, so the copied file
        // holds the whole run of edits.
        QVERIFY(e.app.waitFor([&] {
            return query(e.app.databasePath(),
                       QStringLiteral("SELECT count(*) FROM athlete_checks WHERE value = 1"))
                == QStringList { "17" };
        }));
        QVERIFY(e.app.waitFor([&] {
            return e.stored(QStringLiteral("firmaAtleta")) == valueFor(QStringLiteral("firmaAtleta"));
        }));
        database = readFile(e.app.databasePath());
    }

    // A new window reads the sheet back from the file and shows every value where it was typed.
    OpenEditor reopened(database);
    // The same id shows that the stored sheet was opened and not a new one made.
    QCOMPARE(reopened.sheet->id(), sheetId);
    for (const Entry &entry : table) {
        if (reopened.editor->sectionIndex() != entry.section)
            reopened.showSection(entry.section);
        QQuickItem *item = reopened.field(entry.key);
        QVERIFY2(item, qPrintable(entry.key));
        if (entry.check)
            QVERIFY2(item->property("checked").toBool(), qPrintable(entry.key));
        else
            QCOMPARE(inputOf(item)->property("text").toString(), valueFor(entry.key));
    }
}

// No input cuts a text: a stored value of 200,000 characters opens whole in a one-line
// field, in a field of several lines and in an assessment row's notes, takes a keystroke at
// its end and is stored whole.
void SheetEditor::textsOfAnyLengthAreEditedAtTheirEndAndStoredWhole()
{
    const QString oneLine = longText(200000);
    const QString lines = longText(200000, true);
    const QString notes = longText(200000);
    AssessmentMap assessments;
    assessments.insertOrAssign(QStringLiteral("sec2_01"), AssessmentEntry { 0, QString(), notes });
    OpenEditor e(databaseWith(
        { { QStringLiteral("luogoNascita"), oneLine }, { QStringLiteral("notePreliminari"), lines } },
        assessments));

    // One input with the text it starts with and the query that reads it back. The queries differ
    // because notes are kept with the assessments and not among the fields.
    struct Case
    {
        int section;
        QString field;
        QString stored;
        QString sql;
    };
    const Case cases[] = {
        { 0, QStringLiteral("luogoNascita"), oneLine,
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'luogoNascita'") },
        { 0, QStringLiteral("notePreliminari"), lines,
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'notePreliminari'") },
        { 1, QStringLiteral("assessment-notes-sec2_01"), notes,
            QStringLiteral("SELECT notes FROM assessments WHERE assessment_id = 'sec2_01'") },
    };
    for (const Case &c : cases) {
        if (e.editor->sectionIndex() != c.section)
            e.showSection(c.section);
        QQuickItem *input = inputOf(e.field(c.field));
        QVERIFY2(input, qPrintable(c.field));
        // Checked before any typing, because an input with a length limit would already have cut
        // the text as it was loaded.
        QCOMPARE(input->property("text").toString().size(), c.stored.size());
        input->forceActiveFocus();
        // End of the line in one line, end of the text in several.
        const bool oneLineInput = input->inherits("QQuickTextInput");
        QTest::keyClick(e.app.window(), Qt::Key_End, oneLineInput ? Qt::NoModifier : Qt::ControlModifier);
        // The cursor has to be behind the last character, at 200,000, or the letter would land
        // inside the text.
        QCOMPARE(input->property("cursorPosition").toInt(), c.stored.size());
        e.app.type(e.field(c.field), QStringLiteral("Z"));
        // The stored text is compared whole, 200,001 characters, so a change in its middle is
        // caught as well as a cut.
        const QString expected = c.stored + QLatin1Char('Z');
        QVERIFY2(
            e.app.waitFor([&] { return query(e.app.databasePath(), c.sql) == QStringList { expected }; }),
            qPrintable(c.field));
    }
}

// The three signature fields share one line whenever the section is 700 wide or more, at
// every window width, the widths where rounding once pushed the third onto a line of its own
// among them; narrower, each takes a line of its own.
void SheetEditor::signaturesShareOneLineWheneverTheyFit()
{
    OpenEditor e;
    e.showSection(4);
    QList<int> widths;
    // Runs of neighbouring widths, since a rounding error may show at one width and not at the
    // next. The last run crosses 900, where the navigation changes from bar to rail.
    for (int width = 730; width <= 750; ++width)
        widths << width;
    for (int width = 795; width <= 830; ++width)
        widths << width;
    for (int width = 895; width <= 916; ++width)
        widths << width;
    widths << 1000 << 1289 << 1290 << 1291 << 1333 << 1600;
    for (const int width : widths) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        // A frame lays out the layouts and the flow, as the window shows them.
        e.app.window()->grabWindow();
        QQuickItem *section = e.app.find(QStringLiteral("section-piano"));
        QList<QPointF> at;
        for (const char *key : { "firmaData", "firmaTecnico", "firmaAtleta" }) {
            QQuickItem *field = e.field(QString::fromLatin1(key));
            // Positions are taken relative to the section, so scrolling or the space left of it
            // makes no difference to them.
            at << field->mapToItem(section, QPointF(0, 0));
        }
        // The limit applies to the section and not to the window, so the expected layout is worked
        // out from the width the section really got.
        const bool oneLine = section->width() >= 700;
        if (oneLine) {
            QVERIFY2(at[0].y() == at[1].y() && at[1].y() == at[2].y() && at[0].x() < at[1].x()
                    && at[1].x() < at[2].x(),
                qPrintable(QStringLiteral("window %1, section %2").arg(width).arg(section->width())));
        } else {
            QVERIFY2(at[0].y() < at[1].y() && at[1].y() < at[2].y(),
                qPrintable(QStringLiteral("window %1, section %2").arg(width).arg(section->width())));
        }
    }
}

// A sheet date written with a time zone by another program shows its day, and stays stored
// as it was until a date is picked.
void SheetEditor::aSheetDateWithATimeZoneShowsItsDay()
{
    // Both texts name 5 March in their own zone. Converted to local time, the first would become 4
    // March in a zone behind UTC, so the day has to be taken as written.
    for (const QString &stored :
        { QStringLiteral("2024-03-05T00:00:00Z"), QStringLiteral("2024-03-05T10:00:00+01:00") }) {
        OpenEditor e(databaseWith({ { QStringLiteral("dataScheda"), stored } }));
        QCOMPARE(e.app.find(QStringLiteral("date-field"))->property("text").toString(), u"05/03/2024");
        // An edit elsewhere causes a save of the sheet; the date text must come through it with
        // its time and zone, not rewritten as a plain date.
        e.app.type(e.field(QStringLiteral("societa")), QStringLiteral("ASD"));
        QVERIFY(e.app.waitFor([&] { return e.stored(QStringLiteral("societa")) == u"ASD"; }));
        QCOMPARE(e.stored(QStringLiteral("dataScheda")), stored);
    }
}

// A stored score outside 1–5 shows as not rated and is stored unchanged through other edits,
// until a score is chosen for it.
void SheetEditor::scoresOutsideTheScaleShowUnratedAndStayStored()
{
    // 0 is the value of a row not yet rated, 6 lies just above the scale, -1 is negative and 99 is
    // far off.
    const std::pair<const char *, int> stored[]
        = { { "sec2_01", 0 }, { "sec2_02", 6 }, { "sec2_03", -1 }, { "sec2_04", 99 } };
    AssessmentMap assessments;
    for (const auto &[id, score] : stored)
        assessments.insertOrAssign(QString::fromLatin1(id), AssessmentEntry { score, QString(), QString() });
    OpenEditor e(databaseWith({}, assessments));
    e.showSection(1);
    auto storedScores = [&] {
        // Joins id and score into one text such as "sec2_02=6", so one list shows which row
        // changed and to what.
        return query(e.app.databasePath(),
            QStringLiteral("SELECT assessment_id || '=' || score FROM assessments "
                           "WHERE assessment_id IN ('sec2_01', 'sec2_02', 'sec2_03', 'sec2_04') ORDER BY 1"));
    };
    const QStringList before { "sec2_01=0", "sec2_02=6", "sec2_03=-1", "sec2_04=99" };
    QCOMPARE(storedScores(), before);
    for (const auto &[id, score] : stored) {
        // The selector's name carries the stored number even when it is not shown, for example
        // sec2_03_-1.
        QQuickItem *selector = e.app.find(QStringLiteral("%1_%2").arg(QString::fromLatin1(id)).arg(score));
        QVERIFY2(selector, id);
        QCOMPARE(selector->property("currentIndex").toInt(), -1);
        // No number shows in the box: neither the stored one nor a choice.
        for (const QString &text : e.app.visibleTexts(selector)) {
            // A text counts as a number only if all of it parses, so a placeholder in words
            // passes.
            bool number = false;
            text.toInt(&number);
            QVERIFY2(!number, qPrintable(QStringLiteral("%1 shows %2").arg(QString::fromLatin1(id), text)));
        }
    }

    // Writes another row and waits for it in the file, so the comparison below is made after a
    // real save.
    e.app.type(e.field(QStringLiteral("assessment-notes-sec2_05")), QStringLiteral("ok"));
    QVERIFY(e.app.waitFor([&] {
        return query(e.app.databasePath(),
                   QStringLiteral("SELECT notes FROM assessments WHERE assessment_id = 'sec2_05'"))
            == QStringList { "ok" };
    }));
    QCOMPARE(storedScores(), before);
    QCOMPARE(e.app.find(QStringLiteral("radar-chart"))->property("values").value<QList<int>>().mid(0, 4),
        (QList<int> { 0, 6, -1, 99 }));

    e.app.click(e.app.find(QStringLiteral("sec2_02_6")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("select-choice-2")); }));
    e.app.click(e.app.find(QStringLiteral("select-choice-2")));
    QVERIFY(e.app.waitFor([&] { return e.app.find(QStringLiteral("sec2_02_3")); }));
    QVERIFY(e.app.waitFor([&] {
        return storedScores() == QStringList { "sec2_01=0", "sec2_02=3", "sec2_03=-1", "sec2_04=99" };
    }));
}

// In the wide rows a title starts level with the inputs beside it, one line or several.
void SheetEditor::rowTitlesSitAtTheTopOfTheirRow()
{
    OpenEditor e;
    for (const int width : { 1280, 1000 }) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        for (int section = 1; section <= 3; ++section) {
            e.showSection(section);
            int rows = 0;
            for (QQuickItem *title : e.app.findAll(QStringLiteral("assessment-title"))) {
                // Title and notes share a parent, so their x and y can be compared without
                // mapping.
                QQuickItem *card = title->parentItem();
                QQuickItem *notes = nullptr;
                for (QQuickItem *child : card->childItems()) {
                    if (child->objectName().startsWith(u"assessment-notes-"))
                        notes = child;
                }
                QVERIFY(notes);
                // Confirms the wide layout, with the notes to the right of the title; stacked one
                // above the other, they could not be level.
                QVERIFY(notes->x() > title->x() + title->width());
                QCOMPARE(title->y(), notes->y());
                ++rows;
            }
            // Counting the rows keeps the loop from passing with no title found. The three
            // sections have 12, 12 and 16 rows, 40 together.
            QCOMPARE(rows, section == 3 ? 16 : 12);
        }
    }
}

// Both navigations show each destination with another glyph when it is the selected one,
// and the icon font has every glyph they use.
void SheetEditor::everyDestinationShowsAnotherGlyphWhenSelected()
{
    OpenEditor e;
    const QRawFont icons = QRawFont::fromFont(QFont(Theme::instance().iconFontFamily()));
    QVERIFY(icons.isValid());
    // The glyph shown, marked with a "°" when drawn outlined.
    auto glyphOf = [&](int index) {
        // Stays empty if the item holds no visible text in the icon font, which the checks below
        // reject. With the mark, one code point drawn filled and outlined gives two different
        // results.
        QString glyph;
        TestSupport::visitVisibleItems(
            e.app.find(QStringLiteral("nav-%1").arg(index)), [&](QQuickItem *item) {
                if (item->inherits("QQuickText")
                    && item->property("font").value<QFont>().family() == Theme::instance().iconFontFamily())
                    glyph = item->property("glyph").toString()
                        + (item->property("outlined").toBool() ? QStringLiteral("°") : QString());
            });
        return glyph;
    };
    for (const int width : { 1280, 800 }) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        QVERIFY(
            e.app.find(width >= 900 ? QStringLiteral("navigation-rail") : QStringLiteral("navigation-bar")));
        for (int index = 0; index < SheetEditorState::sectionCount; ++index) {
            e.showSection(index);
            const QString selected = glyphOf(index);
            e.showSection(index == 0 ? 1 : 0);
            const QString unselected = glyphOf(index);
            QVERIFY2(!selected.isEmpty() && !unselected.isEmpty(), qPrintable(QString::number(index)));
            QVERIFY2(selected != unselected, qPrintable(QString::number(index)));
            QVERIFY2(!selected.endsWith(u'°'), "a selected destination is filled");
            // The first character is the glyph itself, with the outline mark behind it, so the
            // font is asked for that alone.
            for (const QString &glyph : { selected, unselected })
                QVERIFY2(icons.supportsCharacter(glyph.at(0)),
                    qPrintable(QString::number(glyph.at(0).unicode(), 16)));
        }
    }
}

// A screen reader tells the forty rows' inputs apart: each is named with its item, wide or
// compact.
void SheetEditor::assessmentInputsAreNamedWithTheirItem()
{
    OpenEditor e;
    e.showSection(3);
    const auto definitions = mentalDefinitions;
    for (const int width : { 1280, 700 }) {
        e.app.window()->resize(width, 800);
        QVERIFY(e.app.waitFor([&] { return e.page()->width() == width; }));
        for (const AssessmentDefinition &definition : definitions) {
            const QString id = definition.id.toString();
            const QString label = definition.label.toString();
            // The sheet is new, so the names end in _0 for a score not given and in _ for a
            // priority not set.
            QCOMPARE(
                accessibleName(e.app.find(id + QStringLiteral("_0"))), QStringLiteral("Val. 1–5 – ") + label);
            QCOMPARE(
                accessibleName(e.app.find(id + QStringLiteral("_"))), QStringLiteral("Priorità – ") + label);
            // The name is read from the inner input, which takes the focus, and not from the item
            // around it.
            QCOMPARE(accessibleName(inputOf(e.app.find(QStringLiteral("assessment-notes-") + id))),
                QStringLiteral("Osservazioni / correzioni – ") + label);
        }
    }
}

QTEST_MAIN(SheetEditor)
#include "tst_sheet_editor.moc"
