#include "repositories/technician_repository.h"

#include "database/app_database.h"
#include "database/schema_names.h"
#include "models/text_rules.h"

TechnicianRepository::TechnicianRepository(SettingsRepository settings)
    : m_settings(settings)
{ }

QFuture<std::optional<Technician>> TechnicianRepository::read() const
{
    return m_settings.database().run([](Sqlite::Connection &connection) -> std::optional<Technician> {
        const Technician technician {
            SettingsRepository::read(connection, QLatin1String(Schema::SettingKeys::technicianFirstName))
                .value_or(QString()),
            SettingsRepository::read(connection, QLatin1String(Schema::SettingKeys::technicianLastName))
                .value_or(QString()),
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
        SettingsRepository::write(connection, QLatin1String(Schema::SettingKeys::technicianFirstName),
            TextRules::trim(technician.firstName));
        SettingsRepository::write(connection, QLatin1String(Schema::SettingKeys::technicianLastName),
            TextRules::trim(technician.lastName));
        attributeLegacySheets(connection, technician);
    });
}

void TechnicianRepository::attributeLegacySheets(Sqlite::Connection &connection, const Technician &technician)
{
    using namespace Schema;
    static const std::string update
        = sql({ "UPDATE ", Sheets::table, " SET ", Sheets::authorFirstName, " = ?, ", Sheets::authorLastName,
            " = ? WHERE ", Sheets::authorFirstName, " = '' AND ", Sheets::authorLastName, " = ''" });
    auto &statement = connection.cached(update);
    statement.bind(1, TextRules::trim(technician.firstName));
    statement.bind(2, TextRules::trim(technician.lastName));
    statement.run();
}
