#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    // A column value as SQLite knows it; JSON booleans travel as integers. Arrays and other
    // objects are carried as they are and refused only if they are ever bound to a column.
    using Value = std::variant<std::nullptr_t, qint64, double, std::string, QByteArray, Json>;
    struct Column
    {
        std::string name;
        Value value;
    };
    using Row = std::vector<Column>;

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
    // Payload bytes of a backup file to merge: decrypted, UTF-8 JSON with "format" 1.
    static Json parsePayload(const QByteArray &payloadBytes);
    static int mergeBackup(Sqlite::Connection &connection, const Json &payload, const Clock &clock);

    static Json encodeRow(const Row &row);
    static Row decodeRow(const Json &row);
    static std::vector<Row> rows(const Json &payload, std::string_view table);
    static std::set<std::string> existingKeys(Sqlite::Connection &connection);
    static std::string key(std::string_view surname, std::string_view firstName, std::string_view sheetDate,
        std::string_view authorLast, std::string_view authorFirst);
    static std::string setting(const std::vector<Row> &settings, std::string_view key);
    static bool same(std::string_view a, std::string_view b);

private:
    AppDatabase &m_database;
    ZovBackupCodec &m_codec;
    FileDialogs &m_fileDialogs;
    const Clock &m_clock;
};
