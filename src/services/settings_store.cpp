/*
 * Turns small typed settings into text rows of the settings table and back. A setting made of one
 * value goes through the repository's own read and write, with the conversion chained onto the
 * read. The branding and the squad filter, made of two values each, run as a single piece of work
 * on the database, so both are handled on the same connection. Missing or unknown text falls back
 * to a default on loading; only a logo that cannot be decoded makes a load fail.
 */
#include "services/settings_store.h"

#include "backup/base64.h"
#include "database/app_database.h"
#include "database/schema_names.h"
#include "models/text_rules.h"

#include <stdexcept>

namespace {
// These constants live at namespace scope, so work handed to the database can name them without
// capturing the store.
const QString themeKey = QLatin1String(Schema::SettingKeys::themeMode);
const QString organizationKey = QLatin1String(Schema::SettingKeys::brandingOrganization);
const QString logoKey = QLatin1String(Schema::SettingKeys::brandingLogo);
const QString comparisonKey = QLatin1String(Schema::SettingKeys::radarComparison);
const QString squadDaysKey = QLatin1String(Schema::SettingKeys::squadReassessmentDays);
const QString squadOnlyKey = QLatin1String(Schema::SettingKeys::squadReassessmentOnly);
} // namespace

SettingsStore::SettingsStore(SettingsRepository settings)
    : m_settings(settings)
{ }

QFuture<ThemeMode> SettingsStore::loadTheme() const
{
    return m_settings.read(themeKey).then([](const std::optional<QString> &value) {
        // The match is case-sensitive: "Dark", like a missing value, gives the light theme.
        return value && *value == QLatin1String("dark") ? ThemeMode::Dark : ThemeMode::Light;
    });
}

QFuture<void> SettingsStore::saveTheme(ThemeMode mode) const
{
    return m_settings.write(
        themeKey, mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QFuture<BrandingSettings> SettingsStore::loadBranding() const
{
    return m_settings.database().run([](Sqlite::Connection &connection) {
        const std::optional<QString> logo = SettingsRepository::read(connection, logoKey);
        const std::optional<QString> organization = SettingsRepository::read(connection, organizationKey);
        std::optional<QByteArray> logoBytes;
        // An empty text stands for no logo, so it is not decoded and logoBytes stays without a
        // value.
        if (logo && !logo->isEmpty()) {
            const QByteArray text = logo->toUtf8();
            // The view only borrows the bytes of text, which therefore has to be a named local
            // that outlives the call.
            logoBytes = Base64::decode(std::string_view(text.constData(), std::size_t(text.size())));
            if (!logoBytes)
                throw std::runtime_error("Logo memorizzato non valido");
        }
        return BrandingSettings(organization.value_or(QString()), logoBytes);
    });
}

QFuture<void> SettingsStore::saveBranding(const BrandingSettings &settings) const
{
    const QString organization = TextRules::trim(settings.organization());
    // A logo that is absent and one that holds no bytes are stored alike, and loadBranding returns
    // no logo for either.
    const QString logo = settings.logoBytes() && !settings.logoBytes()->isEmpty()
        ? QString::fromLatin1(Base64::encode(*settings.logoBytes()))
        : QString();
    // Not one transaction: when the logo write fails the organization stays stored.
    return m_settings.database().run([organization, logo](Sqlite::Connection &connection) {
        SettingsRepository::write(connection, organizationKey, organization);
        SettingsRepository::write(connection, logoKey, logo);
    });
}

QFuture<bool> SettingsStore::loadRadarComparison() const
{
    return m_settings.read(comparisonKey).then([](const std::optional<QString> &value) {
        return value && *value == QLatin1String("1");
    });
}

QFuture<void> SettingsStore::saveRadarComparison(bool on) const
{
    return m_settings.write(comparisonKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QFuture<SettingsStore::SquadReassessment> SettingsStore::loadSquadReassessment() const
{
    return m_settings.database().run([](Sqlite::Connection &connection) {
        SquadReassessment filter;
        bool number = false;
        // A missing value becomes an empty string, which toInt rejects just as it rejects "abc". A
        // number must also be in range: "30" gives 30, while "0" and "3651" leave the default of
        // 90.
        const int days = SettingsRepository::read(connection, squadDaysKey).value_or(QString()).toInt(&number);
        if (number && days >= 1 && days <= SquadReassessment::maxDays)
            filter.days = days;
        // An optional without a value never equals a string, so a missing row reads as off.
        filter.only = SettingsRepository::read(connection, squadOnlyKey) == QStringLiteral("1");
        return filter;
    });
}

QFuture<void> SettingsStore::saveSquadReassessment(const SquadReassessment &filter) const
{
    // The filter is captured by value because the work may run after the caller's reference is
    // gone.
    return m_settings.database().run([filter](Sqlite::Connection &connection) {
        SettingsRepository::write(connection, squadDaysKey, QString::number(filter.days));
        SettingsRepository::write(connection, squadOnlyKey, filter.only ? QStringLiteral("1") : QStringLiteral("0"));
    });
}
