/*
 * Checks the points and lengths that radarGeometry computes for a radar chart against coordinates
 * worked out by hand. Each test calls it with a number of axes and a size, then compares parts of
 * the result, or the polygon that scorePolygon builds from it. A 360 by 360 square with 12 axes is
 * the common case, so its centre (180, 180) and radius 129.6 recur in the expected values. The
 * tests share no state.
 */
#include "models/radar_geometry.h"

#include <QLineF>
#include <gtest/gtest.h>

namespace {

// Coordinates come from floating-point arithmetic, so exact equality could fail on rounding alone.
// The bound is absolute, in the units of the size passed in.
constexpr double tolerance = 1e-9;

void expectNear(QPointF actual, QPointF expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

TEST(RadarGeometry, FewerThanThreeAxesDrawNothing)
{
    for (const int axes : { 0, 1, 2 }) {
        const RadarGeometry geometry = radarGeometry(axes, QSizeF(360, 360));
        EXPECT_TRUE(geometry.isEmpty()) << axes;
        EXPECT_TRUE(geometry.rings.isEmpty()) << axes;
        EXPECT_TRUE(geometry.axisEnds.isEmpty()) << axes;
        EXPECT_TRUE(geometry.axisLabelCenters.isEmpty()) << axes;
        EXPECT_TRUE(geometry.scaleAnchors.isEmpty()) << axes;
        // The list holds one score per axis, so the empty polygon comes from the geometry and not
        // from a list of the wrong length.
        EXPECT_TRUE(geometry.scorePolygon(QList<int>(axes, 5)).isEmpty()) << axes;
    }
    EXPECT_FALSE(radarGeometry(3, QSizeF(360, 360)).isEmpty());
}

TEST(RadarGeometry, TwelveAxesOnTheDefaultSquare)
{
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));
    EXPECT_NEAR(geometry.radius, 129.6, tolerance);
    expectNear(geometry.center, QPointF(180, 180), "centre");

    // Axis 0 up, then clockwise on a screen whose y grows downwards.
    struct Case
    {
        int axis;
        QPointF end;
        QPointF label;
    };
    // The radius is 0.36 of the side: 360 * 0.36 = 129.6. Labels sit 22 further out, so axis 0
    // ends at 180 - 129.6 = 50.4 and its label is centred at 50.4 - 22 = 28.4.
    const Case cases[] = {
        { 0, { 180, 50.4 }, { 180, 28.4 } },
        { 3, { 309.6, 180 }, { 331.6, 180 } },
        { 6, { 180, 309.6 }, { 180, 331.6 } },
        { 9, { 50.4, 180 }, { 28.4, 180 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axis);
        expectNear(geometry.axisEnds[c.axis], c.end, "axis end");
        expectNear(geometry.axisLabelCenters[c.axis], c.label, "axis number");
    }
    ASSERT_EQ(geometry.axisLabelCenters.size(), 12);
    for (const QPointF &label : geometry.axisLabelCenters)
        EXPECT_NEAR(QLineF(geometry.center, label).length(), 151.6, tolerance);
    // Axis 1 lies between "up" and "right".
    EXPECT_GT(geometry.axisEnds[1].x(), 180);
    EXPECT_LT(geometry.axisEnds[1].y(), 180);
}

TEST(RadarGeometry, RingsAndScaleNumbersStepByAFifthOfTheRadius)
{
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));
    ASSERT_EQ(geometry.rings.size(), 5);
    ASSERT_EQ(geometry.scaleAnchors.size(), 5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const double distance = 129.6 * (k + 1) / 5;
        ASSERT_EQ(geometry.rings[k].size(), 12);
        for (const QPointF &corner : geometry.rings[k])
            EXPECT_NEAR(QLineF(geometry.center, corner).length(), distance, tolerance);
        expectNear(geometry.rings[k][0], QPointF(180, 180 - distance), "ring corner on axis 0");
        // Scale numbers are anchored 4 to the right of axis 0, level with their ring: for k = 1
        // the height is 180 - 51.84 = 128.16.
        expectNear(geometry.scaleAnchors[k], QPointF(184, 180 - distance), "scale number");
    }
}

TEST(RadarGeometry, RadiusFollowsTheSmallerSideAndTheProportions)
{
    const RadarGeometry wide = radarGeometry(16, QSizeF(400, 300));
    expectNear(wide.center, QPointF(200, 150), "centre");
    // The shorter side decides: 300 * 0.36 = 108, where the width would give 144.
    EXPECT_NEAR(wide.radius, 108, tolerance);
    expectNear(wide.axisEnds[4], QPointF(308, 150), "a quarter turn of 16 axes");

    const RadarGeometry report
        = radarGeometry(12, QSizeF(190, 190), { .radiusFactor = 0.34, .labelOffset = 15 });
    // 190 * 0.34 = 64.6, and the offset of 15 puts the label 79.6 from the centre.
    EXPECT_NEAR(report.radius, 64.6, tolerance);
    expectNear(report.axisLabelCenters[0], QPointF(95, 95 - 79.6), "label");
}

TEST(RadarGeometry, ScoresAreClampedToTheScale)
{
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));
    struct Case
    {
        const char *name;
        int value;
        double distance;
    };
    const Case cases[] = {
        { "below the scale", -1, 0 },
        { "not scored", 0, 0 },
        { "one", 1, 129.6 / 5 },
        { "four", 4, 129.6 * 4 / 5 },
        { "top", 5, 129.6 },
        { "above the scale", 7, 129.6 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> values(12, 3);
        values[3] = c.value;
        const QPolygonF polygon = geometry.scorePolygon(values);
        ASSERT_EQ(polygon.size(), 12);
        // Axis 3 points straight right, so the clamped distance shows in x alone: a score of 4
        // gives 180 + 103.68 = 283.68.
        expectNear(polygon[3], QPointF(180 + c.distance, 180), "vertex of axis 3");
        // The neighbours stay at 3.
        EXPECT_NEAR(QLineF(geometry.center, polygon[2]).length(), 129.6 * 3 / 5, tolerance);
    }
}

TEST(RadarGeometry, ExtremeScoresCollapseOrMeetTheOuterRing)
{
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));
    for (const QPointF &vertex : geometry.scorePolygon(QList<int>(12, 0)))
        expectNear(vertex, geometry.center, "unscored vertex");

    const QPolygonF full = geometry.scorePolygon(QList<int>(12, 5));
    // Equal sizes are required before the loop indexes both lists.
    ASSERT_EQ(full.size(), geometry.rings.last().size());
    for (int i = 0; i < full.size(); ++i)
        expectNear(full[i], geometry.rings.last()[i], "outer ring corner");
}

} // namespace
