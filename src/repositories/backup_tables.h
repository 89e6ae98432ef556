#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Sqlite {
class Connection;
class Statement;
} // namespace Sqlite

// The SQL of a backup: every table read whole for the export, what the merge reads of the
// local sheets, and inserts of rows whose columns the backup names.
namespace BackupTables {

// A column value as SQLite stores it.
using Value = std::variant<std::nullptr_t, qint64, double, std::string, QByteArray>;
struct Column
{
    std::string name;
    Value value;
};
using Row = std::vector<Column>;

// Every row of `table`, all columns in the table's order, rows in the order the database
// returns them.
void forEachRow(
    Sqlite::Connection &connection, std::string_view table, const std::function<void(Row &)> &visit);

// What a merge needs to identify a local sheet: its id and last change, its author columns as
// stored ("" for null) and its "cognome", "nome" and "dataScheda" field rows, in the order the
// database returns them.
struct LocalSheet
{
    std::string id;
    std::string updatedAt;
    std::string authorFirst;
    std::string authorLast;
    std::vector<std::pair<std::string, std::string>> identityFields;
};
std::vector<LocalSheet> localSheets(Sqlite::Connection &connection);

// The stored "cognome" and "nome" of a sheet, "" when absent.
std::pair<QString, QString> athleteNames(Sqlite::Connection &connection, std::string_view sheetId);

// Inserts into tables whose columns come from outside: each name is written as a quoted
// identifier, so a name that is not a column fails with the database's own error; values
// are always bound, never written into the statement.
class Inserter
{
public:
    explicit Inserter(Sqlite::Connection &connection);
    ~Inserter();

    // The insert for these columns of `table`, reset and ready for binding 1..columns.size().
    // Rows of one table nearly always name the same columns, so the statement of the table's
    // previous row is tried first and the SQL text is written only when the columns differ.
    Sqlite::Statement &statement(const char *table, std::span<const std::string_view> columns);

private:
    struct Recent
    {
        std::vector<std::string> columns;
        Sqlite::Statement *statement = nullptr;
    };
    Sqlite::Connection &m_connection;
    std::unordered_map<std::string, std::unique_ptr<Sqlite::Statement>> m_statements;
    std::unordered_map<std::string_view, Recent> m_recent;
};

} // namespace BackupTables
