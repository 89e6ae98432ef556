/*
 * Keeps the window's theme, branding and radar choice in memory and in step with the settings
 * store. start() runs three independent loads, and each counts down once whether it succeeds or
 * fails. The change methods apply the value first and return the save's future, so a failed save
 * does not take back what is shown.
 */
#include "app/velmora_app.h"

#include "database/app_database.h"
#include "platform/async.h"
#include "theme/theme.h"

VelmoraApp::VelmoraApp(AppDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(&database)
    , m_settings(SettingsRepository(database))
{ }

void VelmoraApp::start()
{
    // A failed load keeps the initial value for the whole run.
    m_loadsPending = 3;
    Async::on(this, m_settings.loadTheme())
        .then([this](ThemeMode mode) {
            applyThemeMode(mode);
            settleLoad();
        })
        .onFailed([this] { settleLoad(); });
    Async::on(this, m_settings.loadBranding())
        .then([this](const BrandingSettings &settings) {
            applyBranding(settings);
            settleLoad();
        })
        .onFailed([this] { settleLoad(); });
    Async::on(this, m_settings.loadRadarComparison())
        .then([this](bool on) {
            // A choice made while the load was on its way stands.
            if (!m_radarComparisonChosen)
                m_radarComparison = on;
            settleLoad();
        })
        .onFailed([this] { settleLoad(); });
}

void VelmoraApp::settleLoad()
{
    // The count starts at -1, so loadsSettled() is false before start() too; then it goes 3, 2, 1,
    // 0.
    --m_loadsPending;
}

QFuture<void> VelmoraApp::changeTheme(ThemeMode mode)
{
    applyThemeMode(mode);
    return m_settings.saveTheme(mode);
}

QFuture<void> VelmoraApp::changeBranding(const BrandingSettings &settings)
{
    applyBranding(settings);
    return m_settings.saveBranding(settings);
}

QFuture<void> VelmoraApp::changeRadarComparison(bool on)
{
    // Stays set for the rest of the run, even if the save fails.
    m_radarComparisonChosen = true;
    m_radarComparison = on;
    return m_settings.saveRadarComparison(on);
}

void VelmoraApp::applyThemeMode(ThemeMode mode)
{
    // Done before the comparison: a loaded Light equals the initial m_themeMode, and returning
    // first would leave Theme untold.
    Theme::instance().setDark(mode == ThemeMode::Dark);
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    emit themeModeChanged();
}

void VelmoraApp::applyBranding(const BrandingSettings &settings)
{
    m_branding = settings;
    emit brandingChanged();
}
