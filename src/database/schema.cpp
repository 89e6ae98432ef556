#include "database/schema.h"

#include "database/sqlite.h"

namespace Schema {

void createSchema(Sqlite::Connection &connection)
{
    connection.exec("CREATE TABLE athlete_sheets ("
                    "id TEXT PRIMARY KEY, "
                    "created_at TEXT NOT NULL, "
                    "updated_at TEXT NOT NULL, "
                    "photo BLOB, "
                    "author_first_name TEXT NOT NULL DEFAULT '', "
                    "author_last_name TEXT NOT NULL DEFAULT '', "
                    "is_imported INTEGER NOT NULL DEFAULT 0)");
    connection.exec("CREATE TABLE athlete_fields ("
                    "athlete_id TEXT NOT NULL REFERENCES athlete_sheets(id) ON DELETE CASCADE, "
                    "field_key TEXT NOT NULL, "
                    "value TEXT NOT NULL, "
                    "PRIMARY KEY (athlete_id, field_key))");
    connection.exec("CREATE TABLE athlete_checks ("
                    "athlete_id TEXT NOT NULL REFERENCES athlete_sheets(id) ON DELETE CASCADE, "
                    "check_key TEXT NOT NULL, "
                    "value INTEGER NOT NULL CHECK (value IN (0, 1)), "
                    "PRIMARY KEY (athlete_id, check_key))");
    connection.exec("CREATE TABLE assessments ("
                    "athlete_id TEXT NOT NULL REFERENCES athlete_sheets(id) ON DELETE CASCADE, "
                    "assessment_id TEXT NOT NULL, "
                    "score INTEGER NOT NULL, "
                    "priority TEXT NOT NULL, "
                    "notes TEXT NOT NULL, "
                    "PRIMARY KEY (athlete_id, assessment_id))");
    connection.exec("CREATE TABLE settings ("
                    "setting_key TEXT PRIMARY KEY, "
                    "value TEXT NOT NULL)");
    connection.exec("CREATE INDEX athlete_sheets_updated ON athlete_sheets(updated_at DESC)");
}

void upgradeSchema(Sqlite::Connection &connection, int previousVersion)
{
    if (previousVersion >= 2)
        return;
    connection.exec("ALTER TABLE athlete_sheets ADD COLUMN author_first_name TEXT NOT NULL DEFAULT ''");
    connection.exec("ALTER TABLE athlete_sheets ADD COLUMN author_last_name TEXT NOT NULL DEFAULT ''");
    connection.exec("ALTER TABLE athlete_sheets ADD COLUMN is_imported INTEGER NOT NULL DEFAULT 0");
}

std::unique_ptr<Sqlite::Connection> openDatabase(const QString &path)
{
    auto connection = Sqlite::Connection::open(path);
    // Foreign keys are a property of the connection and cannot change inside a transaction.
    connection->exec("PRAGMA foreign_keys = ON");
    const int version = connection->userVersion();
    if (version != currentVersion) {
        Sqlite::Transaction transaction(*connection, Sqlite::Transaction::Mode::Exclusive);
        if (version == 0)
            createSchema(*connection);
        else if (version < currentVersion)
            upgradeSchema(*connection, version);
        // A newer file has no downgrade step: its tables are left as they are.
        connection->setUserVersion(currentVersion);
        transaction.commit();
    }
    return connection;
}

} // namespace Schema
