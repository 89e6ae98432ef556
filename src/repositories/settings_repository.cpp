/*
 * Reads and writes single text values by key in the settings table. The calls returning a QFuture
 * copy their arguments into a lambda for the database's run, which calls the static overload with
 * the connection.
 */
#include "repositories/settings_repository.h"

#include "database/app_database.h"
#include "database/schema_names.h"

SettingsRepository::SettingsRepository(AppDatabase &database)
    : m_database(&database)
{ }

SettingsRepository::SettingsRepository()
    : SettingsRepository(AppDatabase::instance())
{ }

QFuture<std::optional<QString>> SettingsRepository::read(const QString &key) const
{
    return m_database->run([key](Sqlite::Connection &connection) { return read(connection, key); });
}

QFuture<void> SettingsRepository::write(const QString &key, const QString &value) const
{
    return m_database->run([key, value](Sqlite::Connection &connection) { write(connection, key, value); });
}

// No value means the key has no row, which differs from a key stored with an empty text.
std::optional<QString> SettingsRepository::read(Sqlite::Connection &connection, const QString &key)
{
    static const std::string select = Schema::sql({ "SELECT ", Schema::Settings::value, " FROM ",
        Schema::Settings::table, " WHERE ", Schema::Settings::settingKey, " = ?" });
    auto &statement = connection.cached(select);
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

void SettingsRepository::write(Sqlite::Connection &connection, const QString &key, const QString &value)
{
    // Replacing depends on the key column being unique in the table; otherwise a second write
    // would add a row and not overwrite the first.
    static const std::string insert = Schema::sql({ "INSERT OR REPLACE INTO ", Schema::Settings::table, " (",
        Schema::Settings::settingKey, ", ", Schema::Settings::value, ") VALUES (?, ?)" });
    auto &statement = connection.cached(insert);
    statement.bind(1, key);
    statement.bind(2, value);
    statement.run();
}
