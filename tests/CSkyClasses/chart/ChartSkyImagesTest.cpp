// Photographs on the sky: corners where the gnomonic projection puts them (ERFA as the oracle),
// the deep-sky index with its damaged rows, the exposure and fade rules, the single sky image
// dimming the photographs, and the user images fetched once through the loader.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "TestChart.h"

#include <erfa.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using defaultsky::kDeg;
constexpr double kArcSec = kDeg / 3600;
constexpr int kWidthChartSkyImages = 400, kHeightChartSkyImages = 300;  // viewport diagonal 500 pixels

void ExpectDirection(const Vector3& v, double ra, double dec, double tolerance, const char* what)
{
    Vector3 u;
    SphericalToCartesian(&u, ra, dec, 1.0);
    EXPECT_LT(AngularSeparation(&v, &u), tolerance) << what;
}

// An image's tangent-plane corner (x along the image width, y along its height) turned by the
// image's rotation: the standard coordinates ERFA takes.
void TangentCorner(double x, double y, double rotation, double* xi, double* eta)
{
    *xi = x * std::cos(rotation) - y * std::sin(rotation);
    *eta = x * std::sin(rotation) + y * std::cos(rotation);
}

TEST(SkyImageCorners, LieWhereTheGnomonicProjectionPutsThem)
{
    struct Case {
        double ra, dec, rotation, scale;  // degrees, arc seconds per pixel
        int64_t width, height;
    } cases[] = {
        {10.68, 41.27, 0, 2.0, 1200, 800},  // near the Andromeda galaxy, no rotation
        {83.82, -5.39, 30, 1.5, 2000, 1000},  // Orion nebula, turned
        {201.37, -43.02, 275, 10, 640, 480},  // southern, rotation past 270 degrees
        {359.9, 89.0, 120, 30, 900, 900},  // next to the pole, across 0h
    };
    for (const Case& c : cases) {
        Vector3 corners[4];
        const double ra = c.ra * kDeg, dec = c.dec * kDeg, rot = c.rotation * kDeg, p = c.scale * kArcSec;
        ImageCornerVectors(c.width, c.height, corners, ra, dec, rot, p);
        const double a = c.width * p / 2, b = c.height * p / 2;
        const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; i++) {
            double xi, eta, cra, cdec;
            TangentCorner(signs[i][0] * a, signs[i][1] * b, rot, &xi, &eta);
            eraTpsts(xi, eta, ra, dec, &cra, &cdec);
            EXPECT_NEAR(VectorLength(&corners[i]), 1.0, 1e-12);
            ExpectDirection(corners[i], cra, cdec, 1e-9, ("corner " + std::to_string(i + 1)).c_str());
        }
    }
}

// A white picture of the size, written through the project's own image writer.
void WriteWhitePng(const std::string& path, int width, int height)
{
    GImage* image = GImageNew(width, height, 32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < height; y++) std::memset(image->pixels + size_t(y) * image->rowBytes, 255, size_t(width) * 4);
    ASSERT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
}

class DeepSkyIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDeepSkyImageIndex();
        folder_ = chartgl::ScratchFolder("deepsky-index");
    }
    void TearDown() override { ClearDeepSkyImageIndex(); }
    int read(const std::string& text, const char* prefix = nullptr)
    {
        chartgl::WriteTextFile(folder_ + "/Index.txt", text);
        return ReadDeepSkyImageIndex((folder_ + "/Index.txt").c_str(), prefix);
    }
    std::string folder_;
};

TEST_F(DeepSkyIndex, MissingFileGivesZeroAndAnEmptyTable)
{
    EXPECT_EQ(ReadDeepSkyImageIndex((folder_ + "/none.txt").c_str(), nullptr), 0);
    EXPECT_EQ(DeepSkyImageCount(), 0);
}

TEST_F(DeepSkyIndex, DamagedRowsAreRefusedAndGoodOnesKept)
{
    const std::string long_path(300, 'x');
    const std::string text =
        "15s/M42.jpg\tM 42\t2000\t05 35 17.3\t-05 23 28\t10\t1.5\t2000\t1000\n"  // kept
        "15s/bad-dec.jpg\tX\t2000\t01 00 00\t90 00 00\t0\t1\t10\t10\n"  // dec of exactly 90
        "\tNo path\t2000\t01 00 00\t10 00 00\t0\t1\t10\t10\n"  // empty path
        "15s/bad-rot.jpg\tX\t2000\t01 00 00\t10 00 00\t360\t1\t10\t10\n"  // rotation of 360
        "15s/bad-ra.jpg\tX\t2000\t24 00 00\t10 00 00\t0\t1\t10\t10\n"  // 24h
        + long_path + "\tToo long\t2000\t01 00 00\t10 00 00\t0\t1\t10\t10\n" +  // over the line buffer
        "15s/south.jpg\tS\t2000\t00 30 00\n"  // cut short: zeros
        "15s/no-epoch.jpg\tE\t\t01 00 00\t10 00 00\t0\t1\t10\t10\n"  // no epoch: not year 0
        "15s/inf-epoch.jpg\tE\tinf\t01 00 00\t10 00 00\t0\t1\t10\t10\n"  // no place at all
        "15s/far-epoch.jpg\tE\t1e300\t01 00 00\t10 00 00\t0\t1\t10\t10\n"
        "15s/nan-scale.jpg\tE\t2000\t01 00 00\t10 00 00\t0\tnan\t10\t10\n"
        "15s/minus.jpg\tN\t2000\t12 00 00\t-00 30 00\t0\t1\t10\t10\n";  // keeps its sign
    ASSERT_EQ(read(text, "sub"), 1);
    ASSERT_EQ(DeepSkyImageCount(), 3);
    const SkyImageRecord* m42 = DeepSkyImage(0);
    EXPECT_STREQ(m42->path, "sub/15s/M42.jpg");
    EXPECT_STREQ(m42->object.name, "M 42");
    EXPECT_NEAR(m42->ra, (5 + 35 / 60.0 + 17.3 / 3600) * 15 * kDeg, 1e-12);
    EXPECT_NEAR(m42->dec, -(5 + 23 / 60.0 + 28 / 3600.0) * kDeg, 1e-12);
    EXPECT_NEAR(m42->rotation, 10 * kDeg, 1e-12);
    EXPECT_NEAR(m42->pixelScale, 1.5 * kArcSec, 1e-15);
    EXPECT_EQ(m42->width, 2000);
    EXPECT_EQ(m42->height, 1000);
    // A row cut short keeps zeros for what it lacks (and is later skipped for its 0h 0 degrees).
    EXPECT_STREQ(DeepSkyImage(1)->path, "sub/15s/south.jpg");
    EXPECT_EQ(DeepSkyImage(1)->dec, 0);
    EXPECT_NEAR(DeepSkyImage(2)->dec, -0.5 * kDeg, 1e-12);
    // Read once: a second call keeps the table.
    EXPECT_EQ(read("15s/other.jpg\tO\t2000\t01 00 00\t10 00 00\t0\t1\t10\t10\n"), 1);
    EXPECT_EQ(DeepSkyImageCount(), 3);
}

TEST_F(DeepSkyIndex, OlderEpochsArePrecessedToJ2000)
{
    // B1950 place of the Orion nebula; the J2000 centre and corners come from the IAU 1976
    // precession matrix of ERFA (transposed: from the epoch back to J2000).
    ASSERT_EQ(read("15s/M42.jpg\tM 42\t1950\t05 32 49\t-05 25 00\t0\t2\t600\t400\n"
                   "15s/M42b.jpg\tM 42\t1950\t05 32 49\t-05 25 00\t0\t2\t600\t400\n"),
              1);
    ASSERT_EQ(DeepSkyImageCount(), 2);
    const double ra = (5 + 32 / 60.0 + 49 / 3600.0) * 15 * kDeg, dec = -(5 + 25 / 60.0) * kDeg;
    double djm0, djm, rp[3][3], p[3], q[3];
    eraEpb2jd(1950, &djm0, &djm);
    eraPmat76(djm0, djm, rp);
    eraS2c(ra, dec, p);
    eraTrxp(rp, p, q);
    double ra2000, dec2000;
    eraC2s(q, &ra2000, &dec2000);
    for (int k = 0; k < 2; k++) {
        const SkyImageRecord* r = DeepSkyImage(k);
        EXPECT_NEAR(r->ra, eraAnp(ra2000), 0.05 * kArcSec);
        EXPECT_NEAR(r->dec, dec2000, 0.05 * kArcSec);
        Vector3 corners[4];
        ImageCornerVectors(600, 400, corners, ra, dec, 0, 2 * kArcSec);
        double c[3] = {corners[0].x, corners[0].y, corners[0].z}, c2000[3], cra, cdec;
        eraTrxp(rp, c, c2000);
        eraC2s(c2000, &cra, &cdec);
        ExpectDirection(r->corners[0], cra, cdec, 0.05 * kArcSec, "first corner");
    }
}

struct ImageChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    using TestChart::drawDeepSkyImages;
    using TestChart::drawSkyImage;
    using TestChart::drawUserImages;
    using TestChart::releaseAllTextures;
    void setDaylight(float d) { layers().sky.state.daylight = d; }
    void setReload(bool on) { frame_.reloadTextures = on ? 1 : 0; }
};

// The chart over an image folder of white pictures, gnomonic, centred on the place of the test
// images, in a 400 x 300 viewport.
class SkyImagePass : public drawing::ChartDrawing {
protected:
    static constexpr double kRA = 83.8 * kDeg, kDec = -5.4 * kDeg;
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClearDeepSkyImageIndex();
        ClearUserImages();
        folder_ = chartgl::ScratchFolder("sky-images");
        std::filesystem::create_directories(folder_ + "/DeepSky/4s");
        std::filesystem::create_directories(folder_ + "/DeepSky/15s");
        WriteWhitePng(folder_ + "/DeepSky/4s/a.png", 64, 32);
        WriteWhitePng(folder_ + "/DeepSky/15s/a.png", 64, 32);
        c_ = new ImageChart(sky.database(), folder_.c_str());
        chart.reset(c_);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
        setViewport(kWidthChartSkyImages, kHeightChartSkyImages);
        chart->setProjection(kProjectionGnomonic);
        chart->setDisplayCenter(kCoordEquatorial, kRA, kDec, 0);
        c_->setReload(false);
    }
    void TearDown() override
    {
        if (c_) {
            c_->setSkyImage(nullptr);
            c_->releaseAllTextures(true);
        }
        ChartDrawing::TearDown();
        chart.reset();
        ClearDeepSkyImageIndex();
        ClearUserImages();
    }
    // A field whose screen resolution is the given arc seconds per pixel.
    void setResolution(double arcsecPerPixel)
    {
        chart->setFieldOfView(1 * kDeg);
        const double s = std::fabs(chart->mechanics().getScaleX());
        chart->setFieldOfView(2 * std::atan(std::tan(0.5 * kDeg) * arcsecPerPixel * kArcSec / s));
        ASSERT_NEAR(std::fabs(chart->mechanics().getScaleX()) / kArcSec, arcsecPerPixel, 0.01 * arcsecPerPixel);
    }
    // An index row for an image centred at the display centre whose screen diagonal is the
    // fraction of the viewport diagonal at the chart's resolution (gnomonic: tangent / scale).
    std::string row(const char* path, double fraction)
    {
        const double s = std::fabs(chart->mechanics().getScaleX());
        const double diagonalPixels = fraction * std::hypot(kWidthChartSkyImages, kHeightChartSkyImages);
        // A 2:1 image: diagonal = sqrt(5) * height in tangent units.
        const double heightTangent = diagonalPixels * s / std::sqrt(5.0);
        const double scaleArcsec = heightTangent / 500 / kArcSec;
        char line[200];
        std::snprintf(line, sizeof line, "%s\tTest\t2000\t05 35 12\t-05 24 00\t0\t%.9f\t1000\t500\n", path,
                      scaleArcsec);
        return line;
    }
    void readIndex(const std::string& text)
    {
        chartgl::WriteTextFile(folder_ + "/Index.txt", text);
        ASSERT_EQ(ReadDeepSkyImageIndex((folder_ + "/Index.txt").c_str(), nullptr), 1);
    }
    // The red value at the viewport centre after the pass.
    template <typename Pass>
    int centreAfter(Pass pass)
    {
        drawing::Offscreen target(kWidthChartSkyImages, kHeightChartSkyImages);
        EXPECT_TRUE(target.complete());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        pass();
        pgl::Frame frame = target.read();
        const uint8_t* p = frame.pixel(kWidthChartSkyImages / 2, kHeightChartSkyImages / 2);
        return p ? p[0] : -1;
    }
    int deepSkyCentre()
    {
        return centreAfter([&] { c_->drawDeepSkyImages(); });
    }

    std::string folder_;
    ImageChart* c_ = nullptr;
};

TEST_F(SkyImagePass, ExposureFollowsTheScreenResolution)
{
    struct Case {
        double arcsec;
        const char* exposure;
    } cases[] = {{3, "4s"}, {5, "8s"}, {10, "15s"}, {20, "30s"}, {45, "60s"}, {90, "120s"}};
    for (const Case& c : cases) {
        setResolution(c.arcsec);
        EXPECT_STREQ(c_->deepSkyImageExposure(), c.exposure) << c.arcsec;
    }
    // At 10" per pixel the 15s photograph is loaded and the 4s one left unloaded.
    setResolution(10);
    readIndex(row("4s/a.png", 0.5) + row("15s/a.png", 0.5));
    EXPECT_EQ(deepSkyCentre(), 255);
    EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(0)->texture));
    EXPECT_TRUE(TextureIsLoaded(&DeepSkyImage(1)->texture));
    // Zoomed in to 3" per pixel the roles swap and the 15s texture is freed.
    setResolution(3);
    deepSkyCentre();
    EXPECT_TRUE(TextureIsLoaded(&DeepSkyImage(0)->texture));
    EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(1)->texture));
}

TEST_F(SkyImagePass, FadesInAsTheDiagonalGrowsFromOneToThreeTwentieths)
{
    setResolution(10);
    struct Case {
        double fraction;
        int red;  // expected grey level at the centre, -1: not loaded at all
    } cases[] = {{0.04, -1}, {0.1, 128}, {0.125, 191}, {0.15, 255}, {0.5, 255}};
    for (const Case& c : cases) {
        ClearDeepSkyImageIndex();
        readIndex(row("15s/a.png", c.fraction));
        const int red = deepSkyCentre();
        if (c.red < 0) {
            EXPECT_EQ(red, 0) << c.fraction;
            EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(0)->texture)) << "tiny images are not loaded";
        } else {
            EXPECT_NEAR(red, c.red, 3) << c.fraction;
        }
        c_->releaseAllTextures(true);
    }
}

TEST_F(SkyImagePass, NothingAboveFortyFiveDegreesOrInDaylight)
{
    std::filesystem::create_directories(folder_ + "/DeepSky/120s");
    WriteWhitePng(folder_ + "/DeepSky/120s/a.png", 64, 32);
    readIndex("120s/a.png\tT\t2000\t05 35 12\t-05 24 00\t0\t200\t1000\t500\n");
    // A 55 x 28 degree photograph at a 46 degree field: large on screen, yet not drawn.
    chart->setFieldOfView(46 * kDeg);
    EXPECT_EQ(deepSkyCentre(), 0);
    chart->setFieldOfView(44 * kDeg);
    c_->setDaylight(0.6f);
    EXPECT_EQ(deepSkyCentre(), 0);
    c_->setDaylight(0.4f);
    EXPECT_EQ(deepSkyCentre(), 255);
}

TEST_F(SkyImagePass, MissingFilesAndOutOfViewImagesHoldNoTexture)
{
    setResolution(10);
    // The photograph lies at the antipode of the display centre: its corners do not project.
    readIndex(row("15s/missing.png", 0.5) + row("15s/a.png", 0.5) +
              "15s/a.png\tBehind\t2000\t17 35 12\t05 24 00\t0\t20\t1000\t500\n");
    EXPECT_EQ(deepSkyCentre(), 255);
    EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(0)->texture));
    EXPECT_TRUE(TextureIsLoaded(&DeepSkyImage(1)->texture));
    EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(2)->texture));
    // Looking away frees the texture at once.
    chart->setDisplayCenter(kCoordEquatorial, kRA + 90 * kDeg, kDec, 0);
    deepSkyCentre();
    EXPECT_FALSE(TextureIsLoaded(&DeepSkyImage(1)->texture));
}

// A sky image record over the display centre with a texture of a white picture.
SkyImageRecord* NewSkyImage(ImageChart* chart, const std::string& png, double ra, double dec, double scale)
{
    auto* r = new SkyImageRecord{};
    r->ra = ra;
    r->dec = dec;
    r->width = 1000;
    r->height = 500;
    r->pixelScale = scale;
    ImageCornerVectors(r->width, r->height, r->corners, ra, dec, 0, scale);
    GImage* image = GImageReadFile(png.c_str(), 4096);
    if (image) {
        chart->makeTexture(&r->texture, image, false);
        GImageFree(image);
    }
    return r;
}

TEST_F(SkyImagePass, SkyImageDimsThePhotographsToOnePercent)
{
    setResolution(10);
    readIndex(row("15s/a.png", 0.5));
    const double s = std::fabs(chart->mechanics().getScaleX());
    // A sky image in a far corner of the view (still on screen) so that the centre shows the
    // photograph alone.
    c_->setSkyImage(
        NewSkyImage(c_, folder_ + "/DeepSky/15s/a.png", kRA + 150 * s / std::cos(kDec), kDec + 100 * s, 0.05 * s));
    ASSERT_TRUE(c_->hasSkyImage());
    EXPECT_NEAR(deepSkyCentre(), 3, 1);  // 1 % of 255
    // Removed, the photograph is back at full brightness.
    c_->setSkyImage(nullptr);
    EXPECT_FALSE(c_->hasSkyImage());
    EXPECT_EQ(deepSkyCentre(), 255);
    // A record without a texture is not kept.
    c_->setSkyImage(new SkyImageRecord{});
    EXPECT_FALSE(c_->hasSkyImage());
}

// The frame lays the sky image onto the sky whenever one is set, with no telescope attached.
TEST_F(SkyImagePass, TheFrameDrawsTheSkyImageWithoutATelescope)
{
    setResolution(10);
    const double s = std::fabs(chart->mechanics().getScaleX());
    chart->changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 0; });
    ASSERT_EQ(chart->telescopeState().device, nullptr);
    SkyObjectID sun;
    chart->setSelectedObject(MakeSunSkyObjectID(&sun));  // the frame draws only with a selection
    auto frameCentre = [&] {
        return centreAfter([&] {
            chart->setViewport(0, 0, kWidthChartSkyImages, kHeightChartSkyImages, 0, 0, 0, 0);
            chart->drawSkyChart();
        });
    };
    c_->setSkyImage(NewSkyImage(c_, folder_ + "/DeepSky/15s/a.png", kRA, kDec, 0.1 * s));
    ASSERT_TRUE(c_->hasSkyImage());
    EXPECT_GT(frameCentre(), 200);
    c_->setSkyImage(nullptr);
    EXPECT_LT(frameCentre(), 100);
}

TEST(UserImages, AngularSizeGivesPixelsAndTheFirstImageOfAKeyStays)
{
    ClearUserImages();
    UserImage a;
    a.title = "first";
    a.angularWidth = 0.01;
    a.angularHeight = 0.005;
    a.record.ra = 1;
    a.record.dec = 0.5;
    EXPECT_TRUE(AddUserImage("k", a));
    UserImage b = a;
    b.title = "second";
    EXPECT_FALSE(AddUserImage("k", b));
    UserImage stored;
    ASSERT_TRUE(FindUserImage("k", &stored));
    EXPECT_EQ(stored.title, "first");
    EXPECT_EQ(stored.record.width, 1024);
    EXPECT_EQ(stored.record.height, 512);
    EXPECT_DOUBLE_EQ(stored.record.pixelScale, 0.01 / 1024);
    EXPECT_GT(VectorLength(&stored.record.corners[0]), 0.99);
    // Width in pixels but no height: the scale comes from the angular width.
    UserImage c;
    c.angularWidth = 0.02;
    c.record.width = 400;
    c.record.height = 300;
    EXPECT_TRUE(AddUserImage("c", c));
    ASSERT_TRUE(FindUserImage("c", &stored));
    EXPECT_DOUBLE_EQ(stored.record.pixelScale, 0.02 / 400);
    // An update without a texture is ignored.
    UpdateUserImage("k", b);
    ASSERT_TRUE(FindUserImage("k", &stored));
    EXPECT_EQ(stored.title, "first");
    ClearUserImages();
}

TEST_F(SkyImagePass, UserImagesAreRequestedOnceAndDrawnWhenTheLoaderAnswers)
{
    setResolution(10);
    chart->changeDocument([&](ChartDocument& d) { d.showUserImages = 1; });
    const double s = std::fabs(chart->mechanics().getScaleX());
    UserImage u;
    u.record.ra = kRA;
    u.record.dec = kDec;
    u.angularWidth = 300 * s;
    u.angularHeight = 150 * s;
    ASSERT_TRUE(AddUserImage("pic", u));
    // The loader answers at once from inside the pass: no deadlock, the key is requested once.
    std::vector<std::pair<std::string, float>> calls;
    const std::string png = folder_ + "/DeepSky/15s/a.png";
    SetUserImageDataLoader([&](const std::string& key, float resolution) {
        calls.push_back({key, resolution});
        UserImage loaded;
        ASSERT_TRUE(FindUserImage(key, &loaded));
        if (calls.size() == 1) {
            GImage* image = GImageReadFile(png.c_str(), 4096);
            ASSERT_NE(image, nullptr);
            c_->makeTexture(&loaded.record.texture, image, false);
            GImageFree(image);
        }
        UpdateUserImage(key, loaded);
    });
    EXPECT_EQ(centreAfter([&] { c_->drawUserImages(); }), 0) << "no pixels yet in the first frame";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "pic");
    EXPECT_NEAR(calls[0].second, s, 1e-9);
    EXPECT_EQ(centreAfter([&] { c_->drawUserImages(); }), 255);
    EXPECT_EQ(calls.size(), 1u);
    // Above 45 degrees nothing is drawn and nothing requested.
    chart->setFieldOfView(50 * kDeg);
    EXPECT_EQ(centreAfter([&] { c_->drawUserImages(); }), 0);
    // Reloading after a context loss asks again; a failed answer (no texture) keeps the key
    // requested, so it is not asked a third time.
    setResolution(10);
    c_->releaseAllTextures(false);
    c_->drawUserImages();
    c_->drawUserImages();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SkyImagePass, PictureOfATurnedPhotograph)
{
    setResolution(10);
    // A picture with a red top half, so that its orientation shows.
    GImage* image = GImageNew(64, 32, 32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t* p = image->pixels + size_t(y) * image->rowBytes + 4 * x;
            p[0] = 255;
            p[1] = p[2] = y < 16 ? 40 : 255;
            p[3] = 255;
        }
    ASSERT_EQ(GImageWriteFile(image, (folder_ + "/DeepSky/15s/b.png").c_str()), 1);
    GImageFree(image);
    readIndex("15s/b.png\tTurned\t2000\t05 35 12\t-05 24 00\t30\t2\t1000\t500\n");
    pgl::Frame frame = drawing::DrawPicture(kWidthChartSkyImages, kHeightChartSkyImages, "sky-image",
                                            [&] { c_->drawDeepSkyImages(); });
    // The projected corners bound the lit pixels: the centre lit, the viewport corners dark.
    float x[4], y[4];
    for (int i = 0; i < 4; i++) ASSERT_TRUE(chart->mechanics().project(&DeepSkyImage(0)->corners[i], &x[i], &y[i]));
    EXPECT_GT(frame.pixel(kWidthChartSkyImages / 2, kHeightChartSkyImages / 2)[0], 200);
    EXPECT_EQ(frame.pixel(2, 2)[0], 0);
    EXPECT_EQ(frame.pixel(kWidthChartSkyImages - 3, kHeightChartSkyImages - 3)[0], 0);
    // Just inside each projected corner the picture is lit; just outside it is dark.
    for (int i = 0; i < 4; i++) {
        const float cx = kWidthChartSkyImages / 2.0f, cy = kHeightChartSkyImages / 2.0f;
        const float ix = cx + 0.9f * (x[i] - cx), iy = cy + 0.9f * (y[i] - cy);
        const float ox = cx + 1.1f * (x[i] - cx), oy = cy + 1.1f * (y[i] - cy);
        EXPECT_GT(frame.pixel(int(ix), int(iy))[0], 200) << "inside corner " << i + 1;
        if (ox >= 0 && ox < kWidthChartSkyImages && oy >= 0 && oy < kHeightChartSkyImages) {
            EXPECT_EQ(frame.pixel(int(ox), int(oy))[0], 0) << "outside corner " << i + 1;
        }
    }
}

}  // namespace
