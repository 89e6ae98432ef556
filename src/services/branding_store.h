#pragma once

#include "models/branding_settings.h"
#include "repositories/settings_repository.h"

#include <QFuture>

// Persists the branding under "branding_organization" and "branding_logo" (base64).
class BrandingStore
{
public:
    explicit BrandingStore(SettingsRepository settings);

    // Fails as a whole when the stored logo is not valid base64.
    QFuture<BrandingSettings> load() const;
    // Two independent writes: the trimmed organization, then the logo ("" for none).
    QFuture<void> save(const BrandingSettings &settings) const;

private:
    SettingsRepository m_settings;
};
