#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The organization that brands the window title, the editor and the report.
class BrandingSettings
{
public:
    BrandingSettings() = default;
    BrandingSettings(QString organization, std::optional<QByteArray> logoBytes);

    const QString &organization() const { return m_organization; }
    // The raw bytes of the chosen image file, as read; none when no logo was chosen.
    const std::optional<QByteArray> &logoBytes() const { return m_logoBytes; }

    // "Velmora", or "Velmora - " and the trimmed organization name.
    QString title() const;

    // A copy in which each given value replaces the field; an absent logo keeps the current one.
    BrandingSettings copyWith(std::optional<QString> organization = std::nullopt,
        std::optional<QByteArray> logoBytes = std::nullopt) const;

    bool operator==(const BrandingSettings &) const = default;

private:
    QString m_organization;
    std::optional<QByteArray> m_logoBytes;
};
