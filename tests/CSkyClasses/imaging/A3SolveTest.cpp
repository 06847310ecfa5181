// The phone camera's plate solver on synthetic star fields of the default catalogue: centroids
// against the renderer's truth, solved centres and rotations from 1 to 60 degrees across with
// distortion, noise, hot pixels, a Moon glow and trails, and hostile frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "MissingPeer.h"
#include "PhoneSolve.h"
#include "SyntheticStarField.h"

namespace {

constexpr double kDegA3Solve = M_PI / 180;

const std::vector<starfield::CatalogStar>& Catalog() { return starfield::DefaultCatalog(ZENITHARA_BUILD_DIR); }

double SeparationA3Solve(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::min(1.0, c));
}

// Position angles compared modulo a turn, degrees.
double AngleDifference(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)) / kDegA3Solve; }

TEST(A3Solve, CentroidsOfCleanFramesMatchTheTruth)
{
    if (Catalog().empty()) SKIP_MISSING_PEER() << "default sky data not built";
    starfield::FieldPlan plan;
    plan.centerRA = 83.8 * kDegA3Solve;
    plan.centerDec = -5.4 * kDegA3Solve;
    plan.fieldAcross = 12 * kDegA3Solve;
    plan.positionAngle = 23 * kDegA3Solve;
    plan.magnitudeLimit = 7.5;
    plan.zeroMagnitude = 6;
    plan.zeroFlux = 900;  // peaks of about 140 grey levels at magnitude 6
    const starfield::Field field = starfield::Render(plan, Catalog());
    phonesolve::Setup setup;
    setup.maxObjects = 1000;
    phonesolve::Solve solve(field.pixels.data(), plan.width, plan.height, setup);
    const A3Image& image = solve.image;
    ASSERT_GT(image.objectCount, 20);
    int compared = 0;
    for (int k = 0; k < image.objectCount; k++) {
        const A3Object& o = image.objects[k];
        if (o.peak + o.background >= 254) continue;  // clipped at white: no true centroid is left
        // The nearest truth star, and no other light within the measuring disc and annulus.
        const starfield::TruthStar* nearest = nullptr;
        double best = 1e9, crowded = false;
        for (const auto& s : field.stars) {
            const double d = std::hypot(s.x - o.x, s.y - o.y);
            if (d < best) best = d, nearest = &s;
        }
        for (const auto& s : field.stars)
            if (&s != nearest && s.flux > 2 && std::hypot(s.x - nearest->x, s.y - nearest->y) < 20) crowded = true;
        if (crowded || !nearest) continue;
        EXPECT_LT(best, 0.1) << "object at " << o.x << ", " << o.y << " magnitude " << nearest->magnitude;
        compared++;
    }
    EXPECT_GT(compared, 15);
}

struct FieldCase {
    const char* what;
    double ra, dec, field, angle;
    double distortion, noise, moonGlow, trail;
    int hotPixels;
    double renderLimit;  // the camera's depth
    float referenceLimit;  // 4.5 or less: the built-in table, blind; more: the database around a prediction
    double tolerance;  // pixels: the solver's final model is a linear 3 x 3 matrix without
        // distortion terms, and a glow or a crowded field moves centroids, so those frames are held
        // to what they reach (0.22 distorted, 0.31 with the Moon, 0.21 trailed, 0.40 Pleiades)
};

class A3SolveFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(A3SolveFields, CentreAndRotation)
{
    const FieldCase& c = GetParam();
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    if (Catalog().empty() || !database) SKIP_MISSING_PEER() << "default sky data not built";
    starfield::FieldPlan plan;
    plan.centerRA = c.ra * kDegA3Solve;
    plan.centerDec = c.dec * kDegA3Solve;
    plan.fieldAcross = c.field * kDegA3Solve;
    plan.positionAngle = c.angle * kDegA3Solve;
    plan.distortion = c.distortion;
    plan.noise = c.noise;
    plan.hotPixels = c.hotPixels;
    plan.moonGlow = c.moonGlow;
    plan.moonX = 1100, plan.moonY = 100;
    plan.trail = c.trail;
    plan.trailAngle = 0.4;
    plan.magnitudeLimit = c.renderLimit;
    plan.zeroMagnitude = c.renderLimit - 2.5;
    plan.zeroFlux = 1200;
    plan.seed = unsigned(c.ra * 10);
    const starfield::Field field = starfield::Render(plan, Catalog());

    phonesolve::Setup setup;
    // The camera's field as the phone knows it: 2% off.
    setup.fov = c.field * 1.02 * kDegA3Solve;
    setup.magnitudeLimit = c.referenceLimit;
    CSkyMechanics chart(database.get());
    chart.setJulianDate(setup.julianDate);
    if (c.referenceLimit > 4.5f) {
        setup.chart = &chart;
        // A prediction a fifth of the field away from the true centre.
        double ra, dec;
        starfield::PixelToSky(plan, field.scale, plan.width / 2 + 0.2 * plan.width, plan.height / 2, &ra, &dec);
        setup.centerRA = ra;
        setup.centerDec = dec;
    }
    phonesolve::Solve solve(field.pixels.data(), plan.width, plan.height, setup);
    const phonesolve::Result& r = solve.result;
    ASSERT_GT(r.code, 0) << c.what << ": " << r.objects << " objects, " << r.references << " references";
    const double error = SeparationA3Solve(r.ra, r.dec, plan.centerRA, plan.centerDec) / field.scale;
    EXPECT_LT(error, c.tolerance) << c.what << ": centre off by " << error << " px";
    EXPECT_LT(AngleDifference(r.positionAngle, plan.positionAngle), 0.1) << c.what;
    EXPECT_NEAR(r.scale / field.scale, 1, 0.01) << c.what;
    // The time limit bounds a solve (a generous bound only: the machine may be loaded).
    EXPECT_LT(r.seconds, 3 * setup.timeLimit) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Fields, A3SolveFields,
                         ::testing::Values(
                             // Wide phone fields, blind, on the built-in bright stars.
                             FieldCase{"Orion 60", 85, 0, 60, 10, 0, 2, 0, 0, 10, 3.8, 4.5f, 0.1},
                             FieldCase{"Orion 60 distorted", 85, 0, 60, 10, -0.002, 2, 0, 0, 10, 3.8, 4.5f, 0.3},
                             FieldCase{"Cygnus 50 with the Moon", 305, 40, 50, 200, -0.002, 2, 120, 0, 0, 3.8, 4.5f,
                                       0.4},
                             FieldCase{"Scorpius 45 trailed", 255, -30, 45, 300, 0, 3, 0, 1.5, 4, 3.8, 4.5f, 0.3},
                             // Narrower fields on catalogue stars around a predicted centre.
                             FieldCase{"Pleiades 10", 56.75, 24.1, 10, 75, -0.001, 2, 0, 0, 10, 7.0, 7.0f, 0.5},
                             FieldCase{"Perseus 3", 52, 49, 3, 130, 0, 2, 0, 0, 10, 9.0, 9.0f, 0.1},
                             FieldCase{"Sagittarius 1", 271, -24.3, 1, 250, 0, 2, 0, 0, 10, 10.5, 10.5f, 0.1}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(A3Solve, HostileFramesEndInTheFailureCodes)
{
    struct Case {
        const char* what;
        int width, height;
        int fill;  // -1: noise
        int expected;
    } cases[] = {
        {"empty", 0, 0, 0, -1},
        {"one column", 1, 65535, 90, -1},
        {"one row", 65535, 1, -1, -1},  // wider than the solver takes
        {"all white", 1280, 720, 255, -1},
        {"all black", 1280, 720, 0, -1},
        {"noise", 1280, 720, -1, 0},
        {"large noise", 4000, 3000, -1, 0},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) + 1);
        for (auto& p : pixels) p = uint8_t(c.fill >= 0 ? c.fill : 40 + random() % 60);
        phonesolve::Setup setup;
        setup.fov = 40 * kDegA3Solve;
        phonesolve::Solve solve(pixels.data(), c.width, c.height, setup);
        EXPECT_EQ(solve.result.code, c.expected) << c.what;
        EXPECT_LT(solve.result.seconds, 3 * setup.timeLimit) << c.what;
        EXPECT_LE(solve.image.objectCount, setup.maxObjects) << c.what;
    }
}

}  // namespace
