/*
 * Opens the app's SQLite database from various starting points and checks the file that results: a
 * new schema, a version 1 file to upgrade, a newer or damaged file, and a database still lying in
 * the legacy folder. An AppDatabase is given a callback that yields the path, and it opens the
 * file at the first request; some tests count, delay or fail that callback to see how requests
 * share an opening. Requests return futures, so a test must wait for them, through await or
 * failureMessage, before it reads the file back by path with query. The migration tests mostly
 * call resolveDatabasePath directly and compare bytes, without opening a database.
 */
#include "database/app_database.h"
#include "database/database_path_native.h"
#include "repositories/settings_repository.h"
#include "repositories/sheet_repository.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <atomic>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A database at user_version 1 with three sheets, 1700000000000001 to 1700000000000003, and
// without the author columns. The tests below rely on those ids and on the count of three.
const QString v1Fixture = fixturePath(QStringLiteral("db/schema-v1.sqlite"));

// The names come back sorted, so a caller can compare them with a fixed list. Names that begin
// with sqlite_ are left out because SQLite gives them to objects of its own, such as the index
// behind a text primary key.
QStringList tableNames(const QString &path)
{
    return query(path,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
}

} // namespace

TEST(AppDatabase, FirstRunCreatesTheSchemaInTheDataFolder)
{
    QTemporaryDir support;
    // Neither folder exists yet: the opening has to create the whole chain, not just the last
    // folder.
    const QString supportDir = support.filePath(QStringLiteral("deep/share"));
    AppDatabase database([&] { return DatabasePath::resolveDatabasePath(supportDir, QString()); });
    await(database.connection());

    const QString path = supportDir + QStringLiteral("/velmora/velmora.sqlite");
    ASSERT_TRUE(QFileInfo::exists(path));
    // The names ending in config, content, data, docsize and idx are the shadow tables that
    // SQLite's FTS5 creates for sheet_search. They depend on the options of that table, so a
    // change to those can alter this list.
    EXPECT_EQ(tableNames(path),
        (QStringList { "assessments", "athlete_checks", "athlete_fields", "athlete_fields_summary",
            "athlete_photos", "athlete_sheets", "athlete_sheets_updated", "settings", "sheet_search",
            "sheet_search_config", "sheet_search_content", "sheet_search_data", "sheet_search_docsize",
            "sheet_search_idx", "sheet_search_pending" }));
    EXPECT_EQ(query(path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    EXPECT_EQ(
        query(path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'athlete_sheets_updated'")),
        QStringList { "CREATE INDEX athlete_sheets_updated ON athlete_sheets(updated_at DESC)" });
    // The first element names std::pair so that the type of the list can be deduced; the bare
    // braces after it follow that type. For athlete_photos the expected row is
    // "athlete_sheets|sheet_id|id|CASCADE".
    for (const auto &[table, column] : { std::pair { "athlete_fields", "athlete_id" },
             { "athlete_checks", "athlete_id" }, { "assessments", "athlete_id" }, { "athlete_photos", "sheet_id" } }) {
        EXPECT_EQ(query(path,
                      QStringLiteral("SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                     "pragma_foreign_key_list('%1')")
                          .arg(QLatin1String(table))),
            QStringList { QStringLiteral("athlete_sheets|%1|id|CASCADE").arg(QLatin1String(column)) })
            << table;
    }
    // Columns in order: name, type, NOT NULL, default, position in the primary key.
    const std::pair<const char *, QStringList> tables[] = {
        { "athlete_sheets",
            { "id|TEXT|0|∅|1", "created_at|TEXT|1|∅|0", "updated_at|TEXT|1|∅|0", "photo|BLOB|0|∅|0",
                "author_first_name|TEXT|1|''|0", "author_last_name|TEXT|1|''|0",
                "is_imported|INTEGER|1|0|0" } },
        { "athlete_fields", { "athlete_id|TEXT|1|∅|1", "field_key|TEXT|1|∅|2", "value|TEXT|1|∅|0" } },
        { "athlete_checks", { "athlete_id|TEXT|1|∅|1", "check_key|TEXT|1|∅|2", "value|INTEGER|1|∅|0" } },
        { "assessments",
            { "athlete_id|TEXT|1|∅|1", "assessment_id|TEXT|1|∅|2", "score|INTEGER|1|∅|0",
                "priority|TEXT|1|∅|0", "notes|TEXT|1|∅|0" } },
        { "settings", { "setting_key|TEXT|0|∅|1", "value|TEXT|1|∅|0" } },
        { "athlete_photos", { "sheet_id|TEXT|0|∅|1", "photo|BLOB|1|∅|0" } },
    };
    // query prints a NULL as ∅, so ∅ in the fourth place means that no default is declared. An id
    // can show 0 for NOT NULL and still be the primary key: SQLite reports only what was declared,
    // and a text primary key does not imply NOT NULL.
    for (const auto &[table, columns] : tables) {
        EXPECT_EQ(
            query(path,
                QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1')")
                    .arg(QLatin1String(table))),
            columns)
            << table;
    }

    // A check is 0 or 1, and a sheet has one row per check key.
    execute(path,
        QStringLiteral(
            "INSERT INTO athlete_sheets (id, created_at, updated_at) VALUES ('s', '', ''), ('t', '', '');"
            "INSERT INTO athlete_checks VALUES ('s', 'on', 1), ('s', 'off', 0), ('t', 'on', 1)"));
    // Returns the error text of a statement, or an empty text when it was accepted, so a
    // constraint that has gone missing shows up as a failed comparison.
    const auto refusal = [&](const char *sql) {
        try {
            execute(path, QString::fromLatin1(sql));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // SQLite quotes the text of the constraint in this message, so rewording the CHECK changes it
    // too.
    EXPECT_EQ(refusal("INSERT INTO athlete_checks VALUES ('s', 'due', 2)"),
        u"CHECK constraint failed: value IN (0, 1)");
    // The value 0 is allowed, so only the key can refuse this row: 's' already has a check 'on'
    // from the insert above.
    EXPECT_EQ(refusal("INSERT INTO athlete_checks VALUES ('s', 'on', 0)"),
        u"UNIQUE constraint failed: athlete_checks.athlete_id, athlete_checks.check_key");
}

TEST(AppDatabase, UpgradesAVersionOneFileKeepingEveryRow)
{
    TempDatabase db(v1Fixture);
    // Puts a photo of four bytes into the old column, so that the upgrade has one to move.
    execute(db.path, QStringLiteral("UPDATE athlete_sheets SET photo = x'89504e47' WHERE id = '1700000000000002'"));
    const QStringList fieldsBefore
        = query(db.path, QStringLiteral("SELECT * FROM athlete_fields ORDER BY 1, 2"));
    // Asking for the connection is enough to run the upgrade, since the first request opens the
    // file.
    await(db.database->connection());

    EXPECT_EQ(query(db.path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    // Old rows take the defaults of the new columns: two empty names and is_imported 0, hence the
    // three bars in a row.
    EXPECT_EQ(query(db.path,
                  QStringLiteral("SELECT id, author_first_name, author_last_name, is_imported "
                                 "FROM athlete_sheets ORDER BY id")),
        (QStringList { "1700000000000001|||0", "1700000000000002|||0", "1700000000000003|||0" }));
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT * FROM athlete_fields ORDER BY 1, 2")), fieldsBefore);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM assessments")), QStringList { "3" });
    // The photo moves to its own table, and reads back with its sheet.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT sheet_id, hex(photo) FROM athlete_photos")),
        QStringList { "1700000000000002|89504E47" });
    // The old column stays in the table, but the upgrade empties it once the photo has moved.
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT count(*) FROM athlete_sheets WHERE photo IS NOT NULL")),
        QStringList { "0" });
    const auto sheets = await(SheetRepository(*db.database).findByIds({ QStringLiteral("1700000000000002") }));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->photoBytes(), QByteArray::fromHex("89504e47"));
    // The foreign keys are on for the upgraded file too: deleting a sheet takes its rows along.
    await(SheetRepository(*db.database).remove(QStringLiteral("1700000000000001")));
    EXPECT_EQ(query(db.path,
                  QStringLiteral("SELECT count(*) FROM athlete_fields WHERE athlete_id = "
                                 "'1700000000000001'")),
        QStringList { "0" });
}

TEST(AppDatabase, AnUpgradeThatFailsPartWayChangesNothingAndIsTriedAgain)
{
    TempDatabase db(v1Fixture);
    // The second column is there already: the first step has run when the second fails.
    execute(db.path, QStringLiteral("ALTER TABLE athlete_sheets ADD COLUMN author_last_name TEXT"));
    const QString columnsQuery = QStringLiteral("SELECT name FROM pragma_table_info('athlete_sheets')");
    // Read after the column was added by hand: the failed upgrade must bring the file back to this
    // state, not to that of the fixture.
    const QStringList columnsBefore = query(db.path, columnsQuery);
    const QStringList sheetsBefore
        = query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY id"));

    EXPECT_EQ(failureMessage(db.database->connection()), u"duplicate column name: author_last_name");
    // The version must stay at 1, or the next opening would skip steps whose changes were rolled
    // back.
    EXPECT_EQ(query(db.path, QStringLiteral("PRAGMA user_version")), QStringList { "1" });
    // An author_first_name left behind by the first step would show here as an extra column, and
    // would make the retry below fail as a duplicate.
    EXPECT_EQ(query(db.path, columnsQuery), columnsBefore);
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT * FROM athlete_sheets ORDER BY id")), sheetsBefore);

    // The next request opens the file again and runs the whole upgrade.
    execute(db.path, QStringLiteral("ALTER TABLE athlete_sheets DROP COLUMN author_last_name"));
    // The same AppDatabase is used again on purpose: had it kept its failed opening, this would
    // give the old error.
    await(db.database->connection());
    EXPECT_EQ(query(db.path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    EXPECT_EQ(query(db.path, columnsQuery),
        (QStringList { "id", "created_at", "updated_at", "photo", "author_first_name", "author_last_name",
            "is_imported" }));
}

TEST(AppDatabase, ANewerFileIsLeftAsItIsAndMarkedTheCurrentVersion)
{
    TempDatabase db;
    execute(db.path,
        QStringLiteral("CREATE TABLE future (x); INSERT INTO future VALUES (7); PRAGMA user_version = 5"));
    await(db.database->connection());
    // Only the version number is written, from 5 down to 4. The sole table is still the one made
    // above, so no step that creates the schema has run.
    EXPECT_EQ(query(db.path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    EXPECT_EQ(tableNames(db.path), QStringList { "future" });
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT x FROM future")), QStringList { "7" });
}

// A damaged file is never opened over: the first opening moves it aside, untouched, and starts
// a new database, which the check of every page then finds sound.
TEST(AppDatabase, ADamagedFileIsSetAsideUntouchedAndANewOneOpened)
{
    TempDatabase db;
    // 36 bytes repeated 200 times make 7200, well past the 100 bytes of an SQLite header, so the
    // file is refused for what it holds and not for being short.
    const QByteArray junk = QByteArray("this is a text file, not a database\n").repeated(200);
    writeFile(db.path, junk);
    // An empty message means that the opening succeeded: the damage is reported through
    // setAsideAtStart and not as an error.
    EXPECT_TRUE(failureMessage(db.database->connection()).isEmpty());
    const auto setAside = db.database->setAsideAtStart();
    ASSERT_TRUE(setAside);
    EXPECT_EQ(setAside->reason, u"file is not a database");
    EXPECT_TRUE(QFileInfo(setAside->path).fileName().startsWith(QStringLiteral("velmora.sqlite.danneggiato-")))
        << setAside->path.toStdString();
    EXPECT_EQ(readFile(setAside->path), junk);
    EXPECT_EQ(query(db.path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    EXPECT_EQ(await(db.database->checkEveryPage()), std::nullopt);

    // Not damaged: a database of a later version is left where it is.
    TempDatabase later;
    execute(later.path, QStringLiteral("PRAGMA user_version = 99"));
    EXPECT_TRUE(failureMessage(later.database->connection()).isEmpty());
    EXPECT_FALSE(later.database->setAsideAtStart());
}

TEST(AppDatabase, RequestsWaitingOnAFailedOpeningShareItsErrorAndLaterOnesTryAgain)
{
    QTemporaryDir support;
    // A plain file stands where a folder is needed, so creating the folder fails until the file is
    // removed.
    const QString blocker = support.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "a file where the data folder should go");
    std::atomic<int> attempts = 0;
    // The first opening waits until the second request is issued, so both are in
    // flight while it fails, however the threads happen to be scheduled.
    QSemaphore secondIssued;
    AppDatabase database([&] {
        // Only the first attempt waits. The retry must not, since nothing releases the semaphore a
        // second time.
        if (++attempts == 1)
            secondIssued.acquire();
        return DatabasePath::resolveDatabasePath(blocker, QString());
    });
    // The callback has to run on another thread. If connection() called it on this one, the wait
    // would never end, because the release comes two lines later.
    auto first = database.connection();
    auto second = SettingsRepository(database).read(QStringLiteral("theme_mode"));
    secondIssued.release();
    EXPECT_TRUE(failureMessage(first).startsWith(u"Impossibile creare la cartella"));
    EXPECT_EQ(failureMessage(second), failureMessage(first));
    // One attempt for two failures: the second request was given the error of the opening it
    // waited on.
    EXPECT_EQ(attempts, 1);

    QFile::remove(blocker);
    await(database.connection());
    // The retry calls the callback again, so the path is worked out afresh after a failure.
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(QFileInfo::exists(blocker + QStringLiteral("/velmora/velmora.sqlite")));
}

TEST(AppDatabase, SimultaneousFirstRequestsShareOneOpening)
{
    QTemporaryDir support;
    // A plain int will do, as it is read only after the three requests have ended.
    int resolves = 0;
    AppDatabase database([&] {
        ++resolves;
        return support.filePath(QStringLiteral("velmora.sqlite"));
    });
    SettingsRepository settings(database);
    // The three requests are issued before the first wait, so each may find the opening still
    // under way. The read comes after the write and must therefore see its value.
    auto write = settings.write(QStringLiteral("a"), QStringLiteral("1"));
    auto read = settings.read(QStringLiteral("a"));
    auto open = database.connection();
    await(open);
    await(write);
    EXPECT_EQ(await(read), QStringLiteral("1")) << "operations run in the order issued";
    EXPECT_EQ(resolves, 1);
}

TEST(AppDatabase, WaitForIdleAlsoWaitsForWorkIssuedByWorkUnderWay)
{
    TempDatabase db;
    SettingsRepository settings(*db.database);
    // The second write is issued on the worker, once the first has finished.
    settings.write(QStringLiteral("a"), QStringLiteral("1")).then([settings] {
        return settings.write(QStringLiteral("b"), QStringLiteral("2"));
    });
    // Nothing else holds the test until the rows are stored, as the futures are dropped. If this
    // returned when the first write ended, the list below would hold only "a|1".
    db.database->waitForIdle();
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT setting_key, value FROM settings ORDER BY 1")),
        (QStringList { "a|1", "b|2" }));
}

// Puts a version 1 database in a legacy folder and names the place it should be copied to. The
// members are initialised in the order they are declared, so root must stay first and support
// before newPath. Both folders lie under root and go with it.
class LegacyMigration : public ::testing::Test
{
protected:
    QTemporaryDir root;
    QString legacy = root.filePath(QStringLiteral("cwd/databases"));
    QString support = root.filePath(QStringLiteral("share"));
    QString newPath = support + QStringLiteral("/velmora/velmora.sqlite");

    // Only the legacy folder is created; the folder under support is left for resolveDatabasePath
    // to make.
    void SetUp() override
    {
        QDir().mkpath(legacy);
        writeFile(legacy + QStringLiteral("/velmora.sqlite"), readFile(v1Fixture));
    }
};

TEST_F(LegacyMigration, CopiesTheFileAndItsCompanionsOnceAndLeavesThemInPlace)
{
    writeFile(legacy + QStringLiteral("/velmora.sqlite-wal"), "wal bytes");
    // Resolving the path copies files but opens no database, so the bytes can be compared exactly
    // and the companion need not be a real write-ahead log.
    EXPECT_EQ(DatabasePath::resolveDatabasePath(support, legacy), newPath);
    EXPECT_EQ(readFile(newPath), readFile(v1Fixture));
    EXPECT_EQ(readFile(newPath + QStringLiteral("-wal")), "wal bytes");
    // No such companion exists in the legacy folder, and the copy must not invent one.
    EXPECT_FALSE(QFileInfo::exists(newPath + QStringLiteral("-shm")));
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/velmora.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/velmora.sqlite-wal")));

    // The next start finds the new file and copies nothing.
    writeFile(legacy + QStringLiteral("/velmora.sqlite"), "changed since");
    // The legacy file now differs from the copy, so a second copy would show in the next
    // comparison.
    DatabasePath::resolveDatabasePath(support, legacy);
    EXPECT_EQ(readFile(newPath), readFile(v1Fixture));
}

TEST_F(LegacyMigration, AnExistingNewFileWins)
{
    QDir().mkpath(support + QStringLiteral("/velmora"));
    // This text is no database: the new file wins by being there, whatever it holds.
    writeFile(newPath, "current");
    DatabasePath::resolveDatabasePath(support, legacy);
    EXPECT_EQ(readFile(newPath), "current");
}

TEST_F(LegacyMigration, ACopyThatFailsPartWayLeavesNothingAndIsRetried)
{
    // The companion is copied, then the main file cannot be written (a folder stands where
    // its copy goes): nothing may stay behind, or the next start would take it as done.
    writeFile(legacy + QStringLiteral("/velmora.sqlite-wal"), "wal bytes");
    const QString blocker = newPath + QStringLiteral(".part");
    QDir().mkpath(blocker);
    EXPECT_THROW(DatabasePath::resolveDatabasePath(support, legacy), std::runtime_error);
    // Only files are listed, since the folder that blocks the copy is still there.
    EXPECT_EQ(QDir(support + QStringLiteral("/velmora")).entryList(QDir::Files), QStringList());

    QDir(blocker).removeRecursively();
    DatabasePath::resolveDatabasePath(support, legacy);
    EXPECT_EQ(readFile(newPath), readFile(v1Fixture));
    EXPECT_EQ(readFile(newPath + QStringLiteral("-wal")), "wal bytes");
}

// Only files count: a folder bearing the database's name, or a companion's, is no legacy
// database and must not keep the app from starting.
TEST(LegacyMigrationFolders, AreNoLegacyDatabaseAndTheAppStillStarts)
{
    // A folder name to create in the legacy place, and whether a real database lies beside it. The
    // first case cannot have one, as the folder takes its name.
    struct Case
    {
        const char *folder;
        bool legacyFileCopied;
    };
    for (const Case &c : { Case { "velmora.sqlite", false }, Case { "velmora.sqlite-wal", true },
             Case { "velmora.sqlite-shm", true }, Case { "velmora.sqlite-journal", true } }) {
        SCOPED_TRACE(c.folder);
        QTemporaryDir root;
        const QString legacy = root.filePath(QStringLiteral("cwd/databases"));
        const QString support = root.filePath(QStringLiteral("share"));
        const QString path = support + QStringLiteral("/velmora/velmora.sqlite");
        QDir().mkpath(legacy + QLatin1Char('/') + QLatin1String(c.folder));
        if (c.legacyFileCopied)
            writeFile(legacy + QStringLiteral("/velmora.sqlite"), readFile(v1Fixture));

        // The first start makes the new file and the second finds it there; both must give the
        // same number of sheets.
        for (int start = 0; start < 2; ++start) {
            AppDatabase database([&] { return DatabasePath::resolveDatabasePath(support, legacy); });
            const auto sheets = await(SheetRepository(database).findAll());
            EXPECT_EQ(sheets.size(), c.legacyFileCopied ? 3u : 0u) << "start " << start;
        }
        EXPECT_EQ(query(path, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
        // The folder must not be carried over to the new place either, under its own name or
        // another.
        EXPECT_EQ(QDir(support + QStringLiteral("/velmora")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList());
        EXPECT_TRUE(QFileInfo(legacy + QLatin1Char('/') + QLatin1String(c.folder)).isDir());
    }
}

TEST_F(LegacyMigration, TheLegacyFileIsOpenedAndUpgradedThroughTheNewPath)
{
    AppDatabase database([&] { return DatabasePath::resolveDatabasePath(support, legacy); });
    const auto sheets = await(SheetRepository(database).findAll());
    EXPECT_EQ(sheets.size(), 3u);
    EXPECT_EQ(query(newPath, QStringLiteral("PRAGMA user_version")), QStringList { "4" });
    // The upgrade works on the copy: the legacy file is still at version 1 while the new one is at
    // 4.
    EXPECT_EQ(query(legacy + QStringLiteral("/velmora.sqlite"), QStringLiteral("PRAGMA user_version")),
        QStringList { "1" });
}
