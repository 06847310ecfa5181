// Planet surfaces over the default sky data (skipped when it has not been built): Jupiter at a
// field where its disc is tens of pixels across shows its belts, and Saturn's rings show the
// structure of the ring image, the Cassini division darker than the rings on either side. The
// flat drawing of the same scene is the reference a surface must differ from. The pictures are
// written for a person to look at.
#include "ChartSolarSystem.h"
#include "CPlanetTextureLoader.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "MissingPeer.h"

#include <cmath>
#include <cstdio>

namespace {

using defaultsky::kDeg;

constexpr int kJupiterChartPlanetSurfaces = 5, kSaturnChartPlanetSurfaces = 6, kUranus = 7;

class PlanetSurfaces : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!sky_.ok()) SKIP_MISSING_PEER() << "the default sky data has not been built";
        // The map index of the default images, as the chart view reads it at start-up.
        ClearPlanetTextureIndex();
        ASSERT_GT(ReadPlanetTextureIndex((defaultsky::ImageFolder() + "/SolarSystem/Index.txt").c_str()), 0);
        chart = std::make_unique<drawing::ExposedChart>(sky_.database(), defaultsky::ImageFolder().c_str());
        setViewport(kWidth, kHeight);
        sky_.lookAtOrion(chart.get(), kWidth, kHeight, 40);
        chart->changeDocument([&](ChartDocument& k) {
            k.showGrid = 0;
            k.showConstellations = 0;
            k.showConstellationsBoundary = 0;
            k.showConstellationNames = 0;
            k.showPlanetNames = 0;
            k.showPlanetSurfaces = 1;
        });
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();  // before the database it reads
        ClearPlanetTextureIndex();
    }
    CPlanet* body(int index) const { return AsPlanet(sky_.database()->getSolarSystemFile()->root()->object(index)); }

    // Centres the chart on a body with its disc about the given radius in pixels; the radius and
    // the disc's centre on the screen.
    double centreOn(int index, double pixels, float* x, float* y)
    {
        CPlanet* b = body(index);
        double fov = 1 * kDeg, R = 0;
        for (int k = 0; k < 3; k++) {
            chart->editableMechanics().computeSolarSystemObject(b);
            const Vector3 d = BodyDirection(b);
            chart->setFieldOfView(fov);
            chart->setDisplayCenterVector(&d);
            chart->mechanics().project(&d, x, y);
            R = chart->mechanics().screenRadius(&d, b->getAngularRadius());
            fov *= R / pixels;
        }
        return R;
    }
    pgl::Frame draw(const char* name)
    {
        drawing::Offscreen target(kWidth, kHeight);
        EXPECT_TRUE(target.complete());
        chart->setSkyChanged(true);
        chart->drawSkyChart();
        pgl::Frame frame = target.read();
        GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
        const std::string path = chartgl::ScratchFolder(std::string("planet-surfaces-") + name) + "/" + name;
        EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
        GImageFree(image);
        printf("planet surfaces: %s\n", path.c_str());
        return frame;
    }
    static double Level(const pgl::Frame& frame, int x, int y)
    {
        const uint8_t* p = frame.pixel(x, y);
        return p ? p[0] + p[1] + p[2] : 0;
    }
    // Standard deviation of the pixel levels within radius r of (x, y).
    static double Spread(const pgl::Frame& frame, float x, float y, double r)
    {
        double sum = 0, squares = 0;
        int n = 0;
        for (int j = int(y - r); j <= int(y + r); j++)
            for (int i = int(x - r); i <= int(x + r); i++)
                if (std::hypot(i + 0.5 - x, j + 0.5 - y) < r) {
                    const double v = Level(frame, i, j);
                    sum += v, squares += v * v, n++;
                }
        return n ? std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))) : 0;
    }

    static constexpr int kWidth = 640, kHeight = 480;
    defaultsky::DefaultSky sky_;
};

// 2026 January 15, days after Jupiter's opposition: at a field of about 0.2 degrees its disc is
// some 50 pixels across, and its belts and zones must show, not a flat yellow disc.
TEST_F(PlanetSurfaces, JupiterShowsItsBeltsAtAModerateZoom)
{
    float x, y;
    const double R = centreOn(kJupiterChartPlanetSurfaces, 25, &x, &y);
    ASSERT_NEAR(R, 25, 2);
    const pgl::Frame mapped = draw("jupiter-surface.png");
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = 0; });
    const pgl::Frame flat = draw("jupiter-flat.png");
    const double surface = Spread(mapped, x, y, 0.6 * R), plain = Spread(flat, x, y, 0.6 * R);
    printf("Jupiter: spread %.1f with its map, %.1f flat\n", surface, plain);
    EXPECT_GT(surface, plain + 10) << "belts and zones across the disc";
    // Still Jupiter's colours: the disc is lit, not a hole.
    EXPECT_GT(Level(mapped, int(x), int(y)), 200);
}

// Saturn on 2017 October 16, the rings open at 26.9 degrees. Along the long axis of the ring
// ellipse the rings are seen undistorted: the B ring at 1.75, the Cassini division at 1.99 and the
// A ring at 2.12 Saturn radii (published ring radii over an equatorial radius of 60,268 km).
TEST_F(PlanetSurfaces, SaturnsRingsShowTheCassiniDivision)
{
    chart->setJulianDate(2458042.5);
    float x, y;
    const double R = centreOn(kSaturnChartPlanetSurfaces, 50, &x, &y);
    ASSERT_NEAR(R, 50, 3);
    struct Look {
        const char* name;
        bool surfaces;
        double b, cassini, a;  // levels along the long axis
    } looks[] = {{"saturn-rings.png", true, 0, 0, 0}, {"saturn-flat.png", false, 0, 0, 0}};
    for (Look& look : looks) {
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = look.surfaces; });
        const pgl::Frame frame = draw(look.name);
        // The long axis: the farthest lit pixel from the centre within the rings' reach.
        double far = 0, ux = 1, uy = 0;
        for (int j = 0; j < kHeight; j++)
            for (int i = 0; i < kWidth; i++)
                if (Level(frame, i, j) > 60) {
                    const double dx = i + 0.5 - x, dy = j + 0.5 - y, d = std::hypot(dx, dy);
                    if (d > far && d < 2.5 * R) far = d, ux = dx / d, uy = dy / d;
                }
        ASSERT_GT(far, 2.1 * R) << look.name;
        // Mean level over a few pixels across the axis at radius r.
        auto at = [&](double r) {
            double sum = 0;
            for (int k = -2; k <= 2; k++)
                sum += Level(frame, int(x + ux * r * R - uy * k), int(y + uy * r * R + ux * k));
            return sum / 5;
        };
        look.b = at(1.75), look.cassini = at(1.99), look.a = at(2.12);
        printf("%s: B %.0f Cassini %.0f A %.0f\n", look.name, look.b, look.cassini, look.a);
    }
    const Look& rings = looks[0];
    EXPECT_LT(rings.cassini + 40, rings.b) << "the division is darker than the B ring";
    EXPECT_LT(rings.cassini + 25, rings.a) << "and than the A ring";
    EXPECT_GT(rings.b, 100) << "the rings are lit";
    // The flat drawing is one even band: it has no division.
    EXPECT_NEAR(looks[1].cassini, looks[1].b, 10);
}

// Uranus's faint rings have no image: with surfaces on they are not drawn, where the flat drawing
// shows its band between 1.62 and 1.96 radii.
TEST_F(PlanetSurfaces, RingsWithoutAnImageAreNotDrawnOverASurface)
{
    float x, y;
    const double R = centreOn(kUranus, 40, &x, &y);
    ASSERT_NEAR(R, 40, 3);
    for (const bool surfaces : {true, false}) {
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = surfaces; });
        const pgl::Frame frame = draw(surfaces ? "uranus-surface.png" : "uranus-flat.png");
        int lit = 0;
        for (int j = 0; j < kHeight; j++)
            for (int i = 0; i < kWidth; i++) {
                const double d = std::hypot(i + 0.5 - x, j + 0.5 - y);
                lit += d > 1.3 * R && d < 1.9 * R && Level(frame, i, j) > 100;
            }
        if (surfaces)
            EXPECT_EQ(lit, 0) << "no ring band";
        else
            EXPECT_GT(lit, 200) << "the flat band";
    }
}

}  // namespace
