#pragma once

#include "repositories/settings_repository.h"

#include <QFuture>

enum class ThemeMode { Light, Dark };

// Persists the theme mode under "theme_mode".
class ThemeStore
{
public:
    explicit ThemeStore(SettingsRepository settings);

    // Dark only when the stored text is exactly "dark".
    QFuture<ThemeMode> load() const;
    QFuture<void> save(ThemeMode mode) const;

private:
    SettingsRepository m_settings;
};
