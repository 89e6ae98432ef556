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
        // Reading writes only when there is something to attribute, and only to a file that can
        // be written: a read-only database still starts, and its sheets get their author at
        // the first start that can store it.
        if (!connection.isReadOnly() && hasSheetsWithoutAuthor(connection)) {
            try {
                attributeLegacySheets(connection, technician);
            } catch (const Sqlite::Error &) {
                // A file that cannot be written after all (its folder read-only, a lock held by
                // another program): the sheets keep waiting, and the read goes on.
            }
        }
        return technician;
    });
}

bool TechnicianRepository::hasSheetsWithoutAuthor(Sqlite::Connection &connection)
{
    using namespace Schema;
    static const std::string select = sql({ "SELECT EXISTS (SELECT 1 FROM ", Sheets::table, " WHERE ",
        Sheets::authorFirstName, " = '' AND ", Sheets::authorLastName, " = '')" });
    auto &statement = connection.cached(select);
    const bool found = statement.step() && statement.int64(0) != 0;
    statement.reset();
    return found;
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
