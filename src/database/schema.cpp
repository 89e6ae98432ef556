#include "database/schema.h"

#include "database/schema_names.h"
#include "database/sqlite.h"

#include <utility>

namespace Schema {

namespace {

// The three columns that version 2 added to the sheets table.
const std::string authorFirstNameColumn = sql({ Sheets::authorFirstName, " TEXT NOT NULL DEFAULT ''" });
const std::string authorLastNameColumn = sql({ Sheets::authorLastName, " TEXT NOT NULL DEFAULT ''" });
const std::string isImportedColumn = sql({ Sheets::isImported, " INTEGER NOT NULL DEFAULT 0" });

// A table of a sheet's rows: removed with the sheet, one row per sheet and key.
std::string childTable(
    std::string_view table, std::string_view athleteId, std::string_view key, std::string_view columns)
{
    return sql({ "CREATE TABLE ", table, " (", athleteId, " TEXT NOT NULL REFERENCES ", Sheets::table, "(",
        Sheets::id, ") ON DELETE CASCADE, ", key, " TEXT NOT NULL, ", columns, ", PRIMARY KEY (", athleteId,
        ", ", key, "))" });
}

// Version 3: a sheet's photo in a table of its own, removed with the sheet.
void createPhotoTable(Sqlite::Connection &connection)
{
    connection.exec(sql({ "CREATE TABLE ", Photos::table, " (", Photos::sheetId, " TEXT PRIMARY KEY REFERENCES ",
        Sheets::table, "(", Sheets::id, ") ON DELETE CASCADE, ", Photos::photo, " BLOB NOT NULL)" }));
}

// Version 3: the fields a summary of a sheet holds (see SheetRepository::findSummaries), with
// their values, so that the home grid is read without going through every field of every sheet.
void createSummaryIndex(Sqlite::Connection &connection)
{
    connection.exec(sql({ "CREATE INDEX athlete_fields_summary ON ", Fields::table, "(", Fields::fieldKey, ", ",
        Fields::athleteId, ", ", Fields::value, ") WHERE ", Fields::fieldKey, " IN ", summaryFieldKeys }));
}

} // namespace

void createSearchIndex(Sqlite::Connection &connection)
{
    connection.exec(sql({ "CREATE VIRTUAL TABLE IF NOT EXISTS ", Search::table, " USING fts5(", Search::sheetId,
        " UNINDEXED, section1, section2, section3, section4, section5, tokenize = 'unicode61 remove_diacritics 2')" }));
    connection.exec(sql({ "CREATE TABLE IF NOT EXISTS ", Search::pendingTable, " (", Search::pendingSheetId,
        " TEXT PRIMARY KEY) WITHOUT ROWID" }));
    // Every writer of a sheet, this program's earlier versions included, writes its row.
    // No conflict clause: within a trigger, that of the statement firing it (an upsert's) would
    // take its place.
    const std::pair<const char *, const char *> marks[] = { { "inserted", "INSERT" }, { "updated", "UPDATE" } };
    for (const auto &[name, event] : marks) {
        connection.exec(sql({ "CREATE TRIGGER IF NOT EXISTS sheet_search_mark_", name, " AFTER ", event, " ON ",
            Sheets::table, " BEGIN INSERT INTO ", Search::pendingTable, " (", Search::pendingSheetId,
            ") SELECT new.", Sheets::id, " WHERE new.", Sheets::id, " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ",
            Search::pendingTable, " WHERE ", Search::pendingSheetId, " = new.", Sheets::id, "); END" }));
    }
    // A deleted sheet's words go with it, in the same transaction.
    connection.exec(sql({ "CREATE TRIGGER IF NOT EXISTS sheet_search_forget AFTER DELETE ON ", Sheets::table,
        " BEGIN DELETE FROM ", Search::table, " WHERE rowid = old.rowid; DELETE FROM ", Search::pendingTable,
        " WHERE ", Search::pendingSheetId, " = old.", Sheets::id, "; END" }));
    connection.exec(sql({ "INSERT OR IGNORE INTO ", Search::pendingTable, " (", Search::pendingSheetId,
        ") SELECT ", Sheets::id, " FROM ", Sheets::table, " WHERE ", Sheets::id, " IS NOT NULL" }));
}

void createSchema(Sqlite::Connection &connection)
{
    connection.exec(sql({ "CREATE TABLE ", Sheets::table, " (", Sheets::id, " TEXT PRIMARY KEY, ",
        Sheets::createdAt, " TEXT NOT NULL, ", Sheets::updatedAt, " TEXT NOT NULL, ", Sheets::photo,
        " BLOB, ", authorFirstNameColumn, ", ", authorLastNameColumn, ", ", isImportedColumn, ")" }));
    connection.exec(childTable(
        Fields::table, Fields::athleteId, Fields::fieldKey, sql({ Fields::value, " TEXT NOT NULL" })));
    connection.exec(childTable(Checks::table, Checks::athleteId, Checks::checkKey,
        sql({ Checks::value, " INTEGER NOT NULL CHECK (", Checks::value, " IN (0, 1))" })));
    connection.exec(childTable(Assessments::table, Assessments::athleteId, Assessments::assessmentId,
        sql({ Assessments::score, " INTEGER NOT NULL, ", Assessments::priority, " TEXT NOT NULL, ",
            Assessments::notes, " TEXT NOT NULL" })));
    createPhotoTable(connection);
    connection.exec(sql({ "CREATE TABLE ", Settings::table, " (", Settings::settingKey, " TEXT PRIMARY KEY, ",
        Settings::value, " TEXT NOT NULL)" }));
    connection.exec(
        sql({ "CREATE INDEX athlete_sheets_updated ON ", Sheets::table, "(", Sheets::updatedAt, " DESC)" }));
    createSummaryIndex(connection);
    createSearchIndex(connection);
}

void upgradeSchema(Sqlite::Connection &connection, int previousVersion)
{
    if (previousVersion < 2) {
        for (const std::string *column : { &authorFirstNameColumn, &authorLastNameColumn, &isImportedColumn })
            connection.exec(sql({ "ALTER TABLE ", Sheets::table, " ADD COLUMN ", *column }));
    }
    if (previousVersion < 3) {
        createPhotoTable(connection);
        connection.exec(sql({ "INSERT INTO ", Photos::table, " (", Photos::sheetId, ", ", Photos::photo,
            ") SELECT ", Sheets::id, ", ", Sheets::photo, " FROM ", Sheets::table, " WHERE ", Sheets::photo,
            " IS NOT NULL" }));
        connection.exec(sql({ "UPDATE ", Sheets::table, " SET ", Sheets::photo, " = NULL WHERE ", Sheets::photo,
            " IS NOT NULL" }));
        createSummaryIndex(connection);
    }
    if (previousVersion < 4)
        createSearchIndex(connection);
}

std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path)
{
    auto connection = Sqlite::Connection::open(path);
    // Foreign keys are a property of the connection and cannot change inside a transaction.
    connection->exec("PRAGMA foreign_keys = ON");
    // 16 MiB of pages kept in memory (the default is 2 MiB): enough for the rows of an athlete's
    // sheets to be read again from memory in an archive of thousands.
    connection->exec("PRAGMA cache_size = -16384");
    bringUpToDate(*connection);
    return connection;
}

void bringUpToDate(Sqlite::Connection &connection)
{
    const int version = connection.userVersion();
    if (version == currentVersion)
        return;
    Sqlite::Transaction transaction(connection, Sqlite::Transaction::Mode::Exclusive);
    if (version == 0)
        createSchema(connection);
    else if (version < currentVersion)
        upgradeSchema(connection, version);
    // A newer file has no downgrade step: its tables are left as they are.
    connection.setUserVersion(currentVersion);
    transaction.commit();
}

} // namespace Schema
