// The Milky Way image: laid onto the sky in galactic coordinates (its centre where the published
// galactic centre lies), faded in narrow fields, reloaded when the style changes, and nothing
// for a style without a file. A whole night frame with the real image, the horizon and a grid.
#include "DrawingFixture.h"
#include "ImageFixtures.h"

#include <cmath>
#include <filesystem>

namespace {

constexpr double kDeg = M_PI / 180;

struct MilkyWayChart : drawing::BackgroundChart {
    using drawing::BackgroundChart::BackgroundChart;
    using CSkyChart::drawMilkyWayImage;
    using CSkyChart::releaseMilkyWayTextures;
    void markGLObjectsExisting() { glObjectsExist_ = 1; }
    using CSkyChart::drawParticleGalaxy;
    void placeObserver(const Vector3& parsecs)
    {
        observerPosition_ = {parsecs.x * kAUPerParsec, parsecs.y * kAUPerParsec, parsecs.z * kAUPerParsec};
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
void WriteMap(const std::string& path)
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
        WriteMap(folder_ + "/MilkyWay/Infrared-IRAS-COBE.jpg");
        WriteMap(folder_ + "/MilkyWay/Infrared-2MASS.jpg");
        mw_ = new MilkyWayChart(sky.database(), folder_.c_str());
        chart.reset(mw_);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kSize, kSize);
        mw_->releaseMilkyWayTextures(false);
        mw_->markGLObjectsExisting();
        mw_->setDisplayCoordSystem(kCoordEquatorial);
        mw_->setDisplayCenter(kCoordEquatorial, kCentreRA * kDeg, kCentreDec * kDeg, 0);
        mw_->setFieldOfView(60 * kDeg);
        ChartLayerKeys& k = mw_->layers();
        k.milkyWayStyle = 7;
        k.milkyWayIntensity = 1;
        k.milkyWayFades = 1;
        k.milkyWayParticleGalaxy = 0;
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
        EXPECT_TRUE(chart->project(&v, &x, &y));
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
    mw_->layers().milkyWayFades = 0;
    const pgl::Frame full = drawing::DrawPicture(kSize, kSize, "milky-way-5deg-full", [&] { mw_->drawMilkyWayImage(); });
    EXPECT_GT(at(full, centre), 240);

    // Daylight under the sky's atmosphere washes it out from daylight 0.5 on.
    mw_->setDaylight(0.25f);
    const pgl::Frame dusk = drawing::DrawPicture(kSize, kSize, "milky-way-dusk", [&] { mw_->drawMilkyWayImage(); });
    EXPECT_NEAR(at(dusk, centre), 255 * 0.5, 8);
}

TEST_F(MilkyWay, StyleChangeReloadsAndUnknownStylesDrawNothing)
{
    mw_->drawMilkyWayImage();
    const uint32_t first = CSkyChart::milkyWayImageTexture().texture;
    ASSERT_NE(first, 0u);
    mw_->layers().milkyWayStyle = 5;
    mw_->drawMilkyWayImage();
    const uint32_t second = CSkyChart::milkyWayImageTexture().texture;
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(glIsTexture(first) && first != second);

    for (int style : {14, 1, 0, -3}) {
        log.draws.clear();
        mw_->layers().milkyWayStyle = style;
        mw_->drawMilkyWayImage();
        EXPECT_TRUE(log.draws.empty()) << style;
    }
    // A style whose file is missing draws nothing either.
    mw_->layers().milkyWayStyle = 12;
    log.draws.clear();
    mw_->drawMilkyWayImage();
    EXPECT_TRUE(log.draws.empty());
}

// The particle galaxy: seen from 30 kpc above the galactic plane it is a bright disc around the
// galactic centre; within a kiloparsec of the Sun it draws nothing.
TEST_F(MilkyWay, ParticleGalaxyFromAfar)
{
    if (CSkyChart::particleGalaxySize() == 0) {
        EXPECT_EQ(mw_->buildParticleGalaxy(), 11070);
    }
    EXPECT_EQ(CSkyChart::particleGalaxySize(), 11070);
    mw_->layers().milkyWayIntensity = 1;

    mw_->placeObserver({100, 200, 300});
    log.draws.clear();
    mw_->drawParticleGalaxy();
    EXPECT_TRUE(log.draws.empty());

    // Above the plane: the galactic centre (8.3 kpc toward it) plus 30 kpc toward the north pole.
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec), pole = FromRADec(kPoleRA, kPoleDec);
    mw_->placeObserver({centre.x * 8300 + pole.x * 30000, centre.y * 8300 + pole.y * 30000,
                        centre.z * 8300 + pole.z * 30000});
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
    if (!std::filesystem::exists(images + "/MilkyWay/Visible-Sandivor.jpg")) GTEST_SKIP() << "no default sky data";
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
    ChartLayerKeys& k = mw_->layers();
    k.showMilkyWay = 1;
    k.milkyWayStyle = 3;
    k.showGrid = 1;
    k.gridEquatorial = 0;
    k.gridHorizon = 1;
    mw_->horizonStyle = 2;
    const int size = 384;
    const pgl::Frame frame = drawing::DrawPicture(size, size, "night-sky", [&] {
        mw_->setViewport(0, 0, size, size, 0, 0, 0, 0);
        mw_->drawSkyChart();
    });
    EXPECT_LT(mw_->getSunAltitude(), -18);
    // The galactic centre stands low in the south: brighter than the dark sky well away from it.
    const Vector3 centre = FromRADec(kCentreRA, kCentreDec);
    float x, y;
    ASSERT_TRUE(mw_->project(&centre, &x, &y));
    ASSERT_TRUE(mw_->isOnScreen(x, y));
    const uint8_t* band = frame.pixel(int(x), int(y));
    const uint8_t* dark = frame.pixel(size - 30, 30);
    EXPECT_GT(band[0] + band[1] + band[2], dark[0] + dark[1] + dark[2] + 30);
    // The ground fills the bottom.
    const uint8_t* ground = frame.pixel(size / 2 + 40, size - 5);
    EXPECT_NEAR(ground[2], mw_->horizonColor[2] * 0.5 * 255, 3);
}

}  // namespace
