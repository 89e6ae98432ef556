/*
 * Keeps the organization name and logo together as a value and builds the title from the name.
 */
#include "models/branding_settings.h"

#include "models/text_rules.h"

BrandingSettings::BrandingSettings(QString organization, std::optional<QByteArray> logoBytes)
    : m_organization(std::move(organization))
    , m_logoBytes(std::move(logoBytes))
{ }

QString BrandingSettings::title() const
{
    const QString name = TextRules::trim(m_organization);
    return name.isEmpty() ? QStringLiteral("Velmora") : QStringLiteral("Velmora - ") + name;
}

// None means keep, for both arguments. An empty organization does replace the name, but removing
// the logo takes a newly constructed object.
BrandingSettings BrandingSettings::copyWith(
    std::optional<QString> organization, std::optional<QByteArray> logoBytes) const
{
    return BrandingSettings(
        organization ? *organization : m_organization, logoBytes ? logoBytes : m_logoBytes);
}
