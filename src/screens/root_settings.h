#pragma once

#include "models/branding_settings.h"
#include "theme/theme_mode.h"

#include <QFuture>

// The root state as a screen sees it: the theme mode, the branding and whether the
// editor's radars compare with the previous sheet, and the ways to change them, which show
// the new value at once and then store it.
class RootSettings
{
public:
    virtual const BrandingSettings &branding() const = 0;
    virtual ThemeMode themeMode() const = 0;
    virtual bool radarComparison() const = 0;
    virtual QFuture<void> changeTheme(ThemeMode mode) = 0;
    virtual QFuture<void> changeBranding(const BrandingSettings &settings) = 0;
    virtual QFuture<void> changeRadarComparison(bool on) = 0;

protected:
    ~RootSettings() = default;
};
