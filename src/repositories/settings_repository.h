#pragma once

#include <QFuture>
#include <QString>
#include <optional>

class AppDatabase;
namespace Sqlite {
class Connection;
}

// Text preferences under fixed keys in the settings table.
class SettingsRepository
{
public:
    explicit SettingsRepository(AppDatabase &database);
    SettingsRepository();

    QFuture<std::optional<QString>> read(const QString &key) const;
    QFuture<void> write(const QString &key, const QString &value) const;

    // The same steps for code already running on the database worker.
    static std::optional<QString> read(Sqlite::Connection &connection, const QString &key);
    static void write(Sqlite::Connection &connection, const QString &key, const QString &value);

    AppDatabase &database() const { return *m_database; }

private:
    AppDatabase *m_database;
};
