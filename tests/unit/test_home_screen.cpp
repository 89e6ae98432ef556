#include "app/router.h"
#include "app/velmora_app.h"
#include "fakes.h"
#include "repositories/sheet_repository.h"
#include "screens/home/athlete_sheet_picker.h"
#include "screens/home/branding_actions.h"
#include "screens/home/database_actions.h"
#include "screens/home/home_athlete_grid.h"
#include "screens/home/home_screen.h"
#include "screens/home/technician_actions.h"
#include "screens/sheet_photo_provider.h"
#include "services/database_backup_service.h"
#include "services/spreadsheet_export_service.h"
#include "services/unsaved_edits.h"
#include "services/zov_backup_codec.h"
#include "test_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

SheetPtr sheet(const QString &surname, const QString &firstName, const QString &id = QString(),
    const QString &athleteId = QString())
{
    static int counter = 0;
    FieldMap fields;
    if (!surname.isNull())
        fields.insertOrAssign(QStringLiteral("cognome"), surname);
    if (!firstName.isNull())
        fields.insertOrAssign(QStringLiteral("nome"), firstName);
    if (!athleteId.isNull())
        fields.insertOrAssign(QStringLiteral("idAtleta"), athleteId);
    const LocalDateTime t(QDate(2025, 1, 1));
    return std::make_shared<AthleteSheet>(
        AthleteSheet::Init { .id = id.isEmpty() ? QStringLiteral("s%1").arg(++counter) : id,
            .createdAt = t,
            .updatedAt = t,
            .fields = fields });
}

SheetPtr datedSheet(const QString &date, const LocalDateTime &created = LocalDateTime(QDate(2023, 7, 1)))
{
    return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = date,
        .createdAt = created,
        .updatedAt = created,
        .fields = { { QStringLiteral("dataScheda"), date } } });
}

QStringList names(const std::vector<AthleteGroup> &groups)
{
    QStringList result;
    for (const AthleteGroup &group : groups)
        result
            << QStringLiteral("%1 (%2)").arg(group.representative().displayName()).arg(group.sheets.size());
    return result;
}

// The file of a 3 x 2 PNG picture.
QByteArray smallPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(3, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(HomeAthleteGrid, GroupsByAthleteAndSortsBySurnameThenFirstName)
{
    const std::vector<SheetPtr> sheets {
        sheet(QStringLiteral("Rossi"), QStringLiteral("Mario")),
        sheet(QStringLiteral("Bianchi"), QStringLiteral("Luca")),
        sheet(QStringLiteral("ROSSI "), QStringLiteral(" mario")),
        sheet(QStringLiteral("bianchi"), QStringLiteral("Anna")),
        sheet(QStringLiteral("Zeta"), QStringLiteral("Ugo")),
        sheet(QStringLiteral("Ávila"), QStringLiteral("Zoe")),
        sheet({}, {}, {}, QStringLiteral("A12")),
        sheet(QStringLiteral(" "), {}, {}, QStringLiteral("a12 ")),
        sheet({}, {}),
        sheet({}, {}),
        sheet({}, QStringLiteral("Solo")),
    };
    EXPECT_EQ(names(HomeAthleteGrid::visibleAthletes(sheets, QString())),
        (QStringList { "Nuovo atleta (2)", "Nuovo atleta (1)", "Nuovo atleta (1)", "Solo (1)",
            "bianchi Anna (1)", "Bianchi Luca (1)", "Rossi Mario (2)", "Zeta Ugo (1)", "Ávila Zoe (1)" }));
}

TEST(HomeAthleteGrid, SearchMatchesTheRepresentativesDisplayName)
{
    const std::vector<SheetPtr> sheets { sheet(QStringLiteral("Rossi"), QStringLiteral("Mario")),
        sheet(QStringLiteral("Bianchi"), QStringLiteral("Anna")), sheet({}, {}) };
    const struct
    {
        const char16_t *query;
        QStringList expected;
    } cases[] = {
        { u"", { "Nuovo atleta (1)", "Bianchi Anna (1)", "Rossi Mario (1)" } },
        { u"  ", { "Nuovo atleta (1)", "Bianchi Anna (1)", "Rossi Mario (1)" } },
        { u" ROSSI ", { "Rossi Mario (1)" } },
        { u"rossi mario", { "Rossi Mario (1)" } },
        { u"mario rossi", {} },
        { u"ross", { "Rossi Mario (1)" } },
        { u"i a", { "Bianchi Anna (1)" } },
        { u"nuovo", { "Nuovo atleta (1)" } },
        { u"x", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(HomeAthleteGrid::visibleAthletes(sheets, QString::fromUtf16(c.query))), c.expected)
            << QString::fromUtf16(c.query).toStdString();
}

TEST(HomeAthleteGrid, TheRepresentativeIsTheFirstSheetOfTheList)
{
    auto withPhoto = sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"));
    withPhoto->setPhotoBytes(QByteArray("png"));
    const auto first = sheet(QStringLiteral("rossi"), QStringLiteral("MARIO"));
    const auto groups = HomeAthleteGrid::visibleAthletes({ first, withPhoto }, QString());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(&groups[0].representative(), first.get());
    EXPECT_EQ(groups[0].representative().displayName(), u"rossi MARIO");
    EXPECT_FALSE(groups[0].representative().photoBytes());
}

TEST(HomeAthleteGrid, ColumnCountsAndTexts)
{
    const std::pair<double, int> athleteColumns[] = { { 0, 1 }, { 200, 1 }, { 459, 1 }, { 460, 2 },
        { 689, 2 }, { 1000, 4 }, { 1379, 5 }, { 1380, 6 }, { 2000, 6 } };
    for (const auto &[width, columns] : athleteColumns)
        EXPECT_EQ(HomeAthleteGrid::columnCount(width), columns) << width;
    const std::pair<double, int> sheetColumns[] = { { 100, 1 }, { 500, 2 }, { 1300, 6 }, { 3000, 6 } };
    for (const auto &[width, columns] : sheetColumns)
        EXPECT_EQ(AthleteSheetPicker::columnCount(width), columns) << width;
    EXPECT_EQ(HomeAthleteGrid::sheetCountText(1), u"1 scheda");
    EXPECT_EQ(HomeAthleteGrid::sheetCountText(4), u"4 schede");
}

TEST(AthleteSheetPicker, GroupsSheetsByYearNewestFirst)
{
    const auto jan = datedSheet(QStringLiteral("2025-01-10"));
    const auto jun = datedSheet(QStringLiteral("2024-06-01"));
    const auto mar = datedSheet(QStringLiteral("2025-03-05"));
    const auto undated = datedSheet(QStringLiteral("non una data"), LocalDateTime(QDate(2023, 9, 2), 10));
    const auto years = AthleteSheetPicker::sheetsByYear({ jan, jun, mar, undated });
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].year, 2025);
    EXPECT_EQ(years[0].sheets, (std::vector<SheetPtr> { mar, jan }));
    EXPECT_EQ(years[1].year, 2024);
    EXPECT_EQ(years[2].year, 2023);
    EXPECT_EQ(AthleteSheetPicker::displayDate(undated->sheetDate()), u"02/09/2023");
    EXPECT_EQ(AthleteSheetPicker::displayDate(mar->sheetDate()), u"05/03/2025");
}

TEST(AthleteSheetPicker, CardsShowAuthorOnlyForImportedSheetsAndTheSeasonWhenSet)
{
    const LocalDateTime t(QDate(2025, 3, 5));
    auto make = [&](const QString &id, bool imported, const QString &last, const QString &season) {
        FieldMap fields { { QStringLiteral("dataScheda"), QStringLiteral("2025-03-0") + id } };
        if (!season.isEmpty())
            fields.insertOrAssign(QStringLiteral("stagione"), season);
        return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = id,
            .createdAt = t,
            .updatedAt = t,
            .fields = fields,
            .authorFirstName = {},
            .authorLastName = last,
            .isImported = imported });
    };
    AthleteSheetPickerState picker({ make(QStringLiteral("1"), true, QStringLiteral("Verdi"), QString()),
        make(QStringLiteral("2"), false, QStringLiteral("Verdi"), QStringLiteral("2024/25")),
        make(QStringLiteral("3"), true, QString(), QString()) });
    SheetYearListModel *years = picker.years();
    ASSERT_EQ(years->rowCount(), 1);
    EXPECT_EQ(
        years->data(years->index(0), SheetYearListModel::GridKeyRole), QStringLiteral("sheet-grid-2025"));
    SheetCardListModel *cards = years->cards(0);
    EXPECT_EQ(
        years->data(years->index(0), SheetYearListModel::SheetsRole).value<SheetCardListModel *>(), cards);
    ASSERT_EQ(cards->rowCount(), 3);
    auto card = [&](int row, int role) { return cards->data(cards->index(row), role); };
    // Newest first: sheets 3, 2, 1, each naming its place in the picker's list.
    EXPECT_EQ(card(0, SheetCardListModel::SheetIndexRole), 2);
    EXPECT_EQ(card(0, SheetCardListModel::DateRole), QStringLiteral("03/03/2025"));
    EXPECT_EQ(card(0, SheetCardListModel::AuthorRole), QString())
        << "imported without author names: tinted, no author line";
    EXPECT_EQ(card(0, SheetCardListModel::ImportedRole), true);
    EXPECT_EQ(card(1, SheetCardListModel::SeasonRole), QStringLiteral("Stagione 2024/25"));
    EXPECT_EQ(card(1, SheetCardListModel::ImportedRole), false);
    EXPECT_EQ(card(1, SheetCardListModel::AuthorRole), QString()) << "not imported: no author line";
    EXPECT_EQ(card(2, SheetCardListModel::SheetIndexRole), 0);
    EXPECT_EQ(card(2, SheetCardListModel::AuthorRole), QStringLiteral("Autore: Verdi"));
    EXPECT_EQ(card(2, SheetCardListModel::SeasonRole), QString());
    EXPECT_EQ(picker.title(), QStringLiteral("Nuovo atleta"));
}

TEST(AthleteSheetPicker, RefreshShowsEditedDatesInTheirNewYear)
{
    const auto first = datedSheet(QStringLiteral("2025-01-10"));
    const auto second = datedSheet(QStringLiteral("2025-03-05"));
    AthleteSheetPickerState picker({ first, second });
    SheetYearListModel *years = picker.years();
    ASSERT_EQ(years->rowCount(), 1);
    int resets = 0;
    QObject::connect(years, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Edited in place by the editor: the page shows it under its new year once refreshed.
    SteppingClock clock(0);
    second->setField(QStringLiteral("dataScheda"), QStringLiteral("2024-06-01"), clock);
    picker.refresh();
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(years->rowCount(), 2);
    EXPECT_EQ(years->data(years->index(1), SheetYearListModel::YearRole), 2024);
    SheetCardListModel *cards = years->cards(1);
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(cards->data(cards->index(0), SheetCardListModel::DateRole), QStringLiteral("01/06/2024"));
    EXPECT_EQ(cards->data(cards->index(0), SheetCardListModel::SheetIndexRole), 1);
}

TEST(TechnicianDialog, SalvaNeedsBothNames)
{
    TechnicianDialogState dialog;
    bool accepted = false;
    QObject::connect(&dialog, &TechnicianDialogState::accepted, [&] { accepted = true; });
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(dialog.firstNameError(), u"Campo obbligatorio");
    EXPECT_EQ(dialog.lastNameError(), u"Campo obbligatorio");
    dialog.setLastName(QStringLiteral("  Rossi"));
    dialog.setFirstName(QStringLiteral(" \u00a0 "));
    EXPECT_FALSE(dialog.firstNameError().isEmpty()) << "errors change only on submit";
    EXPECT_FALSE(dialog.lastNameError().isEmpty());
    EXPECT_FALSE(dialog.submit());
    EXPECT_EQ(dialog.firstNameError(), u"Campo obbligatorio");
    EXPECT_EQ(dialog.lastNameError(), QString());
    dialog.setFirstName(QStringLiteral(" Mario "));
    EXPECT_TRUE(dialog.submit());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(await(dialog.result()), (Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
}

// The home screen with the QML layer replaced by handlers that answer its requests.
class HomeScreenTest : public ::testing::Test
{
protected:
    TempDatabase db;
    ScriptedFileDialogs dialogs;
    SteppingClock clock { 1741165200000000 };
    FixedRandomSource random;
    VelmoraApp app { *db.database };
    ZovBackupCodec codec { random };
    DatabaseBackupService backupService { *db.database, codec, dialogs, clock };
    SheetPhotos photos;
    ScriptedPrintService printer;
    UnsavedEdits unsavedEdits { *db.database };
    SheetLibrary library;
    Router router;
    HomeScreenState home { app,
        HomeServices { *db.database, dialogs, clock, photos, printer, unsavedEdits, library, router } };
    TechnicianActions technician { *db.database, home, router };
    BrandingActions branding { app, dialogs, router };
    SpreadsheetExportService spreadsheetExport { *db.database, dialogs };
    DatabaseActions databaseActions { backupService, spreadsheetExport, home, router };
    SheetRepository repository { *db.database };

    std::vector<QString> events;
    std::function<bool()> confirm = [] { return true; };
    std::function<std::optional<QString>()> organization = [] { return std::nullopt; };
    QPointer<PageRequest> topPage;
    QStringList messages;

    void SetUp() override
    {
        QObject::connect(&router, &Router::editorRequested, [this](SheetEditorState *request) {
            events.push_back(QStringLiteral("editor ") + request->displayName());
            topPage = request;
        });
        QObject::connect(&router, &Router::pickerRequested, [this](AthleteSheetPickerState *picker) {
            events.push_back(QStringLiteral("picker ") + picker->title());
            topPage = picker;
        });
        QObject::connect(&router, &Router::confirmationRequested, [this](ConfirmationRequest *request) {
            events.push_back(request->title() + QLatin1Char(' ') + request->text());
            request->respond(confirm());
        });
        QObject::connect(&router, &Router::organizationRequested, [this](TextInputRequest *request) {
            const auto answer = organization();
            answer ? request->accept(*answer) : request->dismiss();
        });
        QObject::connect(&router, &Router::closeTopPageRequested, [this] {
            events.push_back(QStringLiteral("close"));
            if (topPage)
                topPage->markClosed();
        });
        QObject::connect(
            &router, &Router::messageRequested, [this](const QString &text) { messages << text; });
        await(TechnicianRepository(SettingsRepository(*db.database))
                  .save(Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
    }

    void start()
    {
        technician.start();
        ASSERT_TRUE(waitUntil([&] { return !home.loading(); }));
    }

    void closeTopPage()
    {
        ASSERT_TRUE(topPage);
        topPage->markClosed();
    }

    QStringList storedIds()
    {
        return query(db.path, QStringLiteral("SELECT id FROM athlete_sheets ORDER BY id"));
    }
};

TEST_F(HomeScreenTest, ANewSheetIsStoredWithTodayAndTheAuthorThenSavedAgainOnClosing)
{
    start();
    auto done = home.newSheet();
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.back(), u"editor Nuovo atleta");
    const SheetPtr created = home.sheets().back();
    EXPECT_EQ(created->id(), u"1741165200000000");
    EXPECT_EQ(created->text(u"dataScheda"), u"2025-03-05");
    EXPECT_EQ(created->createdAt().toString(), u"2025-03-05T10:00:00.000");
    EXPECT_EQ(created->authorName(), u"Rossi Mario");
    EXPECT_EQ(storedIds(), QStringList { "1741165200000000" });

    // Edits go into the very object of the list; closing stores it once more.
    created->setField(QStringLiteral("cognome"), QStringLiteral("Verdi"), clock);
    closeTopPage();
    await(done);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'cognome'")),
        QStringList { "Verdi" });
    EXPECT_EQ(
        home.athletes()->data(home.athletes()->index(0), HomeAthleteGridModel::DisplayNameRole).toString(),
        u"Verdi");
}

// The editor's saves cross to the database worker while typing goes on in the same sheet:
// a burst of typing is stored once after the pause, and what is typed while a save is on its
// way is stored by the next one.
TEST_F(HomeScreenTest, TypingIsStoredOnceAfterThePauseAndEditsMadeDuringASaveByTheNext)
{
    start();
    auto done = home.newSheet();
    ASSERT_TRUE(waitUntil([&] { return topPage != nullptr; }));
    auto *editor = qobject_cast<SheetEditorState *>(topPage.data());
    ASSERT_TRUE(editor);
    int saves = 0;
    QObject::connect(editor, &SheetEditorState::saveRequested, [&saves] { ++saves; });
    const auto stored = [&](const char *key) {
        return query(db.path,
            QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = '%1'")
                .arg(QLatin1String(key)));
    };

    // Keystrokes 150 ms apart: the burst lasts longer than the pause before a save.
    for (const char *typed : { "V", "Ve", "Ver", "Verd", "Verdi" }) {
        editor->setText(QStringLiteral("cognome"), QString::fromLatin1(typed));
        const QDeadlineTimer keystroke(150);
        while (!keystroke.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(saves, 0) << "nothing is stored while typing goes on";
    ASSERT_TRUE(waitUntil([&] { return stored("cognome") == QStringList { "Verdi" }; }));
    EXPECT_EQ(saves, 1);

    // "Salva" stores at once; the next keystrokes land while that save is on the worker.
    editor->setText(QStringLiteral("nome"), QStringLiteral("A"));
    editor->save();
    editor->setText(QStringLiteral("nome"), QStringLiteral("An"));
    editor->setText(QStringLiteral("nome"), QStringLiteral("Anna"));
    ASSERT_TRUE(waitUntil([&] { return !editor->savePending(); }));
    db.database->waitForIdle();
    EXPECT_EQ(stored("nome"), QStringList { "Anna" });
    EXPECT_EQ(stored("cognome"), QStringList { "Verdi" });

    closeTopPage();
    await(done);
    EXPECT_EQ(stored("nome"), QStringList { "Anna" });
}

TEST_F(HomeScreenTest, ANewSheetFromThePickerClosesItFirstAndCarriesTheIdentity)
{
    auto first = sheet(QStringLiteral("Bianchi"), QStringLiteral("Luca"), QStringLiteral("100"));
    first->setField(QStringLiteral("societa"), QStringLiteral("Arcieri del Lago"), clock);
    first->setField(QStringLiteral("stagione"), QStringLiteral("2024/25"), clock);
    first->setPhotoBytes(QByteArray("photo"));
    await(repository.save(*first));
    start();

    home.openAthleteAt(0);
    ASSERT_EQ(events.back(), u"picker Bianchi Luca");
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    picker->newSheet();
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    EXPECT_EQ(events, (std::vector<QString> { "picker Bianchi Luca", "close", "editor Bianchi Luca" }));
    const SheetPtr created = home.sheets().back();
    EXPECT_EQ(created->text(u"societa"), u"Arcieri del Lago");
    EXPECT_EQ(created->text(u"stagione"), QString());
    EXPECT_EQ(created->photoBytes(), QByteArray("photo"));
    EXPECT_EQ(created->authorName(), u"Rossi Mario");
    EXPECT_EQ(storedIds().size(), 2);
    closeTopPage();
    EXPECT_TRUE(waitUntil([&] {
        return home.athletes()
                   ->data(home.athletes()->index(0), HomeAthleteGridModel::CountTextRole)
                   .toString()
            == u"2 schede";
    }));
}

// A save changes the one card it concerns: the grid and the open picker are never reset, so
// with thousands of athletes an autosave costs what it costs with one.
TEST_F(HomeScreenTest, ASaveWithThePickerOpenChangesOneCardWithoutResettingTheGrid)
{
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("1"))));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("2"))));
    await(repository.save(*sheet(QStringLiteral("Verdi"), QStringLiteral("Anna"), QStringLiteral("3"))));
    start();
    HomeAthleteGridModel &grid = *home.athletes();
    ASSERT_EQ(grid.count(), 2);
    home.openAthleteAt(0);
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    ASSERT_TRUE(picker);
    QStringList changes;
    const auto watch = [&changes](QAbstractItemModel *model, const QString &name) {
        QObject::connect(
            model, &QAbstractItemModel::modelReset, [&changes, name] { changes << name + " reset"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved, [&changes, name] { changes << name + " moved"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsInserted, [&changes, name] { changes << name + " inserted"; });
        QObject::connect(
            model, &QAbstractItemModel::rowsRemoved, [&changes, name] { changes << name + " removed"; });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
            [&changes, name](const QModelIndex &from, const QModelIndex &to) {
                changes << name + QStringLiteral(" changed %1-%2").arg(from.row()).arg(to.row());
            });
    };
    watch(&grid, QStringLiteral("grid"));
    watch(picker->years(), QStringLiteral("years"));
    watch(picker->years()->cards(0), QStringLiteral("cards"));

    // The club of the athlete's first sheet, changed in the editor and saved on closing.
    const SheetPtr edited = picker->sheets().front();
    picker->openSheet(0);
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    edited->setField(QStringLiteral("societa"), QStringLiteral("Arcieri del Lago"), clock);
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, (QStringList { "grid changed 0-0", "cards changed 0-1" }));
    EXPECT_EQ(grid.data(grid.index(0), HomeAthleteGridModel::ClubRole).toString(), u"Arcieri del Lago");

    // A new surname takes the other sheet to an athlete of its own, after Verdi: one card is
    // inserted, the first one counts a sheet less, the picker's cards stay where they are.
    changes.clear();
    const SheetPtr other = picker->sheets().back();
    picker->openSheet(int(picker->sheets().size()) - 1);
    ASSERT_TRUE(waitUntil([&] { return events.back().startsWith(u"editor"); }));
    other->setField(QStringLiteral("cognome"), QStringLiteral("Zeta"), clock);
    closeTopPage();
    ASSERT_TRUE(waitUntil([&] { return changes.size() >= 3; }));
    EXPECT_EQ(changes, (QStringList { "grid changed 0-0", "grid inserted", "cards changed 0-1" }));
    ASSERT_EQ(grid.count(), 3);
    EXPECT_EQ(grid.data(grid.index(0), HomeAthleteGridModel::CountTextRole).toString(), u"1 scheda");
    EXPECT_EQ(grid.data(grid.index(2), HomeAthleteGridModel::DisplayNameRole).toString(), u"Zeta Mario");
}

TEST_F(HomeScreenTest, DeletingAnAthleteAsksFirstAndRemovesEverySheet)
{
    for (const char *id : { "1", "2", "3" })
        await(repository.save(
            *sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QString::fromLatin1(id))));
    await(repository.save(*sheet(QStringLiteral("Verdi"), QStringLiteral("Anna"), QStringLiteral("4"))));
    start();

    confirm = [] { return false; };
    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(events.back(), u"Eliminare l’atleta? 3 schede verranno eliminate definitivamente.");
    EXPECT_EQ(home.sheets().size(), 4u);

    confirm = [] { return true; };
    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(home.sheets().size(), 1u);
    EXPECT_EQ(storedIds(), QStringList { "4" });
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM assessments")), QStringList { "40" });
    EXPECT_EQ(std::count(events.begin(), events.end(), QStringLiteral("close")), 0)
        << "nothing is open above the grid";

    await(home.deleteSheets(home.athletes()->group(0).sheets));
    EXPECT_EQ(events.back(), u"Eliminare la scheda? 1 schede verranno eliminate definitivamente.");
    EXPECT_TRUE(storedIds().isEmpty());
}

TEST_F(HomeScreenTest, DeletingFromThePickerClosesIt)
{
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("1"))));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("2"))));
    start();
    auto pickerClosed = home.openAthlete(home.athletes()->group(0));
    auto *picker = qobject_cast<AthleteSheetPickerState *>(topPage.data());
    picker->deleteSheet(0);
    await(pickerClosed);
    EXPECT_EQ(events.back(), u"close");
    EXPECT_EQ(
        home.athletes()->data(home.athletes()->index(0), HomeAthleteGridModel::CountTextRole).toString(),
        u"1 scheda");
    EXPECT_EQ(storedIds().size(), 1);
}

TEST_F(HomeScreenTest, OrganizationIsTrimmedAndCancelKeepsTheName)
{
    start();
    organization = [] { return QStringLiteral("  Arcieri del Lago "); };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora - Arcieri del Lago");
    organization = [] { return std::nullopt; };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora - Arcieri del Lago");
    organization = [] { return QStringLiteral("   "); };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora");
}

TEST_F(HomeScreenTest, PickLogoTakesTheBytesAsTheyAreAndACancelKeepsThem)
{
    start();
    // A picture's file, trailing bytes and all: stored as read, not re-encoded.
    const QByteArray logo = smallPng() + "trailing bytes";
    dialogs.openAnswers = { logo, std::nullopt, QByteArray() };
    await(branding.changeLogo());
    await(branding.changeLogo());
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), logo);
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[0].title, QString());
}

// The dialog offers what this machine can read, and nothing it cannot: a picture written in
// any offered format that Qt can also write is taken as the logo.
TEST_F(HomeScreenTest, PickLogoOffersOnlyReadableFormatsAndTakesEachOfThem)
{
    start();
    QStringList supported;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        supported << QString::fromLatin1(format);
    dialogs.openAnswers = { std::nullopt };
    await(branding.changeLogo());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList offered = dialogs.calls[0].filter.extensions;
    EXPECT_EQ(dialogs.calls[0].filter.name, u"Immagini");
    for (const char *common : { "png", "jpg", "jpeg", "gif", "bmp" })
        EXPECT_TRUE(offered.contains(QString::fromLatin1(common))) << common;
    for (const QString &extension : offered)
        EXPECT_TRUE(supported.contains(extension)) << extension.toStdString();
    EXPECT_EQ(offered.contains(QStringLiteral("webp")), supported.contains(QStringLiteral("webp")));

    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    int taken = 0;
    for (const QString &extension : offered) {
        if (!writable.contains(extension.toLatin1()))
            continue;
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(QColor(0x17365D));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, extension.toLatin1().constData())) << extension.toStdString();
        dialogs.openAnswers = { bytes };
        await(branding.changeLogo());
        EXPECT_EQ(app.branding().logoBytes(), bytes) << extension.toStdString();
        ++taken;
    }
    EXPECT_GE(taken, 4);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A chosen file that cannot be read (gone, no permission) keeps the logo and says why.
TEST_F(HomeScreenTest, PickLogoTellsWhyAChosenFileCouldNotBeRead)
{
    start();
    const QByteArray logo = smallPng();
    dialogs.openAnswers = { logo };
    await(branding.changeLogo());
    dialogs.openFailure = "permesso di lettura negato";
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), logo);
    EXPECT_EQ(messages,
        QStringList { QStringLiteral(
            "Logo non cambiato: impossibile leggere il file scelto (permesso di lettura negato)") });
}

// The native dialog reads the chosen file on another thread and finishes its future there,
// after the caller has chained its next step: the logo and the photo are still taken, on the
// window's thread.
TEST_F(HomeScreenTest, ALogoAndAPhotoReadOnAnotherThreadAreTaken)
{
    start();
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    QImage(3, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    dialogs.openAnswersFromAnotherThread = true;

    dialogs.openAnswers = { picture };
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), picture);

    auto done = home.newSheet();
    ASSERT_TRUE(waitUntil([&] { return topPage != nullptr; }));
    auto *editor = qobject_cast<SheetEditorState *>(topPage.data());
    ASSERT_TRUE(editor);
    QThread *photoThread = nullptr;
    QObject::connect(
        editor, &SheetEditorState::photoChanged, [&] { photoThread = QThread::currentThread(); });
    dialogs.openAnswers = { picture };
    editor->pickPhoto();
    ASSERT_TRUE(waitUntil([&] { return photoThread != nullptr; }));
    EXPECT_EQ(photoThread, QThread::currentThread());
    EXPECT_EQ(home.sheets().back()->photoBytes(), picture);
    for (const ScriptedFileDialogs::Call &call : dialogs.calls)
        EXPECT_EQ(call.thread, QThread::currentThread()) << call.kind.toStdString();
    closeTopPage();
    await(done);
}

TEST_F(HomeScreenTest, BackupActionsTellTheOutcome)
{
    start();
    auto action = [](QFuture<bool> result) { return [result] { return result; }; };
    EXPECT_TRUE(await(databaseActions.runBackupAction(
        action(QtFuture::makeReadyFuture(true)), QStringLiteral("Database esportato"))));
    EXPECT_FALSE(await(databaseActions.runBackupAction(
        action(QtFuture::makeReadyFuture(false)), QStringLiteral("Database esportato"))));
    EXPECT_FALSE(await(
        databaseActions.runBackupAction(action(QtFuture::makeExceptionalFuture<bool>(
                                            std::make_exception_ptr(std::runtime_error("disco pieno")))),
            QStringLiteral("Database esportato"))));
    EXPECT_EQ(messages, (QStringList { "Database esportato", "Operazione non riuscita: disco pieno" }));

    // A cancelled export dialog says nothing.
    await(databaseActions.exportBackup());
    EXPECT_EQ(messages.size(), 2);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, u"Esporta database");
}

TEST_F(HomeScreenTest, SpreadsheetExportAsksWhereThenWritesAndTellsTheOutcome)
{
    start();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schede.csv"));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("s-1"))));
    dialogs.saveTargetAnswers = { std::nullopt, SaveTarget { path, 1 },
        SaveTarget { folder.filePath(QStringLiteral("manca/schede.xlsx")), 0 } };

    await(databaseActions.exportSheets());
    EXPECT_TRUE(messages.isEmpty()) << "a cancelled dialog says nothing";
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, u"saveTarget");
    EXPECT_EQ(dialogs.calls[0].title, u"Esporta foglio di calcolo");
    EXPECT_EQ(dialogs.calls[0].proposedName, u"velmora_schede.xlsx");
    ASSERT_EQ(dialogs.calls[0].filters.size(), 2);
    EXPECT_EQ(dialogs.calls[0].filters[0].extensions, QStringList { "xlsx" });
    EXPECT_EQ(dialogs.calls[0].filters[1].extensions, QStringList { "csv" });

    await(databaseActions.exportSheets());
    EXPECT_EQ(messages, QStringList { "Foglio di calcolo esportato" });
    const QList<QByteArray> lines = readFile(path).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("s-1,Rossi Mario,"));

    await(databaseActions.exportSheets());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith(u"Operazione non riuscita: ")) << messages[1].toStdString();
}

TEST(SheetPhotoProvider, DecodesAtTheDrawnSizeAsACircle)
{
    // A 12-megapixel photo for a 40-pixel avatar.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(0x15, 0x65, 0xC0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG", 80));

    const QImage avatar = SheetPhotoProvider::circleImage(jpeg, 40);
    ASSERT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(avatar.pixel(0, 0)), 0) << "outside the circle";
    EXPECT_EQ(qAlpha(avatar.pixel(20, 20)), 255);
    EXPECT_NEAR(qBlue(avatar.pixel(20, 20)), 0xC0, 8);
    EXPECT_TRUE(SheetPhotoProvider::circleImage("not an image", 40).isNull());

    auto sheet = std::make_shared<AthleteSheet>(
        AthleteSheet::Init { .id = QStringLiteral("a/b"), .createdAt = {}, .updatedAt = {}, .fields = {} });
    EXPECT_EQ(SheetPhotoProvider::sourceFor(*sheet), QString());
    sheet->setPhotoBytes(jpeg);
    const QString first = SheetPhotoProvider::sourceFor(*sheet);
    EXPECT_TRUE(first.startsWith(u"image://sheetphoto/a%2Fb/"));
    sheet->setPhotoBytes(jpeg);
    const QString second = SheetPhotoProvider::sourceFor(*sheet);
    EXPECT_NE(second, first) << "a new photo gets a new address";

    // A provider serves what was published to its own photos, and only that.
    auto photos = std::make_shared<SheetPhotos>();
    SheetPhotoProvider provider(photos);
    SheetPhotoProvider other(std::make_shared<SheetPhotos>());
    const QString id = second.mid(qsizetype(qstrlen("image://sheetphoto/")));
    EXPECT_TRUE(provider.requestImage(id, nullptr, QSize(40, 40)).isNull());
    photos->publish(*sheet);
    QSize size;
    EXPECT_EQ(provider.requestImage(id, &size, QSize(40, 40)).size(), QSize(40, 40));
    EXPECT_EQ(size, QSize(40, 40));
    EXPECT_TRUE(other.requestImage(id, nullptr, QSize(40, 40)).isNull());
    photos->publish(std::vector<SheetPtr> {});
    EXPECT_TRUE(provider.requestImage(id, nullptr, QSize(40, 40)).isNull()) << "a new list replaces the old";
}
