// The altitude graph: its time controls, the local midnight its date lines fall on, and a picture
// of it for a place and date (day and night band, the Sun's curve peaking at local noon).
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDegChartAltitudeGraph = 0.01745329251993889;
constexpr double kHour = 1.0 / 24;

TEST(AltitudeGraph, TimeControls)
{
    TestChart chart(nullptr, "");
    chart.setGraphRect(10, 20, 300, 100);
    const double jd = 2461000.25;
    chart.setJulianDate(jd);
    chart.shiftGraphTime(300);
    EXPECT_NEAR(chart.mechanics().julianDate(), jd + 1.0, 1e-9);  // the full width is one span
    chart.shiftGraphTime(-150);
    EXPECT_NEAR(chart.mechanics().julianDate(), jd + 0.5, 1e-9);
    chart.scaleGraphTimeSpan(2);
    EXPECT_DOUBLE_EQ(chart.graphTimeSpan(), 2.0);
    chart.scaleGraphTimeSpan(0.5);
    EXPECT_DOUBLE_EQ(chart.graphTimeSpan(), 1.0);

    // Entries 0 and 1 start as the Sun and the Moon; index 10 is refused and changes nothing.
    EXPECT_TRUE(IsSolarSystemObjectID(&chart.graphedObject(0)));
    SkyObjectID id;
    MakeEarthSkyObjectID(&id);
    EXPECT_FALSE(chart.setGraphedObject(10, &id));
    EXPECT_FALSE(chart.setGraphedObject(-1, &id));
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart.graphedObject(9)));
    EXPECT_TRUE(chart.setGraphedObject(9, &id));
    EXPECT_TRUE(SkyObjectIDsEqual(&chart.graphedObject(9), &id));
}

TEST(AltitudeGraph, MidnightIsLocalAcrossZonesAndDaylightSaving)
{
    // 2026-07-01 0h UT is JD 2461222.5.
    const double day = 2461222.5;
    struct Case {
        double jd, zoneHours;
        bool dst;
        double midnight;  // JD, UT
    } cases[] = {
        {day + 15 * kHour, -5, true, day + 4 * kHour},  // 11:00 local, summer time: 04:00 UT
        {day + 15 * kHour, -5, false, day + 5 * kHour},  // standard time: 05:00 UT
        {day + 3 * kHour, -5, true, day - 20 * kHour},  // 23:00 local the day before
        {day + 4 * kHour, -5, true, day + 4 * kHour},  // exactly at local midnight
        {day + 12 * kHour, 0, false, day},
        {day + 23 * kHour, 1, true, day + 22 * kHour},  // already the next local day
        {day + 1 * kHour, 10, false, day - 10 * kHour},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TestChart::GraphMidnight(c.jd, c.zoneHours * kHour, c.dst), c.midnight, 1e-9)
            << c.jd << " " << c.zoneHours << " " << c.dst;
}

struct GraphChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawAltitudeGraph;
};

class GraphPicture : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        graph = new GraphChart(sky.database(), "");
        chart.reset(graph);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
    }
    static constexpr int kWidth = 480, kHeight = 240;
    GraphChart* graph = nullptr;
};

TEST_F(GraphPicture, NightBandAndTheSunPeakingAtLocalNoon)
{
    drawing::Offscreen target(kWidth, kHeight);
    ASSERT_TRUE(target.complete());
    setViewport(kWidth, kHeight);
    // New York area, 1 July 2026 at 13:00 local summer time (17:00 UT), a span of two days.
    chart->setLocation(-74 * kDegChartAltitudeGraph, 40.7 * kDegChartAltitudeGraph, 0);
    chart->setTimeZone(-5 * kHour);
    chart->editableMechanics().setDSTRule(-1);
    chart->setJulianDate(2461222.5 + 17 * kHour);
    ASSERT_TRUE(chart->mechanics().dstInEffect());
    chart->setGraphTimeSpan(2);
    chart->setGraphRect(0, 0, kWidth, kHeight);
    chart->setGraphMode(true);
    const double jd = chart->mechanics().julianDate();
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    log.draws.clear();
    SkyObjectID none;
    ClearSkyObjectID(&none);
    chart->setGraphedObject(1, &none);  // the Sun alone
    const SkyObjectID sun = chart->graphedObject(0);
    chart->setSelectedObject(&sun);
    ASSERT_NE(chart->selectedObject(), nullptr);
    chart->drawSkyChart();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NEAR(chart->mechanics().julianDate(), jd, 1e-12);  // the clock is given back

    pgl::Frame frame = target.read();
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    const std::string path = chartgl::ScratchFolder("altitude-graph") + "/graph.png";
    EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
    printf("altitude graph: %s\n", path.c_str());

    // Column of a time: x = (t - (jd - 1)) * W / 2.
    auto column = [&](double t) { return int((t - (jd - 1)) * kWidth / 2); };
    const double localMidnight = 2461222.5 + 4 * kHour;
    // Between the altitude lines (y 20 and 40 hold none), night is black and noon is blue.
    const uint8_t* night = frame.pixel(column(localMidnight + 2 * kHour) + 3, 30);
    const uint8_t* noon = frame.pixel(column(localMidnight + 12 * kHour) + 3, 30);
    ASSERT_TRUE(night && noon);
    EXPECT_LT(night[0] + night[1] + night[2], 30);
    EXPECT_GT(noon[2], 200);
    EXPECT_GT(noon[1], 130);
    EXPECT_LT(noon[0], 30);

    // The Sun's curve (pale yellow) is highest near local solar noon: 12:56 local summer time at 74 W.
    // The middle half of the graph holds one noon; the curve's label and the ends stay out.
    int topX = -1, topY = kHeight;
    for (int x = kWidth / 4; x < 3 * kWidth / 4; x++)
        for (int y = 0; y < kHeight; y++) {
            const uint8_t* p = frame.pixel(x, y);
            if (p[0] > 200 && p[1] > 200 && y < topY) topX = x, topY = y;
        }
    ASSERT_GE(topX, 0);
    const double solarNoon = localMidnight + (12 + 56.0 / 60) * kHour;
    EXPECT_NEAR(topX, column(solarNoon), 6);
    // Noon altitude 90 - 40.7 + 23.1 = 72.4 degrees: y = H (1 - 72.4 / 90).
    EXPECT_NEAR(topY, kHeight * (1 - 72.4 / 90), 4);

    // A vertical line at each local midnight (green over the black band).
    for (double m : {localMidnight - 1, localMidnight, localMidnight + 1}) {
        const int x = column(m);
        if (x < 2 || x > kWidth - 3) continue;
        bool line = false;
        for (int dx = -1; dx <= 1; dx++) {
            const uint8_t* p = frame.pixel(x + dx, kHeight / 2 + 10);
            line = line || (p[1] > 150 && p[0] < 80);
        }
        EXPECT_TRUE(line) << "midnight line at x " << x;
    }
}

TEST_F(GraphPicture, ANarrowGraphDrawsNoSkyBand)
{
    for (float width : {2.0f, 3.0f}) {
        chart->setGraphRect(0, 0, width, 50);
        log.draws.clear();
        graph->drawAltitudeGraph();
        int triangles = 0;
        for (const drawing::Draw& d : log.draws)
            if (d.primitive == GL_TRIANGLES || d.primitive == GL_TRIANGLE_STRIP || d.primitive == GL_TRIANGLE_FAN)
                triangles++;
        // Labels are textured and not recorded; the band is the only filled shape of the graph.
        EXPECT_EQ(triangles > 0, width > 2) << width;
    }
}

// The graph's curves and band come from instants other than the chart's, but the chart never
// moves: at every draw call it stands at its own time and place, and its Sun keeps the place it
// had for that time.
TEST_F(GraphPicture, DrawingLeavesTheChartsTimePlaceAndObjectsAlone)
{
    chart->setLocation(-74 * kDegChartAltitudeGraph, 40.7 * kDegChartAltitudeGraph, 0);
    const double jd = 2461222.5 + 17 * kHour;
    chart->setJulianDate(jd);
    chart->setGraphTimeSpan(2);
    chart->setGraphRect(0, 0, kWidth, kHeight);
    CPlanet* sun = sky.database()->getSun();
    ASSERT_NE(sun, nullptr);
    chart->editableMechanics().computeSolarSystemObject(sun);
    double before[3], after[3];
    sun->getPosition(before);

    struct Seen {
        TestChart* chart;
        int draws = 0, moved = 0;
    } seen{chart.get()};
    chart->setDrawHook(
        [](void* context, int, int, const float*) {
            auto* s = static_cast<Seen*>(context);
            s->draws++;
            if (s->chart->mechanics().julianDate() != 2461222.5 + 17 * kHour ||
                s->chart->mechanics().longitude() != -74 * kDegChartAltitudeGraph ||
                s->chart->mechanics().latitude() != 40.7 * kDegChartAltitudeGraph)
                s->moved++;
        },
        &seen);
    graph->drawAltitudeGraph();
    EXPECT_GT(seen.draws, 100);
    EXPECT_EQ(seen.moved, 0) << "draw calls made with the chart at another time or place";
    EXPECT_EQ(chart->mechanics().julianDate(), jd);
    sun->getPosition(after);
    for (int i = 0; i < 3; i++) EXPECT_EQ(after[i], before[i]) << i;
}

}  // namespace
