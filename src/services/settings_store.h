#pragma once

#include "models/branding_settings.h"
#include "repositories/settings_repository.h"
#include "theme/theme_mode.h"

#include <QFuture>

// The small settings the app keeps between runs, each under its own key of the settings
// table: the theme ("theme_mode"), the branding ("branding_organization", "branding_logo" in
// base64), whether the editor's radars also draw the previous sheet ("radar_compare_previous"),
// and the squad page's filter of athletes due for a new assessment ("squad_reassessment_days",
// "squad_reassessment_only").
class SettingsStore
{
public:
    struct SquadReassessment
    {
        // The filter's days, from 1 to maxDays; 90 when none or nothing sensible is stored.
        int days = 90;
        bool only = false;
        static constexpr int maxDays = 3650;
    };

    explicit SettingsStore(SettingsRepository settings);

    // Dark only when the stored text is exactly "dark".
    QFuture<ThemeMode> loadTheme() const;
    QFuture<void> saveTheme(ThemeMode mode) const;

    // Fails as a whole when the stored logo is not valid base64.
    QFuture<BrandingSettings> loadBranding() const;
    // Two independent writes: the trimmed organization, then the logo ("" for none).
    QFuture<void> saveBranding(const BrandingSettings &settings) const;

    // On only when the stored text is exactly "1": off is the default.
    QFuture<bool> loadRadarComparison() const;
    QFuture<void> saveRadarComparison(bool on) const;

    QFuture<SquadReassessment> loadSquadReassessment() const;
    // One write per value: a failed second write leaves the first stored.
    QFuture<void> saveSquadReassessment(const SquadReassessment &filter) const;

private:
    SettingsRepository m_settings;
};
