/*
 * Keeps one on/off choice as the text "1" or "0" under a single settings key; a missing value or
 * other text such as "true" loads as off, without an error.
 */
#include "services/radar_comparison_store.h"

#include "database/schema_names.h"

namespace {
const QString comparisonKey = QLatin1String(Schema::SettingKeys::radarComparison);
}

RadarComparisonStore::RadarComparisonStore(SettingsRepository settings)
    : m_settings(settings)
{ }

QFuture<bool> RadarComparisonStore::load() const
{
    return m_settings.read(comparisonKey).then([](const std::optional<QString> &value) {
        return value && *value == QLatin1String("1");
    });
}

QFuture<void> RadarComparisonStore::save(bool on) const
{
    return m_settings.write(comparisonKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}
