#include "repositories/settings_repository.h"

#include "database/app_database.h"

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

std::optional<QString> SettingsRepository::read(Sqlite::Connection &connection, const QString &key)
{
    auto &statement = connection.cached("SELECT value FROM settings WHERE setting_key = ?");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

void SettingsRepository::write(Sqlite::Connection &connection, const QString &key, const QString &value)
{
    auto &statement = connection.cached("INSERT OR REPLACE INTO settings (setting_key, value) VALUES (?, ?)");
    statement.bind(1, key);
    statement.bind(2, value);
    statement.run();
}
