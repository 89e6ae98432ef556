#pragma once

#include "models/local_date_time.h"

#include <QString>
#include <optional>
#include <vector>

class Clock;
namespace Sqlite {
class Connection;
}

// Copies of the whole database kept in a folder beside it, to go back to: one before each
// import and each restore, and one a day. Each is a consistent copy taken on the database
// worker through SQLite's online backup, named by its instant and its reason, so that the
// folder alone says what it holds.
class SnapshotStore
{
public:
    enum class Reason { BeforeImport, BeforeRestore, Daily };
    struct Snapshot
    {
        QString path;
        LocalDateTime takenAt;
        Reason reason = Reason::Daily;
        qint64 size = 0;
    };

    // How many of each kind are kept: the latest taken before an import or a restore, the
    // latest daily ones, and the oldest daily one of each of the latest weeks.
    static constexpr int keptBeforeChanges = 10;
    static constexpr int keptDaily = 7;
    static constexpr int keptWeekly = 4;

    // Dates the snapshots by `clock`, which must outlive this.
    explicit SnapshotStore(const Clock &clock);

    // velmora/snapshots/ beside the database file (which is velmora/velmora.sqlite).
    static QString folderFor(const QString &databasePath);
    // "Prima dell’importazione", "Prima del ripristino", "Giornaliera".
    static QString label(Reason reason);

    // On the database worker: copies the connection's database into its folder under a new
    // name, then deletes what the rule no longer keeps. Throws when the copy cannot be written
    // (the folder cannot be made, the disk is full); a failed copy leaves nothing behind.
    Snapshot take(Sqlite::Connection &connection, Reason reason) const;
    // Takes the day's snapshot unless one was taken today; the one taken, or none.
    std::optional<Snapshot> takeDailyIfDue(Sqlite::Connection &connection) const;

    // What a snapshot holds, read from the file itself: whether it is a sound database of
    // this program (its pages pass SQLite's integrity check, its schema is one this program
    // writes) and, when it is, how many athletes and sheets it holds.
    struct Contents
    {
        bool sound = false;
        // Why it is not sound, for the log of a failed restore.
        QString fault;
        int athletes = 0;
        int sheets = 0;
    };
    static Contents inspect(const QString &path);

    // On the database worker: replaces the connection's database with the snapshot at `path`
    // once it has been checked and a snapshot of the database as it is has been taken, so
    // that the restore can itself be undone. Throws, leaving the database as it was, when the
    // snapshot is damaged or that first snapshot cannot be taken. The whole replacement is
    // one write transaction.
    void restore(Sqlite::Connection &connection, const QString &path) const;

    // The snapshots in `folder`, newest first. Files of other names are no snapshots.
    static std::vector<Snapshot> list(const QString &folder);
    // Deletes from `folder` what the rule does not keep.
    static void prune(const QString &folder);

private:
    const Clock &m_clock;
};
