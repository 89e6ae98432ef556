/*
 * Computes the points of a radar chart and draws nothing itself. The free function fills in count,
 * centre and radius first, because pointOnAxis reads them for every spoke, label and ring corner;
 * scorePolygon later reuses the same geometry for a set of scores.
 */
#include "models/radar_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int minimumAxes = 3;
constexpr qreal scaleNumberGap = 4;

} // namespace

QPointF RadarGeometry::pointOnAxis(int axis, qreal distance) const
{
    // The quarter turn back puts axis 0 at the top, and since y grows downwards, larger angles run
    // clockwise. With 4 axes, axis 1 gets angle 0 and points right.
    const qreal angle = 2 * std::numbers::pi / axisCount * axis - std::numbers::pi / 2;
    return { center.x() + std::cos(angle) * distance, center.y() + std::sin(angle) * distance };
}

QPolygonF RadarGeometry::scorePolygon(const QList<int> &values, int maxValue) const
{
    QPolygonF polygon;
    if (isEmpty() || maxValue <= 0)
        return polygon;
    polygon.reserve(axisCount);
    for (int i = 0; i < axisCount; ++i) {
        const int value = i < values.size() ? std::clamp(values[i], 0, maxValue) : 0;
        // The radius is a qreal and multiplies first, so no integer division occurs: 3 of 5 gives
        // 0.6 of the radius.
        polygon << pointOnAxis(i, radius * value / maxValue);
    }
    return polygon;
}

RadarGeometry radarGeometry(int axisCount, QSizeF canvas, RadarProportions proportions)
{
    RadarGeometry geometry;
    if (axisCount < minimumAxes)
        return geometry;
    geometry.axisCount = axisCount;
    geometry.center = QPointF(canvas.width() / 2, canvas.height() / 2);
    geometry.radius = proportions.radiusFactor * std::min(canvas.width(), canvas.height());

    for (int i = 0; i < axisCount; ++i) {
        geometry.axisEnds << geometry.pointOnAxis(i, geometry.radius);
        geometry.axisLabelCenters << geometry.pointOnAxis(i, geometry.radius + proportions.labelOffset);
    }
    for (int k = 1; k <= RadarGeometry::ringCount; ++k) {
        const qreal distance = geometry.radius * k / RadarGeometry::ringCount;
        QPolygonF ring;
        ring.reserve(axisCount);
        for (int i = 0; i < axisCount; ++i)
            ring << geometry.pointOnAxis(i, distance);
        geometry.rings << ring;
        geometry.scaleAnchors << QPointF(
            geometry.center.x() + scaleNumberGap, geometry.center.y() - distance);
    }
    return geometry;
}
