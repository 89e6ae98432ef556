/*
 * Drives the whole app through its window, as a user would, and checks both what the screens show
 * and what ends up in the SQLite file. A test hands E2eApp a function that prepares the database
 * file, then clicks, types and polls with waitFor, because loads and writes finish some time after
 * the input that starts them. File choosers are answered from queues in app.dialogs, filled before
 * the click that needs them. Database contents are read with separate SQL queries on the same
 * path. The theme and the clipboard belong to the process, not to one E2eApp, so a test that turns
 * the theme dark has to turn it light again.
 */
#include "database/schema.h"
#include "app/router.h"
#include "app/velmora_app.h"
#include "e2e_support.h"
#include "repositories/settings_repository.h"
#include "repositories/sheet_repository.h"
#include "screens/home/home_screen.h"
#include "test_support.h"
#include "theme/theme.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>
#include <chrono>

using namespace TestSupport;

namespace {

// The previous schema's three sheets, with a technician already entered.
void legacyDatabaseWithTechnician(const QString &path)
{
    // The fixture is copied byte for byte and the rows go in with plain SQL, so the file still has
    // the old layout when the app first opens it. The INSERT names no columns and so relies on
    // settings having exactly two, key then value.
    writeFile(path, readFile(fixturePath(QStringLiteral("db/schema-v1.sqlite"))));
    execute(path,
        QStringLiteral("INSERT INTO settings VALUES ('technician_first_name', 'Mario'), "
                       "('technician_last_name', 'Rossi')"));
}

// One athlete with `count` sheets dated through March 2025, and a technician.
void athleteWithSheets(const QString &path, int count)
{
    // With a technician stored, the first-start prompt does not come up and cover the grid the
    // test wants to click.
    storeTechnician(path);
    AppDatabase database([path] { return path; });
    for (int i = 0; i < count; ++i) {
        // The day grows with the index, so count can be at most 31: a count of 7 gives 1 to 7
        // March 2025, while a 32nd sheet would get an invalid date.
        const LocalDateTime when(QDate(2025, 3, 1 + i), 10);
        // The sheets differ in id and date but share surname and name, which is what makes the
        // home grid show them as one athlete. Ids are the decimal texts "1", "2" and so on.
        AthleteSheet sheet({ .id = QString::number(i + 1),
            .createdAt = when,
            .updatedAt = when,
            .fields = { { QStringLiteral("cognome"), QStringLiteral("Verdi") },
                { QStringLiteral("nome"), QStringLiteral("Anna") },
                { QStringLiteral("dataScheda"), isoDateText(when.date()) } } });
        // The save is awaited inside the loop, so the sheets are written one after the other and
        // are complete before the app opens the file.
        await(SheetRepository(database).save(sheet));
    }
}

// Wall-clock time in microseconds since the Unix epoch, the unit of a new sheet's id. Reading it
// before and after a creation gives the range the id must fall in.
qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and calls a slot ending in
// _data first to fill the rows its namesake then runs through one by one. The class has no fields:
// a test builds its own E2eApp as a local, so the app is torn down even when a failing QVERIFY
// returns early.
class HomeFlow : public QObject
{
    Q_OBJECT

private slots:
    void firstStartToDeletion();
    void legacyDatabaseShowsItsAthletesInSurnameOrder();
    void searchFiltersTheGrid();
    void notesAreSearchedAndASheetOpensAtItsSection();
    void sheetPickerColumnsFollowTheWindowWidth();
    void storedBrandingAndThemeApplyOnceLoaded();
    void themeToggleAndOrganizationDialog();
    void dialogsKeepTextsOfAnyLength();
    void importAndExportFromTheToolbar();
    void importIsPreviewedUndoneAndRestored();
    void unusableDatabaseStillOpensTheWindow_data();
    void unusableDatabaseStillOpensTheWindow();
    void damagedDatabaseIsSetAsideAndTheNewestSoundSnapshotOffered_data();
    void damagedDatabaseIsSetAsideAndTheNewestSoundSnapshotOffered();
    void databaseThatCannotBeWrittenShowsItsSheetsAndSaysSo_data();
    void databaseThatCannotBeWrittenShowsItsSheetsAndSaysSo();
    void closingWithSomethingPendingEndsCleanly_data();
    void closingWithSomethingPendingEndsCleanly();
};

// One continuous story on an empty database, where a step needs the state left by the one before:
// the technician is saved, a sheet is created, then found on the grid and in the picker, then
// deleted until the empty message is back.
void HomeFlow::firstStartToDeletion()
{
    E2eApp app;
    QVERIFY(app.window());
    QCOMPARE(app.window()->title(), QStringLiteral("Velmora"));

    // The technician prompt comes first and cannot be dismissed.
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); }));
    QCOMPARE(app.showsText(QStringLiteral("Dati del tecnico")), true);
    app.click(app.find(QStringLiteral("technician-save-button")));
    // Two matches, since both name fields were left empty and each gets its own message.
    QVERIFY(app.waitFor([&] { return app.visibleTexts().count(QStringLiteral("Campo obbligatorio")) == 2; }));
    {
        // Escape closes nothing: the dialog's visibility does not change within the deadline.
        QSignalSpy hidden(app.find(QStringLiteral("technician-dialog")), &QQuickItem::visibleChanged);
        app.key(Qt::Key_Escape);
        // QSignalSpy::wait returns false only when the time runs out without the signal, so a
        // passing run spends the full 300 ms here. A plain look right after the key could miss a
        // dialog that closes a moment later.
        QVERIFY(!hidden.wait(300));
    }
    QVERIFY(app.find(QStringLiteral("technician-dialog")));

    app.type(app.find(QStringLiteral("technician-last-name")), QStringLiteral("Rossi"));
    // The spaces around the name are there to be trimmed: the query below expects "Mario" without
    // them.
    app.type(app.find(QStringLiteral("technician-first-name")), QStringLiteral(" Mario "));
    app.click(app.find(QStringLiteral("technician-save-button")));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("technician-dialog")); }));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    // The whole settings table is compared, so another key written during first start would fail
    // the test too. Sorting by the first column puts technician_first_name ahead of
    // technician_last_name, and query joins the columns of a row with "|".
    QCOMPARE(query(app.databasePath(), QStringLiteral("SELECT setting_key, value FROM settings ORDER BY 1")),
        (QStringList { "technician_first_name|Mario", "technician_last_name|Rossi" }));

    // A new sheet is stored at once and opened.
    const qint64 before = nowMicros();
    app.click(app.find(QStringLiteral("add-sheet-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
    const qint64 after = nowMicros();
    // The inner join drops a sheet that has no dataScheda field, so a single row shows both that
    // one sheet exists and that its date was stored with it. The author's names come from the
    // technician entered above.
    const QStringList stored = query(app.databasePath(),
        QStringLiteral("SELECT s.id, f.value, s.author_last_name, s.author_first_name "
                       "FROM athlete_sheets s JOIN athlete_fields f ON f.athlete_id = s.id "
                       "AND f.field_key = 'dataScheda'"));
    QCOMPARE(stored.size(), 1);
    const QStringList columns = stored.first().split(QLatin1Char('|'));
    // The id is the creation time in microseconds, so it must lie between the two clock readings,
    // ends included.
    QVERIFY(columns[0].toLongLong() >= before && columns[0].toLongLong() <= after);
    QCOMPARE(columns[1], QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(columns[2], QStringLiteral("Rossi"));
    QCOMPARE(columns[3], QStringLiteral("Mario"));

    // Back on the grid, the new athlete has one sheet.
    app.click(app.find(QStringLiteral("back-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
    QVERIFY(app.showsText(QStringLiteral("Nuovo atleta")));
    QVERIFY(app.showsText(QStringLiteral("1 scheda")));

    // The picker lists it under its year; deleting it asks first, then closes the picker.
    app.click(app.find(QStringLiteral("athlete-card")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-sheet-picker")); }));
    // The picker gives a year's grid an object name ending in that year, so finding this one shows
    // that the sheet was filed under its date.
    QVERIFY(app.find(QStringLiteral("sheet-grid-%1").arg(QDate::currentDate().year())));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("delete-sheet-button")); }));
    app.click(app.find(QStringLiteral("delete-sheet-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); }));
    QVERIFY(app.showsText(QStringLiteral("Eliminare la scheda?")));
    QVERIFY(app.showsText(QStringLiteral("1 schede verranno eliminate definitivamente.")));
    // From the keyboard: Escape, and Enter on the first focused button, "Annulla", delete
    // nothing; Tab to the confirming button and Enter deletes.
    auto cancelFocused = [&] {
        // No item may have the focus while a dialog opens or closes, so the pointer is tested
        // before its name is read.
        return app.window()->activeFocusItem()
            && app.window()->activeFocusItem()->objectName() == u"confirm-cancel-button";
    };
    // A round answers the dialog with a key that must not delete, checks that the picker is still
    // there and opens the dialog again. After the Escape and Return rounds the dialog is therefore
    // open once more, ready for the Tab and Return that do delete. Waiting for the focus first
    // matters, as a key sent too early would go to another item.
    for (const Qt::Key answer : { Qt::Key_Escape, Qt::Key_Return }) {
        QVERIFY(app.waitFor(cancelFocused));
        app.key(answer);
        QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("confirm-dialog")); }));
        QVERIFY(app.find(QStringLiteral("athlete-sheet-picker")));
        app.click(app.find(QStringLiteral("delete-sheet-button")));
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); }));
    }
    QVERIFY(app.waitFor(cancelFocused));
    app.key(Qt::Key_Tab);
    QCOMPARE(app.window()->activeFocusItem()->objectName(), QStringLiteral("confirm-accept-button"));
    app.key(Qt::Key_Return);
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("athlete-sheet-picker")); }));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    // The table is polled rather than read once, so the test does not depend on the row being gone
    // by the time the screen shows the empty message.
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(), QStringLiteral("SELECT count(*) FROM athlete_sheets"))
            == QStringList { "0" };
    }));
}

// Opening an old file must upgrade it, group its three sheets under two athletes (one and two
// sheets) and fill in the missing author. The order is read from the model, since the order in
// which card items are found need not be the one on screen.
void HomeFlow::legacyDatabaseShowsItsAthletesInSurnameOrder()
{
    E2eApp app(legacyDatabaseWithTechnician);
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
    HomeAthleteGridModel *athletes = app.composition().home->athletes();
    QCOMPARE(athletes->rowCount(), 2);
    // Roles are read as text, the form in which the cards show them.
    auto row = [&](int i, int role) { return athletes->data(athletes->index(i), role).toString(); };
    QCOMPARE(row(0, HomeAthleteGridModel::DisplayNameRole), QStringLiteral("Bianchi Anna"));
    QCOMPARE(row(0, HomeAthleteGridModel::CountTextRole), QStringLiteral("1 scheda"));
    QCOMPARE(row(1, HomeAthleteGridModel::DisplayNameRole), QStringLiteral("rossi mario"));
    QCOMPARE(row(1, HomeAthleteGridModel::CountTextRole), QStringLiteral("2 schede"));
    // The name appears as it was typed in the old file, in lower case. The query that follows
    // expects one distinct author over the three sheets: a sheet still without one would add a
    // second row.
    QVERIFY(app.showsText(QStringLiteral("rossi mario")));
    // Reading the technician gave the legacy sheets their author.
    QCOMPARE(
        query(app.databasePath(), QStringLiteral("SELECT DISTINCT author_last_name FROM athlete_sheets")),
        QStringList { "Rossi" });
}

void HomeFlow::searchFiltersTheGrid()
{
    E2eApp app(legacyDatabaseWithTechnician);
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
    QQuickItem *search = app.find(QStringLiteral("search-field"));
    // Upper case and outer spaces must not matter: " ROSSI " has to find "rossi mario".
    app.type(search, QStringLiteral(" ROSSI "));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 1; }));
    QVERIFY(app.showsText(QStringLiteral("rossi mario")));
    // The query is set on the model directly, in place of the text typed above. The same two words
    // in the other order find nothing, so a name has to contain the query as one run of text.
    app.composition().home->athletes()->setQuery(QStringLiteral("mario rossi"));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessun atleta trovato")); }));
    QVERIFY(app.findAll(QStringLiteral("athlete-card")).isEmpty());
}

// Follows a search from the names into the notes and from a found note into the editor, which must
// open on the section that holds the note rather than on the first one.
void HomeFlow::notesAreSearchedAndASheetOpensAtItsSection()
{
    // An older file, indexed on the worker once the grid is read, with a mental-area field of one
    // athlete that mentions a shoulder.
    E2eApp app([](const QString &path) {
        legacyDatabaseWithTechnician(path);
        // INSERT with SELECT adds the note to the sheet whose surname is Bianchi without the test
        // knowing its id. That athlete has a single sheet, hence the single hit expected later.
        execute(path,
            QStringLiteral("INSERT INTO athlete_fields (athlete_id, field_key, value) SELECT athlete_id, "
                           "'mentalReset', 'Respiro lungo, spalla bassa e sguardo al centro' FROM athlete_fields "
                           "WHERE field_key = 'cognome' AND value = 'Bianchi'"));
    });
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
    QVERIFY(!app.find(QStringLiteral("notes-section")));

    // Two letters search names alone; the third looks through the notes too.
    QQuickItem *search = app.find(QStringLiteral("search-field"));
    app.type(search, QStringLiteral("sp"));
    QVERIFY(!app.find(QStringLiteral("notes-section")));
    // Typing adds to what the field holds, so the query is now "spA". It finds "spalla" by its
    // first letters whatever the case, and the whole word is set in bold in the context line, not
    // just the three letters typed.
    app.type(search, QStringLiteral("A"));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("note-hit")).size() == 1; }));
    // Neither athlete's name contains "spa", so the name part of the page reports nothing found
    // while the notes section below it has a hit.
    QVERIFY(app.showsText(QStringLiteral("Nessun atleta trovato")));
    QVERIFY(app.showsText(QStringLiteral("Nelle note")));
    QQuickItem *hit = app.find(QStringLiteral("note-hit"));
    QVERIFY(app.visibleTexts(hit).join(QLatin1Char(' ')).contains(QStringLiteral("Bianchi Anna")));
    QVERIFY(app.visibleTexts(hit).join(QLatin1Char(' ')).contains(QStringLiteral("Mentale")));
    QCOMPARE(app.find(QStringLiteral("note-context"))->property("text").toString(),
        QStringLiteral("Respiro lungo, <b>spalla</b> bassa e sguardo al centro"));

    // Nothing found says so; a word's start finds it again, accents aside.
    app.type(search, QStringLiteral("zzz"));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda contiene queste parole")); }));
    // The field holds "spAzzz" at this point, the three letters of the first search and the three
    // just typed, so six Backspaces empty it.
    for (int i = 0; i < 6; ++i)
        app.key(Qt::Key_Backspace);
    app.type(search, QStringLiteral("sguardò"));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("note-hit")).size() == 1; }));

    app.click(app.find(QStringLiteral("note-hit")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-form-page")); }));
    // The page exposes its editor as a property. The cast gives null if the property is missing or
    // of another type, which the next check catches before the pointer is used.
    auto *editor = qvariant_cast<SheetEditorState *>(app.find(QStringLiteral("athlete-form-page"))->property("editor"));
    QVERIFY(editor);
    // Sections count from 0, so index 3 is the one whose heading starts with "4.".
    QCOMPARE(editor->sectionIndex(), 3);
    QCOMPARE(editor->text(QStringLiteral("cognome")), QStringLiteral("Bianchi"));
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("4. ANALISI MENTALE")); }));
}

void HomeFlow::sheetPickerColumnsFollowTheWindowWidth()
{
    // Seven sheets are one more than the widest layout has columns, so there is a second row at
    // every width tried below, and the check that the last card sits lower than the first holds
    // throughout.
    E2eApp app([](const QString &path) { athleteWithSheets(path, 7); });
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("athlete-card")); }));
    app.click(app.find(QStringLiteral("athlete-card")));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("sheet-card")).size() == 7; }));
    QQuickItem *grid = app.find(QStringLiteral("sheet-grid-2025"));
    QVERIFY(grid);
    // Measure once the page has finished sliding in.
    QQuickItem *navigator = app.find(QStringLiteral("navigator"));
    QVERIFY(app.waitFor([&] { return !navigator->property("busy").toBool(); }));

    // Window widths with the columns expected at each. The pairs sit on both sides of a change:
    // 1260 still gives 6 columns and 1259 gives 5, and 420 still gives 2 while 419 gives 1.
    const std::pair<int, int> widthColumns[]
        = { { 1300, 6 }, { 1260, 6 }, { 1259, 5 }, { 500, 2 }, { 420, 2 }, { 419, 1 } };
    for (const auto &[width, columns] : widthColumns) {
        app.window()->resize(width, 800);
        // A resize reaches the content item later, and the items are laid out only when the window
        // is next polished. Both waits are needed, or the cards would be measured at their
        // positions for the previous width.
        QVERIFY(app.waitFor([&] { return app.window()->contentItem()->width() == width; }));
        QVERIFY(QQuickTest::qWaitForPolish(app.window()));
        QCOMPARE(grid->property("columns").toInt(), columns);
        // What the window shows: that many cards side by side on the first row, 12 apart,
        // each 1.55 times as wide as it is tall.
        QList<QPointF> corners;
        for (QQuickItem *card : app.findAll(QStringLiteral("sheet-card")))
            corners << card->mapToScene(QPointF(0, 0));
        // Cards are not necessarily found in reading order. Sorting by y and then x puts the first
        // row at the front from left to right, so corners[0] and corners[1] are neighbours
        // whenever there is more than one column.
        std::sort(corners.begin(), corners.end(),
            [](QPointF a, QPointF b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        QQuickItem *card = app.find(QStringLiteral("sheet-card"));
        const qreal firstRow = corners.first().y();
        // Counts the cards whose top is level with the topmost one. This checks what is drawn,
        // independently of the grid's own columns property compared above.
        QCOMPARE(std::count_if(corners.begin(), corners.end(), [&](QPointF p) { return p.y() == firstRow; }),
            columns);
        QVERIFY(corners.last().y() > firstRow);
        QCOMPARE(card->width() / card->height(), 1.55);
        // The gap is the distance between two left edges less one card's width. With a single
        // column the second corner belongs to the next row, so there is no gap to measure.
        if (columns > 1)
            QCOMPARE(corners[1].x() - corners[0].x() - card->width(), 12.0);
        QVERIFY2(corners.first().x() + columns * card->width() <= width,
            qPrintable(QStringLiteral("%1: card at %2, %3 wide")
                           .arg(width)
                           .arg(corners.first().x())
                           .arg(card->width())));
    }
}

// The stored name has spaces around it and must appear without them in both the window title and
// the home title. Settings load after the window opens, so the results are waited for.
void HomeFlow::storedBrandingAndThemeApplyOnceLoaded()
{
    E2eApp app([](const QString &path) {
        storeSettings(path,
            { { QStringLiteral("branding_organization"), QStringLiteral("  Arcieri del Lago ") },
                { QStringLiteral("theme_mode"), QStringLiteral("dark") } });
    });
    QVERIFY(
        app.waitFor([&] { return app.window()->title() == QStringLiteral("Velmora - Arcieri del Lago"); }));
    // Waiting for the animation to end matters for the colour check below: during the change the
    // background could still be between the light and the dark value.
    QVERIFY(app.waitFor([&] { return Theme::instance().dark() && !Theme::instance().isAnimating(); }));
    QCOMPARE(app.window()->color(), Theme::instance().windowBackground());
    QCOMPARE(app.find(QStringLiteral("home-title"))->property("text").toString(),
        QStringLiteral("Velmora - Arcieri del Lago"));
    // Theme::instance() outlives this app, and later tests expect to start from the light theme:
    // one clicks the toggle and expects dark, another checks that a failed start is not dark.
    app.composition().app->changeTheme(ThemeMode::Light);
}

void HomeFlow::themeToggleAndOrganizationDialog()
{
    E2eApp app(storeTechnician);
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    // A stored-theme load that lands after a click would overwrite it, by design.
    QVERIFY(app.waitFor([&] { return app.composition().app->loadsSettled(); }));

    QQuickItem *toggle = app.find(QStringLiteral("theme-toggle"));
    // The tip names the theme a click would switch to, not the current one, so it reads "scuro"
    // while the theme is light.
    QCOMPARE(toggle->property("tip").toString(), QStringLiteral("Usa tema scuro"));
    app.click(toggle);
    QVERIFY(Theme::instance().dark());
    QCOMPARE(toggle->property("tip").toString(), QStringLiteral("Usa tema chiaro"));
    // The theme itself changes within the click, as the check above shows, but its value is stored
    // afterwards, so the table has to be polled.
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(),
                   QStringLiteral("SELECT value FROM settings WHERE setting_key = 'theme_mode'"))
            == QStringList { "dark" };
    }));
    app.click(toggle);
    QVERIFY(!Theme::instance().dark());

    // Enter in the name field saves like "Salva"; the name is stored trimmed.
    app.click(app.find(QStringLiteral("organization-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("organization-dialog")); }));
    app.type(app.find(QStringLiteral("organization-name")), QStringLiteral("  Arcieri del Lago "));
    app.key(Qt::Key_Return);
    QVERIFY(
        app.waitFor([&] { return app.window()->title() == QStringLiteral("Velmora - Arcieri del Lago"); }));
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(),
                   QStringLiteral("SELECT value FROM settings WHERE setting_key = 'branding_organization'"))
            == QStringList { "Arcieri del Lago" };
    }));

    // "Annulla" keeps the name.
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("organization-dialog")); }));
    app.click(app.find(QStringLiteral("organization-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("organization-cancel-button")); }));
    app.type(app.find(QStringLiteral("organization-name")), QStringLiteral("Altro"));
    app.click(app.find(QStringLiteral("organization-cancel-button")));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("organization-dialog")); }));
    // "Altro" was typed but never saved, so the title must still carry the name stored before.
    QCOMPARE(app.window()->title(), QStringLiteral("Velmora - Arcieri del Lago"));
}

// No dialog cuts what it is given: a stored organization name of 200,000 characters opens
// whole, takes a keystroke at its end and is stored whole; so does a technician's name pasted
// at first start.
void HomeFlow::dialogsKeepTextsOfAnyLength()
{
    const QString organization = longText(200000);
    E2eApp app([&](const QString &path) {
        storeSettings(path,
            { { QStringLiteral("technician_first_name"), QStringLiteral("Mario") },
                { QStringLiteral("technician_last_name"), QStringLiteral("Rossi") },
                { QStringLiteral("branding_organization"), organization } });
    });
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    // The dialog is opened only after the stored settings have arrived, so that it starts with the
    // long name already in its field.
    QVERIFY(app.waitFor([&] { return app.composition().app->loadsSettled(); }));
    app.click(app.find(QStringLiteral("organization-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("organization-dialog")); }));
    QQuickItem *name = inputOf(app.find(QStringLiteral("organization-name")));
    QCOMPARE(name->property("text").toString().size(), organization.size());
    name->forceActiveFocus();
    // End moves the cursor behind the last character, so the "!" typed next lands there. The
    // expected value is the original text plus that one character; a limit on length anywhere on
    // the way to the table would make the comparison fail.
    app.key(Qt::Key_End);
    app.type(app.find(QStringLiteral("organization-name")), QStringLiteral("!"));
    app.key(Qt::Key_Return);
    const QString expected = organization + QLatin1Char('!');
    QVERIFY(app.waitFor([&] {
        return query(app.databasePath(),
                   QStringLiteral("SELECT value FROM settings WHERE setting_key = 'branding_organization'"))
            == QStringList { expected };
    }));
    QCOMPARE(app.window()->title(), QStringLiteral("Velmora - ") + expected);
    // The first app is closed before the second one starts, as the clipboard and the key events
    // that follow are meant for the new window.
    app.close();

    const QString surname = longText(200000);
    E2eApp first;
    QVERIFY(first.waitFor([&] { return first.find(QStringLiteral("technician-dialog")); }));
    // Pasting puts the whole text in with one key press instead of 200,000. The "i" typed
    // afterwards shows that the field still takes input at that length, and it must be the last
    // character stored.
    QGuiApplication::clipboard()->setText(surname);
    inputOf(first.find(QStringLiteral("technician-last-name")))->forceActiveFocus();
    QTest::keyClick(first.window(), Qt::Key_V, Qt::ControlModifier);
    first.type(first.find(QStringLiteral("technician-last-name")), QStringLiteral("i"));
    first.type(first.find(QStringLiteral("technician-first-name")), QStringLiteral("Mario"));
    first.click(first.find(QStringLiteral("technician-save-button")));
    QVERIFY(first.waitFor([&] { return !first.find(QStringLiteral("technician-dialog")); }));
    QVERIFY(first.waitFor([&] {
        return query(first.databasePath(),
                   QStringLiteral("SELECT value FROM settings WHERE setting_key = 'technician_last_name'"))
            == QStringList { surname + QLatin1Char('i') };
    }));
}

// Takes an empty database through a rejected import, an accepted one, a cancelled and a confirmed
// export and a spreadsheet export. The message bar keeps showing its last text, which is why the
// steps compare exact texts.
void HomeFlow::importAndExportFromTheToolbar()
{
    E2eApp app(storeTechnician);
    QVERIFY(app.waitFor([&] { return app.showsText(QStringLiteral("Nessuna scheda atleta")); }));
    auto snackText = [&] {
        return app.find(QStringLiteral("snack-bar"))
            ? app.find(QStringLiteral("snack-bar"))->property("text").toString()
            : QString();
    };

    // The queue is used up in order: the first click on import receives the unreadable bytes, the
    // second the valid backup.
    app.dialogs.openAnswers = { QByteArray("certainly not a backup"),
        readFile(fixturePath(QStringLiteral("backup/other-installation.zov"))) };
    app.click(app.find(QStringLiteral("import-database-button")));
    QVERIFY(app.waitFor(
        [&] { return snackText() == QStringLiteral("Operazione non riuscita: File ZOV non valido"); }));
    QVERIFY(app.showsText(QStringLiteral("Nessuna scheda atleta")));

    app.click(app.find(QStringLiteral("import-database-button")));
    QVERIFY(app.acceptImportPreview());
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Database importato"); }));
    // Three athletes come from four sheets: one, two and one, as the card texts below spell out.
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 3; }));
    HomeAthleteGridModel *athletes = app.composition().home->athletes();
    QStringList cards;
    for (int i = 0; i < athletes->rowCount(); ++i)
        cards << athletes->data(athletes->index(i), HomeAthleteGridModel::DisplayNameRole).toString()
                + QLatin1Char(' ')
                + athletes->data(athletes->index(i), HomeAthleteGridModel::CountTextRole).toString();
    // The sheet without a name comes first. "Ávila" follows "Bianchi" because "Á" is U+00C1 and
    // "B" is U+0042: the expected order is by character code, not by dictionary.
    QCOMPARE(cards, (QStringList { "Nuovo atleta 1 scheda", "Bianchi Luca 2 schede", "Ávila Zoe 1 scheda" }));
    QCOMPARE(app.dialogs.calls.back().title, QStringLiteral("Importa database"));
    QCOMPARE(app.dialogs.calls.back().filter.extensions, QStringList { "zov" });

    // A cancelled save dialog says nothing; a confirmed one says "Database esportato".
    app.dialogs.saveAnswers = { false, true };
    {
        // The bar still shows the import's message, so its text alone could not tell silence from
        // a repeated message. The spy listens to the router that messages pass through, and goes
        // away at the end of the block, before the export that does announce itself.
        QSignalSpy told(app.composition().router.get(), &Router::messageRequested);
        app.click(app.find(QStringLiteral("export-database-button")));
        QVERIFY(app.waitFor([&] { return app.dialogs.calls.back().kind == u"save"; }));
        QVERIFY(!told.wait(300));
    }
    QCOMPARE(snackText(), QStringLiteral("Database importato"));
    app.click(app.find(QStringLiteral("export-database-button")));
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Database esportato"); }));
    // A reference to the latest recorded dialog, read here before the next click adds another call
    // to the record.
    const auto &save = app.dialogs.calls.back();
    QCOMPARE(save.title, QStringLiteral("Esporta database"));
    QCOMPARE(save.proposedName, QStringLiteral("velmora_backup.zov"));
    // The length is given explicitly, so exactly four bytes are compared: the three letters and
    // the byte 1 after them.
    QVERIFY(save.bytes.startsWith(QByteArray("ZOV\x01", 4)));

    // The spreadsheet goes where the dialog says, written off the window's thread.
    QTemporaryDir folder;
    const QString sheetsPath = folder.filePath(QStringLiteral("schede.csv"));
    // This export asks for a target path and writes the file itself, unlike the backup, whose
    // bytes are handed to the dialog. The content is therefore read back from disk.
    app.dialogs.saveTargetAnswers = { SaveTarget { sheetsPath, 1 } };
    app.click(app.find(QStringLiteral("export-spreadsheet-button")));
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Foglio di calcolo esportato"); }));
    QCOMPARE(app.dialogs.calls.back().title, QStringLiteral("Esporta foglio di calcolo"));
    // Only the fixed first columns are compared; the header line goes on after them.
    QVERIFY(readFile(sheetsPath).startsWith("ID,Atleta,Data,Autore,Importata,"));
}

void HomeFlow::unusableDatabaseStillOpensTheWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder cannot be created") << QStringLiteral("folder");
}

void HomeFlow::unusableDatabaseStillOpensTheWindow()
{
    QFETCH(QString, kind);
    const QByteArray junk = QByteArray("not a database\n").repeated(300);
    QString blocked;
    E2eApp app([&](const QString &path) {
        if (kind == u"folder") {
            blocked = QFileInfo(path).absolutePath();
            // The folder has to go first, because a file cannot take the name of an existing
            // directory. With a file in that place the app can neither create its folder nor open
            // a database in it.
            QDir(blocked).removeRecursively();
            writeFile(blocked, "a file where the data folder should be");
        } else {
            writeFile(path, junk);
        }
    });
    QVERIFY(app.window());
    // The home screen stops loading and says why in place of the list, which would otherwise
    // look empty; there is no technician to ask for.
    const QString failure = QStringLiteral("Lettura del database non riuscita: ")
        + (kind == u"folder" ? QStringLiteral("Impossibile creare la cartella ") + blocked
                             : QStringLiteral("file is not a database"));
    QVERIFY(app.waitFor([&] { return app.showsText(failure); }));
    // The failure text alone would not show that the screen has settled. Loading must have ended,
    // and neither the grid nor the "no sheets" message may suggest that the database was read and
    // found empty.
    QVERIFY(!app.composition().home->loading());
    QVERIFY(!app.find(QStringLiteral("athlete-grid")));
    QVERIFY(!app.showsText(QStringLiteral("Nessuna scheda atleta")));
    QCOMPARE(app.window()->title(), QStringLiteral("Velmora"));
    QVERIFY(!Theme::instance().dark());
    QVERIFY(!app.find(QStringLiteral("technician-dialog")));
    // Whatever blocked the database must come through the failed start byte for byte.
    if (kind == u"folder")
        QCOMPARE(readFile(blocked), QByteArray("a file where the data folder should be"));
    else
        QCOMPARE(readFile(app.databasePath()), junk);
}

void HomeFlow::damagedDatabaseIsSetAsideAndTheNewestSoundSnapshotOffered_data()
{
    // "damage" selects the bytes that are overwritten and "snapshots" whether copies lie beside
    // the database. Without them the app has to begin from an empty file; with them it must offer
    // one.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("snapshots");
    QTest::newRow("not a database, no snapshot") << QStringLiteral("junk") << false;
    QTest::newRow("a table's page overwritten, snapshots") << QStringLiteral("page") << true;
    // Met only by the check of every page once the grid is filled: no read of the sheets uses it.
    QTest::newRow("an index's page overwritten, snapshots") << QStringLiteral("index") << true;
}

// A damaged file is never opened over: it is kept aside under another name, and the newest
// snapshot that passes its check is offered in its place (a newer damaged one is passed over).
void HomeFlow::damagedDatabaseIsSetAsideAndTheNewestSoundSnapshotOffered()
{
    QFETCH(QString, damage);
    QFETCH(bool, snapshots);
    QByteArray damaged;
    // Runs before the app opens the file. It starts from a sound database, places the snapshots if
    // asked for, then writes the damaged bytes over the original. The same bytes stay in "damaged"
    // for the comparison at the end.
    E2eApp app([&](const QString &path) {
        legacyDatabaseWithTechnician(path);
        const QByteArray sound = readFile(path);
        if (snapshots) {
            const QString folder = QFileInfo(path).dir().filePath(QStringLiteral("snapshots"));
            QDir().mkpath(folder);
            // The snapshot of 1 December is sound and the later one of 2 December is not a
            // database at all. Choosing by date alone would offer the wrong one, and the dialog
            // text checked below names 01/12/2026.
            writeFile(folder + QStringLiteral("/20261201-080000-000000-giornaliera.sqlite"), sound);
            writeFile(folder + QStringLiteral("/20261202-080000-000000-giornaliera.sqlite"),
                QByteArray("rovinata").repeated(1000));
        }
        damaged = sound;
        if (damage == u"junk") {
            damaged = QByteArray("not a database\n").repeated(300);
        } else {
            // The fourth page, a table's root; or the root of the index of the checks' keys in
            // the file as this version stores it.
            qsizetype page = 4;
            if (damage == u"index") {
                // Opening the file through Schema brings it to the current layout, and reset
                // closes it again before the bytes are read. Both must come before the lookup: the
                // page number has to belong to the very bytes that are about to be damaged.
                Schema::openDatabase(path).reset();
                damaged = readFile(path);
                page = query(path, QStringLiteral("SELECT rootpage FROM sqlite_master "
                                                  "WHERE name = 'sqlite_autoindex_athlete_checks_1'"))
                           .value(0)
                           .toInt();
            }
            // SQLite keeps the page size in bytes 16 and 17 of the file, high byte first: 0x10 and
            // 0x00 give 16 * 256 + 0 = 4096. The casts to uchar keep a byte of 0x80 or more from
            // turning negative.
            const qsizetype pageSize = (uchar(damaged[16]) << 8) | uchar(damaged[17]);
            // Pages count from 1, so page 4 of a file with 4096-byte pages covers bytes 12288 to
            // 16383. The rest of the file, its header included, stays intact, so the damage shows
            // only when that page is read.
            for (qsizetype i = (page - 1) * pageSize; i < page * pageSize; ++i)
                damaged[i] = char(0x5a);
        }
        writeFile(path, damaged);
    });
    QVERIFY(app.window());
    const QDir folder = QFileInfo(app.databasePath()).dir();
    // A function rather than a list, as the set-aside file appears only once the app has dealt
    // with the damage.
    const auto setAside = [&] {
        return folder.entryList({ QStringLiteral("velmora.sqlite.danneggiato-*") }, QDir::Files);
    };
    if (snapshots) {
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); }));
        QVERIFY(app.showsText(QStringLiteral("Database danneggiato")));
        // The counts describe the sound snapshot, a copy of the old file with two athletes and
        // three sheets.
        QVERIFY(app.visibleTexts().join(' ').contains(QStringLiteral("del 01/12/2026 08:00 (giornaliera: 2 atleti · 3 schede)")));
        QVERIFY(!app.find(QStringLiteral("technician-dialog")));
        QTest::qWait(250);
        app.click(app.find(QStringLiteral("confirm-accept-button")));
        QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
        // The technician came back with the sheets: nobody is asked.
        QTest::qWait(300);
        QVERIFY(!app.find(QStringLiteral("technician-dialog")));
    } else {
        // With nothing to restore the app goes on with an empty database, which has no technician,
        // so the prompt appears as at a first start.
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); }));
        QString message;
        // The text is kept while polling, so the checks below look at the message that ended the
        // wait.
        QVERIFY(app.waitFor([&] {
            QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
            message = snack ? snack->property("text").toString() : QString();
            return !message.isEmpty();
        }));
        // Only the beginning and the end are compared, since the reason in the brackets between
        // them depends on the kind of damage.
        QVERIFY2(message.startsWith(QStringLiteral("Il database non si apriva correttamente (")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("Non c’è una copia di sicurezza da ripristinare: si parte da un database vuoto.")),
            qPrintable(message));
    }
    QCOMPARE(setAside().size(), 1);
    // Kept as it was; the check of every page comes after the start's reads and first write.
    const QByteArray kept = readFile(folder.filePath(setAside().first()));
    // In the index case the app has already written to the file when the damage is found, so it
    // cannot be compared byte for byte. The size and the unbroken run of 4096 overwritten bytes
    // identify it instead.
    if (damage == u"index")
        QVERIFY(kept.size() == damaged.size() && kept.contains(QByteArray(4096, char(0x5a))));
    else
        QCOMPARE(kept, damaged);
    // The app is closed before the check, so the file has no other user. The path now holds the
    // replacement, and the single row "ok" is how SQLite reports a sound database.
    app.close();
    QCOMPARE(query(app.databasePath(), QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
}

void HomeFlow::databaseThatCannotBeWrittenShowsItsSheetsAndSaysSo_data()
{
    QTest::addColumn<bool>("folder"); // the folder read-only, rather than the file
    QTest::addColumn<bool>("technician"); // a technician stored
    QTest::addColumn<QString>("message");
    QTest::newRow("file read-only") << false << true
                                    << "Salvataggio non possibile: il file del database è in sola lettura";
    QTest::newRow("folder read-only")
        << true << true << "Salvataggio non possibile: impossibile scrivere nella cartella del database";
    // The text differs from the other rows because here the user saves something: the message
    // reports a save that failed, not a warning given at the start.
    QTest::newRow("file read-only, no technician yet")
        << false << false << "Salvataggio non riuscito: il file del database è in sola lettura";
}

// A database that cannot be written starts as any other: its sheets are shown, and the home
// screen says why nothing will be stored. Reading the technician writes nothing (it gave
// the sheets without an author their author, a write that left the screen loading forever).
void HomeFlow::databaseThatCannotBeWrittenShowsItsSheetsAndSaysSo()
{
    QFETCH(bool, folder);
    QFETCH(bool, technician);
    QFETCH(QString, message);
    QString locked;
    QByteArray stored;
    // Writable again before the app's folder is removed, whatever the outcome.
    struct Unlock
    {
        // A reference, so the guard acts on the variable filled in during preparation. An empty
        // path means that nothing was locked and there is nothing to undo.
        QString &path;
        ~Unlock()
        {
            if (!path.isEmpty())
                setReadOnly(path, false);
        }
    };
    E2eApp app([&](const QString &path) {
        if (technician)
            legacyDatabaseWithTechnician(path);
        else
            writeFile(path, readFile(fixturePath(QStringLiteral("db/schema-v1.sqlite"))));
        // Upgraded to the current schema while it could still be written.
        await(AppDatabase([path] { return path; }).connection());
        // Read after the upgrade and before the lock, so the comparison at the end covers exactly
        // the time the app had the file.
        stored = readFile(path);
        // Locking the folder leaves the file itself writable, yet SQLite still cannot write, as it
        // has to create its journal next to the database.
        locked = folder ? QFileInfo(path).absolutePath() : path;
        // If the lock fails the path is cleared, which both keeps the guard idle and lets the
        // check below fail with a clear reason.
        if (!setReadOnly(locked, true))
            locked.clear();
    });
    // Locals are destroyed in reverse order, so this guard, declared after the app, makes the path
    // writable before the app cleans up its folder, even when a check fails and returns early.
    // Moving it above the app would reverse that.
    Unlock unlock { locked };
    QVERIFY2(!locked.isEmpty(), "this machine cannot make a file read-only for root");
    auto snackText = [&] {
        QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
        return snack ? snack->property("text").toString() : QString();
    };
    // Without a stored technician the prompt appears, and saving it is the write that fails and
    // brings up the message.
    if (!technician) {
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); }));
        app.type(app.find(QStringLiteral("technician-last-name")), QStringLiteral("Rossi"));
        app.type(app.find(QStringLiteral("technician-first-name")), QStringLiteral("Mario"));
        app.click(app.find(QStringLiteral("technician-save-button")));
    }
    QVERIFY(app.waitFor([&] { return snackText() == message; }));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
    QVERIFY(!app.composition().home->loading());
    // Being unable to write is not a failed start: the list loads and the home screen keeps no
    // error in its place.
    QVERIFY(app.composition().home->startFailure().isEmpty());
    app.close();
    // Equal bytes show that neither the start, nor the attempted save, nor closing changed the
    // file.
    QCOMPARE(readFile(app.databasePath()), stored);
}

// The preview says what the import will add before anything is written; "Annulla" on the
// message takes the import back, and the restore page takes the undo back in its turn.
void HomeFlow::importIsPreviewedUndoneAndRestored()
{
    E2eApp app(legacyDatabaseWithTechnician);
    HomeAthleteGridModel *athletes = app.composition().home->athletes();
    // A sorted list of the texts on the cards, so that two moments can be compared whatever order
    // the items are found in.
    const auto cards = [&] {
        QStringList shown;
        for (QQuickItem *card : app.findAll(QStringLiteral("athlete-card")))
            shown << app.visibleTexts(card).join(QLatin1Char(' '));
        shown.sort();
        return shown;
    };
    const auto snackText = [&] {
        QQuickItem *snack = app.find(QStringLiteral("snack-bar"));
        return snack ? snack->property("text").toString() : QString();
    };
    QVERIFY(app.waitFor([&] { return athletes->rowCount() == 2; }));
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
    const QStringList before = cards();
    // Puts the stored field values into one row, so a single comparison covers them all. The inner
    // ORDER BY gives the values the same sequence each time; without it equal contents could come
    // out as different text.
    const QString everything = QStringLiteral(
        "SELECT count(*), group_concat(value, ',') FROM (SELECT value FROM athlete_fields ORDER BY athlete_id, field_key)");
    const QStringList rowsBefore = query(app.databasePath(), everything);

    // Cancelled: nothing written.
    app.dialogs.openAnswers = { readFile(fixturePath(QStringLiteral("backup/other-installation.zov"))),
        readFile(fixturePath(QStringLiteral("backup/other-installation.zov"))) };
    app.click(app.find(QStringLiteral("import-database-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("import-preview-dialog")); }));
    // The numbers come from comparing the backup with what is stored. The four sheets to add, on
    // top of the three already there, make the seven listed on the restore page further down.
    QCOMPARE(app.find(QStringLiteral("import-preview-summary"))->property("text").toString(),
        QStringLiteral("4 schede da aggiungere · 1 già presente"));
    QTest::qWait(250);
    app.click(app.find(QStringLiteral("import-preview-cancel-button")));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("import-preview-dialog")); }));
    // Leaves time for a late write or message to show up before checking that there was none.
    QTest::qWait(300);
    QCOMPARE(query(app.databasePath(), everything), rowsBefore);
    QCOMPARE(snackText(), QString());

    // Imported, then undone from the message.
    app.click(app.find(QStringLiteral("import-database-button")));
    QVERIFY(app.acceptImportPreview());
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Database importato"); }));
    // The two athletes already present and the three that the backup brings.
    QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 5; }));
    const QStringList imported = cards();
    QQuickItem *undo = app.find(QStringLiteral("snack-bar-action"));
    QVERIFY(undo);
    QCOMPARE(undo->property("text").toString(), QStringLiteral("Annulla"));
    app.click(undo);
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Importazione annullata"); }));
    QVERIFY(app.waitFor([&] { return cards() == before; }));
    // Comparing the cards is not enough, as they show only names and counts. The field values must
    // also be back to what they were before the import.
    QCOMPARE(query(app.databasePath(), everything), rowsBefore);

    // The restore page lists both copies; the newest, taken before the undo, brings the
    // import back.
    app.click(app.find(QStringLiteral("restore-button")));
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("restore-page")); }));
    // The entries may be listed before they can be used, so the wait also asks for both buttons to
    // be enabled; a click on a disabled one would do nothing.
    QVERIFY(app.waitFor([&] {
        const auto buttons = app.findAll(QStringLiteral("restore-item-button"));
        return buttons.size() == 2 && buttons[0]->isEnabled() && buttons[1]->isEnabled();
    }));
    QStringList titles;
    // Keeps what follows the first " · ", so the leading part of the title, which varies from run
    // to run, stays out of the comparison. The newest copy is listed first.
    for (QQuickItem *title : app.findAll(QStringLiteral("restore-item-title")))
        titles << title->property("text").toString().section(QStringLiteral(" · "), 1);
    QCOMPARE(titles, (QStringList { "Prima del ripristino", "Prima dell’importazione" }));
    // Keeps the first two parts of the detail. The newest copy was taken just before the undo, so
    // it still holds the imported state: 5 athletes, and 3 + 4 = 7 sheets.
    QCOMPARE(app.findAll(QStringLiteral("restore-item-detail"))[0]->property("text").toString().section(
                 QStringLiteral(" · "), 0, 1),
        QStringLiteral("5 atleti · 7 schede"));
    app.click(app.findAll(QStringLiteral("restore-item-button"))[0]);
    QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("confirm-dialog")); }));
    QTest::qWait(250);
    app.click(app.find(QStringLiteral("confirm-accept-button")));
    QVERIFY(app.waitFor([&] { return snackText() == QStringLiteral("Database ripristinato"); }));
    QVERIFY(app.waitFor([&] { return !app.find(QStringLiteral("restore-page")); }));
    // The cards must equal those recorded right after the import, which shows that restoring the
    // copy reversed the undo.
    QVERIFY(app.waitFor([&] { return cards() == imported; }));
}

void HomeFlow::closingWithSomethingPendingEndsCleanly_data()
{
    QTest::addColumn<QString>("pending");
    // The old file has three sheets. The editor row expects four, because a new sheet is stored as
    // soon as it is opened. An import may have been cut off before or after its write, so 3 and 7
    // are both right, while a number in between would mean half an import.
    QTest::addColumn<QStringList>("sheetCounts"); // what the database may hold afterwards
    QTest::newRow("start-up reads") << "start-up" << QStringList { "3" };
    QTest::newRow("technician prompt") << "technician" << QStringList { "3" };
    QTest::newRow("editor") << "editor" << QStringList { "4" };
    QTest::newRow("sheet picker") << "picker" << QStringList { "3" };
    QTest::newRow("deletion to confirm") << "confirmation" << QStringList { "3" };
    QTest::newRow("organization dialog") << "organization" << QStringList { "3" };
    // Whole or not at all, depending on how far the import had gone.
    QTest::newRow("import preview") << "import-preview" << QStringList { "3" };
    QTest::newRow("import") << "import" << QStringList { "3", "7" };
}

// Closing the window at any moment ends the app without tripping over what is still
// pending: a dialog or page left open, a database operation on its way.
void HomeFlow::closingWithSomethingPendingEndsCleanly()
{
    QFETCH(QString, pending);
    QFETCH(QStringList, sheetCounts);
    E2eApp app([&](const QString &path) {
        // Only this row leaves the technician out, so that the prompt is what stays open when the
        // window closes.
        if (pending == u"technician")
            writeFile(path, readFile(fixturePath(QStringLiteral("db/schema-v1.sqlite"))));
        else
            legacyDatabaseWithTechnician(path);
    });
    const QString databasePath = app.databasePath();
    // Returns the outcome for the caller to verify: QVERIFY leaves its function with a bare return
    // when it fails, which a lambda returning a value cannot contain.
    auto clickAndWait = [&](const QString &button, const QString &shown) {
        app.click(app.find(button));
        return app.waitFor([&] { return app.find(shown); });
    };
    // The "start-up" row matches neither branch and goes straight to closing, while the first
    // reads may still be under way. The others first wait for their own state to be reached.
    if (pending == u"technician") {
        QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("technician-dialog")); }));
    } else if (pending != u"start-up") {
        QVERIFY(app.waitFor([&] { return app.findAll(QStringLiteral("athlete-card")).size() == 2; }));
        if (pending == u"editor") {
            QVERIFY(clickAndWait(QStringLiteral("add-sheet-button"), QStringLiteral("athlete-form-page")));
        } else if (pending == u"picker" || pending == u"confirmation") {
            QVERIFY(clickAndWait(QStringLiteral("athlete-card"), QStringLiteral("athlete-sheet-picker")));
            // The confirmation is opened from the picker, so this row goes through the picker's
            // steps and then one further.
            if (pending == u"confirmation") {
                QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("delete-sheet-button")); }));
                QVERIFY(
                    clickAndWait(QStringLiteral("delete-sheet-button"), QStringLiteral("confirm-dialog")));
            }
        } else if (pending == u"organization") {
            QVERIFY(
                clickAndWait(QStringLiteral("organization-button"), QStringLiteral("organization-dialog")));
        } else if (pending == u"import" || pending == u"import-preview") {
            app.dialogs.openAnswers
                = { readFile(fixturePath(QStringLiteral("backup/other-installation.zov"))) };
            app.click(app.find(QStringLiteral("import-database-button")));
            // Closed while the merge runs, or while the preview waits for an answer.
            if (pending == u"import")
                QVERIFY(app.acceptImportPreview());
            else
                QVERIFY(app.waitFor([&] { return app.find(QStringLiteral("import-preview-dialog")); }));
        }
    }

    app.close();
    // The count is read after the app has closed, so nothing more can be written. If the query
    // returned no row, value(0) would be an empty text, which matches none of the allowed counts.
    QVERIFY(sheetCounts.contains(
        query(databasePath, QStringLiteral("SELECT count(*) FROM athlete_sheets")).value(0)));
}

// Supplies main, which creates the application object and runs the slots. The class is defined in
// a source file rather than a header, so the code moc generates for it has to be included below
// the class.
QTEST_MAIN(HomeFlow)
#include "tst_home_flow.moc"
