// The phone camera's front end: the brightness check, the star finder's settings and cut, saved
// frames, predictions, a dock frame solved against the renderer's truth (ERFA), and the telescope
// position and calibration after a solve.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "A3Image.h"
#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "DockFrames.h"
#include "MissingPeer.h"
#include "SkyImage.h"
#include "SkyMath.h"
#include "SurveyFrames.h"
#include "SyntheticStarField.h"

namespace {

constexpr double kDegSkyImage = M_PI / 180;

// A log stream in memory.
struct Log {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    ~Log()
    {
        std::fclose(stream);
        std::free(text);
    }
    std::string str()
    {
        std::fflush(stream);
        return std::string(text, size);
    }
};

struct Star {
    double x, y, peak;
};

// A grey frame of the background with Gaussian stars (sigma 1.5 pixels).
std::vector<uint8_t> FrameSkyImage(int width, int height, double background, const std::vector<Star>& stars,
                                   double noise = 0)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 1);
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            double v = background + noise * gauss(random);
            for (const Star& s : stars) {
                const double d2 = (c - s.x) * (c - s.x) + (r - s.y) * (r - s.y);
                if (d2 < 100) v += s.peak * std::exp(-d2 / (2 * 1.5 * 1.5));
            }
            pixels[size_t(r) * size_t(width) + size_t(c)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return pixels;
}

struct ImageDeleter {
    CSkyMechanics* sky;
    void operator()(A3Image* image) const { SkyImageFree(*sky, image); }
};
using ImagePtr = std::unique_ptr<A3Image, ImageDeleter>;

class SkyImageTest : public ::testing::Test {
protected:
    CSkyMechanics sky{nullptr};
    ImagePtr Make(const std::vector<uint8_t>& pixels, int width, int height, FILE* log = nullptr,
                  const char* path = nullptr, double azimuth = INFINITY, double altitude = INFINITY,
                  double roll = INFINITY)
    {
        return ImagePtr(SkyImageCreate(sky, width, height, 1, pixels.data(), false, false, false, 40 * kDegSkyImage,
                                       azimuth, altitude, roll, 1.0, log, path, 800),
                        ImageDeleter{&sky});
    }
};

TEST_F(SkyImageTest, BrightOrFlatFramesAreRejected)
{
    struct Case {
        const char* what;
        int median, above, low;
        int expected;  // -1 rejected, else searched (0 objects)
    } cases[] = {
        {"median 193", 193, 194, 192, -1},
        {"median 192, contrast 2", 192, 193, 191, 0},
        {"contrast 1", 100, 101, 100, -1},
    };
    for (const Case& c : cases) {
        // The solver's median is the last grey level below which fewer than half the pixels lie:
        // 40% at the median, 60% one above, one pixel at the low value.
        std::vector<uint8_t> pixels(200 * 200, uint8_t(c.above));
        for (int i = 0; i < 200 * 80; i++) pixels[size_t(i)] = uint8_t(c.median);
        pixels.back() = uint8_t(c.low);
        Log log;
        ImagePtr image = Make(pixels, 200, 200, log.stream);
        A3Stats stats;
        EXPECT_EQ(SkyImageFindStars(sky, image.get(), &stats, 0, 0, 0), c.expected) << c.what;
        const bool logged = log.str().find("Image too bright (median=" + std::to_string(c.median) +
                                           ") or has insufficient contrast") != std::string::npos;
        EXPECT_EQ(logged, c.expected == -1) << c.what << ": " << log.str();
    }
}

TEST_F(SkyImageTest, SettingsFollowTheFrameSize)
{
    struct Case {
        int width, height;
        int radius, annulus, searchedRows, matchRadius;
    } cases[] = {{720, 1280, 6, 12, 1120, 6}, {1280, 720, 6, 12, 630, 6}, {199, 150, 0, 1, 131, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height), 20);
        ImagePtr image = Make(pixels, c.width, c.height);
        const A3FindParams p = SkyImageFindSettings(image.get(), 0);
        EXPECT_EQ(p.objectRadius, c.radius) << c.width;
        EXPECT_EQ(p.annulusRadius, c.annulus) << c.width;
        EXPECT_EQ(p.height, c.searchedRows) << c.width;
        A3MatchParams match = {};
        match.timeLimit = 1;
        EXPECT_EQ(SkyImageIdentify(sky, image.get(), &match, -M_PI / 2, 4.5f), 0);
        EXPECT_EQ(match.matchRadius, c.matchRadius) << c.width;
    }
}

TEST_F(SkyImageTest, BottomEighthIsNeverSearchedAndTheBrightestTwentyAreKept)
{
    // 25 stars of different brightness in the top rows, one bright star at row 1125 (below the
    // searched rows of a 720 x 1280 frame) and one at row 1100 (inside them).
    std::vector<Star> stars;
    for (int i = 0; i < 25; i++) stars.push_back({60.0 + 25 * i, 100.0 + 30 * i, 40.0 + 6 * i});
    stars.push_back({300, 1125, 200});
    stars.push_back({500, 1100, 30});
    const std::vector<uint8_t> pixels = FrameSkyImage(720, 1280, 20, stars, 1.0);
    Log log;
    ImagePtr image = Make(pixels, 720, 1280, log.stream);
    A3Stats stats;
    ASSERT_EQ(SkyImageFindStars(sky, image.get(), &stats, 0, 0, 0), 20);
    EXPECT_NE(log.str().find("Found 20 objects.\n"), std::string::npos);
    for (int k = 0; k < image->objectCount; k++) {
        const A3Object& o = image->objects[k];
        EXPECT_LT(o.y, 1120) << "an object in the bottom eighth";
        // The five faintest of the 25 (and the faint one at row 1100) are cut.
        const int i = int(std::lround((o.x - 60) / 25));
        EXPECT_GE(i, 5) << o.x << ", " << o.y;
    }
}

TEST_F(SkyImageTest, SavedFramesAreGreyPngsAndLogged)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "skyimage-save";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> pixels = FrameSkyImage(64, 48, 30, {{20, 20, 100}});
    const std::string png = (folder / "IMG_1.png").string();
    const std::string missing = (folder / "no-such-folder" / "IMG_2.png").string();
    {
        Log log;
        ImagePtr image = Make(pixels, 64, 48, log.stream, png.c_str());
        EXPECT_NE(log.str().find("Saved " + png + "\n"), std::string::npos) << log.str();
        EXPECT_STREQ(image->name, png.c_str());
        std::ifstream in(png, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
        EXPECT_EQ((bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19]), 64);
        EXPECT_EQ((bytes[20] << 24 | bytes[21] << 16 | bytes[22] << 8 | bytes[23]), 48);
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], 0) << "grey colour type";
    }
    {
        Log log;
        ImagePtr image = Make(pixels, 64, 48, log.stream, missing.c_str());
        EXPECT_NE(log.str().find("Failed to save " + missing + "\n"), std::string::npos) << log.str();
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SkyImageTest, AnyInfinitePredictionMeansABlindSolve)
{
    sky.setLocation(-105 * kDegSkyImage, 40 * kDegSkyImage, 0);
    sky.setJulianDate(2461056.4167);
    const std::vector<uint8_t> pixels(100 * 100, 20);
    const double predictions[][3] = {
        {INFINITY, 0.5, 0.1}, {1.0, -INFINITY, 0.1}, {1.0, 0.5, INFINITY}, {1.0, 0.5, 0.1}};
    for (const auto& p : predictions) {
        ImagePtr image = Make(pixels, 100, 100, nullptr, nullptr, p[0], p[1], p[2]);
        const bool predicted = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        EXPECT_EQ(std::isfinite(image->centerRA), predicted);
        EXPECT_EQ(std::isfinite(image->centerDec), predicted);
    }
}

// A dock frame of the default catalogue solved blind, and the telescope's place and the
// calibration taken from the solution.
TEST(SkyImageSolve, DockFrameSolvesToTheRenderedCentre)
{
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty() || !database) SKIP_MISSING_PEER() << "default sky data not built";
    const dockframes::Site site;
    // Cygnus, high in the west.
    const double ra = 305 * kDegSkyImage, dec = 40 * kDegSkyImage;
    double azimuth, altitude;
    dockframes::Horizon(site, ra, dec, &azimuth, &altitude);
    starfield::FieldPlan plan = dockframes::DockPlan(ra, dec, 20 * kDegSkyImage, 50 * kDegSkyImage);
    plan.noise /= 2;  // a stack of four frames
    const starfield::Field field = dockframes::RenderUpright(plan, catalog);

    CSkyMechanics sky(database.get());
    sky.setLocation(site.longitude, site.latitude, 0);
    sky.setJulianDate(site.julianDate);
    Log log;
    A3Image* image =
        SkyImageCreate(sky, field.plan.width, field.plan.height, 1, field.pixels.data(), false, false, false,
                       50 * kDegSkyImage * 1.03, INFINITY, INFINITY, INFINITY, 2.0, log.stream, nullptr, 0);
    A3Stats stats;
    ASSERT_GT(SkyImageFindStars(sky, image, &stats, 15 * kDegSkyImage, altitude, 0), 5);
    A3MatchParams match = {};
    match.scaleTolerance = 0.1f;
    ASSERT_GT(SkyImageIdentify(sky, image, &match, 15 * kDegSkyImage, 4.5f), 0) << log.str();
    EXPECT_NE(log.str().find("successfully determined image center"), std::string::npos);
    const double error = AngularSeparationLonLat(image->centerRA, image->centerDec, ra, dec);
    EXPECT_LT(error / kDegSkyImage, 0.1);

    // The telescope 100 pixels right and 50 down of the centre: its horizon place is the
    // renderer's sky position of that pixel, and the calibration carries the motion frame's
    // direction of it there for the attitude the frame was taken at.
    const double tx = image->centerX + 100, ty = image->centerY + 50;
    const auto m = dockframes::SensorMatrix(site, plan, 1.0);
    Matrix3 attitude;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) attitude[j][i] = m[size_t(3 * (i == 0 ? 1 : i == 1 ? 0 : 2) + j)];
    double vector[3], az, alt;
    Matrix3 calibration;
    SkyImageTelescopePosition(sky, image, vector, attitude, &calibration, &az, &alt, tx, ty);
    double tra, tdec, taz, talt;
    starfield::PixelToSky(plan, field.scale, tx, ty, &tra, &tdec);
    dockframes::Horizon(site, tra, tdec, &taz, &talt);
    EXPECT_LT(AngularSeparationLonLat(az, alt, taz, talt) / kDegSkyImage, 0.1);
    Vector3 v = {vector[0], vector[1], vector[2]};
    MatrixTransform(&kMotionFromImage, &v);
    double motion[3] = {v.x, v.y, v.z}, gaz, galt;
    SkyImageGyroToHorizon(sky, motion, attitude, calibration, &gaz, &galt);
    EXPECT_LT(AngularSeparationLonLat(gaz, galt, taz, talt) / kDegSkyImage, 0.1);
    SkyImageFree(sky, image);
}

// Frames without a predicted centre or field through the engine's solve: with the all-sky pattern
// index of the database's folder a survey frame (Tycho-2 stars of astrometry.net's index, not the
// default catalogue) solves, and its image puts every corner pixel where the renderer put that
// sky; a frame of noise alone does not solve (on the bright stars either). A folder whose index is
// missing or refused leaves the search on the built-in bright stars.
TEST(SkyImageSolve, FramesWithoutPredictionSolveThroughThePatternIndex)
{
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    const auto& catalog = starfield::IndexCatalog(starfield::kTychoIndexPath);
    if (catalog.empty()) SKIP_MISSING_PEER() << "astrometry-data-tycho2-10-19 not installed (scripts/install-deps)";
    if (!database) SKIP_MISSING_PEER() << "default sky data not built";
    CSkyMechanics sky(database.get());
    sky.setJulianDate(2461056.4167);
    if (!SkyImagePatternIndex(sky)) SKIP_MISSING_PEER() << "all-sky pattern index not built";

    const starfield::SurveyFrame& frame = starfield::SurveyFrames()[4];
    const starfield::Field field = starfield::RenderSurvey(frame, catalog);
    const starfield::FieldPlan& plan = field.plan;
    const starfield::Field noise = starfield::Render(plan, {});

    // The engine's solve of the pixels with the sky; the image, or null when it did not solve.
    auto solve = [](CSkyMechanics& on, const starfield::Field& f, Log& log) {
        A3Image* image = SkyImageCreate(on, f.plan.width, f.plan.height, 1, f.pixels.data(), false, false, false, 0,
                                        INFINITY, INFINITY, INFINITY, 1.0, log.stream, nullptr, 0);
        A3Stats stats;
        SkyImageFindStars(on, image, &stats, 0, 0, 0);
        A3MatchParams match = {};
        match.timeLimit = 3;
        const int matched = SkyImageIdentify(on, image, &match, -M_PI / 2, 4.5f);
        EXPECT_EQ(matched, match.matchedCount);
        return std::pair(image, matched);
    };

    {
        Log log;
        auto [image, matched] = solve(sky, field, log);
        EXPECT_GE(matched, 6) << frame.name << "\n" << log.str();
        EXPECT_NE(log.str().find("all-sky pattern index"), std::string::npos);
        EXPECT_LT(AngularSeparationLonLat(image->centerRA, image->centerDec, plan.centerRA, plan.centerDec),
                  2 * field.scale);
        EXPECT_NEAR(image->scale / field.scale, 1, 1e-3);
        for (const auto& [x, y] : {std::pair(0.0, 0.0), std::pair(plan.width - 1.0, 0.0),
                                   std::pair(0.0, plan.height - 1.0), std::pair(plan.width - 1.0, plan.height - 1.0)}) {
            double d[3], ra, dec, trueRA, trueDec;
            A3PixelToVector(image, x, y, d);
            Vector3 v = {d[0], d[1], d[2]};
            MatrixTransformTransposed(&image->imageMatrix, &v);
            CartesianToSpherical(&v, &ra, &dec, nullptr);
            starfield::PixelToSky(plan, field.scale, x, y, &trueRA, &trueDec);
            EXPECT_LT(AngularSeparationLonLat(ra, dec, trueRA, trueDec) / field.scale, 3) << x << ", " << y;
        }
        SkyImageFree(sky, image);
    }
    {
        Log log;
        auto [image, matched] = solve(sky, noise, log);
        EXPECT_EQ(matched, 0);
        EXPECT_FALSE(std::isfinite(image->centerRA));
        EXPECT_NE(log.str().find("Failed to identify"), std::string::npos);
        SkyImageFree(sky, image);
    }

    // Folders without a usable index: the bright-star references are collected instead.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("skyimage-patterns-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "refused");
    std::filesystem::create_directories(folder / "missing");
    std::ofstream(folder / "refused" / kSkyImagePatternFile) << "ZSKYPAT1 and nothing more";
    for (const char* what : {"missing", "refused"}) {
        CSkyDatabase bare((folder / what).c_str());
        CSkyMechanics without(&bare);
        without.setJulianDate(2461056.4167);
        EXPECT_EQ(SkyImagePatternIndex(without), nullptr) << what;
        Log log;
        auto [image, matched] = solve(without, field, log);
        EXPECT_EQ(log.str().find("all-sky pattern index"), std::string::npos) << what;
        EXPECT_NE(log.str().find("references as possible candidates"), std::string::npos) << what;
        SkyImageFree(without, image);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
