// The horizon: which styles hide objects and how far the horizon dips seen from a height, which
// panorama files are usable, where panoramas are looked for, the flat ground and glow band in a
// picture, and the camera view's horizon mask and pixel opacities.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "ImageFixtures.h"
#include "TemporaryPaths.h"
#include "TestBridge.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

using defaultsky::kDeg;

using HorizonChart = drawing::BackgroundChart;

// An RGBA panorama: clear above the middle row, opaque red below.
imagefixtures::PngPicture Panorama(int width, int height)
{
    imagefixtures::PngPicture p;
    p.width = width;
    p.height = height;
    p.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const bool ground = y >= height / 2;
            p.rows.insert(p.rows.end(), {uint8_t(ground ? 255 : 0), 0, 0, uint8_t(ground ? 255 : 0)});
        }
    return p;
}

class Horizon : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A folder of its own: the tests of this fixture may run at the same time.
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = chartgl::ScratchFolder(std::string("horizon-") + test);
        horizon_ = new HorizonChart(sky.database(), folder_.c_str());
        chart.reset(horizon_);
        setViewport(kSize, kSize);
        horizon_->setMaxTextureSize(256);
        horizon_->setLocation(0, 45 * kDeg, 0);
        horizon_->setDisplayCoordSystem(kCoordHorizon);
        horizon_->setDisplayCenter(kCoordHorizon, 180 * kDeg, 0, 0);
        horizon_->setFieldOfView(90 * kDeg);
        horizon_->editableMechanics().setRefractionOn(false);
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        testbridge::SetFolderRoot(testpaths::TemporaryPath("zenithara-test"));
        testbridge::SetCameraFrame(0, 0, 0, nullptr);
    }
    Vector3 direction(double azimuth, double altitude) const
    {
        Vector3 local, v;
        SphericalToCartesian(&local, azimuth * kDeg, altitude * kDeg, 1);
        horizon_->mechanics().horizonToFundamental(&local, &v);
        return v;
    }
    pgl::Frame draw(const char* name)
    {
        return drawing::DrawPicture(kSize, kSize, name, [&] { horizon_->drawHorizonPanorama(); });
    }
    static constexpr int kSize = 128;
    std::string folder_;
    HorizonChart* horizon_ = nullptr;
};

TEST_F(Horizon, StylesThatHideAndTheDipFromAHeight)
{
    const Vector3 low = direction(180, -1), high = direction(180, 1);
    for (int style : {0, 1, 2, 3, 4}) {
        horizon_->changeDocument([&](ChartDocument& d) { d.horizonStyle = style; });
        EXPECT_EQ(horizon_->isBelowHorizon(&low), style >= 3) << style;
        EXPECT_FALSE(horizon_->isBelowHorizon(&high)) << style;
    }
    horizon_->changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    EXPECT_FALSE(horizon_->isBelowHorizon(&low));
    horizon_->changeDocument([&](ChartDocument& d) { d.showHorizon = 1; });

    // Refraction lifts a direction a third of a degree below the horizon into view.
    const Vector3 grazing = direction(180, -0.3);
    EXPECT_TRUE(horizon_->isBelowHorizon(&grazing));
    horizon_->editableMechanics().setRefractionOn(true);
    EXPECT_FALSE(horizon_->isBelowHorizon(&grazing));
    horizon_->editableMechanics().setRefractionOn(false);

    // From 10 km up the horizon dips by acos(R / (R + h)), about 3.21 degrees.
    horizon_->setLocation(0, 45 * kDeg, 10000);
    const double dip = std::acos(6378.14 / 6388.14) / kDeg;
    EXPECT_NEAR(dip, 3.2056, 1e-3);
    const Vector3 above = direction(90, -dip + 0.02), below = direction(90, -dip - 0.02);
    EXPECT_FALSE(horizon_->isBelowHorizon(&above));
    EXPECT_TRUE(horizon_->isBelowHorizon(&below));
}

TEST_F(Horizon, UsablePanoramaFiles)
{
    struct Case {
        const char* name;
        int width, height, colorType, depth;
        bool valid;
    } cases[] = {
        {"good.png", 64, 32, PNG_COLOR_TYPE_RGBA, 8, true},
        {"largest.png", 256, 128, PNG_COLOR_TYPE_RGBA, 8, true},
        {"too-large.png", 512, 256, PNG_COLOR_TYPE_RGBA, 8, false},
        {"not-2-to-1.png", 64, 31, PNG_COLOR_TYPE_RGBA, 8, false},
        {"not-power.png", 48, 24, PNG_COLOR_TYPE_RGBA, 8, false},
        {"rgb.png", 64, 32, PNG_COLOR_TYPE_RGB, 8, false},
        {"deep.png", 64, 32, PNG_COLOR_TYPE_RGBA, 16, false},
    };
    for (const Case& c : cases) {
        imagefixtures::PngPicture p;
        p.width = c.width;
        p.height = c.height;
        p.colorType = c.colorType;
        p.bitDepth = c.depth;
        const int channels = c.colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
        p.rows.assign(size_t(c.width) * c.height * channels * (c.depth / 8), 0);
        ASSERT_TRUE(imagefixtures::WritePng(folder_ + "/" + c.name, p)) << c.name;
        // Found below the image folder by its name, or by its whole path.
        EXPECT_EQ(horizon_->isValidHorizonImage((std::string("/") + c.name).c_str()), c.valid) << c.name;
        EXPECT_EQ(horizon_->isValidHorizonImage((folder_ + "/" + c.name).c_str()), c.valid) << c.name;
    }
    ASSERT_TRUE(imagefixtures::WriteJpeg(folder_ + "/photo.jpg", 64, 32, 3, std::vector<uint8_t>(64 * 32 * 3, 0)));
    EXPECT_FALSE(horizon_->isValidHorizonImage("/photo.jpg"));
    imagefixtures::WriteBytes(folder_ + "/cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
    EXPECT_FALSE(horizon_->isValidHorizonImage("/cut.png"));
    EXPECT_FALSE(horizon_->isValidHorizonImage("/missing.png"));
}

TEST_F(Horizon, FlatGroundAndGlowBandByNight)
{
    horizon_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    const pgl::Frame frame = draw("flat");
    // The horizon crosses the middle of the view; below it the ground at half its colour.
    const uint8_t* ground = frame.pixel(kSize / 2, kSize - 8);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(ground[i], horizon_->style().horizonColor[i] * 0.5 * 255, 2) << i;
    // Above it the grey glow band, brightest just above the horizon and gone by 45 degrees.
    const int nearHorizon = frame.pixel(kSize / 2, kSize / 2 - 4)[1];
    const int higher = frame.pixel(kSize / 2, kSize / 2 - 30)[1];
    EXPECT_GT(nearHorizon, 40);
    EXPECT_LT(higher, nearHorizon);
    EXPECT_LE(frame.pixel(kSize / 2, 2)[1], 2);

    // Without the glow the sky above stays as it was.
    horizon_->changeDocument([&](ChartDocument& d) { d.showHorizonGlow = 0; });
    const pgl::Frame plain = draw("flat-no-glow");
    EXPECT_EQ(plain.pixel(kSize / 2, kSize / 2 - 4)[1], 0);
}

// The ground's grid of directions follows time and place and is kept between frames of the same
// sky; each chart keeps its own, so a chart elsewhere drawing its ground in between leaves the next
// frame of the first chart as it was.
TEST_F(Horizon, EachChartKeepsTheGridOfItsGround)
{
    horizon_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    const pgl::Frame first = draw("ground-first");
    horizon_->setSkyChanged(false);

    HorizonChart other(sky.database(), folder_.c_str());
    other.setViewport(0, 0, kSize, kSize, 0, 0, 0, 0);
    other.setMaxTextureSize(256);
    other.setLocation(120 * kDeg, -30 * kDeg, 0);
    other.setDisplayCoordSystem(kCoordHorizon);
    other.setDisplayCenter(kCoordHorizon, 0, 0, 0);
    other.setFieldOfView(90 * kDeg);
    other.editableMechanics().setRefractionOn(false);
    other.changeDocument([&](ChartDocument& d) { d.horizonStyle = 3; });
    drawing::DrawPicture(kSize, kSize, "ground-other", [&] { other.drawHorizonPanorama(); });

    const pgl::Frame again = draw("ground-again");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first.rgba == again.rgba) << "the first chart's ground moved";
}

TEST_F(Horizon, PanoramaIsLookedForAndDrawn)
{
    horizon_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 4; });
    horizon_->changeDocument([&](ChartDocument& d) { d.showHorizonGlow = 0; });
    std::filesystem::create_directories(folder_ + "/Horizons/Moon");
    ASSERT_TRUE(imagefixtures::WritePng(folder_ + "/Horizons/Moon/lunar.png", Panorama(64, 32)));

    // On the Earth the Moon's subfolder is not searched: the ground stays flat.
    horizon_->setHorizonTexture("lunar.png");
    const pgl::Frame flat = draw("panorama-missing");
    EXPECT_FALSE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));
    EXPECT_FALSE(horizon_->horizonTextureChanged());
    const uint8_t* g = flat.pixel(kSize / 2, kSize - 8);
    EXPECT_NEAR(g[2], horizon_->style().horizonColor[2] * 0.5 * 255, 2);

    // Standing on the Moon it is found there; the red ground shows at a quarter brightness.
    const SkyObjectID moon = sky.bodyID(10);
    horizon_->editableMechanics().setHomeObjectID(&moon);
    horizon_->setHorizonTexture("other.png");
    horizon_->setHorizonTexture("lunar.png");
    const pgl::Frame lunar = draw("panorama-moon");
    ASSERT_TRUE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));
    const uint8_t* p = lunar.pixel(kSize / 2, kSize - 8);
    EXPECT_NEAR(p[0], 0.25 * 255, 3);
    EXPECT_EQ(p[1], 0);
    // Its clear upper half lets the sky through.
    EXPECT_EQ(lunar.pixel(kSize / 2, 8)[0], 0);

    // A name in the Documents folder.
    const std::string root = chartgl::ScratchFolder("horizon-root");
    std::filesystem::create_directories(root + "/Documents");
    ASSERT_TRUE(imagefixtures::WritePng(root + "/Documents/mine.png", Panorama(64, 32)));
    testbridge::SetFolderRoot(root);
    horizon_->setHorizonTexture("${Documents}/mine.png");
    horizon_->setDaylight(1);
    const pgl::Frame mine = draw("panorama-documents");
    EXPECT_TRUE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));
    EXPECT_GT(mine.pixel(kSize / 2, kSize - 8)[0], 250);
}

TEST_F(Horizon, MissingPanoramaIsLookedForOnceUntilItsNameIsSetAgain)
{
    horizon_->changeDocument([](ChartDocument& d) { d.horizonStyle = 4; });
    std::filesystem::create_directories(folder_ + "/Horizons");
    horizon_->setHorizonTexture("later.png");
    draw("panorama-later-missing");
    EXPECT_FALSE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));

    // The frames after the one that found no file do not look on disk again.
    ASSERT_TRUE(imagefixtures::WritePng(folder_ + "/Horizons/later.png", Panorama(64, 32)));
    draw("panorama-later-not-looked-for");
    EXPECT_FALSE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));

    // Naming it again looks again.
    horizon_->setHorizonTexture("other.png");
    horizon_->setHorizonTexture("later.png");
    draw("panorama-later-found");
    EXPECT_TRUE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));
}

TEST_F(Horizon, PanoramaNamesOpenNothingOutsideTheProgramsFolders)
{
    // A picture of the user's beside the program's folders, and the names a settings document
    // may carry to reach it: a path, "..", a link inside Horizons, and ".." after ${Documents}.
    horizon_->changeDocument([&](ChartDocument& d) { d.horizonStyle = 4; });
    const std::string root = chartgl::ScratchFolder("horizon-outside-root");
    std::filesystem::create_directories(root + "/Documents");
    std::filesystem::create_directories(folder_ + "/Horizons");
    std::filesystem::create_directories(folder_ + "/private");
    const std::string secret = folder_ + "/private/secret.png";
    ASSERT_TRUE(imagefixtures::WritePng(secret, Panorama(64, 32)));
    std::error_code ignored;
    std::filesystem::create_symlink(secret, folder_ + "/Horizons/link.png", ignored);
    ASSERT_TRUE(imagefixtures::WritePng(folder_ + "/Horizons/own.png", Panorama(64, 32)));
    testbridge::SetFolderRoot(root);
    std::string documentsToSecret = "${Documents}/";
    for (int i = 0; i < 16; i++) documentsToSecret += "../";
    documentsToSecret += secret.substr(1);
    const std::string names[] = {secret, "../private/secret.png", "link.png", documentsToSecret};
    for (const std::string& name : names) {
        horizon_->setHorizonTexture("own.png");
        horizon_->setHorizonTexture(name.c_str());
        draw("panorama-outside");
        EXPECT_FALSE(TextureIsLoaded(&horizon_->horizonPanoramaTexture())) << name;
    }
    // The program's own panorama still opens.
    horizon_->setHorizonTexture("own.png");
    draw("panorama-own");
    EXPECT_TRUE(TextureIsLoaded(&horizon_->horizonPanoramaTexture()));
}

TEST_F(Horizon, CameraMaskAndPixelOpacity)
{
    horizon_->setSunAltitude(-30);
    // No mask yet: the camera covers everything.
    EXPECT_EQ(horizon_->cameraPixelAlpha(1, 1, 0, 0, 0), 255);

    // A camera frame of 100 x 100 pixels: an 11 x 11 grid. The view looks at the horizon, so the
    // upper rows lie above it and the lower ones below.
    float** mask = horizon_->buildHorizonMask(11, 11);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[1][5], 1.0f);
    EXPECT_EQ(mask[9][5], 0.0f);
    const float edge = horizon_->horizonMaskAt(5, 5.5f);
    EXPECT_GE(edge, 0);
    EXPECT_LE(edge, 1);

    struct Case {
        float opacity, gy, r, g, b, alpha;
    } cases[] = {
        {0.0f, 9, 0, 0, 0, 255},  // below the horizon always opaque
        {0.0f, 1, 0, 0, 0, 127.5f},  // opacity 0: half transparent whatever the colour
        {0.0f, 1, 250, 250, 250, 127.5f}, {1.0f, 1, 0, 0, 0, 255},  // opacity 1: opaque
        {0.5f, 1, 5, 5, 5, 127.5f},  // by night dark pixels count as sky
        {0.5f, 1, 100, 100, 100, 255},  // and bright ones as foreground
    };
    for (const Case& c : cases) {
        horizon_->setCameraOpacity(c.opacity);
        EXPECT_FLOAT_EQ(horizon_->cameraPixelAlpha(5, c.gy, c.r, c.g, c.b), c.alpha)
            << c.opacity << " " << c.gy << " " << c.r;
    }
}

}  // namespace
