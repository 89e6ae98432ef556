/*
 * Reads whole tables row by row as typed values, collects what identifies the local sheets, and
 * prepares inserts for tables whose columns are known only at run time. forEachRow gets its query
 * from selectEveryColumn and hands each row to the caller's function, while localSheets and
 * athleteNames query the sheet and field tables directly. Inserter keeps the statements it
 * prepares for as long as it lives and returns one per call for the caller to bind and run.
 */
#include "repositories/backup_tables.h"

#include "database/schema_names.h"
#include "database/sqlite.h"

#include <algorithm>

namespace BackupTables {

using namespace Schema;

namespace {

// Every column of the table. A sheet's photo is read from its own table into the place of the
// sheet's column, so that backups keep the photo as a member of the sheet's row.
std::string selectEveryColumn(Sqlite::Connection &connection, std::string_view table)
{
    if (table != Sheets::table)
        return sql({ "SELECT * FROM ", table });
    // LIMIT 0 returns no rows; the statement is prepared just to learn the column names in the
    // table's order.
    Sqlite::Statement columns = connection.prepare(sql({ "SELECT * FROM ", table, " LIMIT 0" }));
    std::string text = "SELECT ";
    for (int i = 0; i < columns.columnCount(); ++i) {
        const std::string name = columns.columnName(i).toStdString();
        if (i)
            text += ", ";
        // For the columns id and photo the text becomes SELECT id, (SELECT the photo of that
        // sheet) AS photo FROM the sheet table. A sheet without a photo row gets NULL from the
        // subquery and still appears.
        if (name == Sheets::photo) {
            text += sql({ "(SELECT ", Photos::photo, " FROM ", Photos::table, " WHERE ", Photos::sheetId, " = ",
                Sheets::table, ".", Sheets::id, ") AS ", Sheets::photo });
        } else {
            text += Sqlite::quoteIdentifier(name);
        }
    }
    return text + sql({ " FROM ", table });
}

} // namespace

// The same Row is cleared and refilled for each record, so visit may move values out of it but
// must not keep a reference to it after returning.
void forEachRow(
    Sqlite::Connection &connection, std::string_view table, const std::function<void(Row &)> &visit)
{
    Sqlite::Statement statement = connection.prepare(selectEveryColumn(connection, table));
    const int columns = statement.columnCount();
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.push_back(statement.columnName(i).toStdString());
    Row row;
    while (statement.step()) {
        row.clear();
        row.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i) {
            Value value;
            // SQLite types each value, not each column, so the type is asked again for every row.
            // Reading with the matching getter avoids conversion: the integer 5 and the text "5"
            // stay different in the backup.
            switch (statement.columnType(i)) {
            case Sqlite::ColumnType::Integer:
                value = statement.int64(i);
                break;
            case Sqlite::ColumnType::Float:
                value = statement.real(i);
                break;
            case Sqlite::ColumnType::Text:
                value = std::string(statement.textView(i));
                break;
            case Sqlite::ColumnType::Blob:
                value = statement.blob(i);
                break;
            case Sqlite::ColumnType::Null:
                value = nullptr;
                break;
            }
            row.push_back(Column { names[std::size_t(i)], std::move(value) });
        }
        visit(row);
    }
}

// Reads the sheets into a map by id, then hangs the identity fields on them in a second query, so
// a sheet without such fields is still returned. The result follows the map's order, which is
// unspecified.
std::vector<LocalSheet> localSheets(Sqlite::Connection &connection)
{
    std::unordered_map<std::string, LocalSheet> sheets;
    {
        Sqlite::Statement statement = connection.prepare(sql({ "SELECT ", Sheets::id, ", ", Sheets::updatedAt,
            ", ", Sheets::authorFirstName, ", ", Sheets::authorLastName, " FROM ", Sheets::table }));
        while (statement.step()) {
            std::string id(statement.textView(0));
            sheets.emplace(id,
                LocalSheet { id, std::string(statement.textView(1)), std::string(statement.textView(2)),
                    std::string(statement.textView(3)), {} });
        }
    }
    {
        Sqlite::Statement statement = connection.prepare(
            sql({ "SELECT ", Fields::athleteId, ", ", Fields::fieldKey, ", ", Fields::value, " FROM ",
                Fields::table, " WHERE ", Fields::fieldKey, " IN ('cognome', 'nome', 'dataScheda')" }));
        while (statement.step()) {
            auto it = sheets.find(std::string(statement.textView(0)));
            // A field row whose sheet is not in the map is passed over.
            if (it != sheets.end())
                it->second.identityFields.emplace_back(statement.textView(1), statement.textView(2));
        }
    }
    std::vector<LocalSheet> result;
    result.reserve(sheets.size());
    for (auto &[id, sheet] : sheets)
        result.push_back(std::move(sheet));
    return result;
}

// The first of the pair is "cognome", the second "nome". The query admits just these two keys, so
// whatever is not "cognome" goes to the second.
std::pair<QString, QString> athleteNames(Sqlite::Connection &connection, std::string_view sheetId)
{
    Sqlite::Statement statement
        = connection.prepare(sql({ "SELECT ", Fields::fieldKey, ", ", Fields::value, " FROM ", Fields::table,
            " WHERE ", Fields::athleteId, " = ? AND ", Fields::fieldKey, " IN ('cognome', 'nome')" }));
    statement.bind(1, sheetId);
    std::pair<QString, QString> names;
    while (statement.step())
        (statement.textView(0) == "cognome" ? names.first : names.second) = statement.text(1);
    return names;
}

Inserter::Inserter(Sqlite::Connection &connection)
    : m_connection(connection)
{ }

// Defined here, where Sqlite::Statement is a complete type, because destroying the unique_ptr
// members needs it and the header only declares the class.
Inserter::~Inserter() = default;

Sqlite::Statement &Inserter::statement(const char *table, std::span<const std::string_view> columns)
{
    // The map keeps a view of the table name, not a copy, so table must point to text that
    // outlives the Inserter, such as a literal.
    Recent &recent = m_recent[table];
    // The comparison includes the order: (a, b) and (b, a) need different statements, because
    // values are bound by position.
    if (!recent.statement
        || !std::equal(columns.begin(), columns.end(), recent.columns.begin(), recent.columns.end())) {
        // Two columns a and b of a table t give INSERT INTO t (a, b) VALUES (?, ?), with the
        // column names quoted. At least one column is needed, as SQLite does not accept empty
        // parentheses here.
        std::string text = sql({ "INSERT INTO ", table, " (" });
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i)
                text += ", ";
            text += Sqlite::quoteIdentifier(columns[i]);
        }
        text += ") VALUES (";
        for (std::size_t i = 0; i < columns.size(); ++i)
            text += i ? ", ?" : "?";
        text += ")";
        // Tables that alternate between column sets find their earlier statement by its text and
        // do not prepare it again. The unique_ptr keeps its address fixed when the map grows, so
        // the pointer in recent stays valid.
        auto it = m_statements.find(text);
        if (it == m_statements.end())
            it = m_statements.emplace(text, std::make_unique<Sqlite::Statement>(m_connection.prepare(text)))
                     .first;
        // Updated only after prepare has succeeded, so a column name the database refuses leaves
        // the previous columns and statement matched.
        recent.columns.assign(columns.begin(), columns.end());
        recent.statement = it->second.get();
    }
    recent.statement->reset();
    return *recent.statement;
}

} // namespace BackupTables
