/*
 * Gives QML and C++ one shared set of colours and fonts. Each role property reads its member of
 * m_current, which blend() rewrites when the scheme changes; the one signal colorsChanged() then
 * refreshes the colour bindings. Fonts and family names are CONSTANT, as they do not depend on the
 * scheme. QML can read dark but not set it, so a switch is made from C++ through setDark().
 */
#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The colour roles and text styles in force, for every QML component. Colours come
// from the Material 3 "tonal spot" scheme of the seed colour; a change between light
// and dark cross-fades every role over 200 ms.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall CONSTANT)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(QFont titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(QFont titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(QFont labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(QFont labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(QFont labelSmall READ labelSmall CONSTANT)
    Q_PROPERTY(QFont cardTitle READ cardTitle CONSTANT)

public:
    static constexpr quint32 seedColor = 0xFF17365D;
    // Takes the place of the light scheme's background in windowBackground(); in dark mode the
    // scheme's own background is used. It is also the value before the first switch, matching the
    // light scheme the constructor starts with.
    static constexpr quint32 lightWindowBackground = 0xFFF4F6F8;
    // In milliseconds, for every animated switch: one reversed halfway still takes the full time
    // again, starting from the blended colours.
    static constexpr int crossFadeMs = 200;

    // Created on the first call, which also computes both schemes, and never deleted, so the
    // reference stays valid until the process ends.
    static Theme &instance();
    // The QML engine finds this factory by its name and signature, so neither may change. It
    // returns the object of instance(); both parameters are unused.
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return m_dark; }
    // Switches the scheme; with `animate` the colours blend over crossFadeMs.
    void setDark(bool dark, bool animate = true);
    // True only while a fade runs; a switch without animation is finished when setDark() returns.
    bool isAnimating() const;

    QColor windowBackground() const;
    // Must be the family name stored in the font, not its file name, since QFont looks fonts up by
    // family.
    QString fontFamily() const;
    QString iconFontFamily() const;
    // Loads the bundled fonts into the application font database; idempotent.
    static void registerFonts();

    // The layer drawn over a control while it is hovered, focused or pressed: `content`, the
    // colour of what the control shows, at `opacity` (0.08 hovered, 0.12 focused or pressed).
    Q_INVOKABLE static QColor stateLayer(const QColor &content, qreal opacity)
    {
        // setAlphaF() replaces the alpha instead of scaling it: content that is already half
        // transparent, at opacity 0.08, gives alpha 0.08 and not 0.04.
        QColor layer = content;
        layer.setAlphaF(float(opacity));
        return layer;
    }

    // The role getters pass a pointer to member, so a misspelt role does not compile. A new role
    // needs a member, an entry in colorRoles() to take part in the fade, a getter and a property.
    // During a fade the value is a blend that may belong to neither scheme.
    QColor primary() const { return color(&ColorScheme::primary); }
    QColor onPrimary() const { return color(&ColorScheme::onPrimary); }
    QColor primaryContainer() const { return color(&ColorScheme::primaryContainer); }
    QColor onPrimaryContainer() const { return color(&ColorScheme::onPrimaryContainer); }
    QColor secondary() const { return color(&ColorScheme::secondary); }
    QColor onSecondary() const { return color(&ColorScheme::onSecondary); }
    QColor secondaryContainer() const { return color(&ColorScheme::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(&ColorScheme::onSecondaryContainer); }
    QColor tertiary() const { return color(&ColorScheme::tertiary); }
    QColor onTertiary() const { return color(&ColorScheme::onTertiary); }
    QColor tertiaryContainer() const { return color(&ColorScheme::tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(&ColorScheme::onTertiaryContainer); }
    QColor error() const { return color(&ColorScheme::error); }
    QColor onError() const { return color(&ColorScheme::onError); }
    QColor errorContainer() const { return color(&ColorScheme::errorContainer); }
    QColor onErrorContainer() const { return color(&ColorScheme::onErrorContainer); }
    QColor background() const { return color(&ColorScheme::background); }
    QColor onBackground() const { return color(&ColorScheme::onBackground); }
    QColor surface() const { return color(&ColorScheme::surface); }
    QColor onSurface() const { return color(&ColorScheme::onSurface); }
    QColor surfaceVariant() const { return color(&ColorScheme::surfaceVariant); }
    QColor onSurfaceVariant() const { return color(&ColorScheme::onSurfaceVariant); }
    QColor surfaceDim() const { return color(&ColorScheme::surfaceDim); }
    QColor surfaceBright() const { return color(&ColorScheme::surfaceBright); }
    QColor surfaceContainerLowest() const { return color(&ColorScheme::surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return color(&ColorScheme::surfaceContainerLow); }
    QColor surfaceContainer() const { return color(&ColorScheme::surfaceContainer); }
    QColor surfaceContainerHigh() const { return color(&ColorScheme::surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return color(&ColorScheme::surfaceContainerHighest); }
    QColor inverseSurface() const { return color(&ColorScheme::inverseSurface); }
    QColor onInverseSurface() const { return color(&ColorScheme::onInverseSurface); }
    QColor inversePrimary() const { return color(&ColorScheme::inversePrimary); }
    QColor outline() const { return color(&ColorScheme::outline); }
    QColor outlineVariant() const { return color(&ColorScheme::outlineVariant); }
    QColor shadow() const { return color(&ColorScheme::shadow); }
    QColor scrim() const { return color(&ColorScheme::scrim); }
    QColor surfaceTint() const { return color(&ColorScheme::surfaceTint); }
    // Arguments are the size in pixels and the weight on Qt's scale, where 400 is normal, 500
    // medium and 700 bold. Weight separates styles of equal size: titleMedium and bodyLarge are
    // both 16 pixels, at 500 and 400.
    QFont displaySmall() const { return textStyle(36, 400); }
    QFont headlineLarge() const { return textStyle(32, 400); }
    QFont headlineMedium() const { return textStyle(28, 400); }
    QFont headlineSmall() const { return textStyle(24, 400); }
    QFont titleLarge() const { return textStyle(22, 400); }
    QFont titleMedium() const { return textStyle(16, 500); }
    QFont titleSmall() const { return textStyle(14, 500); }
    QFont bodyLarge() const { return textStyle(16, 400); }
    QFont bodyMedium() const { return textStyle(14, 400); }
    QFont bodySmall() const { return textStyle(12, 400); }
    QFont labelLarge() const { return textStyle(14, 500); }
    QFont labelMedium() const { return textStyle(12, 500); }
    QFont labelSmall() const { return textStyle(11, 500); }
    // The bold first line of a card: the athlete's name, the sheet's date.
    QFont cardTitle() const { return textStyle(16, 700); }

signals:
    // Emitted before the colours start to move, so a handler that reads a colour here still gets
    // the old one, although dark() already gives the new state.
    void darkChanged();
    // Sent after the last colour of a step is written, so a handler never sees a mix of two steps.
    // It comes repeatedly during a fade.
    void colorsChanged();

private:
    // Private, so that the QML engine has to go through create() and shares the object C++ gets
    // from instance().
    Theme();
    // fromRgba() keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
    QColor color(quint32 ColorScheme::*role) const { return QColor::fromRgba(m_current.*role); }
    QFont textStyle(int pixelSize, int weight) const;
    // Sets the shown colours to the point t between the saved start and the target chosen by
    // m_dark: 0 gives the start, 1 exactly the target. Working from the saved start, not the
    // previous step, keeps rounding errors from adding up.
    void blend(double t);

    bool m_dark = false;
    // Must stay declared before m_from and m_current: members are initialised in declaration
    // order, and the constructor copies this scheme into both.
    ColorScheme m_light;
    ColorScheme m_darkScheme;
    ColorScheme m_from;
    ColorScheme m_current;
    // Start and current value of the window background, kept here because it is not a member of
    // ColorScheme but has to fade in step with the roles.
    quint32 m_fromBackground = lightWindowBackground;
    quint32 m_background = lightWindowBackground;
    // Runs from 0 to 1 for a switch either way; the direction lies in m_dark alone.
    QVariantAnimation m_animation;
};
