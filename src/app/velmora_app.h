#pragma once

#include "models/branding_settings.h"
#include "screens/root_settings.h"
#include "services/settings_store.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppDatabase;

// The root state of the window: the theme mode and the organization branding. Both
// load from the settings when the window starts and change only through changeTheme
// and changeBranding, which show the new value at once and then persist it.
class VelmoraApp : public QObject, public RootSettings
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

    Q_PROPERTY(bool darkMode READ darkMode NOTIFY themeModeChanged)
    Q_PROPERTY(QString title READ title NOTIFY brandingChanged)
    Q_PROPERTY(QString organization READ organization NOTIFY brandingChanged)

public:
    explicit VelmoraApp(AppDatabase &database, QObject *parent = nullptr);

    // Starts the loads together; each applies on its own when it completes.
    void start();

    ThemeMode themeMode() const override { return m_themeMode; }
    bool darkMode() const { return m_themeMode == ThemeMode::Dark; }
    const BrandingSettings &branding() const override { return m_branding; }
    QString title() const { return m_branding.title(); }
    QString organization() const { return m_branding.organization(); }
    bool radarComparison() const override { return m_radarComparison; }

    QFuture<void> changeTheme(ThemeMode mode) override;
    QFuture<void> changeBranding(const BrandingSettings &settings) override;
    QFuture<void> changeRadarComparison(bool on) override;

    AppDatabase &database() const { return *m_database; }
    // True once every start-up load have applied or failed: a choice made after that
    // can no longer be overwritten by a late load.
    bool loadsSettled() const { return m_loadsPending == 0; }

signals:
    void themeModeChanged();
    void brandingChanged();

private:
    void applyThemeMode(ThemeMode mode);
    void applyBranding(const BrandingSettings &settings);
    void settleLoad();

    AppDatabase *m_database;
    SettingsStore m_settings;
    ThemeMode m_themeMode = ThemeMode::Light;
    BrandingSettings m_branding;
    bool m_radarComparison = false;
    bool m_radarComparisonChosen = false;
    int m_loadsPending = -1;
};
