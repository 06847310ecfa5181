// The Milky Way image: laid onto the sky in galactic coordinates (its centre where the published
// galactic centre lies), faded in narrow fields, reloaded when the style changes, and nothing
// for a style without a file. A whole night frame with the real image, the horizon and a grid.
// The outline style: its table against galactic coordinates from ERFA, and its lines drawn.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "ImageFixtures.h"
#include "MilkyWayOutline.h"
#include "MissingPeer.h"
#include "TestChart.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using defaultsky::kDeg;

struct MilkyWayChart : drawing::BackgroundChart {
    using drawing::BackgroundChart::BackgroundChart;
    using TestChart::drawMilkyWayImage;
    using TestChart::drawMilkyWayOutline;
    void setSkyColor(float r, float g, float b)
    {
        layers().sky.state.color[0] = r;
        layers().sky.state.color[1] = g;
        layers().sky.state.color[2] = b;
    }
    using TestChart::releaseMilkyWayTextures;
    void markGLObjectsExisting() { frame_.glObjectsExist = true; }
    using TestChart::drawParticleGalaxy;
    void placeObserver(const Vector3& parsecs)
    {
        MechanicsFields::observerPosition(editableMechanics()) = {parsecs.x * kAUPerParsec, parsecs.y * kAUPerParsec,
                                                                  parsecs.z * kAUPerParsec};
        setSkyChanged(true);
    }
};

Vector3 FromRADec(double ra, double dec)
{
    Vector3 v;
    SphericalToCartesian(&v, ra * kDeg, dec * kDeg, 1);
    return v;
}

// A 128 x 64 all-sky map, black but for a white square of 16 x 16 pixels at its centre.
void WriteMapChartMilkyWay(const std::string& path)
{
    std::vector<uint8_t> pixels(128 * 64 * 3, 0);
    for (int y = 24; y < 40; y++)
        for (int x = 56; x < 72; x++)
            for (int i = 0; i < 3; i++) pixels[(y * 128 + x) * 3 + i] = 255;
    ASSERT_TRUE(imagefixtures::WriteJpeg(path, 128, 64, 3, pixels));
}

class MilkyWay : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A folder of its own: the tests of this fixture may run at the same time.
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = chartgl::ScratchFolder(std::string("milky-way-") + test);
        std::filesystem::create_directories(folder_ + "/MilkyWay");
        WriteMapChartMilkyWay(folder_ + "/MilkyWay/Infrared-IRAS-COBE.jpg");
        WriteMapChartMilkyWay(folder_ + "/MilkyWay/Infrared-2MASS.jpg");
        mw_ = new MilkyWayChart(sky.database(), folder_.c_str());
        chart.reset(mw_);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kSize, kSize);
        mw_->releaseMilkyWayTextures(false);
        mw_->markGLObjectsExisting();
        mw_->setDisplayCoordSystem(kCoordEquatorial);
        mw_->setDisplayCenter(kCoordEquatorial, kCentreRA * kDeg, kCentreDec * kDeg, 0);
        mw_->setFieldOfView(60 * kDeg);
        mw_->changeDocument([&](ChartDocument& k) {
            k.milkyWayStyle = 7;
            k.milkyWayIntensity = 1;
            k.milkyWayFades = 1;
            k.milkyWayParticleGalaxy = 0;
        });
    }
    void TearDown() override
    {
        if (mw_) mw_->releaseMilkyWayTextures(true);
        ChartDrawing::TearDown();
    }
    // Red channel at a J2000 direction.
    int at(const pgl::Frame& frame, const Vector3& v) const
    {
        float x, y;
        EXPECT_TRUE(chart->mechanics().project(&v, &x, &y));
        const uint8_t* p = frame.pixel(int(x), int(y));
        return p ? p[0] : -1;
    }
    // The galactic centre and the north galactic pole, J2000 (IAU definition of the system).
    static constexpr double kCentreRA = 266.40499, kCentreDec = -28.93617;
    static constexpr double kPoleRA = 192.85948, kPoleDec = 27.12825;
    static constexpr int kSize = 128;
    std::string folder_;
    MilkyWayChart* mw_ = nullptr;
};

TEST_F(MilkyWay, ImageLiesInGalacticCoordinates)
{
    const pgl::Frame frame = drawing::DrawPicture(kSize, kSize, "milky-way-map", [&] { mw_->drawMilkyWayImage(); });
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec), pole = FromRADec(kPoleRA, kPoleDec);
    EXPECT_GT(at(frame, centre), 230);
    // 25 degrees from the centre toward the pole, off the bright square.
    const double a = 25 * kDeg;
    const Vector3 off = {centre.x * std::cos(a) + pole.x * std::sin(a), centre.y * std::cos(a) + pole.y * std::sin(a),
                         centre.z * std::cos(a) + pole.z * std::sin(a)};
    EXPECT_LT(at(frame, off), 20);
}

TEST_F(MilkyWay, FadesInNarrowFields)
{
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec);
    mw_->setFieldOfView(5 * kDeg);
    const pgl::Frame narrow = drawing::DrawPicture(kSize, kSize, "milky-way-5deg", [&] { mw_->drawMilkyWayImage(); });
    EXPECT_NEAR(at(narrow, centre), 255 * 4.0 / 9, 8);
    mw_->changeDocument([&](ChartDocument& d) { d.milkyWayFades = 0; });
    const pgl::Frame full =
        drawing::DrawPicture(kSize, kSize, "milky-way-5deg-full", [&] { mw_->drawMilkyWayImage(); });
    EXPECT_GT(at(full, centre), 240);

    // Daylight under the sky's atmosphere washes it out from daylight 0.5 on.
    mw_->setDaylight(0.25f);
    const pgl::Frame dusk = drawing::DrawPicture(kSize, kSize, "milky-way-dusk", [&] { mw_->drawMilkyWayImage(); });
    EXPECT_NEAR(at(dusk, centre), 255 * 0.5, 8);
}

TEST_F(MilkyWay, StyleChangeReloadsAndUnknownStylesDrawNothing)
{
    mw_->drawMilkyWayImage();
    const uint32_t first = ChartLayers::MilkyWay::imageTexture().texture;
    ASSERT_NE(first, 0u);
    mw_->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 5; });
    mw_->drawMilkyWayImage();
    const uint32_t second = ChartLayers::MilkyWay::imageTexture().texture;
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(glIsTexture(first) && first != second);

    for (int style : {14, 1, 0, -3}) {
        log.draws.clear();
        mw_->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = style; });
        mw_->drawMilkyWayImage();
        EXPECT_TRUE(log.draws.empty()) << style;
    }
    // A style whose file is missing draws nothing either.
    mw_->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 12; });
    log.draws.clear();
    mw_->drawMilkyWayImage();
    EXPECT_TRUE(log.draws.empty());
}

// The particle galaxy: seen from 30 kpc above the galactic plane it is a bright disc around the
// galactic centre; within a kiloparsec of the Sun it draws nothing.
TEST_F(MilkyWay, ParticleGalaxyFromAfar)
{
    if (ChartLayers::MilkyWay::particleCount() == 0) {
        EXPECT_EQ(mw_->buildParticleGalaxy(), 11070);
    }
    EXPECT_EQ(ChartLayers::MilkyWay::particleCount(), 11070);
    mw_->changeDocument([&](ChartDocument& d) { d.milkyWayIntensity = 1; });

    mw_->placeObserver({100, 200, 300});
    log.draws.clear();
    mw_->drawParticleGalaxy();
    EXPECT_TRUE(log.draws.empty());

    // Above the plane: the galactic centre (8.3 kpc toward it) plus 30 kpc toward the north pole.
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec), pole = FromRADec(kPoleRA, kPoleDec);
    mw_->placeObserver(
        {centre.x * 8300 + pole.x * 30000, centre.y * 8300 + pole.y * 30000, centre.z * 8300 + pole.z * 30000});
    const Vector3 down = {-pole.x, -pole.y, -pole.z};
    mw_->setDisplayCenterVector(&down);
    mw_->setFieldOfView(100 * kDeg);
    const int size = 256;
    const pgl::Frame frame = drawing::DrawPicture(size, size, "particle-galaxy", [&] {
        setViewport(size, size);
        mw_->drawParticleGalaxy();
    });
    EXPECT_FALSE(log.draws.empty());
    const uint8_t* middle = frame.pixel(size / 2, size / 2);
    const uint8_t* corner = frame.pixel(3, 3);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 60);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 10);
}

// A whole night frame looking south from mid-northern latitudes with the real Milky Way image of
// the default sky data: the band, the flat ground with its glow, the horizon grid.
TEST_F(MilkyWay, NightSkyWithTheHorizonAndTheRealImage)
{
    const std::string images = std::string(ZENITHARA_SOURCE_DIR) + "/build/SkyImages";
    if (!std::filesystem::exists(images + "/MilkyWay/Visible-Sandivor.jpg"))
        SKIP_MISSING_PEER() << "no default sky data";
    mw_->releaseMilkyWayTextures(true);
    mw_->setImageDirectory(images.c_str());
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    mw_->setSelectedObject(&sun);
    mw_->setLocation(0, 40 * kDeg, 0);
    mw_->setJulianDate(2460518.5 + 22.0 / 24);  // 2024 July 26, 22h UT: the Sun well down
    mw_->setDisplayCoordSystem(kCoordHorizon);
    mw_->setDisplayCenter(kCoordHorizon, 180 * kDeg, 25 * kDeg, 0);
    mw_->setFieldOfView(100 * kDeg);
    mw_->changeDocument([&](ChartDocument& k) {
        k.showMilkyWay = 1;
        k.milkyWayStyle = 3;
        k.showGrid = 1;
        k.gridEquatorial = 0;
        k.gridHorizon = 1;
    });
    mw_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 2; });
    const int size = 384;
    const pgl::Frame frame = drawing::DrawPicture(size, size, "night-sky", [&] {
        mw_->setViewport(0, 0, size, size, 0, 0, 0, 0);
        mw_->drawSkyChart();
    });
    EXPECT_LT(mw_->getSunAltitude(), -18);
    // The galactic centre stands low in the south: brighter than the dark sky well away from it.
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec);
    float x, y;
    ASSERT_TRUE(mw_->mechanics().project(&centre, &x, &y));
    ASSERT_TRUE(mw_->mechanics().isOnScreen(x, y));
    const uint8_t* band = frame.pixel(int(x), int(y));
    const uint8_t* dark = frame.pixel(size - 30, 30);
    EXPECT_GT(band[0] + band[1] + band[2], dark[0] + dark[1] + dark[2] + 30);
    // The ground fills the bottom.
    const uint8_t* ground = frame.pixel(size / 2 + 40, size - 5);
    EXPECT_NEAR(ground[2], mw_->style().horizonColor[2] * 0.5 * 255, 3);
}

// ---- The outline style

// The contours of the converted outline table as lists of unit vectors.
std::vector<std::vector<Vector3>> OutlineContours()
{
    const float(*table)[3] = ChartLayers::MilkyWay::outlineVectors();
    std::vector<std::vector<Vector3>> contours;
    int entry = 0;
    for (int c = 0; c < kMilkyWayOutlineContours; c++) {
        const int n = int(table[entry][0]), skip = int(table[entry][1]);
        EXPECT_EQ(skip, n + 1) << "contour " << c;
        std::vector<Vector3> points;
        for (int k = 1; k <= n && entry + k < kMilkyWayOutlineEntries; k++) {
            const float* f = table[entry + k];
            points.push_back({f[0], f[1], f[2]});
        }
        contours.push_back(points);
        entry += skip;
    }
    // Empty headers fill the rest of the table.
    for (; entry < kMilkyWayOutlineEntries; entry++) {
        EXPECT_EQ(table[entry][0], 0.0f) << entry;
        EXPECT_EQ(table[entry][1], 1.0f) << entry;
    }
    return contours;
}

// Galactic longitude and latitude (degrees) of a J2000 direction, from ERFA.
void Galactic(const Vector3& v, double* l, double* b)
{
    eraIcrs2g(std::atan2(v.y, v.x), std::asin(std::clamp(v.z, -1.0, 1.0)), l, b);
    *l /= kDeg;
    *b /= kDeg;
}

double Degrees(const Vector3& a, const Vector3& b)
{
    const double dot = (a.x * b.x + a.y * b.y + a.z * b.z) / (VectorLength(&a) * VectorLength(&b));
    return std::acos(std::clamp(dot, -1.0, 1.0)) / kDeg;
}

// The table's form (16 contours of fixed point counts, then empty headers) and its shapes: two
// closed edges that each run once around the galactic equator on either side of it, closed
// rings at the Magellanic Clouds' published places and one in Crux.
TEST(MilkyWayOutline, TableHoldsTheBandsEdgesAndTheClouds)
{
    const std::vector<std::vector<Vector3>> contours = OutlineContours();
    const int counts[] = {345, 116, 99, 89, 190, 341, 266, 158, 110, 207, 100, 153, 91, 165, 73, 208};
    ASSERT_EQ(contours.size(), 16u);
    for (int c = 0; c < 16; c++) {
        ASSERT_EQ(int(contours[c].size()), counts[c]) << "contour " << c;
        for (const Vector3& v : contours[c]) ASSERT_NEAR(VectorLength(&v), 1.0, 1e-6) << "contour " << c;
    }

    // Each edge: pieces joined end to start, the last back at the first; its galactic
    // longitudes cover the whole circle without a gap wider than 10 degrees; most of it keeps
    // to one side of the galactic equator, the two edges to opposite sides.
    double meanLatitude[2] = {0, 0};
    for (int edge = 0; edge < 2; edge++) {
        const int first = edge == 0 ? 0 : 7, last = edge == 0 ? 6 : 12;
        std::vector<double> longitudes;
        int points = 0;
        for (int c = first; c <= last; c++) {
            const Vector3& end = contours[c].back();
            const Vector3& next = contours[c == last ? first : c + 1].front();
            EXPECT_LT(Degrees(end, next), 0.01) << "contour " << c << " ends where the next begins";
            for (const Vector3& v : contours[c]) {
                double l, b;
                Galactic(v, &l, &b);
                EXPECT_LT(std::fabs(b), 45) << "contour " << c;
                longitudes.push_back(l);
                meanLatitude[edge] += b;
                points++;
            }
        }
        meanLatitude[edge] /= points;
        std::sort(longitudes.begin(), longitudes.end());
        double gap = longitudes.front() + 360 - longitudes.back();
        for (size_t i = 1; i < longitudes.size(); i++) gap = std::max(gap, longitudes[i] - longitudes[i - 1]);
        EXPECT_LT(gap, 10) << "edge " << edge;
    }
    EXPECT_LT(meanLatitude[0] * meanLatitude[1], 0) << meanLatitude[0] << " " << meanLatitude[1];

    // The clouds: closed rings around the places (J2000) the particle galaxy uses too.
    struct Ring {
        int contour;
        double ra, dec, radius;  // degrees; radius: at most this far from the place
    };
    const Ring rings[] = {
        {13, (5 + 23 / 60.0 + 34.5 / 3600) * 15, -(69 + 45 / 60.0 + 22 / 3600.0), 7},  // Large Cloud
        {14, (0 + 52 / 60.0 + 44.8 / 3600) * 15, -(72 + 49 / 60.0 + 43 / 3600.0), 4},  // Small Cloud
        {15, 192, -62, 5},  // the dark cloud in Crux
    };
    for (const Ring& r : rings) {
        const std::vector<Vector3>& ring = contours[r.contour];
        EXPECT_LT(Degrees(ring.front(), ring.back()), 1e-3) << "contour " << r.contour << " closes";
        const Vector3 place = FromRADec(r.ra, r.dec);
        double farthest = 0, nearest = 180;
        for (const Vector3& v : ring) {
            farthest = std::max(farthest, Degrees(v, place));
            nearest = std::min(nearest, Degrees(v, place));
        }
        EXPECT_LT(farthest, r.radius) << "contour " << r.contour;
        EXPECT_GT(nearest, 0.5) << "contour " << r.contour << " surrounds its place";
    }
}

class MilkyWayOutlineStyle : public MilkyWay {
protected:
    void SetUp() override
    {
        MilkyWay::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mw_->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 1; });
        mw_->setSkyColor(0, 0, 0);
        mw_->setDaylight(0);
    }
};

// The brightest red value within one pixel of (x, y), and whether it is grey there.
int BrightestNear(const pgl::Frame& frame, float x, float y, bool* grey)
{
    int best = -1;
    for (int j = int(y) - 1; j <= int(y) + 1; j++)
        for (int i = int(x) - 1; i <= int(x) + 1; i++)
            if (const uint8_t* p = frame.pixel(i, j); p && p[0] > best) {
                best = p[0];
                *grey = std::abs(p[0] - p[1]) < 8 && std::abs(p[0] - p[2]) < 8;
            }
    return best;
}

// The whole sky, equirectangular around RA 12h: the outline is grey lines through its table's
// points (0.5 x the intensity; the soft edges of the lines leave at least half of it within a
// pixel of each point); between the edges, at the galactic centre, nothing is drawn.
TEST_F(MilkyWayOutlineStyle, LinesRunThroughTheTablePoints)
{
    const int width = 720, height = 360;
    mw_->setProjection(kProjectionEquirectangular);
    mw_->setDisplayCenter(kCoordEquatorial, 180 * kDeg, 0, 0);
    mw_->setFieldOfView(360 * kDeg);
    mw_->changeDocument([&](ChartDocument& d) { d.milkyWayIntensity = 1; });
    const pgl::Frame frame = drawing::DrawPicture(width, height, "milky-way-outline", [&] {
        setViewport(width, height);
        mw_->drawMilkyWayOutline();
    });
    int onScreen = 0, lit = 0;
    for (const std::vector<Vector3>& contour : OutlineContours())
        for (size_t i = 0; i < contour.size(); i += 5) {
            float x, y;
            if (!mw_->mechanics().project(&contour[i], &x, &y) || x < 2 || y < 2 || x > width - 3 || y > height - 3)
                continue;
            onScreen++;
            bool grey = false;
            if (BrightestNear(frame, x, y, &grey) >= 64 && grey) lit++;
        }
    EXPECT_GT(onScreen, 500);
    EXPECT_GT(lit, onScreen * 95 / 100);
    float x, y;
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec);
    ASSERT_TRUE(mw_->mechanics().project(&centre, &x, &y));
    bool grey = false;
    EXPECT_LT(BrightestNear(frame, x, y, &grey), 10) << "inside the band nothing is drawn";
}

// The colour: scaled by the intensity and clamped; under an atmosphere mixed toward the sky by
// daylight; nothing at all once the sky is as bright; the colour style applies. The same view
// each time, so a pixel on the line holds the same share of the colour in every case.
TEST_F(MilkyWayOutlineStyle, ColourFollowsIntensityDaylightAndStyle)
{
    struct Case {
        const char* name;
        float intensity, daylight, sky;
        int colorStyle;
        int red, blue;  // the line's colour (0..255); -1: nothing is drawn
    };
    const Case cases[] = {
        {"intensity 1", 1, 0, 0, 0, 128, 128},  // first: gives the pixel's share
        {"intensity 0.5", 0.5f, 0, 0, 0, 64, 64},
        {"intensity 4 is clamped to white", 4, 0, 0, 0, 255, 255},
        {"half daylight", 1, 0.5f, 0.2f, 0, 89, 89},  // (0.5 + 0.2) / 2
        {"sky as bright as the outline", 1, 0, 0.5f, 0, -1, -1},
        {"sky brighter than the outline", 1, 0, 0.6f, 0, -1, -1},
        {"red style", 1, 0, 0, 3, 128, 0},
    };
    const std::vector<std::vector<Vector3>> contours = OutlineContours();
    // A point of the first edge in view: the view is centred on it.
    const Vector3 centre = contours[5][170];
    mw_->setDisplayCenterVector(&centre);
    mw_->setFieldOfView(20 * kDeg);
    double share = 0;
    for (const Case& c : cases) {
        mw_->changeDocument([&](ChartDocument& d) { d.milkyWayIntensity = c.intensity; });
        mw_->setDaylight(c.daylight);
        mw_->setSkyColor(c.sky, c.sky, c.sky);
        mw_->setColorStyle(c.colorStyle);
        log.draws.clear();
        const pgl::Frame frame = drawing::DrawPicture(kSize, kSize, "milky-way-outline-colour", [&] {
            setViewport(kSize, kSize);
            mw_->drawMilkyWayOutline();
        });
        if (c.red < 0) {
            EXPECT_TRUE(log.draws.empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(log.draws.empty()) << c.name;
        const uint8_t* p = frame.pixel(kSize / 2, kSize / 2);
        if (share == 0) {
            share = p[0] / double(c.red);
            ASSERT_GT(share, 0.5) << "the line passes through the centre";
        }
        EXPECT_NEAR(p[0], c.red * share, 3) << c.name;
        EXPECT_NEAR(p[2], c.blue * share, 3) << c.name;
    }
    mw_->setColorStyle(0);
}

}  // namespace
