// Glow discs: bright at the rim, fading to nothing at the outer radius, overlapping glows taking
// the larger value by night and adding up in the daylit horizon view; and the sizes of star and
// Sun glows.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "TestChart.h"

#include <cmath>

namespace {

using defaultsky::kDeg;

class GlowDisc : public drawing::ChartDrawing {
protected:
    // Red channel along the row through the centre, after drawing the discs.
    std::vector<int> drawRow(bool twice, int system)
    {
        chart->setDisplayCoordSystem(system);
        drawing::Offscreen target(kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const float white[3] = {1, 1, 1};
        EXPECT_TRUE(chart->drawGlowDisc(white, 32, 32, 4, 24));
        if (twice) chart->drawGlowDisc(white, 32, 32, 4, 24);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        pgl::Frame frame = target.read();
        std::vector<int> row;
        for (int x = 0; x < kSize; x++) row.push_back(frame.pixel(x, 32)[0]);
        return row;
    }
    static constexpr int kSize = 64;
};

TEST_F(GlowDisc, FadesFromTheRimOutward)
{
    const std::vector<int> row = drawRow(false, kCoordEquatorial);
    // Inside the inner radius nothing is drawn; just outside it the ramp's top; half-way out
    // about a quarter (the ramp is quadratic); beyond the outer radius nothing.
    EXPECT_EQ(row[32], 0);
    EXPECT_GT(row[32 + 5], 200);
    EXPECT_NEAR(row[32 + 14], 255 * 0.25, 25);
    EXPECT_LT(row[32 + 23], 10);
    EXPECT_EQ(row[32 + 27], 0);
    EXPECT_EQ(row[32 - 27], 0);
    for (int d = 6; d < 24; d++) EXPECT_LE(row[32 + d], row[32 + d - 1]) << d;
}

TEST_F(GlowDisc, OverlapTakesTheMaximumByNightAndAddsByDay)
{
    const std::vector<int> once = drawRow(false, kCoordEquatorial);
    const std::vector<int> night = drawRow(true, kCoordEquatorial);
    EXPECT_EQ(night[32 + 14], once[32 + 14]);
    chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 1; });
    const std::vector<int> day = drawRow(true, kCoordHorizon);
    EXPECT_NEAR(day[32 + 14], 2 * once[32 + 14], 3);
    // The blend equation is put back.
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
}

TEST(GlowSize, StarAndSunGlows)
{
    TestChart chart(nullptr, "");
    chart.setViewport(0, 0, 100, 100, 0, 0, 0, 0);
    chart.setFieldOfView(90 * kDeg);
    chart.setScreenScale(2);
    chart.changeDocument([&](ChartDocument& d) { d.starScale = 1; });
    chart.setStarMagLimit(6.5f);
    float radius = -1;
    // With the limit at 6.5 the glow grows from magnitude 0 to full size at the Sun's magnitude.
    EXPECT_FLOAT_EQ(chart.starGlowRadius(0, &radius), 0);
    EXPECT_FLOAT_EQ(radius, 0);
    EXPECT_NEAR(chart.starGlowRadius(-26.72f / 2, &radius), 8, 1e-4);
    // 64 px would be the size times 8, but the glow stops at 15 degrees.
    EXPECT_FLOAT_EQ(radius, chart.mechanics().angleToScreenDistance(15 * kDeg));

    // The daylight glow around the Sun: 12 degrees high up, 48 on the horizon, 12 deep below.
    chart.setDisplayCoordSystem(kCoordHorizon);
    chart.changeDocument([&](ChartDocument& d) { d.showDaylight = 1; });
    struct Case {
        float altitude, degrees;
    } cases[] = {{30, 12}, {18, 12}, {9, 30}, {0, 48}, {-9, 30}, {-18, 12}, {-40, 12}};
    struct Probe : TestChart {
        using TestChart::TestChart;
        void set(float altitude, double obscuration)
        {
            layers().sky.state.sunAltitude = altitude;
            layers().eclipses.state.obscuration = obscuration;
        }
    };
    Probe sun(nullptr, "");
    sun.setViewport(0, 0, 100, 100, 0, 0, 0, 0);
    sun.setFieldOfView(90 * kDeg);
    sun.setDisplayCoordSystem(kCoordHorizon);
    sun.changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
    for (const Case& c : cases) {
        sun.set(c.altitude, 0);
        EXPECT_NEAR(sun.sunGlowRadius(3, -26.72f), 3 + sun.mechanics().angleToScreenDistance(c.degrees * kDeg), 1e-3)
            << c.altitude;
    }
    // In a deep eclipse the glow shrinks: at 0.99 obscuration to 0.19 of its size.
    sun.set(30, 0.99);
    EXPECT_NEAR(sun.sunGlowRadius(3, -26.72f), 3 + sun.mechanics().angleToScreenDistance(12 * 0.19 * kDeg), 1e-3);
}

}  // namespace
