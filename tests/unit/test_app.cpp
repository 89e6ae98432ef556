/*
 * Exercises the application object and the shared theme against temporary databases. Settings
 * written through the repository reach the title and the theme once start() has loaded them, while
 * changes made through the app show at once and are saved behind the returned future. Failed loads
 * and failed saves leave what is shown as it was. The theme is one instance for the whole process,
 * so every test resets it first; otherwise a dark theme left by one test would change the next.
 */
#include "app/velmora_app.h"
#include "repositories/settings_repository.h"
#include "test_support.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// With false as its second argument setDark() takes effect without a fade, so the light colours
// can be read straight after the call.
void resetTheme()
{
    Theme::instance().setDark(false, false);
}

} // namespace

TEST(VelmoraApp, StartsWithDefaultsAndAppliesTheStoredValuesWhenLoaded)
{
    resetTheme();
    TempDatabase db;
    SettingsRepository settings(*db.database);
    await(settings.write(QStringLiteral("branding_organization"), QStringLiteral("  Arcieri del Lago ")));
    await(settings.write(QStringLiteral("theme_mode"), QStringLiteral("dark")));

    // Creating the app shows only defaults; the stored values arrive after start(), through the
    // event loop, and the wait asks for both because either may land first.
    VelmoraApp app(*db.database);
    EXPECT_EQ(app.title(), u"Velmora");
    EXPECT_FALSE(app.darkMode());
    app.start();
    ASSERT_TRUE(waitUntil([&] { return app.darkMode() && app.title() != u"Velmora"; }));
    EXPECT_EQ(app.title(), u"Velmora - Arcieri del Lago");
    EXPECT_TRUE(Theme::instance().dark());
}

TEST(VelmoraApp, AFailedLoadKeepsTheDefaults)
{
    resetTheme();
    TempDatabase db;
    // A database of a later version, without the tables this one reads.
    execute(db.path, QStringLiteral("PRAGMA user_version = 99"));
    VelmoraApp app(*db.database);
    QSignalSpy themeSpy(&app, &VelmoraApp::themeModeChanged);
    QSignalSpy brandingSpy(&app, &VelmoraApp::brandingChanged);
    app.start();
    // Two later operations on the same worker finish after both loads.
    EXPECT_FALSE(failureMessage(SettingsRepository(*db.database).read(QStringLiteral("theme_mode"))).isEmpty());
    // Delivers whatever the failed loads queued for this thread, so that a wrongly emitted signal
    // is counted before the spies are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(themeSpy.count(), 0);
    EXPECT_EQ(brandingSpy.count(), 0);
    EXPECT_EQ(app.title(), u"Velmora");
}

TEST(VelmoraApp, ChangesShowAtOnceAndPersistTheLastChoice)
{
    resetTheme();
    TempDatabase db;
    VelmoraApp app(*db.database);
    auto first = app.changeTheme(ThemeMode::Dark);
    EXPECT_TRUE(app.darkMode());
    // The second change is made before the first save is awaited, so the two saves overlap. The
    // value read back must be that of the later call, light.
    auto second = app.changeTheme(ThemeMode::Light);
    EXPECT_FALSE(app.darkMode());
    await(first);
    await(second);
    EXPECT_EQ(
        await(SettingsRepository(*db.database).read(QStringLiteral("theme_mode"))), QStringLiteral("light"));

    auto branding = app.changeBranding(BrandingSettings(QStringLiteral(" Club "), QByteArray("png")));
    EXPECT_EQ(app.title(), u"Velmora - Club");
    await(branding);
    // A second app on the same database stands for a restart: it shares no members with the first,
    // so name and logo can only come from storage.
    VelmoraApp restarted(*db.database);
    restarted.start();
    ASSERT_TRUE(waitUntil([&] { return restarted.title() == u"Velmora - Club"; }));
    EXPECT_EQ(restarted.branding().logoBytes(), QByteArray("png"));
}

TEST(VelmoraApp, AFailedSaveKeepsTheNewValueShown)
{
    resetTheme();
    TempDatabase db;
    execute(db.path, QStringLiteral("PRAGMA user_version = 99"));
    VelmoraApp app(*db.database);
    EXPECT_FALSE(failureMessage(app.changeBranding(BrandingSettings(QStringLiteral("Club"), {}))).isEmpty());
    EXPECT_EQ(app.title(), u"Velmora - Club");
}

TEST(Theme, SwitchingCrossFadesEveryRoleOverTwoHundredMilliseconds)
{
    resetTheme();
    Theme &theme = Theme::instance();
    const ColorScheme light = ColorScheme::tonalSpot(Theme::seedColor, false);
    const ColorScheme dark = ColorScheme::tonalSpot(Theme::seedColor, true);
    EXPECT_EQ(theme.primary(), QColor::fromRgba(light.primary));
    EXPECT_EQ(theme.windowBackground(), QColor::fromRgba(0xFFF4F6F8));

    // The clock starts before the switch so that it covers the whole fade; 190 allows 10 ms of
    // timer tolerance below the nominal 200.
    QElapsedTimer clock;
    clock.start();
    theme.setDark(true);
    EXPECT_TRUE(theme.dark());
    EXPECT_TRUE(theme.isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !theme.isAnimating(); }));
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_EQ(theme.primary(), QColor::fromRgba(dark.primary));
    EXPECT_EQ(theme.surfaceContainerHigh(), QColor::fromRgba(dark.surfaceContainerHigh));
    EXPECT_EQ(theme.windowBackground(), QColor::fromRgba(dark.background));
    resetTheme();
    EXPECT_EQ(theme.primary(), QColor::fromRgba(light.primary));
}
