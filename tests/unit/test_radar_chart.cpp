/*
 * Checks that a radar chart asks for a repaint only when its output would change, and that what it
 * paints matches its scores, its comparison scores and the current theme. Painting is tested by
 * calling the chart's paint routine directly on a transparent in-memory image and reading pixels
 * back, with expected positions taken from the same geometry function for 12 axes in a 360 by 360
 * box. Repaints are tested by differences in the chart's request counter, including through a QML
 * binding. The theme is a process-wide singleton, so every test starts and ends in light mode.
 */
#include "models/radar_geometry.h"
#include "screens/editor/radar_chart.h"
#include "theme/theme.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace {

class RadarChartTest : public ::testing::Test
{
protected:
    void SetUp() override { Theme::instance().setDark(false, false); }
    void TearDown() override { Theme::instance().setDark(false, false); }

    // Anything the chart leaves unpainted keeps alpha 0, which the tests rely on to tell bare
    // spots from drawn ones.
    static QImage render(RadarChart &chart)
    {
        QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.paint(&painter);
        return image;
    }

    static std::unique_ptr<RadarChart> chart(const QList<int> &values)
    {
        auto chart = std::make_unique<RadarChart>();
        chart->setSize(QSizeF(360, 360));
        chart->setValues(values);
        return chart;
    }
};

TEST_F(RadarChartTest, RepaintsOnlyWhenAScoreOrAColourChanges)
{
    RadarChart chart;
    EXPECT_EQ(chart.implicitWidth(), 360);
    EXPECT_EQ(chart.implicitHeight(), 360);
    const QList<int> scores { 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0 };
    chart.setValues(scores);
    // Baseline taken after the first scores are set, so that their own repaint is not counted.
    int requests = chart.repaintRequests();

    struct Step
    {
        const char *name;
        std::function<void()> change;
        bool repaints;
    };
    // The steps are cumulative and their order matters: "the same again" is equal only because the
    // step before it already changed element 7 from 2 to 4.
    const Step steps[] = {
        { "an equal list", [&] { chart.setValues(QList<int>(scores)); }, false },
        { "one element changed",
            [&] {
                QList<int> v = scores;
                v[7] = 4;
                chart.setValues(v);
            },
            true },
        { "the same again",
            [&] {
                QList<int> v = scores;
                v[7] = 4;
                chart.setValues(v);
            },
            false },
        { "a longer list",
            [&] {
                chart.setValues(scores + QList<int> { 0, 0, 0, 0 });
            },
            true },
        { "colours announced but equal", [&] { emit Theme::instance().colorsChanged(); }, false },
        { "dark theme", [&] { Theme::instance().setDark(true, false); }, true },
        { "the same maximum", [&] { chart.setMaxValue(5); }, false },
    };
    for (const Step &step : steps) {
        step.change();
        // The difference must be exactly one, so a change that requests two repaints fails as
        // well.
        EXPECT_EQ(chart.repaintRequests() - requests, step.repaints ? 1 : 0) << step.name;
        requests = chart.repaintRequests();
    }
}

TEST_F(RadarChartTest, ARebindingToEqualScoresInQmlDoesNotRepaint)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Reading tick makes the binding depend on it without affecting the result, so each new tick
    // yields a fresh array with equal contents.
    component.setData(R"(
        import QtQuick
        import Velmora
        RadarChart {
            property int tick: 0
            property int first: 3
            values: { tick; return [first, 2, 4, 5, 1, 0, 2, 3, 4, 5, 1, 2] }
        }
    )",
        QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *chart = qobject_cast<RadarChart *>(object.get());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->values().size(), 12);
    EXPECT_EQ(chart->values().first(), 3);
    EXPECT_EQ(chart->maxValue(), 5);

    const int requests = chart->repaintRequests();
    // The two values differ from each other and from the initial 0; assigning an unchanged value
    // would not re-run the binding.
    object->setProperty("tick", 1);
    object->setProperty("tick", 2);
    EXPECT_EQ(chart->repaintRequests(), requests);
    object->setProperty("first", 4);
    EXPECT_EQ(chart->values().first(), 4);
    EXPECT_EQ(chart->repaintRequests(), requests + 1);
}

TEST_F(RadarChartTest, FewerThanThreeValuesLeaveTheBoxEmpty)
{
    // Covers no values at all and two, the largest count that still spans no polygon.
    for (const QList<int> &values : { QList<int> {}, QList<int> { 5, 5 } }) {
        const QImage image = render(*chart(values));
        bool blank = true;
        for (int y = 0; y < image.height() && blank; ++y) {
            for (int x = 0; x < image.width() && blank; ++x)
                blank = qAlpha(image.pixel(x, y)) == 0;
        }
        EXPECT_TRUE(blank) << values.size();
    }
}

TEST_F(RadarChartTest, PaintsTheScoresInTheThemesTertiaryColour)
{
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));
    // Inside the score area, halfway between axes 0 and 1, clear of every ring and spoke.
    const double between = -std::numbers::pi / 2 + std::numbers::pi / 12;
    // The angle is -75 degrees, so 60 pixels from the centre lands on (196, 122).
    const QPoint inside(qRound(180 + std::cos(between) * 60), qRound(180 + std::sin(between) * 60));
    const QPoint dot = geometry.axisEnds[3].toPoint();

    auto full = chart(QList<int>(12, 5));
    QImage image = render(*full);
    const QColor tertiary = Theme::instance().tertiary();
    EXPECT_EQ(image.pixelColor(dot).rgb(), tertiary.rgb());
    const QColor area = image.pixelColor(inside);
    // An alpha of 0.18 is stored as about 46 of 255. Premultiplied channels then have only some 46
    // levels, so the recovered colour is coarse and needs the wider 0.03 tolerance below.
    EXPECT_NEAR(area.alphaF(), 0.18, 0.01);
    EXPECT_NEAR(area.redF(), tertiary.redF(), 0.03);
    EXPECT_NEAR(area.greenF(), tertiary.greenF(), 0.03);
    EXPECT_NEAR(area.blueF(), tertiary.blueF(), 0.03);

    // Unscored: the area collapses to the centre and leaves that spot bare.
    EXPECT_EQ(render(*chart(QList<int>(12, 0))).pixelColor(inside).alpha(), 0);

    Theme::instance().setDark(true, false);
    // If both themes shared this colour, the final check would pass even with a stale one.
    ASSERT_NE(Theme::instance().tertiary().rgb(), tertiary.rgb());
    // The same chart object is painted again, so it must pick up the new colour without being
    // rebuilt.
    image = render(*full);
    EXPECT_EQ(image.pixelColor(dot).rgb(), Theme::instance().tertiary().rgb());
}

} // namespace

TEST_F(RadarChartTest, ComparisonOutlineFollowsTheEarlierScores)
{
    auto current = chart({ 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5 });
    const QImage before = render(*current);
    const RadarGeometry geometry = radarGeometry(12, QSizeF(360, 360));

    struct Case
    {
        const char *name;
        QList<int> earlier;
        QList<QPointF> expected;
    };
    // With a maximum of 5, a score of 2 lies at 0.4 of the radius, 0 falls on the centre, and 9 is
    // held at the full radius. A list whose length differs from the current 12 scores gives no
    // outline.
    const Case cases[] = {
        { "none", {}, {} },
        { "another section's length", { 1, 2, 3 }, {} },
        { "scored and unscored", { 5, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9 },
            { geometry.pointOnAxis(0, geometry.radius), geometry.center,
                geometry.pointOnAxis(2, 0.4 * geometry.radius), geometry.center, geometry.center,
                geometry.center, geometry.center, geometry.center, geometry.center, geometry.center,
                geometry.center, geometry.pointOnAxis(11, geometry.radius) } },
    };
    for (const Case &c : cases) {
        // All cases reuse one chart, so each call must fully replace the previous comparison.
        current->setComparisonValues(c.earlier);
        const QPolygonF outline = current->comparisonOutline();
        EXPECT_EQ(QList<QPointF>(outline.begin(), outline.end()), c.expected) << c.name;
        // Without an outline the chart is drawn exactly as without the comparison.
        EXPECT_EQ(render(*current) == before, c.expected.isEmpty()) << c.name;
    }
}
