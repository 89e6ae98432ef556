#include "database/database_path_native.h"
#include "repositories/sheet_repository.h"
#include "saved_states.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The app's database in a data folder of its own, with two sheets stored.
struct App
{
    App()
    {
        support = dir.filePath(QStringLiteral("share"));
        path = support + QStringLiteral("/velmora/velmora.sqlite");
        start();
        await(SheetRepository(*database).save(edited));
        await(SheetRepository(*database).save(untouched));
    }
    ~App()
    {
        database.reset();
        setReadOnly(path, false);
    }

    // Opens the data folder as the app does at start.
    void start()
    {
        database = std::make_unique<AppDatabase>(
            [s = support] { return DatabasePath::resolveDatabasePath(s, QString()); });
    }
    QFuture<void> save(const AthleteSheet &sheet) { return SheetRepository(*database).save(sheet); }
    // The differences between what the file holds and `expected`, "" when there are none.
    QString storedDifferences(const std::vector<const AthleteSheet *> &expected)
    {
        if (query(path, QStringLiteral("PRAGMA integrity_check")) != QStringList { "ok" })
            return QStringLiteral("integrity check failed");
        AppDatabase reader([p = path] { return p; });
        const std::vector<SheetPtr> stored = await(SheetRepository(reader).findAll());
        if (stored.size() != expected.size())
            return QStringLiteral("%1 sheets stored").arg(stored.size());
        QString differences;
        for (const AthleteSheet *sheet : expected) {
            const auto it = std::find_if(
                stored.begin(), stored.end(), [sheet](const SheetPtr &s) { return s->id() == sheet->id(); });
            differences += it == stored.end() ? sheet->id() + QStringLiteral(" missing ")
                                              : SavedStates::difference(**it, *sheet);
        }
        return differences;
    }

    QTemporaryDir dir;
    QString support;
    QString path;
    std::unique_ptr<AppDatabase> database;
    // Two states of the first sheet (the later one needs more room: its photo is larger), one of the second.
    AthleteSheet edited = SavedStates::state(3);
    AthleteSheet editedAgain = SavedStates::state(6);
    AthleteSheet untouched = SavedStates::state(4);
};

struct Fault
{
    const char *name;
    // Brings the fault about on a running app; false when this machine cannot.
    std::function<bool(App &)> cause;
    std::function<void(App &)> clear;
    const char *message;
};

} // namespace

// Each fault fails the save with a message that names it, leaves what is stored as it was,
// and once the fault is gone the next save stores the sheet as it is now in memory.
TEST(DatabaseFaults, ASaveFailsCleanlyAndTheNextOneAfterTheFaultStoresTheEdits)
{
    std::unique_ptr<QProcess> locker;
    const std::vector<Fault> faults {
        { "read-only file",
            [](App &app) {
                // The app finds the file read-only when it opens it.
                app.database.reset();
                const bool readOnly = setReadOnly(app.path, true);
                app.start();
                return readOnly;
            },
            [](App &app) { setReadOnly(app.path, false); }, "il file del database è in sola lettura" },
        { "disk full",
            [](App &app) {
                // The file may not grow by a single page: the limit cannot go below its size.
                await(app.database->run([](Sqlite::Connection &c) { c.exec("PRAGMA max_page_count = 1"); }));
                return true;
            },
            [](App &app) {
                await(app.database->run(
                    [](Sqlite::Connection &c) { c.exec("PRAGMA max_page_count = 1073741823"); }));
            },
            "spazio su disco esaurito" },
        { "locked by another program",
            [&locker](App &app) {
                locker = std::make_unique<QProcess>();
                locker->start(QStringLiteral(DATABASE_CHILD), { QStringLiteral("lock"), app.path });
                return locker->waitForReadyRead(10000) && locker->readLine().trimmed() == "locked";
            },
            [&locker](App &) {
                locker->closeWriteChannel();
                locker->waitForFinished();
                locker.reset();
            },
            "il database è bloccato da un altro programma" },
        { "data folder removed",
            [](App &app) { return QDir(QFileInfo(app.path).absolutePath()).removeRecursively(); },
            [](App &) {}, "il file del database è stato spostato o eliminato" },
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        App app;
        ASSERT_TRUE(fault.cause(app)) << "cannot bring the fault about here";
        EXPECT_EQ(failureMessage(app.save(app.editedAgain)), QString::fromUtf8(fault.message));
        fault.clear(app);
        EXPECT_EQ(app.storedDifferences({ &app.edited, &app.untouched }), QString());
        // The app's own connection carries on.
        EXPECT_EQ(await(SheetRepository(*app.database).findAll()).size(), 2u);

        await(app.save(app.editedAgain));
        EXPECT_EQ(app.storedDifferences({ &app.editedAgain, &app.untouched }), QString());
    }
}
