#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

// Where the parts of a radar (spider) chart of scores go on a rectangular canvas: axis 0
// points up and the axes follow clockwise, the score levels are concentric polygons.
// The editor's chart and the report's radar share it with their own proportions.
struct RadarProportions
{
    // Outer radius as a share of the canvas's smaller side.
    qreal radiusFactor = 0.36;
    // Distance of the axis numbers' centres beyond the outer ring.
    qreal labelOffset = 22;
};

struct RadarGeometry
{
    static constexpr int ringCount = 5;
    static constexpr int defaultMaxValue = 5;

    int axisCount = 0;
    QPointF center;
    qreal radius = 0;
    // End of each spoke, on the outer ring.
    QList<QPointF> axisEnds;
    // Ring k + 1 of ringCount, at (k + 1) / ringCount of the radius.
    QList<QPolygonF> rings;
    // Centre of each axis number, labelOffset beyond the axis end.
    QList<QPointF> axisLabelCenters;
    // Top-left corner of scale number k + 1: just right of the upward axis at the height of ring k + 1.
    QList<QPointF> scaleAnchors;

    // Fewer than three axes make no chart: nothing is drawn.
    bool isEmpty() const { return axisCount == 0; }

    QPointF pointOnAxis(int axis, qreal distance) const;
    // One vertex per axis at value / maxValue of the radius, each value clamped to
    // 0 .. maxValue; values missing at the end count as 0.
    QPolygonF scorePolygon(const QList<int> &values, int maxValue = defaultMaxValue) const;
};

RadarGeometry radarGeometry(int axisCount, QSizeF canvas, RadarProportions proportions = {});
