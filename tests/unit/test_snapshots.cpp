/*
 * Checks how whole copies of the database are taken, named, listed, rotated, inspected and
 * restored, and how imports and a long session take them. The store gets its time from a clock the
 * tests set by hand, so names, instants and rotation can be compared exactly. Taking and restoring
 * need the live connection and run as jobs on the database, which the tests wait for; listing and
 * inspecting need only a path. Whether a copy is faithful is judged by reading every row of both
 * files and comparing the lists. Failures are mostly provoked by putting a plain file where the
 * snapshot folder belongs.
 */
#include "backup_fixture.h"
#include "database/app_database.h"
#include "platform/clock.h"
#include "repositories/sheet_repository.h"
#include "snapshots/daily_snapshots.h"
#include "snapshots/snapshot_store.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A clock set by the test.
class SetClock final : public Clock
{
public:
    qint64 nowEpochMicros() const override { return m_now; }
    // Milliseconds are widened to microseconds, so a time ending in .250 seconds becomes the
    // 250000 seen in a snapshot's name.
    void set(const QDateTime &local) { m_now = local.toMSecsSinceEpoch() * 1000; }

private:
    // Atomic because the store reads the time inside database jobs while the test may be setting
    // it, as in the long session below.
    std::atomic<qint64> m_now { 0 };
};

SheetPtr sheet(const QString &id, const QString &surname)
{
    return std::make_shared<AthleteSheet>(AthleteSheet::Init { .id = id,
        .createdAt = LocalDateTime(QDate(2025, 1, 2)),
        .updatedAt = LocalDateTime(QDate(2025, 1, 2)),
        .fields = { { QStringLiteral("cognome"), surname } },
        .photoBytes = QByteArray("foto") });
}

QStringList everyRow(const QString &path)
{
    QStringList rows;
    for (const char *table :
        { "athlete_sheets", "athlete_photos", "athlete_fields", "athlete_checks", "assessments", "settings" })
        rows += query(path, QStringLiteral("SELECT '%1', * FROM %1 ORDER BY 2, 3").arg(QLatin1String(table)));
    return rows;
}

QStringList names(const std::vector<SnapshotStore::Snapshot> &snapshots)
{
    QStringList list;
    for (const auto &snapshot : snapshots)
        list.append(QFileInfo(snapshot.path).fileName());
    return list;
}

} // namespace

TEST(Snapshots, AreWholeCopiesBesideTheDatabaseNamedByInstantAndReason)
{
    TempDatabase db;
    SheetRepository repository(*db.database);
    await(repository.save(*sheet(QStringLiteral("1"), QStringLiteral("Rossi"))));
    await(repository.save(*sheet(QStringLiteral("2"), QStringLiteral("Verdi"))));
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250)));
    const SnapshotStore store(clock);

    const auto taken = await(db.database->run([&store](Sqlite::Connection &connection) {
        return store.take(connection, SnapshotStore::Reason::BeforeImport);
    }));
    const QString folder = QFileInfo(db.path).dir().filePath(QStringLiteral("snapshots"));
    // The name is made of date, time, microseconds and reason: 5 March 2026 at 09:07:01.250 gives
    // 20260305-090701-250000.
    EXPECT_EQ(taken.path, folder + QStringLiteral("/20260305-090701-250000-importazione.sqlite"));
    EXPECT_EQ(taken.takenAt, LocalDateTime(QDate(2026, 3, 5), 9, 7, 1, 250000));
    EXPECT_EQ(everyRow(taken.path), everyRow(db.path));
    EXPECT_EQ(query(taken.path, QStringLiteral("PRAGMA integrity_check")), QStringList { "ok" });

    // Later changes stay out of it.
    await(repository.remove(QStringLiteral("1")));
    // The live database now holds one sheet; the copy still has both.
    EXPECT_EQ(query(taken.path, QStringLiteral("SELECT count(*) FROM athlete_sheets")), QStringList { "2" });

    // Listing is given only the folder, yet must return the same instant and reason that take()
    // reported.
    const auto listed = SnapshotStore::list(folder);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, taken.path);
    EXPECT_EQ(listed[0].reason, SnapshotStore::Reason::BeforeImport);
    EXPECT_EQ(listed[0].takenAt, taken.takenAt);
    EXPECT_EQ(listed[0].size, QFileInfo(taken.path).size());
    EXPECT_GT(listed[0].size, 0);
    EXPECT_EQ(SnapshotStore::label(listed[0].reason), u"Prima dell’importazione");
    EXPECT_EQ(SnapshotStore::label(SnapshotStore::Reason::BeforeRestore), u"Prima del ripristino");
    EXPECT_EQ(SnapshotStore::label(SnapshotStore::Reason::Daily), u"Giornaliera");
}

// Forty-five days of use, each day started twice, with an import every third day: the last ten
// snapshots taken before an import stay, and of the daily ones the last seven and the oldest of
// each of the last four weeks (weeks start on Monday). Other files in the folder are left alone.
TEST(Snapshots, RotationKeepsTheLastTenBeforeChangesSevenDailyAndFourWeekly)
{
    TempDatabase db;
    await(db.database->connection());
    const QString folder = SnapshotStore::folderFor(db.path);
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/nota.txt"), "x");
    // This one has the extension of a snapshot but no instant or reason in its name, so the
    // extension alone must not get it listed or deleted.
    writeFile(folder + QStringLiteral("/copia.sqlite"), "x");
    SetClock clock;
    // One store serves all the days: it asks the clock at each call, so moving the clock moves its
    // idea of today.
    const SnapshotStore store(clock);
    int dailyTaken = 0;
    for (QDate day(2026, 11, 1); day <= QDate(2026, 12, 15); day = day.addDays(1)) {
        for (int hour : { 8, 15 }) {
            clock.set(QDateTime(day, QTime(hour, 0)));
            // The flag adds 1 when a copy was made. At 8:00 the day has none and one is taken; at
            // 15:00 it is no longer due, so 45 days give 45 copies, not 90.
            dailyTaken += await(db.database->run([&store](Sqlite::Connection &connection) {
                return store.takeDailyIfDue(connection).has_value();
            }));
        }
        // Days 3 to 30 of November give ten imports and days 3 to 15 of December five. Of these
        // fifteen the last ten stay, back to 18 November.
        if (day.day() % 3 == 0) {
            clock.set(QDateTime(day, QTime(16, 30)));
            await(db.database->run([&store](Sqlite::Connection &connection) {
                store.take(connection, SnapshotStore::Reason::BeforeImport);
            }));
        }
    }
    EXPECT_EQ(dailyTaken, 45);

    QStringList daily, beforeImports;
    // The list runs from newest to oldest, and the expected dates below rely on that order.
    for (const auto &snapshot : SnapshotStore::list(folder)) {
        (snapshot.reason == SnapshotStore::Reason::Daily ? daily : beforeImports)
            .append(isoDateText(snapshot.takenAt.date()));
    }
    // The last seven are 15 back to 9 December. The four weeks begin on 14 and 7 December and on
    // 30 and 23 November; the copy of the 14th is already among the seven, so the weekly rule adds
    // three and ten remain.
    EXPECT_EQ(daily,
        (QStringList { "2026-12-15", "2026-12-14", "2026-12-13", "2026-12-12", "2026-12-11", "2026-12-10",
            "2026-12-09", "2026-12-07", "2026-11-30", "2026-11-23" }));
    EXPECT_EQ(beforeImports,
        (QStringList { "2026-12-15", "2026-12-12", "2026-12-09", "2026-12-06", "2026-12-03", "2026-11-30",
            "2026-11-27", "2026-11-24", "2026-11-21", "2026-11-18" }));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/nota.txt")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/copia.sqlite")));
    // Ten daily copies, ten from before imports and the two other files: a temporary file left
    // behind would raise the count.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 22);
}

// A snapshot that cannot be written fails with the reason and leaves nothing behind.
TEST(Snapshots, AFailedSnapshotLeavesNothing)
{
    TempDatabase db;
    await(db.database->connection());
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const SnapshotStore store(clock);
    const QString folder = SnapshotStore::folderFor(db.path);
    // A plain file under the folder's name makes it impossible to create the folder.
    writeFile(folder, "un file al posto della cartella");
    const auto take = [&] {
        return failureMessage(db.database->run([&store](Sqlite::Connection &connection) {
            store.take(connection, SnapshotStore::Reason::Daily);
        }));
    };
    // The text after << is evaluated only when the check fails, so a passing run tries the
    // snapshot once.
    EXPECT_TRUE(take().startsWith(u"impossibile creare la cartella")) << take().toStdString();

    // A name already taken by a folder: the copy cannot be renamed into place.
    QFile::remove(folder);
    // Exactly the name the store will choose for a daily copy at 09:00:00 on 5 March, so the
    // failure comes at the last step, after the copy has been written.
    QDir().mkpath(folder + QStringLiteral("/20260305-090000-000000-giornaliera.sqlite"));
    EXPECT_TRUE(take().startsWith(u"impossibile salvare la copia in")) << take().toStdString();
    // Only files are listed, so the folder planted above does not count; an empty list means the
    // unfinished copy was removed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {});
}

// An import first copies the database as it was, once the file is read and checked: a file
// that is refused leaves no copy. A copy that cannot be made does not stop the import, and
// its reason is given once.
TEST(Snapshots, AnImportFirstCopiesTheDatabaseAsItWas)
{
    BackupTests::Installation local;
    local.saveSheet(QStringLiteral("1"), QStringLiteral("Rossi"), QStringLiteral("Anna"),
        QStringLiteral("2025-01-02"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const SnapshotStore store(clock);
    local.service.takeSnapshotsBeforeImports(store);
    const QString folder = SnapshotStore::folderFor(local.db.path);
    const QStringList before = everyRow(local.db.path);

    EXPECT_FALSE(local.importFailure("non è un backup").isEmpty());
    EXPECT_TRUE(SnapshotStore::list(folder).empty());

    EXPECT_TRUE(local.importFile(BackupTests::fixtureFile()));
    const auto listed = SnapshotStore::list(folder);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].reason, SnapshotStore::Reason::BeforeImport);
    // The copy must equal the rows read before the import, and the next check shows that the
    // import did change them; without it an import that did nothing would pass too.
    EXPECT_EQ(everyRow(listed[0].path), before);
    EXPECT_NE(everyRow(local.db.path), before);
    EXPECT_EQ(local.service.takeSnapshotFailure(), std::nullopt);

    BackupTests::Installation blocked;
    // The same store serves a second database, since it works out the folder from the connection
    // it is given.
    blocked.service.takeSnapshotsBeforeImports(store);
    writeFile(SnapshotStore::folderFor(blocked.db.path), "un file al posto della cartella");
    const QStringList beforeBlocked = everyRow(blocked.db.path);
    EXPECT_TRUE(blocked.importFile(BackupTests::fixtureFile()));
    EXPECT_NE(everyRow(blocked.db.path), beforeBlocked);
    const std::optional<QString> failure = blocked.service.takeSnapshotFailure();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(u"impossibile creare la cartella")) << failure->toStdString();
    // Reading the failure also clears it, so the second call finds nothing.
    EXPECT_EQ(blocked.service.takeSnapshotFailure(), std::nullopt);
}

// The daily snapshot is looked for after the start and then at every interval: a session that
// runs past midnight gets the new day's copy. Its failure is told once a session.
TEST(Snapshots, TheDailyOneFollowsTheDaysOfALongSession)
{
    TempDatabase db;
    await(db.database->connection());
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(23, 50)));
    const SnapshotStore store(clock);
    DailySnapshots daily(*db.database, store, 0, 20);
    // Attached before start(), so that not even an immediate failure is missed.
    QSignalSpy failed(&daily, &DailySnapshots::failed);
    daily.start();
    const QString folder = SnapshotStore::folderFor(db.path);
    const auto dailyCount = [&] { return SnapshotStore::list(folder).size(); };
    ASSERT_TRUE(waitUntil([&] { return dailyCount() == 1; }));
    // Only an hour later, but on a new date: what counts is the calendar day, not 24 hours since
    // the last copy.
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 50)));
    ASSERT_TRUE(waitUntil([&] { return dailyCount() == 2; }));

    QDir(folder).removeRecursively();
    writeFile(folder, "un file al posto della cartella");
    // A new day makes a copy due again, and the file now standing in the folder's place makes it
    // fail.
    clock.set(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(u"Copia di sicurezza giornaliera non riuscita: "));
    // Due once more and still blocked, but the session has already told its failure, so no second
    // signal may come.
    clock.set(QDateTime(QDate(2026, 3, 8), QTime(9, 0)));
    EXPECT_FALSE(failed.wait(300));
    EXPECT_EQ(failed.count(), 1);
}

// Follows one database through a first state, a set of changes, a restore to the first state and a
// restore back to the changes.
TEST(Snapshots, ARestoreBringsEveryRowBackAndCanItselfBeUndone)
{
    TempDatabase db;
    SheetRepository repository(*db.database);
    await(repository.save(*sheet(QStringLiteral("1"), QStringLiteral("Rossi"))));
    await(repository.save(*sheet(QStringLiteral("2"), QStringLiteral("rossi"))));
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const SnapshotStore store(clock);
    const auto run = [&](auto work) { return await(db.database->run(work)); };
    const SnapshotStore::Snapshot first
        = run([&](Sqlite::Connection &connection) { return store.take(connection, SnapshotStore::Reason::Daily); });
    const QStringList atFirst = everyRow(db.path);

    // Read whole, saved over, removed, and a photo changed: all of it goes back.
    SheetPtr changed = await(repository.findAll()).front();
    changed->setField(QStringLiteral("cognome"), QStringLiteral("Bianchi"), clock);
    changed->setPhotoBytes(QByteArray("altra foto"));
    await(repository.save(*changed));
    await(repository.remove(QStringLiteral("2")));
    await(repository.save(*sheet(QStringLiteral("3"), QStringLiteral("Verdi"))));
    const QStringList beforeRestore = everyRow(db.path);

    const SnapshotStore::Contents contents = SnapshotStore::inspect(first.path);
    EXPECT_TRUE(contents.sound);
    // "Rossi" and "rossi" are one athlete, as on the home screen.
    EXPECT_EQ(contents.athletes, 1);
    EXPECT_EQ(contents.sheets, 2);

    // Each restore is given its own minute, so the copies made before them get different names and
    // can be told apart by age.
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    run([&](Sqlite::Connection &connection) { store.restore(connection, first.path); });
    EXPECT_EQ(everyRow(db.path), atFirst);
    // The connection's memory of stored photos went with the old rows: saving the sheet read
    // before the restore writes its photo again.
    await(repository.save(*changed));
    EXPECT_EQ(query(db.path, QStringLiteral("SELECT photo FROM athlete_photos WHERE sheet_id = '%1'").arg(changed->id())),
        QStringList { "altra foto" });
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 1)));
    run([&](Sqlite::Connection &connection) { store.restore(connection, first.path); });

    // The state before the restore was kept, and restores in its turn.
    const std::vector<SnapshotStore::Snapshot> listed = SnapshotStore::list(SnapshotStore::folderFor(db.path));
    ASSERT_GE(listed.size(), 2u);
    // Two restores have left two such copies. The list runs from newest to oldest, so searching
    // from its end finds the one of 10:00, which holds the changed state; the one of 10:01 was
    // taken after the first restore and the save that followed it.
    const auto undo = std::find_if(listed.rbegin(), listed.rend(),
        [](const auto &s) { return s.reason == SnapshotStore::Reason::BeforeRestore; });
    ASSERT_NE(undo, listed.rend());
    EXPECT_EQ(everyRow(undo->path), beforeRestore);
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 2)));
    run([&](Sqlite::Connection &connection) { store.restore(connection, undo->path); });
    EXPECT_EQ(everyRow(db.path), beforeRestore);
    // Three sheets were saved and one removed. Reading them through the repository shows that the
    // open connection also sees the restored rows.
    EXPECT_EQ(await(repository.findAll()).size(), 2u);
}

TEST(Snapshots, ADamagedSnapshotOrAnotherFileIsNeverRestored)
{
    TempDatabase db;
    SheetRepository repository(*db.database);
    // Enough sheets to make the file several pages long, so there is a middle to damage.
    for (int i = 0; i < 40; ++i)
        await(repository.save(*sheet(QString::number(i), QStringLiteral("Rossi %1").arg(i))));
    SetClock clock;
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const SnapshotStore store(clock);
    const SnapshotStore::Snapshot good = await(db.database->run(
        [&](Sqlite::Connection &connection) { return store.take(connection, SnapshotStore::Reason::Daily); }));
    const QByteArray bytes = readFile(good.path);
    const QString folder = SnapshotStore::folderFor(db.path);

    // The damaged files get well-formed snapshot names, so a refusal must come from what is in
    // them.
    const auto variant = [&](const char *name, const QByteArray &content) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        writeFile(path, content);
        return path;
    };
    // A page in the middle overwritten, the file cut short, text under the name, another
    // program's database.
    QByteArray scribbled = bytes;
    // Bytes 12288 to 16383, the fourth block of 4096. The header at the start stays intact, so a
    // check of the header alone would not notice; the second condition stops at the end of a
    // shorter file.
    for (qsizetype i = 4096 * 3; i < 4096 * 4 && i < scribbled.size(); ++i)
        scribbled[i] = char(0x5a);
    const QString foreign = QDir(folder).filePath(QStringLiteral("20260301-090000-000000-giornaliera.sqlite"));
    // A sound SQLite database that lacks this program's tables: being undamaged is not enough to
    // be restored.
    execute(foreign, QStringLiteral("CREATE TABLE notes (text TEXT)"));
    const QString damaged[] = {
        variant("20260302-090000-000000-giornaliera.sqlite", scribbled),
        variant("20260303-090000-000000-giornaliera.sqlite", bytes.left(bytes.size() / 2)),
        variant("20260304-090000-000000-importazione.sqlite", QByteArray("non sono un database\n").repeated(400)),
        foreign,
    };
    const QStringList rows = everyRow(db.path);
    for (const QString &path : damaged) {
        SCOPED_TRACE(path.toStdString());
        const SnapshotStore::Contents contents = SnapshotStore::inspect(path);
        EXPECT_FALSE(contents.sound);
        EXPECT_FALSE(contents.fault.isEmpty());
        // The path is captured by value because the job may run after this statement;
        // failureMessage then gives the reason the job failed.
        const QFuture<void> restored = db.database->run(
            [&store, path](Sqlite::Connection &connection) { store.restore(connection, path); });
        EXPECT_TRUE(failureMessage(restored).startsWith(QStringLiteral("copia danneggiata: ")));
        // A refusal must come before the live rows are touched, so they are compared after each
        // attempt.
        EXPECT_EQ(everyRow(db.path), rows);
    }
    // The counterpart to the four refusals: the untouched copy still passes, so inspect() does not
    // simply reject everything.
    EXPECT_TRUE(SnapshotStore::inspect(good.path).sound);
}
