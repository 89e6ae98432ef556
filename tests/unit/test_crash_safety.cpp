#include "database/app_database.h"
#include "database/schema.h"
#include "database/sqlite.h"
#include "repositories/sheet_repository.h"
#include "saved_states.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <thread>

using namespace TestSupport;

namespace {

// The counters a killed child wrote: each one's save had committed.
std::vector<qint64> committedCounters(QProcess &child)
{
    std::vector<qint64> counters;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    // The last piece is what follows the final newline: empty, or a line cut by the kill.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        counters.push_back(lines[i].toLongLong());
    return counters;
}

// What the file holds, read without creating anything: a child killed before its first
// opening committed leaves a file without tables, which the next child must set up itself.
std::vector<SheetPtr> storedSheets(const QString &path)
{
    auto connection = Sqlite::Connection::open(path);
    if (connection->userVersion() == 0) {
        EXPECT_EQ(query(path, QStringLiteral("SELECT count(*) FROM sqlite_master")), QStringList { "0" });
        return {};
    }
    EXPECT_EQ(connection->userVersion(), Schema::currentVersion);
    return SheetRepository::findAll(*connection);
}

} // namespace

// A process that saves sheets is killed at random moments, 200 times, on the same file.
// After every kill the file is sound, and each sheet holds exactly one of the states
// saved for it: the last one whose save committed, or the one being saved at the kill.
TEST(CrashSafety, aKilledSaveLeavesEachSheetInOneSavedState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Most runs are killed among the saves, after the first has committed; every fifth at any
    // moment from its start, which covers loading, opening the file and the first save.
    std::uniform_int_distribution<int> amongSaves(0, 20'000);
    std::uniform_int_distribution<int> fromStart(0, 80'000);

    constexpr int runs = 200;
    constexpr qint64 countersPerRun = 1'000'000;
    std::map<QString, qint64> stored;
    int killedBeforeAnyCommit = 0;
    qint64 commits = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProgram(QStringLiteral(DATABASE_CHILD));
        child.setArguments({ QStringLiteral("save"), path, QString::number(run * countersPerRun) });
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        if (run % 5 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(fromStart(random)));
        } else {
            ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
            std::this_thread::sleep_for(std::chrono::microseconds(amongSaves(random)));
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        const std::vector<qint64> committed = committedCounters(child);
        if (committed.empty())
            ++killedBeforeAnyCommit;
        commits += qint64(committed.size());
        // The last committed state of each sheet in this run.
        std::map<QString, qint64> lastCommitted;
        for (qint64 n : committed)
            lastCommitted[SavedStates::sheetId(int(n % SavedStates::sheetCount))] = n;

        ASSERT_EQ(query(path, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
        const std::vector<SheetPtr> sheets = storedSheets(path);
        ASSERT_LE(sheets.size(), std::size_t(SavedStates::sheetCount));
        for (const SheetPtr &sheet : sheets) {
            bool isNumber = false;
            const qint64 n = sheet->text(u"stato").toLongLong(&isNumber);
            ASSERT_TRUE(isNumber) << sheet->id().toStdString();
            const QString mismatch = SavedStates::difference(*sheet, SavedStates::state(n));
            ASSERT_TRUE(mismatch.isEmpty())
                << sheet->id().toStdString() << " state " << n << ": " << mismatch.toStdString();
            // Either the last state of this sheet known to be stored (its last commit in this
            // run, or what the file held before the run), or the state whose save was under way.
            const qint64 inFlight = committed.empty() ? run * countersPerRun : committed.back() + 1;
            std::optional<qint64> known;
            if (const auto it = lastCommitted.find(sheet->id()); it != lastCommitted.end())
                known = it->second;
            else if (const auto it = stored.find(sheet->id()); it != stored.end())
                known = it->second;
            ASSERT_TRUE(n == inFlight || n == known)
                << sheet->id().toStdString() << " holds state " << n << ", expected " << inFlight << " or "
                << (known ? std::to_string(*known) : std::string("none"));
            stored[sheet->id()] = n;
        }
        // A sheet once stored is never lost.
        ASSERT_EQ(sheets.size(), stored.size());
    }
    std::printf("%d kills, %d before the first commit, %lld saves committed in all\n", runs,
        killedBeforeAnyCommit, static_cast<long long>(commits));
}

namespace {

// Every row of every table, and the schema: what "whole" compares.
QStringList contents(const QString &path)
{
    QStringList all;
    for (const char *sql : { "SELECT type, name, sql FROM sqlite_master ORDER BY name",
             "SELECT * FROM athlete_sheets ORDER BY id", "SELECT sheet_id, hex(photo) FROM athlete_photos ORDER BY 1",
             "SELECT * FROM athlete_fields ORDER BY 1, 2", "SELECT * FROM athlete_checks ORDER BY 1, 2",
             "SELECT * FROM assessments ORDER BY 1, 2", "SELECT * FROM settings ORDER BY 1", "PRAGMA user_version" })
        all << QString::fromLatin1(sql) << query(path, QString::fromLatin1(sql));
    return all;
}

} // namespace

// A restore is killed at random moments, 20 times, each time over the same database: the file
// it leaves holds either the database as it was or the snapshot, whole, never a mix.
TEST(CrashSafety, aKilledRestoreLeavesTheOldOrTheNewDatabaseWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    const QString original = dir.filePath(QStringLiteral("original.sqlite"));
    const QString snapshot = dir.filePath(QStringLiteral("snapshot.sqlite"));
    {
        AppDatabase database([original] { return original; });
        storeFullSheets(database, 150);
    }
    {
        // Some of the same sheets and many others, and another setting: a mix would show.
        AppDatabase database([snapshot] { return snapshot; });
        await(database.run([](Sqlite::Connection &connection) {
            connection.exec("PRAGMA synchronous = OFF");
            for (int i = 100; i < 400; ++i)
                SheetRepository::save(connection, *fullSheet(i));
            connection.exec("INSERT INTO settings VALUES ('technician_last_name', 'Verdi')");
        }));
    }
    const QStringList before = contents(original);
    const QStringList after = contents(snapshot);
    ASSERT_NE(before, after);

    const auto runChild = [&](QProcess &child) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(original, path));
        child.setProgram(QStringLiteral(DATABASE_CHILD));
        child.setArguments({ QStringLiteral("restore"), path, snapshot });
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
    };

    // One restore left to finish, to time it.
    qint64 restoreMicros = 0;
    {
        QProcess child;
        runChild(child);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(child.waitForFinished(60000));
        restoreMicros = std::max<qint64>(1000, timer.nsecsElapsed() / 1000);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        ASSERT_EQ(contents(path), after);
    }

    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Over the whole restore and a little past it.
    std::uniform_int_distribution<qint64> moment(0, restoreMicros * 5 / 4);
    int old = 0;
    int restored = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        runChild(child);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());

        // Opened as the app opens it: a journal left behind is rolled back first.
        Schema::openDatabase(path).reset();
        ASSERT_EQ(query(path, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });
        const QStringList found = contents(path);
        ASSERT_TRUE(found == before || found == after) << "a mix of both";
        ++(found == before ? old : restored);
    }
    std::printf("restore of %lld us killed 20 times: %d left the old database, %d the snapshot\n",
        static_cast<long long>(restoreMicros), old, restored);
}
