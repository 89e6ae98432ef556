#pragma once

#include "repositories/backup_tables.h"

#include <QByteArray>
#include <QFuture>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

class AppDatabase;
class Clock;
class FileDialogs;
class ZovBackupCodec;
namespace Sqlite {
class Connection;
}

// Export of the whole database into one encrypted backup file, and import of such a
// file with a merge that only ever adds sheets it does not already hold.
class DatabaseBackupService
{
public:
    using Json = nlohmann::ordered_json;

    DatabaseBackupService(
        AppDatabase &database, ZovBackupCodec &codec, FileDialogs &fileDialogs, const Clock &clock);

    // True when the file was written, false when the save dialog was cancelled.
    QFuture<bool> exportDatabase();
    // True when a backup was merged, false when the open dialog was cancelled.
    QFuture<bool> importDatabase();
    // Merges a decoded payload; completes with the number of sheets inserted.
    QFuture<int> mergeBackup(Json payload);

    // Every table as the payload's JSON text (compact, UTF-8).
    static QByteArray exportPayload(Sqlite::Connection &connection);
    static int mergeBackup(Sqlite::Connection &connection, const Json &payload, const Clock &clock);

    // A row as the payload carries it: byte arrays become {"bytes": base64}.
    static Json encodeRow(const BackupTables::Row &row);
    // The identity keys of every local sheet, authors as stored.
    static std::set<std::string> existingKeys(Sqlite::Connection &connection);

private:
    AppDatabase &m_database;
    ZovBackupCodec &m_codec;
    FileDialogs &m_fileDialogs;
    const Clock &m_clock;
};
