// Grids and reference marks: line spacing by field, label texts in each coordinate format, the
// grid colours, a labelled grid in each coordinate system, the horizon line's label and the
// compass points lowered by refraction.
#include "ChartLayers.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "Reductions.h"
#include "TestChart.h"

#include <algorithm>
#include <cmath>

namespace {

using defaultsky::kDeg;
constexpr double kArcsecPerDeg = 3600;

TEST(GridSpacing, FollowsTheField)
{
    struct Case {
        int system;
        double arcsec;  // half-width (meridians) or half diagonal (parallels)
        long meridians, parallels;
    } cases[] = {
        {1, 40 * kArcsecPerDeg, 108000, 108000},  // wide field: 2 hours, 30 degrees
        {3, 40 * kArcsecPerDeg, 108000, 108000},
        {1, 20 * kArcsecPerDeg, 54000, 36000},  // 1 hour, 10 degrees
        {2, 20 * kArcsecPerDeg, 36000, 36000},  // 10 degrees in azimuth
        {1, 60, 30, 30},  // 2 seconds of time, 30 arc seconds
        {1, 200, 150, 120},  // 10 seconds of time, 2 arc minutes
        {4, 200, 120, 120},
        {1, 2, 1, 1},
        {2, 2000, 1800, 1800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartLayers::Grids::longitudeSpacing(c.system, c.arcsec), c.meridians) << c.system << " " << c.arcsec;
        EXPECT_EQ(ChartLayers::Grids::latitudeSpacing(c.arcsec), c.parallels) << c.arcsec;
    }
}

TEST(GridLabels, TextsInEachFormat)
{
    constexpr int kDMS = 1, kDM = 2, kDecimal = 0;
    char text[64];
    struct Latitude {
        long arcsec;
        double c;
        int flags;
        const char* text;
    } latitudes[] = {
        {108000, 40 * kArcsecPerDeg, kDMS, "+30\u00b0"},
        {-108000, 40 * kArcsecPerDeg, kDM, "-30\u00b0"},
        {-163800, 1000, kDMS, "-45\u00b0 30'"},
        {36030, 60, kDMS, "+10\u00b0 00' 30\""},  // seconds only in the seconds format
        {36030, 60, kDM, "+10\u00b0 00'"},
        {36030, 60, kDecimal, "+10.008333\u00b0"},
    };
    for (const Latitude& l : latitudes) {
        ChartLayers::Grids::formatLatitude(text, sizeof text, l.arcsec, l.c, l.flags);
        EXPECT_STREQ(text, l.text);
    }
    struct Longitude {
        int system;
        long arcsec, spacing;
        int flags;
        const char* text;
    } longitudes[] = {
        {1, 324000, 108000, kDMS, "06h"},
        {1, 297000, 4500, kDMS, "05h 30m"},
        {1, 297000 + 150, 150, kDMS, "05h 30m 10s"},
        {1, 297000 + 150, 150, kDM, "05h 30m"},
        {1, 1296000 + 54000, 54000, kDMS, "01h"},  // reduced into one circle
        {1, -54000, 54000, kDMS, "23h"},
        {1, 297000, 4500, kDecimal, "05.500000h"},
        {2, 445500, 600, kDMS, "123\u00b0 45'"},
        {2, 445530, 30, kDMS, "123\u00b0 45' 30\""},
        {3, 7200, 7200, kDMS, "002\u00b0"},
        {4, 445500, 600, kDecimal, "123.750000\u00b0"},
    };
    for (const Longitude& l : longitudes) {
        ChartLayers::Grids::formatLongitude(text, sizeof text, l.system, l.arcsec, l.spacing, l.flags);
        EXPECT_STREQ(text, l.text);
    }
}

TEST(GridColor, BySystem)
{
    TestChart chart(nullptr, "");
    float rgb[3] = {-1, -1, -1};
    chart.getGridColor(5, rgb);
    EXPECT_EQ(rgb[0], -1);
    chart.getGridColor(0, rgb);
    EXPECT_EQ(rgb[2], 1);
    chart.getGridColor(2, rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.5137255f);
    EXPECT_EQ(rgb[2], 0);
}

struct GridChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawCardinalPoints;
    using TestChart::drawGridsAndReferenceLines;
    using TestChart::drawReferenceLine;
};

class Grids : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        grid_ = new GridChart(sky.database(), "");
        chart.reset(grid_);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kSize, kSize);
        chart->setLocation(0, 45 * kDeg, 0);
        chart->setJulianDate(2460389.5);
        chart->setDisplayCoordSystem(kCoordEquatorial);
        chart->setDisplayCenter(kCoordEquatorial, 0, 0, 0);
        chart->setFieldOfView(90 * kDeg);
        chart->editableMechanics().setRefractionOn(false);
    }
    // The screen place of a point given in a system.
    bool place(int system, double lon, double lat, float* x, float* y) const
    {
        Vector3 local, v;
        SphericalToCartesian(&local, lon * kDeg, lat * kDeg, 1);
        chart->mechanics().convertVector(system, kCoordFundamental, &local, &v);
        return chart->mechanics().project(&v, x, y) && chart->mechanics().isOnScreen(*x, *y);
    }
    // The brightest pixel within two pixels of (x, y).
    static const uint8_t* Brightest(const pgl::Frame& frame, float x, float y)
    {
        const uint8_t* best = nullptr;
        for (int j = int(y) - 2; j <= int(y) + 2; j++)
            for (int i = int(x) - 2; i <= int(x) + 2; i++) {
                const uint8_t* p = frame.pixel(i, j);
                if (p && (!best || p[0] + p[1] + p[2] > best[0] + best[1] + best[2])) best = p;
            }
        return best;
    }
    static constexpr int kSize = 256;
    GridChart* grid_ = nullptr;
};

TEST_F(Grids, EachSystemDrawsItsLabelledGrid)
{
    struct Case {
        int system;
        const char* name;
        bool ChartDocument::*flag;
    } cases[] = {
        {kCoordEquatorial, "grid-equatorial", &ChartDocument::gridEquatorial},
        {kCoordHorizon, "grid-horizon", &ChartDocument::gridHorizon},
        {kCoordEcliptic, "grid-ecliptic", &ChartDocument::gridEcliptic},
        {kCoordGalactic, "grid-galactic", &ChartDocument::gridGalactic},
    };
    for (const Case& c : cases) {
        chart->changeDocument([&](ChartDocument& k) {
            k.gridEquatorial = k.gridHorizon = k.gridEcliptic = k.gridGalactic = 0;
            k.*c.flag = 1;
            k.showGrid = 1;
            k.showZenith = 0;
        });
        chart->clearLabelRects();
        const pgl::Frame frame =
            drawing::DrawPicture(kSize, kSize, c.name, [&] { grid_->drawGridsAndReferenceLines(); });

        // Half the field diagonal is above 30 degrees: lines every 30 degrees (2 hours in right
        // ascension), in the system's colour at half strength.
        float rgb[3];
        chart->getGridColor(c.system, rgb);
        int onLines = 0, tried = 0;
        for (double lon = 0; lon < 360; lon += 30)
            for (double lat = -60; lat <= 60; lat += 30) {
                float x, y;
                if (!place(c.system, lon, lat, &x, &y) || !chart->mechanics().isOnScreenWithMargin(x, y, -8)) continue;
                tried++;
                const uint8_t* p = Brightest(frame, x, y);
                bool match = true;
                for (int i = 0; i < 3; i++) match = match && std::abs(p[i] - rgb[i] * 127.5f) <= 24;
                onLines += match;
            }
        EXPECT_GE(tried, 3) << c.name;
        EXPECT_GE(onLines, tried - 1) << c.name;
        // Half-way between lines the sky stays dark.
        float x, y;
        if (place(c.system, 15, 15, &x, &y)) {
            const uint8_t* p = frame.pixel(int(x), int(y));
            EXPECT_LT(p[0] + p[1] + p[2], 30) << c.name;
        }
        // Labels sit where the lines leave the view, inside it.
        EXPECT_GE(chart->labelRectCount(), 4) << c.name;
        for (int i = 0; i < chart->labelRectCount(); i++) {
            const float* r = chart->labelRects() + 4 * i;
            const float edge = std::min({r[0], r[1], kSize - r[0], kSize - r[1]});
            EXPECT_LT(edge, 60) << c.name << " label " << i;
        }
    }
}

TEST_F(Grids, ReferenceLinesTicksAndPoints)
{
    chart->changeDocument([&](ChartDocument& k) {
        k.showCelestialEquator = k.showCelestialEquatorTicks = 1;
        k.showEcliptic = k.showEclipticTicks = 1;
        k.showEquinoxMarkers = 1;
        k.showZenith = 0;
    });
    chart->setFieldOfView(30 * kDeg);
    chart->clearLabelRects();
    const pgl::Frame frame =
        drawing::DrawPicture(kSize, kSize, "reference-marks", [&] { grid_->drawGridsAndReferenceLines(); });
    // The equator runs across the middle in white, the ecliptic crosses it there in yellow.
    const uint8_t* equator = Brightest(frame, kSize - 20, kSize / 2.0f);
    EXPECT_GT(equator[2], 200);
    float x, y;
    ASSERT_TRUE(place(kCoordEcliptic, 12, 0, &x, &y));
    const uint8_t* ecliptic = Brightest(frame, x, y);
    EXPECT_GT(ecliptic[0], 200);
    EXPECT_LT(ecliptic[2], 60);
    // Both lines' names, the hour labels of 0h, 1h and 23h, the equinox and some day labels.
    EXPECT_GE(chart->labelRectCount(), 7);
}

TEST_F(Grids, HorizonLineLabelAndRefractedCompassPoints)
{
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->setDisplayCenter(kCoordHorizon, 180 * kDeg, 10 * kDeg, 0);
    chart->setFieldOfView(60 * kDeg);
    chart->changeDocument([&](ChartDocument& d) { d.showHorizonCardinalPoints = 1; });
    chart->clearLabelRects();
    drawing::DrawPicture(kSize, kSize, "horizon-line", [&] { grid_->drawReferenceLine(kCoordHorizon); });
    EXPECT_EQ(chart->labelRectCount(), 0);
    chart->changeDocument([&](ChartDocument& d) { d.showHorizonCardinalPoints = 0; });
    drawing::DrawPicture(kSize, kSize, "horizon-line-label", [&] { grid_->drawReferenceLine(kCoordHorizon); });
    EXPECT_EQ(chart->labelRectCount(), 1);

    // Looking at the zenith with the whole sky in view, all eight compass points get their names.
    chart->setDisplayCenter(kCoordHorizon, 0, 90 * kDeg, 0);
    chart->setFieldOfView(NAN);  // the widest the projection allows
    chart->clearLabelRects();
    grid_->drawCardinalPoints();
    ASSERT_EQ(chart->labelRectCount(), 8);
    for (int i = 0; i < 8; i++) EXPECT_GT(chart->labelRects()[4 * i + 2], 2) << i;
    chart->setDisplayCenter(kCoordHorizon, 180 * kDeg, 10 * kDeg, 0);
    chart->setFieldOfView(60 * kDeg);

    // The south point's triangle: its base lies 5 pixels below the horizon's screen place, and
    // with refraction on lower still by the refraction on the horizon.
    auto southBase = [&] {
        log.draws.clear();
        chart->clearLabelRects();
        grid_->drawCardinalPoints();
        float base = -1;
        for (const drawing::Draw& d : log.draws)
            for (int i = 0; i < d.count(); i++)
                if (std::fabs(d.xy[2 * i] - kSize / 2.0f) < 8) base = std::max(base, d.xy[2 * i + 1]);
        return base;
    };
    float x, y;
    ASSERT_TRUE(place(kCoordHorizon, 180, 0, &x, &y));
    EXPECT_NEAR(southBase(), y + 5, 0.01);
    chart->editableMechanics().setRefractionOn(true);
    const double r = Refraction(0, 0, 1010, 10);
    ASSERT_TRUE(place(kCoordHorizon, 180, -r / kDeg, &x, &y));
    EXPECT_NEAR(southBase(), y + 5, 0.01);
    EXPECT_GT(r, 0.5 * kDeg);
}

// The horizon line runs through the chart's own projection of altitude 0 when refraction is off.
// With refraction on it is the apparent horizon: stars are drawn where they are without the
// atmosphere, so the line sits lower by the refraction at the horizon (about 0.57 degrees, which
// is how far below the airless horizon a star still shows).
TEST_F(Grids, HorizonLineSitsAtAltitudeZeroWithoutRefraction)
{
    chart->setDisplayCoordSystem(kCoordHorizon);
    chart->setDisplayCenter(kCoordHorizon, 180 * kDeg, 2 * kDeg, 0);
    chart->setFieldOfView(10 * kDeg);
    for (const bool refraction : {false, true}) {
        SCOPED_TRACE(refraction ? "refraction on" : "refraction off");
        chart->editableMechanics().setRefractionOn(refraction);
        log.draws.clear();
        drawing::DrawPicture(kSize, kSize, refraction ? "horizon-line-refracted" : "horizon-line-airless",
                             [&] { grid_->drawReferenceLine(kCoordHorizon); });
        const double h = refraction ? -Refraction(0, 0, 1010, 10) / kDeg : 0;
        for (const double az : {177.5, 180.0, 182.5}) {
            float x, y;
            ASSERT_TRUE(place(kCoordHorizon, az, h, &x, &y));
            // The distance from the point to the nearest drawn segment, in pixels (half a degree
            // is 13 pixels here).
            double nearest = INFINITY;
            for (const drawing::Draw& d : log.draws)
                for (int i = 0; i + 1 < d.count(); i++) {
                    const double ax = d.xy[2 * i], ay = d.xy[2 * i + 1];
                    const double bx = d.xy[2 * i + 2] - ax, by = d.xy[2 * i + 3] - ay;
                    const double t =
                        std::clamp(((x - ax) * bx + (y - ay) * by) / (bx * bx + by * by + 1e-12), 0.0, 1.0);
                    nearest = std::min(nearest, std::hypot(ax + t * bx - x, ay + t * by - y));
                }
            EXPECT_LT(nearest, 0.5) << "azimuth " << az;
        }
    }
}

}  // namespace
