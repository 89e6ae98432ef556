// A second process for the tests that need one: it saves sheets until it is killed, or
// holds the database's write lock until told to let go.
//
//   database_child save <database> <first counter>
//       saves the states first, first + 1, ... (saved_states.h) through the app's own
//       database worker, writing each counter to standard output once its save has committed;
//   database_child lock <database>
//       takes the exclusive lock, writes "locked", and keeps it until standard input closes;
//   database_child restore <database> <snapshot>
//       opens the database through the app's worker, writes "restoring", restores the snapshot
//       over it and writes "restored".

#include "database/app_database.h"
#include "platform/clock.h"
#include "repositories/sheet_repository.h"
#include "saved_states.h"
#include "snapshots/snapshot_store.h"

#include <QCoreApplication>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string &line)
{
    const std::string text = line + '\n';
    // Unbuffered: whatever was written before the kill reaches the parent.
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0)
        std::_Exit(3);
}

int saveForever(const QString &path, qint64 first)
{
    AppDatabase database([path] { return path; });
    const SheetRepository repository(database);
    for (qint64 n = first;; ++n) {
        repository.save(SavedStates::state(n)).waitForFinished();
        say(std::to_string(n));
    }
}

int holdLock(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 2;
    }
    say("locked");
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int restoreOnce(const QString &path, const QString &snapshot)
{
    AppDatabase database([path] { return path; });
    database.connection().waitForFinished();
    const SystemClock clock;
    const SnapshotStore store(clock);
    say("restoring");
    database.run([&](Sqlite::Connection &connection) { store.restore(connection, snapshot); }).waitForFinished();
    say("restored");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == u"save")
            return saveForever(args[2], args[3].toLongLong());
        if (args.size() == 3 && args[1] == u"lock")
            return holdLock(args[2]);
        if (args.size() == 4 && args[1] == u"restore")
            return restoreOnce(args[2], args[3]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: database_child save <database> <first> | lock <database>\n");
    return 1;
}
