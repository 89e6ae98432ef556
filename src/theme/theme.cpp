/*
 * Derives the light and dark schemes from one seed colour and runs the cross-fade between them.
 * setDark() saves the colours now shown as the starting point; blend() then recomputes the current
 * colours at each animation step, or once with 1.0 when not animated, and emits colorsChanged().
 * Text styles are built from fixed values and do not take part in this.
 */
#include "theme/theme.h"

#include <QFontDatabase>
#include <QQmlEngine>

namespace {

// Rounds each 8-bit channel on its own, alpha included: 0x00 to 0xFF at t 0.5 gives 127.5, stored
// as 0x80. t must stay within 0 to 1, or a channel could spill into its neighbour.
quint32 mix(quint32 from, quint32 to, double t)
{
    auto channel = [&](int shift) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        return quint32(qRound(a + (b - a) * t)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

} // namespace

Theme::Theme()
    : m_light(ColorScheme::tonalSpot(seedColor, false))
    , m_darkScheme(ColorScheme::tonalSpot(seedColor, true))
    , m_from(m_light)
    , m_current(m_light)
{
    m_animation.setDuration(crossFadeMs);
    // Doubles, because integer end points would be interpolated as integers and lose the steps
    // between.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { blend(value.toDouble()); });
}

Theme &Theme::instance()
{
    static Theme *theme = new Theme;
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = &instance();
    // Otherwise the QML engine would own the singleton and could delete an object C++ still uses.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setDark(bool dark, bool animate)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_animation.stop();
    // Taken after the stop, so a switch in mid-fade continues from the colours reached so far.
    m_from = m_current;
    m_fromBackground = m_background;
    emit darkChanged();
    if (animate) {
        m_animation.start();
    } else {
        blend(1.0);
    }
}

bool Theme::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

void Theme::blend(double t)
{
    const ColorScheme &target = m_dark ? m_darkScheme : m_light;
    for (const ColorRole &role : colorRoles())
        m_current.*role.member = mix(m_from.*role.member, target.*role.member, t);
    m_background = mix(m_fromBackground, m_dark ? m_darkScheme.background : lightWindowBackground, t);
    emit colorsChanged();
}

QColor Theme::windowBackground() const
{
    return QColor::fromRgba(m_background);
}

void Theme::registerFonts()
{
    static const bool registered = [] {
        for (const char *path : { ":/fonts/NotoSans-Regular.ttf", ":/fonts/NotoSans-Bold.ttf",
                 ":/fonts/MaterialIcons-Regular.ttf" })
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        return true;
    }();
    Q_UNUSED(registered);
}

QString Theme::fontFamily() const
{
    return QStringLiteral("Noto Sans");
}

QString Theme::iconFontFamily() const
{
    return QStringLiteral("Material Icons");
}

QFont Theme::textStyle(int pixelSize, int weight) const
{
    QFont font(fontFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    // Set explicitly, or the style's upper-case buttons would win.
    font.setCapitalization(QFont::MixedCase);
    return font;
}
