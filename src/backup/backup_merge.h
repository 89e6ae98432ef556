#pragma once

#include "backup/backup_merge_rules.h"

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class BackupPayload;
class Clock;
namespace Sqlite {
class Connection;
}

// The merge of a backup into the local database: it only ever adds the sheets the database
// does not already hold (by the identity of BackupMergeRules), under new ids, in one
// transaction that leaves the database as it was when anything fails.
namespace BackupMerge {

// How far the merge has come, from 0 to 1; called on the merging thread.
using Progress = std::function<void(double)>;

// One sheet of the backup that a merge would write.
struct PlannedSheet
{
    // Its place in BackupPayload::sheets().
    std::size_t sheet = 0;
    // The author it is stored with, and whether it is flagged as imported.
    BackupMergeRules::Author author;
    bool imported = false;
    // The local sheet it replaces; empty for a sheet added under a new id.
    std::string localId;

    bool operator==(const PlannedSheet &) const = default;
};

// What merging a payload into the database as it stands would do.
struct Plan
{
    // The sheets added, in payload order.
    std::vector<PlannedSheet> additions;
    // The sheets held on both sides whose content differs and whose backup copy was changed
    // later than the local one: replaced only when asked for, otherwise left as they are.
    std::vector<PlannedSheet> newer;
    // The backup's sheets the merge leaves out: already held (the newer ones among them),
    // or repeated within the backup.
    int alreadyPresent = 0;

    bool operator==(const Plan &) const = default;
};

// Works out the merge of a payload without writing anything. The merge itself runs the same
// code before it writes, so what a preview shows is what a merge does.
Plan plan(Sqlite::Connection &connection, const BackupPayload &payload);
// The same, leaving `newer` empty when it is not wanted: finding it reads the local rows of
// every sheet held on both sides whose backup copy was changed later.
enum class Newer { Find, Skip };
Plan plan(Sqlite::Connection &connection, const BackupPayload &payload, Newer newer);

// Merges a payload as `expected` says, and with `replaceNewer` also replaces the local sheets
// of its `newer` list with their backup copies, in one transaction. Fails, writing nothing,
// when the database has changed since the plan was made. Returns the sheets written.
int apply(Sqlite::Connection &connection, const BackupPayload &payload, const Plan &expected,
    bool replaceNewer, const Clock &clock, const Progress &progress = {});

// Merges a read payload; returns the number of sheets inserted.
int merge(Sqlite::Connection &connection, const BackupPayload &payload, const Clock &clock,
    const Progress &progress = {});
// Reads a payload's text and merges it: the whole import once the file is opened.
int mergeText(Sqlite::Connection &connection, const QByteArray &payload, const Clock &clock);

// The identity keys of every local sheet, authors as stored.
std::set<std::string> existingKeys(Sqlite::Connection &connection);

} // namespace BackupMerge
