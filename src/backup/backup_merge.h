#pragma once

#include <QByteArray>
#include <functional>
#include <set>
#include <string>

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

// Merges a read payload; returns the number of sheets inserted.
int merge(Sqlite::Connection &connection, const BackupPayload &payload, const Clock &clock,
    const Progress &progress = {});
// Reads a payload's text and merges it: the whole import once the file is opened.
int mergeText(Sqlite::Connection &connection, const QByteArray &payload, const Clock &clock);

// The identity keys of every local sheet, authors as stored.
std::set<std::string> existingKeys(Sqlite::Connection &connection);

} // namespace BackupMerge
