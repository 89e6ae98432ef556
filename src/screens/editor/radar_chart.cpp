/*
 * Draws one section's scores as a radar and asks for a repaint only when something visible has
 * changed. The setters and refreshColors() compare the new state with the stored one, keep it if
 * it differs and go through requestRepaint(). No geometry is cached: paint() and
 * comparisonOutline() each derive it from the number of current values and the item's size, so the
 * length of that list fixes the number of axes. The colours are a copy of the theme's, replaced
 * when the theme signals a change.
 */
#include "screens/editor/radar_chart.h"

#include "models/radar_geometry.h"
#include "theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

constexpr qreal ringWidth = 1;
constexpr qreal spokeWidth = 1;
constexpr qreal spokeOpacity = 0.6;
constexpr qreal areaOpacity = 0.18;
constexpr qreal outlineWidth = 2.4;
constexpr qreal dotRadius = 3.4;
// Also the unit of the dash pattern in paint(), so changing it stretches or shrinks the dashes
// too.
constexpr qreal comparisonWidth = 1.6;
constexpr int axisNumberSize = 11;
constexpr int scaleNumberSize = 9;

// Multiplies the alpha already there instead of replacing it, so a translucent theme colour stays
// translucent: alpha 0.5 with opacity 0.6 gives 0.3.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Flat caps end each spoke exactly at its end points and keep the gaps of a dashed line at full
// length; Qt's default square cap would add half a pen width at both ends.
QPen strokePen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QFont numberFont(int pixelSize, QFont::Weight weight)
{
    QFont font(Theme::instance().fontFamily());
    // Pixel sizes: the chart's numbers keep their size whatever the system's text scale.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Draws `text` in one unwrapped line with the top-left corner of its box at `topLeft`.
void drawTextAt(QPainter *painter, const QPointF &topLeft, const QString &text)
{
    // Measured with the painter's current font, so the caller has to set the font first.
    const QFontMetricsF metrics(painter->font());
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
}

QSizeF textSize(const QPainter *painter, const QString &text)
{
    const QFontMetricsF metrics(painter->font());
    return { metrics.horizontalAdvance(text), metrics.height() };
}

} // namespace

RadarChart::RadarChart(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_colors(themeColors())
{
    setImplicitSize(defaultSide, defaultSide);
    setAntialiasing(true);
    connect(&Theme::instance(), &Theme::colorsChanged, this, &RadarChart::refreshColors);
}

// A list of another length changes the number of axes, and can make the comparison outline appear
// or vanish without comparisonValuesChanged.
void RadarChart::setValues(const QList<int> &values)
{
    if (values == m_values)
        return;
    m_values = values;
    emit valuesChanged();
    requestRepaint();
}

// A list that does not match the current values is still stored and announced. comparisonOutline()
// decides when it is asked, so the two lists may be set in either order.
void RadarChart::setComparisonValues(const QList<int> &values)
{
    if (values == m_comparisonValues)
        return;
    m_comparisonValues = values;
    emit comparisonValuesChanged();
    requestRepaint();
}

QPolygonF RadarChart::comparisonOutline() const
{
    // The same axes as the current scores: a previous sheet of another length is no match.
    if (m_comparisonValues.isEmpty() || m_comparisonValues.size() != m_values.size())
        return {};
    // A sheet that rates nothing here would be an outline collapsed onto the centre.
    if (std::none_of(m_comparisonValues.begin(), m_comparisonValues.end(),
            [this](int value) { return value >= 1 && value <= m_maxValue; }))
        return {};
    const RadarGeometry geometry = radarGeometry(int(m_values.size()), size());
    if (geometry.isEmpty())
        return {};
    return geometry.scorePolygon(m_comparisonValues, m_maxValue);
}

// Scales both score outlines and bounds which earlier scores count as rated. The rings come from
// radarGeometry(), which is not given this value.
void RadarChart::setMaxValue(int maxValue)
{
    if (maxValue == m_maxValue)
        return;
    m_maxValue = maxValue;
    emit maxValueChanged();
    requestRepaint();
}

RadarChart::Colors RadarChart::themeColors()
{
    const Theme &theme = Theme::instance();
    return { theme.outlineVariant(), theme.tertiary(), theme.onSurface(), theme.onSurfaceVariant(),
        theme.outline() };
}

void RadarChart::refreshColors()
{
    // The theme may signal a change that touches none of the five colours used here; comparing
    // them spares that repaint.
    const Colors colors = themeColors();
    if (colors == m_colors)
        return;
    m_colors = colors;
    requestRepaint();
}

void RadarChart::requestRepaint()
{
    // Counts every request, while update() only schedules: several requests before the next frame
    // may end in a single paint.
    ++m_repaintRequests;
    update();
}

void RadarChart::paint(QPainter *painter)
{
    const RadarGeometry geometry = radarGeometry(int(m_values.size()), size());
    if (geometry.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // Rings, innermost first.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(strokePen(m_colors.outlineVariant, ringWidth));
    for (const QPolygonF &ring : geometry.rings)
        painter->drawPolygon(ring);

    // Spokes, each followed by its axis number.
    const QPen spokePen = strokePen(withOpacity(m_colors.outlineVariant, spokeOpacity), spokeWidth);
    const QFont axisFont = numberFont(axisNumberSize, QFont::DemiBold);
    for (int i = 0; i < geometry.axisCount; ++i) {
        // Set again on each turn, because the axis number below switches the pen to the text
        // colour.
        painter->setPen(spokePen);
        painter->drawLine(geometry.center, geometry.axisEnds[i]);
        painter->setFont(axisFont);
        painter->setPen(m_colors.onSurface);
        const QString number = QString::number(i + 1);
        const QSizeF box = textSize(painter, number);
        // Turns the label's centre into the top-left corner: a 12 by 14 box centred on (100, 50)
        // is drawn from (94, 43).
        drawTextAt(
            painter, geometry.axisLabelCenters[i] - QPointF(box.width() / 2, box.height() / 2), number);
    }

    // The earlier sheet, under the current scores so that they stay on top.
    const QPolygonF comparison = comparisonOutline();
    if (!comparison.isEmpty()) {
        QPen dashed = strokePen(m_colors.outline, comparisonWidth);
        dashed.setStyle(Qt::CustomDashLine);
        // In units of the pen width: at 1.6 the dashes are 6.4 long and the gaps 4.8.
        dashed.setDashPattern({ 4, 3 });
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(comparison);
    }

    // The scores: area, then outline, then a dot on every vertex.
    const QPolygonF score = geometry.scorePolygon(m_values, m_maxValue);
    // The area is filled without a pen, so that its faint fill and the opaque outline are drawn
    // separately, each with its own opacity.
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(m_colors.tertiary, areaOpacity));
    painter->drawPolygon(score);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(strokePen(m_colors.tertiary, outlineWidth));
    painter->drawPolygon(score);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_colors.tertiary);
    for (const QPointF &vertex : score)
        painter->drawEllipse(vertex, dotRadius, dotRadius);

    // Scale numbers beside the upward axis.
    painter->setFont(numberFont(scaleNumberSize, QFont::Normal));
    painter->setPen(m_colors.onSurfaceVariant);
    for (int k = 0; k < geometry.scaleAnchors.size(); ++k)
        drawTextAt(painter, geometry.scaleAnchors[k], QString::number(k + 1));
}
