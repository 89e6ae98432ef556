#pragma once

#include "repositories/settings_repository.h"

#include <QFuture>

// Persists under "radar_compare_previous" whether the editor's radars also draw the
// athlete's previous sheet.
class RadarComparisonStore
{
public:
    explicit RadarComparisonStore(SettingsRepository settings);

    // On only when the stored text is exactly "1": off is the default.
    QFuture<bool> load() const;
    QFuture<void> save(bool on) const;

private:
    SettingsRepository m_settings;
};
