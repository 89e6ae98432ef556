/*
 * Exercises the sheet, settings and technician repositories, and the settings store on top of
 * them, against real SQLite files. Repository calls return futures, which await resolves and
 * failureMessage turns into the text of their error. Many tests go behind the repository: execute
 * changes rows by raw SQL and query reads them back, so what is stored is checked apart from the
 * code that loads it. Each test has its own temporary database, so none depends on the order in
 * which they run. Where raw SQL comes first, the database has to be opened before it.
 */
#include "platform/clock.h"
#include "repositories/settings_repository.h"
#include "repositories/sheet_repository.h"
#include "repositories/technician_repository.h"
#include "services/settings_store.h"
#include "test_support.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Builds a sheet with something in every part that a save must carry: accented text, a line break,
// a false check as well as a true one, an author and the imported flag. Two calls with the same
// arguments give equal sheets, which lets a test build the expected state afresh after changing
// its own copy.
SheetPtr fullSheet(const QString &id, const LocalDateTime &updated)
{
    FieldMap fields { { QStringLiteral("cognome"), QStringLiteral("Ávila") },
        { QStringLiteral("nome"), QStringLiteral("Zoë") },
        { QStringLiteral("noteFinali"), QStringLiteral("riga 1\nriga 2 — «ok»") },
        { QStringLiteral("campoFuturo"), QStringLiteral("conservato") } };
    // The photo contains a zero byte, so its length of 10 is passed explicitly; without it the
    // QByteArray would stop at that byte.
    auto sheet = std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = id,
        .createdAt = LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, 6),
        .updatedAt = updated,
        .fields = fields,
        .checks = { { QStringLiteral("divOlimpico"), true }, { QStringLiteral("sp3d"), false } },
        .photoBytes = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10),
        .authorFirstName = QStringLiteral("Mario"),
        .authorLastName = QStringLiteral("Rossi"),
        .isImported = true });
    // entry gives access to the stored assessment itself, so assigning to it changes the sheet.
    sheet->entry(QStringLiteral("sec4_16"))
        = AssessmentEntry { 5, QStringLiteral("B"), QStringLiteral("bene") };
    return sheet;
}

// Compares part by part, so that a failure names the part that differs. Whether a sheet is a
// summary is not compared; tests that care check isSummary themselves.
void expectSameSheet(const AthleteSheet &actual, const AthleteSheet &expected)
{
    EXPECT_EQ(actual.id(), expected.id());
    EXPECT_EQ(actual.createdAt(), expected.createdAt());
    EXPECT_EQ(actual.updatedAt(), expected.updatedAt());
    EXPECT_EQ(actual.fields(), expected.fields());
    EXPECT_EQ(actual.checks(), expected.checks());
    EXPECT_EQ(actual.assessments(), expected.assessments());
    EXPECT_EQ(actual.photoBytes(), expected.photoBytes());
    EXPECT_EQ(actual.authorFirstName(), expected.authorFirstName());
    EXPECT_EQ(actual.authorLastName(), expected.authorLastName());
    EXPECT_EQ(actual.isImported(), expected.isImported());
}

} // namespace

class SheetRepositoryTest : public ::testing::Test
{
protected:
    TempDatabase db;
    // Declared after db because it is built from db.database. Members are destroyed in reverse
    // order, so the repository also goes before the database it uses.
    SheetRepository repository { *db.database };
};

TEST_F(SheetRepositoryTest, SavedSheetsComeBackWholeNewestFirst)
{
    EXPECT_TRUE(await(repository.findAll()).empty());
    // The last argument is microseconds, so the two sheets differ by a single one. The older is
    // saved first, so the expected order cannot be mere insertion order.
    const auto older = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, 6));
    const auto newer = fullSheet(QStringLiteral("2"), LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, 7));
    // A sheet with no dates, fields or photo must survive the round trip too, and it sorts after
    // the dated ones.
    auto noPhoto = std::make_shared<AthleteSheet>(
        AthleteSheet::Init { .id = QStringLiteral("3"), .createdAt = {}, .updatedAt = {}, .fields = {} });
    await(repository.save(*older));
    await(repository.save(*newer));
    await(repository.save(*noPhoto));

    const auto loaded = await(repository.findAll());
    ASSERT_EQ(loaded.size(), 3u);
    expectSameSheet(*loaded[0], *newer);
    expectSameSheet(*loaded[1], *older);
    expectSameSheet(*loaded[2], *noPhoto);
    // fullSheet fills in one assessment, yet 40 come back: the entries left untouched are part of
    // the sheet and are stored as well.
    EXPECT_EQ(loaded[0]->assessments().size(), 40u);
    // query returns one string per row. The stored text keeps six decimals, which is what lets two
    // sheets a microsecond apart sort correctly.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT updated_at FROM athlete_sheets WHERE id = '2'")),
        QStringList { "2025-01-02T03:04:05.000007" });
}

// The progress page reads one athlete's sheets through the tables' keys: the same sheets, rows
// and order as reading everything, for ids that quote or look like SQL too.
TEST_F(SheetRepositoryTest, FindingByIdsReadsThoseSheetsWholeAndNoOthers)
{
    const QStringList ids { "1", "2", "it's", "3\" OR 1=1 --", "[\"x\"]" };
    // The index becomes the microseconds, so an id later in the list belongs to a newer sheet:
    // "it's" (2) must come before "1" (0).
    for (int i = 0; i < ids.size(); ++i)
        await(repository.save(*fullSheet(ids[i], LocalDateTime(QDate(2025, 1, 2), 3, 4, 5, i))));
    const auto all = await(repository.findAll());
    // The cases cover ids asked in another order than the result, an unknown id, which is left
    // out, an id asked twice, which is found once, and an empty request, which finds nothing.
    const struct
    {
        QStringList asked;
        QStringList found; // newest first
    } cases[] = {
        { { "1", "it's" }, { "it's", "1" } },
        { { "3\" OR 1=1 --", "missing" }, { "3\" OR 1=1 --" } },
        { { "[\"x\"]", "2", "2" }, { "[\"x\"]", "2" } },
        { {}, {} },
    };
    for (const auto &c : cases) {
        const auto found = await(repository.findByIds(c.asked, SheetRepository::Photos::Skip));
        QStringList foundIds;
        for (const SheetPtr &sheet : found) {
            foundIds << sheet->id();
            // The sheet read by id is compared with the same sheet from findAll, so both ways of
            // reading must agree on its contents.
            const auto same = std::find_if(
                all.begin(), all.end(), [&](const SheetPtr &other) { return other->id() == sheet->id(); });
            ASSERT_NE(same, all.end());
            EXPECT_EQ(sheet->fields(), (*same)->fields());
            EXPECT_EQ(sheet->checks(), (*same)->checks());
            EXPECT_EQ(sheet->assessments(), (*same)->assessments());
            EXPECT_FALSE(sheet->photoBytes()) << "photos are skipped";
        }
        EXPECT_EQ(foundIds, c.found) << c.asked.join(',').toStdString();
    }
}

TEST_F(SheetRepositoryTest, SaveReplacesTheStoredSheetWithItsCurrentMaps)
{
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    await(repository.save(*sheet));
    // Emptying a field and removing it are different: the emptied one keeps its row with an empty
    // value, the removed one loses its row.
    sheet->setField(QStringLiteral("nome"), QString(), SystemClock());
    sheet->removeField(u"campoFuturo");
    sheet->setPhotoBytes(std::nullopt);
    await(repository.save(*sheet));
    // Saving again with nothing changed must neither duplicate rows nor fail on their keys.
    await(repository.save(*sheet));

    // Columns are joined with a bar, so "1|0" means one sheet and no photo row: clearing the photo
    // deletes its row.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*), (SELECT count(*) FROM athlete_photos) FROM athlete_sheets")),
        QStringList { "1|0" });
    EXPECT_EQ(
        query(db.path, QStringLiteral("SELECT field_key, value FROM athlete_fields ORDER BY field_key")),
        (QStringList { "cognome|Ávila", "nome|", "noteFinali|riga 1\nriga 2 — «ok»" }));
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM assessments")), QStringList { "40" });
    // A false check is stored as 0 and not dropped, so it stays distinct from a check that was
    // never set.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT check_key, value FROM athlete_checks ORDER BY 1")),
        (QStringList { "divOlimpico|1", "sp3d|0" }));
}

TEST_F(SheetRepositoryTest, SaveTakesItsSnapshotWhenAsked)
{
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    auto saving = repository.save(*sheet);
    // The sheet changes after save has returned but before its future is awaited. The stored name
    // must still be the earlier one, so save has to copy what it needs before it returns; reading
    // the sheet later from other code would store "dopo".
    sheet->setField(QStringLiteral("nome"), QStringLiteral("dopo"), SystemClock());
    await(saving);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'nome'")),
        QStringList { "Zoë" });
}

// The editor saves while earlier saves are still under way (every pause in typing, "Salva",
// closing): the stored sheet must end as the last save saw it, whatever the others wrote.
TEST_F(SheetRepositoryTest, OverlappingSavesEndInTheStateOfTheLastOne)
{
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    std::vector<QFuture<void>> saves;
    // The name and score change on every round and the photo only on multiples of 7: rounds 7 and
    // 21 set one of that many bytes, 14 and 28 clear it. The last save therefore sees "n30", a
    // score of 30 % 5 + 1 = 1 and no photo.
    for (int i = 1; i <= 30; ++i) {
        sheet->setField(QStringLiteral("nome"), QStringLiteral("n%1").arg(i), SystemClock());
        sheet->entry(QStringLiteral("sec2_01")).score = i % 5 + 1;
        if (i % 7 == 0)
            sheet->setPhotoBytes(i % 2 ? std::optional<QByteArray>(QByteArray(i, 'p')) : std::nullopt);
        // The future is kept and not awaited here, so that later saves are requested while earlier
        // ones may still be running.
        saves.push_back(repository.save(*sheet));
    }
    for (auto &save : saves)
        await(save);
    const auto loaded = await(repository.findAll());
    ASSERT_EQ(loaded.size(), 1u);
    expectSameSheet(*loaded[0], *sheet);
}

// A save writes the photo only when it changed since the sheet was read or last saved: a
// photo of tens of megabytes is not written again at every pause in typing. Changes made
// behind the repository's back show which saves wrote it.
TEST_F(SheetRepositoryTest, SaveWritesThePhotoOnlyWhenItChanged)
{
    // hex turns the blob into comparable text. An empty list means there is no photo row at all.
    const auto storedPhoto = [&] { return query(db.path, QStringLiteral("SELECT hex(photo) FROM athlete_photos")); };
    const auto edit = [](AthleteSheet &sheet, const char *surname) {
        sheet.setField(QStringLiteral("cognome"), QString::fromUtf8(surname), SystemClock());
    };
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    await(repository.save(*sheet));
    // Plants a marker in place of the stored photo. If the marker is still there after a save,
    // that save did not write the photo; the edit to the surname gives it something else to store.
    execute(db.path, QStringLiteral("UPDATE athlete_photos SET photo = x'00'"));
    edit(*sheet, "Bianchi");
    await(repository.save(*sheet));
    EXPECT_EQ(storedPhoto(), QStringList { "00" }) << "unchanged photo of the sheet saved";

    // A sheet that was read starts out with its photo unchanged, just like one that was saved. A
    // second marker keeps this check apart from the first.
    auto loaded = await(repository.findAll()).at(0);
    execute(db.path, QStringLiteral("UPDATE athlete_photos SET photo = x'01'"));
    edit(*loaded, "Verdi");
    await(repository.save(*loaded));
    EXPECT_EQ(storedPhoto(), QStringList { "01" }) << "unchanged photo of the sheet read";
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT value FROM athlete_fields WHERE field_key = 'cognome'")),
        QStringList { "Verdi" });

    loaded->setPhotoBytes(QByteArray("nuova"));
    await(repository.save(*loaded));
    // These are the bytes of "nuova" in hex: a photo that was replaced is written by the next
    // save.
    EXPECT_EQ(storedPhoto(), QStringList { "6E756F7661" });
    loaded->setPhotoBytes(std::nullopt);
    await(repository.save(*loaded));
    EXPECT_EQ(storedPhoto(), QStringList {});

    // A photo row lost or added meanwhile is put right by the next save, and so is a sheet
    // removed meanwhile and saved again.
    execute(db.path, QStringLiteral("INSERT INTO athlete_photos VALUES ('1', x'02')"));
    // The sheet has no photo and has not changed since its last save, yet the added row must go.
    // The save therefore has to look at whether a photo row exists, and not only at whether the
    // photo changed.
    await(repository.save(*loaded));
    EXPECT_EQ(storedPhoto(), QStringList {});
    loaded->setPhotoBytes(QByteArray("x"));
    await(repository.save(*loaded));
    execute(db.path, QStringLiteral("DELETE FROM athlete_photos"));
    // The opposite case: the photo is unchanged but its row is gone, so it has to be written
    // again. "78" is the byte of "x" in hex.
    await(repository.save(*loaded));
    EXPECT_EQ(storedPhoto(), QStringList { "78" });
    execute(db.path, QStringLiteral("PRAGMA foreign_keys = ON; DELETE FROM athlete_sheets"));
    ASSERT_EQ(storedPhoto(), QStringList {});
    await(repository.save(*loaded));
    EXPECT_EQ(storedPhoto(), QStringList { "78" });
    // Comparing everything shows that saving a removed sheet again brings back its other rows too,
    // not just the photo.
    expectSameSheet(*await(repository.findAll()).at(0), *loaded);
}

// The home grid is read first as summaries: the sheet's own row, its photo and the fields the
// grid shows and groups by. A summary is never stored (its missing rows would be deleted), and
// given the rest of the sheet it is the sheet read whole.
TEST_F(SheetRepositoryTest, SummariesHoldWhatTheGridShowsAndAreNeverStored)
{
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    // Three of these keys belong to the summary and "stagione" does not, so the test shows both
    // what a summary includes and what it leaves out.
    for (const char *key : { "idAtleta", "societa", "dataScheda", "stagione" })
        sheet->setField(QLatin1String(key), QStringLiteral("v-") + QLatin1String(key), SystemClock());
    await(repository.save(*sheet));
    // findSummaries is static and works on a bare connection, so it is run through the database
    // and not through the repository object.
    const auto summaries
        = await(db.database->run([](Sqlite::Connection &c) { return SheetRepository::findSummaries(c); }));
    ASSERT_EQ(summaries.size(), 1u);
    AthleteSheet &summary = *summaries[0];
    EXPECT_TRUE(summary.isSummary());
    QStringList keys;
    for (const auto &[key, value] : summary.fields())
        keys.append(key);
    // Sorted so that the comparison does not depend on the order in which the map yields its keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList { "cognome", "dataScheda", "idAtleta", "nome", "societa" }));
    EXPECT_TRUE(summary.checks().empty());
    EXPECT_EQ(summary.photoBytes(), sheet->photoBytes());
    // The athlete key and author name computed from a summary must equal those of the whole sheet,
    // as the grid has only the summary to work with.
    EXPECT_EQ(summary.athleteKey(), sheet->athleteKey());
    EXPECT_EQ(summary.authorName(), sheet->authorName());

    const QStringList before = query(db.path, QStringLiteral("SELECT count(*) FROM athlete_fields"));
    // The save must fail and leave the field rows alone. Had it gone ahead, "stagione",
    // "noteFinali" and the other fields the summary lacks would have been lost.
    EXPECT_EQ(failureMessage(repository.save(summary)), u"La scheda non è ancora stata letta per intero");
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM athlete_fields")), before);

    auto whole = await(repository.findAll());
    // The whole sheet is moved into the summary, so whole.at(0) must not be used afterwards. From
    // here on the object counts as complete and can be saved.
    summary.completeWith(std::move(*whole.at(0)));
    EXPECT_FALSE(summary.isSummary());
    expectSameSheet(summary, *sheet);
    await(repository.save(summary));
    expectSameSheet(*await(repository.findAll()).at(0), *sheet);
}

TEST_F(SheetRepositoryTest, AFailedSaveRollsBackAndKeepsTheStoredSheet)
{
    auto sheet = fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)));
    await(repository.save(*sheet));
    // The trigger makes SQLite reject one field key, which fails the save partway through by a
    // real database error.
    execute(db.path,
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON athlete_fields "
                       "WHEN NEW.field_key = 'boom' BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"));
    // This change is valid by itself and belongs to the same save as the rejected field. It must
    // not be stored either, which shows that the save is a single transaction.
    sheet->setField(QStringLiteral("cognome"), QStringLiteral("Cambiato"), SystemClock());
    sheet->setField(QStringLiteral("boom"), QStringLiteral("x"), SystemClock());
    EXPECT_EQ(failureMessage(repository.save(*sheet)), u"rifiutato");

    const auto loaded = await(repository.findAll());
    ASSERT_EQ(loaded.size(), 1u);
    // The sheet in memory already carries the edits, so the expected state is built anew.
    expectSameSheet(*loaded[0], *fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2))));
}

TEST_F(SheetRepositoryTest, RemoveDeletesTheSheetAndItsRowsAndIgnoresUnknownIds)
{
    await(repository.save(*fullSheet(QStringLiteral("1"), LocalDateTime(QDate(2025, 1, 2)))));
    await(repository.save(*fullSheet(QStringLiteral("2"), LocalDateTime(QDate(2025, 1, 3)))));
    await(repository.remove(QStringLiteral("1")));
    // Removing an id that does not exist must complete without an error and leave the other sheet
    // alone.
    await(repository.remove(QStringLiteral("missing")));
    for (const char *table :
        { "athlete_sheets", "athlete_fields", "athlete_checks", "assessments", "athlete_photos" }) {
        // The tables name the sheet's id differently: id in the main one, sheet_id for photos and
        // athlete_id in the rest. Finding just "2" in each shows both that the rows of sheet 1 are
        // gone and that those of sheet 2 remain.
        const QString idColumn = QLatin1String(table) == u"athlete_sheets" ? "id"
            : QLatin1String(table) == u"athlete_photos"                    ? "sheet_id"
                                                                           : "athlete_id";
        EXPECT_EQ(
            query(db.path, QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(idColumn, QLatin1String(table))),
            QStringList { "2" })
            << table;
    }
}

TEST_F(SheetRepositoryTest, LoadingReadsFlagsStrictly)
{
    // No repository call has run yet, so the database is opened here for the tables to exist when
    // the raw inserts run.
    await(db.database->connection());
    execute(db.path,
        QStringLiteral("INSERT INTO athlete_sheets VALUES ('a', '2025-01-01T00:00:00.000', "
                       "'2025-01-01T00:00:00.000', NULL, 'Anna', 'Verdi', 2);"
                       "INSERT INTO athlete_checks VALUES ('a', 'on', 1), ('a', 'off', 0);"));
    const auto loaded = await(repository.findAll());
    ASSERT_EQ(loaded.size(), 1u);
    // The row holds 2 in is_imported, and a number other than 0 is not enough to count as true.
    EXPECT_FALSE(loaded[0]->isImported());
    EXPECT_TRUE(loaded[0]->check(u"on"));
    EXPECT_FALSE(loaded[0]->check(u"off"));
    // The check that is off must be present in the map with the value false, not just read as
    // false because it is missing.
    EXPECT_TRUE(loaded[0]->checks().contains(u"off"));
}

TEST_F(SheetRepositoryTest, RowsOfTheWrongTypeFailTheWholeLoadAndChangeNothing)
{
    await(db.database->connection());
    // A valid sheet is present in every case, so a load that skipped the bad row and returned the
    // rest would be noticed.
    const QString good = QStringLiteral("INSERT INTO athlete_sheets VALUES ('ok', '2025-01-01T00:00:00.000', "
                                        "'2025-01-01T00:00:00.000', NULL, '', '', 0);");
    const struct
    {
        const char *name;
        QString rows;
    } cases[] = {
        { "null id",
            QStringLiteral("INSERT INTO athlete_sheets VALUES (NULL, '2025-01-01T00:00:00.000', "
                           "'2025-01-01T00:00:00.000', NULL, '', '', 0)") },
        { "unreadable date",
            QStringLiteral("INSERT INTO athlete_sheets VALUES ('b', 'ieri', "
                           "'2025-01-01T00:00:00.000', NULL, '', '', 0)") },
        { "photo as text", QStringLiteral("INSERT INTO athlete_photos VALUES ('ok', 'not bytes')") },
        { "blob field value",
            QStringLiteral("INSERT INTO athlete_fields VALUES ('ok', 'nome', x'4d6172696f')") },
        { "text score", QStringLiteral("INSERT INTO assessments VALUES ('ok', 'sec2_01', 'tre', '', '')") },
        { "blob notes", QStringLiteral("INSERT INTO assessments VALUES ('ok', 'sec2_01', 3, '', x'00')") },
    };
    for (const auto &c : cases) {
        // Clears what the previous case left, rows that belong to a sheet before the sheets
        // themselves, so that the order suits foreign keys. The valid row ends in a semicolon, so
        // the rows of the case can be appended directly.
        execute(db.path,
            QStringLiteral("DELETE FROM athlete_fields; DELETE FROM assessments; "
                           "DELETE FROM athlete_photos; DELETE FROM athlete_sheets;")
                + good + c.rows);
        const QStringList before = query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY 1"));
        const QString message = failureMessage(repository.findAll());
        // Only the start of the message is fixed; the rest may vary with the value at fault.
        EXPECT_TRUE(message.startsWith(u"Valore non valido")) << c.name << ": " << message.toStdString();
        EXPECT_EQ(query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY 1")), before)
            << c.name;
    }
}

TEST(SettingsRepository, ReadsWhatWasLastWritten)
{
    TempDatabase db;
    SettingsRepository settings(*db.database);
    EXPECT_EQ(await(settings.read(QStringLiteral("missing"))), std::nullopt);
    await(settings.write(QStringLiteral("k"), QStringLiteral("uno")));
    await(settings.write(QStringLiteral("k"), QStringLiteral("due")));
    EXPECT_EQ(await(settings.read(QStringLiteral("k"))), QStringLiteral("due"));
    // The second write must replace the row of that key, as two rows would make the value read
    // depend on their order.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM settings WHERE setting_key = 'k'")),
        QStringList { "1" });
}

TEST(SettingsStore, OnlyTheExactWordDarkLoadsDark)
{
    TempDatabase db;
    SettingsRepository settings(*db.database);
    SettingsStore store(settings);
    // With nothing stored yet, the theme is light.
    EXPECT_EQ(await(store.loadTheme()), ThemeMode::Light);
    const struct
    {
        const char *stored;
        ThemeMode mode;
    } cases[] = { { "dark", ThemeMode::Dark }, { "Dark", ThemeMode::Light }, { "light", ThemeMode::Light },
        { " dark", ThemeMode::Light }, { "scuro", ThemeMode::Light } };
    // The stored word is compared as it stands, with no trimming and no folding of case, and
    // anything unknown falls back to light instead of failing.
    for (const auto &c : cases) {
        await(settings.write(QStringLiteral("theme_mode"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(await(store.loadTheme()), c.mode) << c.stored;
    }
    // Saving has to write exactly the words that loading recognises, so the stored text is checked
    // and not only the round trip.
    await(store.saveTheme(ThemeMode::Dark));
    EXPECT_EQ(await(settings.read(QStringLiteral("theme_mode"))), QStringLiteral("dark"));
    await(store.saveTheme(ThemeMode::Light));
    EXPECT_EQ(await(settings.read(QStringLiteral("theme_mode"))), QStringLiteral("light"));
}

TEST(SettingsStore, OnlyTheExactWordOneTurnsTheRadarComparisonOn)
{
    TempDatabase db;
    SettingsRepository settings(*db.database);
    SettingsStore store(settings);
    // The comparison is off until something has been stored.
    EXPECT_FALSE(await(store.loadRadarComparison()));
    const struct
    {
        const char *stored;
        bool on;
    } cases[] = { { "1", true }, { "0", false }, { "true", false }, { " 1", false }, { "", false } };
    // Only "1" counts: "true" and a 1 with a blank before it load as off, without an error.
    for (const auto &c : cases) {
        await(settings.write(QStringLiteral("radar_compare_previous"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(await(store.loadRadarComparison()), c.on) << c.stored;
    }
    await(store.saveRadarComparison(true));
    EXPECT_EQ(await(settings.read(QStringLiteral("radar_compare_previous"))), QStringLiteral("1"));
    await(store.saveRadarComparison(false));
    EXPECT_EQ(await(settings.read(QStringLiteral("radar_compare_previous"))), QStringLiteral("0"));
}

TEST(SettingsStore, SavesTrimmedNameAndBase64LogoAndLoadsThemBack)
{
    TempDatabase db;
    SettingsRepository settings(*db.database);
    SettingsStore store(settings);
    EXPECT_EQ(await(store.loadBranding()), BrandingSettings());

    // The logo starts with a zero byte, so its length is passed explicitly. Its 6 bytes become 8
    // Base64 characters, with no padding.
    await(store.saveBranding(BrandingSettings(QStringLiteral("  Arcieri del Lago "), QByteArray("\x00\x01logo", 6))));
    EXPECT_EQ(
        await(settings.read(QStringLiteral("branding_organization"))), QStringLiteral("Arcieri del Lago"));
    EXPECT_EQ(await(settings.read(QStringLiteral("branding_logo"))), QStringLiteral("AAFsb2dv"));
    EXPECT_EQ(await(store.loadBranding()),
        BrandingSettings(QStringLiteral("Arcieri del Lago"), QByteArray("\x00\x01logo", 6)));

    // No logo and a logo of zero bytes are saved alike, and both load as no logo.
    for (const std::optional<QByteArray> &noLogo :
        { std::optional<QByteArray>(), std::optional(QByteArray("")) }) {
        await(store.saveBranding(BrandingSettings(QStringLiteral("Club"), noLogo)));
        EXPECT_EQ(await(settings.read(QStringLiteral("branding_logo"))), QString());
        EXPECT_EQ(await(store.loadBranding()).logoBytes(), std::nullopt);
    }

    // A name stored with blanks (by hand) loads as stored.
    await(settings.write(QStringLiteral("branding_organization"), QStringLiteral("  Arcieri del Lago ")));
    EXPECT_EQ(await(store.loadBranding()).organization(), QStringLiteral("  Arcieri del Lago "));
}

TEST(SettingsStore, LoadsOnlyStrictBase64AndFailsAsAWholeOnAnythingElse)
{
    // Exactly what an encoder writes loads; every other text fails the load, organization included.
    const struct
    {
        const char *stored;
        std::optional<QByteArray> logo;
    } cases[] = {
        { "QQ==", QByteArray("A") },
        { "QUI=", QByteArray("AB") },
        { "QUJD", QByteArray("ABC") },
        { "+/8A", QByteArray("\xfb\xff\x00", 3) },
        { "Q", std::nullopt },
        { "QQ", std::nullopt },
        { "QQQ", std::nullopt },
        { "QQQQQ", std::nullopt },
        { "QQ=", std::nullopt },
        { "QR==", std::nullopt }, // spare bits set: "QQ==" is the only text for "A"
        { "QUJ=", std::nullopt },
        { "QQ=A", std::nullopt },
        { "Q===", std::nullopt },
        { "====", std::nullopt },
        { "QQ==QUI=", std::nullopt },
        { "QUJD\n", std::nullopt },
        { "QU JD", std::nullopt },
        { "-_8A", std::nullopt }, // the URL alphabet
        { "QUJDà", std::nullopt },
        { "***not base64***", std::nullopt },
    };
    TempDatabase db;
    SettingsRepository settings(*db.database);
    // The organization is valid throughout, so a failed load is due to the logo alone and shows
    // that the name is not returned without it.
    await(settings.write(QStringLiteral("branding_organization"), QStringLiteral("Club")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Read as UTF-8 because one case contains an accented letter.
        await(settings.write(QStringLiteral("branding_logo"), QString::fromUtf8(c.stored)));
        if (c.logo)
            EXPECT_EQ(
                await(SettingsStore(settings).loadBranding()), BrandingSettings(QStringLiteral("Club"), c.logo));
        else
            EXPECT_FALSE(failureMessage(SettingsStore(settings).loadBranding()).isEmpty());
    }
}

// Starts from a database file with three sheets that have no author. The settings repository holds
// the technician's names, and the technician repository uses them to fill in the author of such
// sheets. Members are declared in the order they depend on each other.
class TechnicianRepositoryTest : public ::testing::Test
{
protected:
    TempDatabase db { fixturePath(QStringLiteral("db/schema-v1.sqlite")) };
    SettingsRepository settings { *db.database };
    TechnicianRepository technicians { settings };

    // Gives one "last|first" string per sheet, ordered by id, so a sheet with no author reads as
    // "|".
    QStringList authors()
    {
        return query(db.path,
            QStringLiteral("SELECT author_last_name, author_first_name FROM athlete_sheets "
                           "ORDER BY id"));
    }

    // Everything of the sheets but their authors: what attribution must leave alone.
    QStringList allButAuthors()
    {
        // The photo is fetched by a subquery matching the sheet's id, so a sheet without one still
        // gives a row. Any change to the dates, the photo or the imported flag shows up as a
        // difference between two calls.
        return query(db.path,
            QStringLiteral("SELECT id, created_at, updated_at, hex((SELECT photo FROM athlete_photos WHERE sheet_id = id)), is_imported FROM athlete_sheets "
                           "ORDER BY id"));
    }

    // Sheets that differ in what attribution must keep: one imported, one with a photo.
    void varySheets()
    {
        // The database is opened before the raw SQL, which writes to the file directly and needs
        // the photo table to be there. Tests take their allButAuthors snapshot after this call.
        await(db.database->connection());
        execute(db.path,
            QStringLiteral("UPDATE athlete_sheets SET is_imported = 1 WHERE id = '1700000000000001';"
                           "INSERT INTO athlete_photos VALUES ('1700000000000002', x'89504e47')"));
    }
};

TEST_F(TechnicianRepositoryTest, IncompleteNamesReadAsNoneAndAttributeNothing)
{
    EXPECT_EQ(await(technicians.read()), std::nullopt);
    await(settings.write(QStringLiteral("technician_first_name"), QStringLiteral("Mario")));
    EXPECT_EQ(await(technicians.read()), std::nullopt);
    // A last name made of blanks counts as missing, so the pair is still incomplete and the sheets
    // keep their empty authors.
    await(settings.write(QStringLiteral("technician_last_name"), QStringLiteral("  ")));
    EXPECT_EQ(await(technicians.read()), std::nullopt);
    EXPECT_EQ(authors(), (QStringList { "|", "|", "|" }));
}

TEST_F(TechnicianRepositoryTest, SaveStoresTrimmedNamesAndAttributesSheetsWithoutAuthor)
{
    varySheets();
    // This sheet has a first name and no last name. Half an author is still an author, so it must
    // stay "|Anna" while the other two become Mario Rossi.
    execute(db.path,
        QStringLiteral("UPDATE athlete_sheets SET author_first_name = 'Anna' "
                       "WHERE id = '1700000000000003'"));
    const QStringList before = allButAuthors();
    // The last name begins with a no-break space, which has to be trimmed like an ordinary blank.
    await(technicians.save(Technician { QStringLiteral("  Mario "), QStringLiteral("\u00a0Rossi ") }));
    EXPECT_EQ(await(settings.read(QStringLiteral("technician_first_name"))), QStringLiteral("Mario"));
    EXPECT_EQ(await(settings.read(QStringLiteral("technician_last_name"))), QStringLiteral("Rossi"));
    EXPECT_EQ(authors(), (QStringList { "Rossi|Mario", "Rossi|Mario", "|Anna" }));
    EXPECT_EQ(allButAuthors(), before);
    EXPECT_EQ(await(technicians.read()), (Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
    // Checked again because reading attributes sheets as well, and it must not touch their other
    // columns either.
    EXPECT_EQ(allButAuthors(), before);
}

// A database that cannot be written still starts: reading the technician writes nothing, and
// the sheets without an author get theirs at the first start that can store it. Checking the
// file for writing says why it cannot be written, and changes nothing either.
TEST(TechnicianRepositoryReadOnly, ReadingWritesNothingUntilTheDatabaseCanBeWritten)
{
    const struct
    {
        const char *name;
        bool folder; // the folder read-only, rather than the file
        const char *reason;
    } cases[] = {
        { "file read-only", false, "il file del database è in sola lettura" },
        { "folder read-only", true, "impossibile scrivere nella cartella del database" },
    };
    const Technician mario { QStringLiteral("Mario"), QStringLiteral("Rossi") };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("velmora"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/velmora.sqlite");
        writeFile(path, readFile(fixturePath(QStringLiteral("db/schema-v1.sqlite"))));
        {
            // The names go in through the settings alone, so no sheet is attributed yet. The
            // enclosing block closes this database before the file is read and locked.
            AppDatabase database([path] { return path; });
            SettingsRepository settings(database);
            await(settings.write(QStringLiteral("technician_first_name"), mario.firstName));
            await(settings.write(QStringLiteral("technician_last_name"), mario.lastName));
        }
        const auto authors = [&path] {
            return query(
                path, QStringLiteral("SELECT author_last_name, author_first_name FROM athlete_sheets"));
        };
        ASSERT_EQ(authors(), (QStringList { "|", "|", "|" }));
        const QByteArray before = readFile(path);

        // Makes the path writable again however the test ends, including when an assertion returns
        // early. It is declared after dir and so destroyed before it, while the temporary folder
        // still has to be deleted.
        struct Unlock
        {
            QString path;
            ~Unlock() { setReadOnly(path, false); }
        } unlock { c.folder ? folder : path };
        ASSERT_TRUE(setReadOnly(unlock.path, true)) << "this machine cannot make it read-only for root";
        {
            AppDatabase database([path] { return path; });
            const TechnicianRepository technicians { SettingsRepository(database) };
            // The names are readable although the sheets cannot be attributed, so a failed
            // attribution must not fail the read. The second read shows that the failed check
            // leaves the database usable.
            EXPECT_EQ(await(technicians.read()), mario);
            EXPECT_EQ(failureMessage(database.checkWritable()), QString::fromUtf8(c.reason));
            EXPECT_EQ(await(technicians.read()), mario);
        }
        EXPECT_EQ(readFile(path), before);
        // No journal or other side file may be left next to the database.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { "velmora.sqlite" });

        // Unlocks before the second half, which plays the first start that can write.
        ASSERT_TRUE(setReadOnly(unlock.path, false));
        AppDatabase database([path] { return path; });
        await(database.checkWritable());
        // The bytes are compared before the read, because a successful check must change nothing,
        // whereas the read that follows does write the authors.
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(await(TechnicianRepository(SettingsRepository(database)).read()), mario);
        // The query has no ORDER BY, which does not matter here as the three rows are equal.
        EXPECT_EQ(authors(), (QStringList { "Rossi|Mario", "Rossi|Mario", "Rossi|Mario" }));
    }
}

TEST_F(TechnicianRepositoryTest, ReadingACompleteTechnicianAttributesLegacySheets)
{
    varySheets();
    const QStringList before = allButAuthors();
    // Writing the settings directly bypasses save, so the attribution seen below can only come
    // from read.
    await(settings.write(QStringLiteral("technician_first_name"), QStringLiteral("Mario")));
    await(settings.write(QStringLiteral("technician_last_name"), QStringLiteral("Rossi")));
    EXPECT_EQ(await(technicians.read()), (Technician { QStringLiteral("Mario"), QStringLiteral("Rossi") }));
    EXPECT_EQ(authors(), (QStringList { "Rossi|Mario", "Rossi|Mario", "Rossi|Mario" }));
    EXPECT_EQ(allButAuthors(), before);
    // Once every sheet has an author, another read has nothing to do. Whole rows are compared, so
    // a rewrite that altered any column, such as updated_at, would be caught.
    const QStringList after = query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY id"));
    await(technicians.read());
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY id")), after);
}
