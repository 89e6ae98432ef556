/*
 * Keeps the theme mode as the text "dark" or "light" under one settings key, written by save and
 * turned back into the enum by load.
 */
#include "services/theme_store.h"

#include "database/schema_names.h"

namespace {
const QString themeKey = QLatin1String(Schema::SettingKeys::themeMode);
}

ThemeStore::ThemeStore(SettingsRepository settings)
    : m_settings(settings)
{ }

QFuture<ThemeMode> ThemeStore::load() const
{
    return m_settings.read(themeKey).then([](const std::optional<QString> &value) {
        // A missing value, or text other than exactly "dark" (even "Dark"), loads as Light.
        return value && *value == QLatin1String("dark") ? ThemeMode::Dark : ThemeMode::Light;
    });
}

QFuture<void> ThemeStore::save(ThemeMode mode) const
{
    // The "dark" written here must match load's comparison, or a saved dark theme returns as
    // Light.
    return m_settings.write(
        themeKey, mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
}
