#include "repositories/technician_repository.h"

#include "database/app_database.h"
#include "models/text_rules.h"

TechnicianRepository::TechnicianRepository(SettingsRepository settings)
    : m_settings(settings)
{ }

QFuture<std::optional<Technician>> TechnicianRepository::read() const
{
    return m_settings.database().run([](Sqlite::Connection &connection) -> std::optional<Technician> {
        const Technician technician {
            SettingsRepository::read(connection, QLatin1String(firstNameKey)).value_or(QString()),
            SettingsRepository::read(connection, QLatin1String(lastNameKey)).value_or(QString()),
        };
        if (!technician.isComplete())
            return std::nullopt;
        attributeLegacySheets(connection, technician);
        return technician;
    });
}

QFuture<void> TechnicianRepository::save(const Technician &technician) const
{
    return m_settings.database().run([technician](Sqlite::Connection &connection) {
        SettingsRepository::write(
            connection, QLatin1String(firstNameKey), TextRules::trim(technician.firstName));
        SettingsRepository::write(
            connection, QLatin1String(lastNameKey), TextRules::trim(technician.lastName));
        attributeLegacySheets(connection, technician);
    });
}

void TechnicianRepository::attributeLegacySheets(Sqlite::Connection &connection, const Technician &technician)
{
    auto &statement
        = connection.cached("UPDATE athlete_sheets SET author_first_name = ?, author_last_name = ? "
                            "WHERE author_first_name = '' AND author_last_name = ''");
    statement.bind(1, TextRules::trim(technician.firstName));
    statement.bind(2, TextRules::trim(technician.lastName));
    statement.run();
}
