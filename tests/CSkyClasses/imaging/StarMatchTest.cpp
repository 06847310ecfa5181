// The star-pattern matcher: catalogue files written by the test from the default star catalogue,
// star lists from the synthetic camera (ERFA's projection is the truth), its caps and failures;
// and the same matcher behind the camera alignment engine's matcher interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "LumisightStarMatcher.h"
#include "MissingPeer.h"
#include "StarMatch.h"
#include "StarMatchCatalogue.h"
#include "SyntheticStarField.h"

namespace {

constexpr double kDegStarMatch = M_PI / 180;

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("starmatch-" + std::to_string(::getpid()) + "-" + name)).string();
}

using starmatchfiles::MakeQuad;
using starmatchfiles::Quad;
using starmatchfiles::Separation;

// Loads the two catalogues through files, as the drivers do: through the matcher interface when
// one is given.
void Load(const std::vector<starfield::CatalogStar>& stars, const std::vector<Quad>& quads,
          LumisightMatcher* through = nullptr)
{
    const std::string starPath = TempPath("StarCatV0.apm"), quadPath = TempPath("QuadCatV0.apm");
    ASSERT_TRUE(starmatchfiles::Write(stars, quads, quadPath, starPath));
    const long quadBytes = long(std::filesystem::file_size(quadPath)),
               starBytes = long(std::filesystem::file_size(starPath));
    if (through) {
        through->load(std::fopen(quadPath.c_str(), "rb"), quadBytes, std::fopen(starPath.c_str(), "rb"), starBytes);
    } else {
        StarMatchLoadQuads(std::fopen(quadPath.c_str(), "rb"), 0, quadBytes);
        StarMatchLoadStars(std::fopen(starPath.c_str(), "rb"), 0, starBytes);
    }
    std::filesystem::remove(starPath);
    std::filesystem::remove(quadPath);
}

// The sky around a field: catalogue stars to magnitude 8.7 within 12 degrees, brightest first,
// and the quads of the first 400 with the matcher's neighbour distance.
void LoadSkyAround(double ra0, double dec0, double scale, LumisightMatcher* through = nullptr)
{
    std::vector<starfield::CatalogStar> stars;
    for (const auto& s : starfield::DefaultCatalog(ZENITHARA_BUILD_DIR)) {
        if (s.magnitude > 8.69) break;
        if (Separation(ra0, dec0, s.ra, s.dec) < 12 * kDegStarMatch) stars.push_back(s);
    }
    Load(stars, starmatchfiles::SkyQuads(stars, 282.35 * scale, 400), through);
}

TEST(StarMatch, SolvesCameraFieldsAgainstTheTruth)
{
    if (starfield::DefaultCatalog(ZENITHARA_BUILD_DIR).empty()) SKIP_MISSING_PEER() << "default sky data not built";
    struct Case {
        double ra, dec, field, angle;
        bool mirrored;
    } cases[] = {
        {83.8, -5.4, 4.0, 0.0, false},  // Orion's belt
        {201.3, -11.2, 5.0, 37.0, false},  // Spica
        {279.2, 38.8, 3.0, 200.0, true},  // Vega, through a diagonal
    };
    for (const Case& c : cases) {
        starfield::FieldPlan plan;
        plan.centerRA = c.ra * kDegStarMatch;
        plan.centerDec = c.dec * kDegStarMatch;
        plan.fieldAcross = c.field * kDegStarMatch;
        plan.positionAngle = c.angle * kDegStarMatch;
        plan.mirrored = c.mirrored;
        plan.magnitudeLimit = 8.69;
        const starfield::Field field = starfield::Render(plan, starfield::DefaultCatalog(ZENITHARA_BUILD_DIR));
        LoadSkyAround(plan.centerRA, plan.centerDec, field.scale);
        gStarMatch.detectedCount = 0;
        for (const auto& s : field.stars)
            if (gStarMatch.detectedCount < 20)
                gStarMatch.detected[gStarMatch.detectedCount++] = {float(s.x), float(s.y)};
        ASSERT_GE(gStarMatch.detectedCount, 6) << c.ra;
        gStarMatch.usePrior = 0;
        gStarMatch.referenceX = 640;
        gStarMatch.referenceY = 360;
        ASSERT_EQ(StarMatchSolve(), 1) << c.ra;
        EXPECT_EQ(gStarMatch.valid, 1);
        double ra, dec;
        starfield::PixelToSky(plan, field.scale, 640, 360, &ra, &dec);
        const double error = Separation(ra, dec, gStarMatch.resultRA, gStarMatch.resultDec);
        EXPECT_LT(error / field.scale, 0.5) << c.ra << ": off by " << error / field.scale << " px";
        EXPECT_NEAR(gStarMatch.resultSize1280 / 3600, c.field, c.field * 0.003) << c.ra;
        EXPECT_NEAR(std::fabs(gStarMatch.decomposition.axisRatio), 1, 0.01);
        // Sky to pixel maps a star back onto its detected place.
        const starfield::TruthStar& star = field.stars[3];
        double x, y;
        StarMatchSkyToPixel(&x, &y, star.ra, star.dec);
        EXPECT_LT(std::hypot(x - star.x, y - star.y), 1.0) << c.ra;
        EXPECT_EQ(gStarMatch.valid, 1);
        // A prior 20 degrees away rules every quad out.
        gStarMatch.usePrior = 1;
        gStarMatch.priorRA = plan.centerRA;
        gStarMatch.priorDec = plan.centerDec + 20 * kDegStarMatch;
        EXPECT_EQ(StarMatchSolve(), 0);
        gStarMatch.usePrior = 0;
    }
}

// The camera's star list solved through the engine's interface: the sky at the camera's calibrated
// centre, hinted or not; the pixel of a catalogue star; and the solves that must fail.
TEST(LumisightStarMatcher, SolvesTheCameraStarListThroughTheEngineInterface)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) SKIP_MISSING_PEER() << "default sky data not built";
    starfield::FieldPlan plan;
    plan.centerRA = 201.3 * kDegStarMatch;
    plan.centerDec = -11.2 * kDegStarMatch;
    plan.fieldAcross = 5.0 * kDegStarMatch;
    plan.positionAngle = 37.0 * kDegStarMatch;
    plan.magnitudeLimit = 8.69;
    const starfield::Field field = starfield::Render(plan, catalog);
    LumisightStarMatcher& matcher = LumisightStarMatcher::shared();
    LoadSkyAround(plan.centerRA, plan.centerDec, field.scale, &matcher);
    // A full camera list of 128 stars, brightest first: the field's stars, then points far off the
    // image and 300 pixels apart, which form no quad. The matcher takes the first 100.
    std::vector<LumisightStarPixel> list;
    for (const auto& s : field.stars)
        if (list.size() < 100) list.push_back({float(s.x), float(s.y)});
    ASSERT_GE(list.size(), 8u);
    while (list.size() < 128) list.push_back({float(5000 + 300 * list.size()), -3000});
    // Before any solve there is no pixel to name.
    double x = 0, y = 0;
    matcher.skyToPixel(field.stars[0].ra, field.stars[0].dec, x, y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y));

    // The calibrated centre is off the image's middle: the answer is the sky at that pixel.
    matcher.setImageCentre(700, 300);
    double trueRa, trueDec;
    starfield::PixelToSky(plan, field.scale, 700, 300, &trueRa, &trueDec);
    const struct {
        bool hinted;
        double hintDecOffset;  // degrees
        bool solves;
    } cases[] = {{false, 0, true}, {true, 1, true}, {true, 20, false}};
    for (const auto& c : cases) {
        double ra = -1, dec = -1;
        const bool solved = matcher.solve(list.data(), int(list.size()), c.hinted, plan.centerRA,
                                          plan.centerDec + c.hintDecOffset * kDegStarMatch, ra, dec);
        ASSERT_EQ(solved, c.solves) << c.hintDecOffset;
        if (!solved) continue;
        EXPECT_LT(Separation(ra, dec, trueRa, trueDec) / field.scale, 0.5) << c.hintDecOffset;
        // A catalogue star maps onto the pixel the camera saw it at.
        const starfield::TruthStar& star = field.stars[5];
        matcher.skyToPixel(star.ra, star.dec, x, y);
        EXPECT_LT(std::hypot(x - star.x, y - star.y), 1.0) << c.hintDecOffset;
    }
    // After a failed solve the last solution is gone.
    matcher.skyToPixel(trueRa, trueDec, x, y);
    EXPECT_TRUE(std::isnan(x));

    // Too few stars for a quad, and a field the loaded sky does not hold, are not solved.
    double ra, dec;
    EXPECT_FALSE(matcher.solve(list.data(), 3, false, 0, 0, ra, dec));
    EXPECT_FALSE(matcher.solve(list.data(), 0, false, 0, 0, ra, dec));
    starfield::FieldPlan elsewhere = plan;
    elsewhere.centerRA = 279.2 * kDegStarMatch;
    elsewhere.centerDec = 38.8 * kDegStarMatch;
    std::vector<LumisightStarPixel> foreign;
    for (const auto& s : starfield::Render(elsewhere, catalog).stars)
        if (foreign.size() < 128) foreign.push_back({float(s.x), float(s.y)});
    ASSERT_GE(foreign.size(), 8u);
    EXPECT_FALSE(matcher.solve(foreign.data(), int(foreign.size()), false, 0, 0, ra, dec));
}

// The whole-sky catalogues that the build writes into the sky data: their layout, and camera
// fields all over the sky, rendered from the catalogue's own stars, solved with them.
TEST(StarMatch, TheBuiltCataloguesSolveFieldsAllOverTheSky)
{
    const std::filesystem::path built = std::filesystem::path(ZENITHARA_BUILD_DIR) / "SkyData";
    if (!std::filesystem::exists(built / "QuadCatV0.apm")) SKIP_MISSING_PEER() << "default sky data not built";
    const auto read = [](const std::filesystem::path& path) {
        std::vector<uint8_t> bytes(std::filesystem::file_size(path));
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    };
    const auto number = [](const uint8_t* p, auto type) {
        decltype(type) v;
        std::memcpy(&v, p, sizeof v);  // little-endian, as the machine
        return v;
    };
    const std::vector<uint8_t> starBytes = read(built / "StarCatV0.apm"), quadBytes = read(built / "QuadCatV0.apm");
    ASSERT_EQ(starBytes.size() % 10, 0u);
    ASSERT_EQ(quadBytes.size() % 40, 0u);
    const size_t starCount = starBytes.size() / 10, quadCount = quadBytes.size() / 40;
    // Nearly as many stars as the matcher holds, brightest first and all bright enough to confirm
    // with; a quad for most of them, sorted by key, naming four different stars of the file.
    EXPECT_LE(starCount, size_t(kStarMatchMaxStars));
    EXPECT_GT(starCount, size_t(kStarMatchMaxStars) * 9 / 10);
    EXPECT_GT(quadCount, starCount * 3 / 4);
    EXPECT_LE(quadCount, size_t(kStarMatchMaxQuads));
    std::vector<starfield::CatalogStar> stars;
    for (size_t k = 0; k < starCount; k++) {
        const uint8_t* p = &starBytes[10 * k];
        stars.push_back({number(p, 0.0f), number(p + 4, 0.0f), number(p + 8, int16_t()) / 100.0f});
        ASSERT_LE(stars.back().magnitude, 8.69f);
        if (k) {
            ASSERT_GE(stars[k].magnitude, stars[k - 1].magnitude);
        }
    }
    float lastKey = 0;
    for (size_t k = 0; k < quadCount; k++) {
        const uint8_t* p = &quadBytes[40 * k];
        std::vector<int32_t> members;
        for (int m = 0; m < 4; m++) members.push_back(number(p + 4 * m, int32_t()));
        for (int32_t m : members) ASSERT_TRUE(m >= 1 && size_t(m) <= starCount) << k;
        std::sort(members.begin(), members.end());
        ASSERT_EQ(std::unique(members.begin(), members.end()), members.end()) << k;
        const float key = number(p + 16, 0.0f);
        ASSERT_GE(key, lastKey) << k;
        lastKey = key;
    }

    LumisightStarMatcher& matcher = LumisightStarMatcher::shared();
    matcher.load(std::fopen((built / "QuadCatV0.apm").c_str(), "rb"), long(quadBytes.size()),
                 std::fopen((built / "StarCatV0.apm").c_str(), "rb"), long(starBytes.size()));
    matcher.setImageCentre(640, 360);
    // Fields across the sky, 5 degrees across 1280 pixels (the catalogues' camera), some through a
    // diagonal: every solve names the sky at the centre, and all but a few fields solve.
    int fields = 0, solved = 0;
    for (int dec = -80; dec <= 80; dec += 20)
        for (int ra = 0; ra < 360; ra += 30) {
            starfield::FieldPlan plan;
            plan.centerRA = (ra + (dec + 80) / 4) * kDegStarMatch;
            plan.centerDec = dec * kDegStarMatch;
            plan.fieldAcross = 5 * kDegStarMatch;
            plan.positionAngle = (ra + dec) * kDegStarMatch;
            plan.mirrored = (ra / 30) % 3 == 0;
            plan.magnitudeLimit = 8.69;
            const starfield::Field field = starfield::Render(plan, stars);
            std::vector<LumisightStarPixel> list;
            for (const auto& s : field.stars) list.push_back({float(s.x), float(s.y)});
            fields++;
            double solvedRa, solvedDec;
            if (!matcher.solve(list.data(), int(list.size()), false, 0, 0, solvedRa, solvedDec)) continue;
            solved++;
            double trueRa, trueDec;
            starfield::PixelToSky(plan, field.scale, 640, 360, &trueRa, &trueDec);
            EXPECT_LT(Separation(solvedRa, solvedDec, trueRa, trueDec) / field.scale, 0.5) << ra << " " << dec;
        }
    EXPECT_GE(solved, fields * 19 / 20) << solved << " of " << fields;
}

TEST(StarMatch, CapsAndFailures)
{
    // A million bytes of stars load 50000 records, not 100000.
    const std::string path = TempPath("big.apm");
    {
        std::vector<uint8_t> bytes(1000000, 0);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    StarMatchLoadStars(std::fopen(path.c_str(), "rb"), 0, 1000000);
    EXPECT_EQ(gStarMatch.starCount, kStarMatchMaxStars);
    // A short file loads what it holds; an offset past its end loads nothing.
    StarMatchLoadQuads(std::fopen(path.c_str(), "rb"), 999960, 4000);
    EXPECT_EQ(gStarMatch.quadCount, 1);
    StarMatchLoadQuads(std::fopen(path.c_str(), "rb"), 2000000, 4000);
    EXPECT_EQ(gStarMatch.quadCount, 0);
    std::filesystem::remove(path);

    // A square: ratios 1 and four times 0.7071, key 3.8284; the catalogue's square is found
    // (one candidate) but four stars alone never confirm a solution.
    std::vector<starfield::CatalogStar> stars = {
        {1.0, 0.2, 5.0f}, {1.001, 0.2, 5.0f}, {1.001, 0.201, 5.0f}, {1.0, 0.201, 5.0f}};
    const double sx[4] = {0, 1, 1, 0}, sy[4] = {0, 0, 1, 1};
    Quad square = MakeQuad(sx, sy);
    EXPECT_NEAR(square.key, 3.8284, 1e-4);
    EXPECT_NEAR(square.ratios[0], 1.0, 1e-12);
    EXPECT_NEAR(square.ratios[4], 0.7071, 1e-4);
    for (int k = 0; k < 4; k++) square.stars[k] = k + 1;
    Load(stars, {square});
    const StarMatchPoint detected[4] = {{100, 100}, {250, 100}, {250, 250}, {100, 250}};
    std::copy(detected, detected + 4, gStarMatch.detected);
    gStarMatch.detectedCount = 4;
    gStarMatch.usePrior = 0;
    EXPECT_EQ(StarMatchSolve(), 0);
    EXPECT_GE(gStarMatch.candidateCount, 1);
    EXPECT_EQ(gStarMatch.valid, 0);

    // Five stars, four of them at one point, one not a number: nothing is solved, and no place
    // that is not a number comes out of any such list.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const StarMatchPoint lists[][5] = {
        {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {nan, nan}},
        {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {180, 120}},
        {{100, 100}, {250, 100}, {250, 250}, {100, 250}, {inf, 100}},
        {{100, 100}, {250, 100}, {250, 250}, {nan, 250}, {180, 120}},
    };
    for (const auto& list : lists) {
        std::copy(list, list + 5, gStarMatch.detected);
        gStarMatch.detectedCount = 5;
        EXPECT_EQ(StarMatchSolve(), 0);
        EXPECT_EQ(gStarMatch.valid, 0);
    }
    gStarMatch.detectedCount = 4;

    // Stars all more than 282.35 pixels apart never form a quad.
    for (int k = 0; k < 4; k++) gStarMatch.detected[k] = {float(300 * k), float(290 * (k % 2))};
    EXPECT_EQ(StarMatchSolve(), 0);
    EXPECT_EQ(gStarMatch.candidateCount, 0);
    gStarMatch.detectedCount = 0;
    EXPECT_EQ(StarMatchSolve(), 0);

    // A singular affine maps every pixel to (0, 0).
    const StarMatchAffine singular = {1, 2, 2, 4, 5, 6};
    double xi = 9, eta = 9;
    StarMatchPixelToStandard(&singular, 10, 20, &xi, &eta);
    EXPECT_EQ(xi, 0);
    EXPECT_EQ(eta, 0);
    // The affine fit of pairs none of which is in use has no residual.
    StarMatchCatalogEntry entry = {};
    StarMatchPoint point = {};
    StarMatchPair unused = {0, 0, 0};
    StarMatchAffine affine;
    EXPECT_TRUE(std::isnan(StarMatchFitAffine(&entry, &point, &unused, 1, &affine, nullptr)));
}

// A quad that fits well, and a fifth star without a place. No comparison with a coordinate that is
// not a number holds, so a confirmation that skips stars farther than 4 pixels from a prediction
// would pair that star with every catalogue star, and the refit through it would give a solution
// whose place is not a number.
TEST(StarMatch, AStarWithoutAPlaceGivesNoSolution)
{
    std::vector<starfield::CatalogStar> stars = {
        {1.0, 0.2, 5.0f}, {1.001, 0.2, 5.0f}, {1.001, 0.201, 5.0f}, {1.0, 0.201, 5.0f}};
    const double sx[4] = {0, 1, 1, 0}, sy[4] = {0, 0, 1, 1};
    Quad square = MakeQuad(sx, sy);
    for (int k = 0; k < 4; k++) square.stars[k] = k + 1;
    Load(stars, {square});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const StarMatchPoint placeless[] = {{nan, nan}, {nan, 180}, {180, nan}};
    for (const StarMatchPoint& fifth : placeless) {
        const StarMatchPoint list[5] = {{100, 100}, {250, 100}, {250, 250}, {100, 250}, fifth};
        std::copy(list, list + 5, gStarMatch.detected);
        gStarMatch.detectedCount = 5;
        gStarMatch.usePrior = 0;
        gStarMatch.resultRA = gStarMatch.resultDec = 0;
        const int solved = StarMatchSolve();
        EXPECT_EQ(solved, 0) << "fifth star " << fifth.x << ", " << fifth.y << ": solved at " << gStarMatch.resultRA
                             << ", " << gStarMatch.resultDec;
        EXPECT_FALSE(gStarMatch.valid);
        EXPECT_TRUE(std::isfinite(gStarMatch.resultRA) && std::isfinite(gStarMatch.resultDec));
    }
    gStarMatch.detectedCount = 0;
}

TEST(StarMatch, AffineDecompositionAndThreeByThreeSolve)
{
    // Scale 2 px per arcsecond, rotation 30 degrees, mirrored or not.
    const double s = 2, t = 30 * kDegStarMatch;
    const StarMatchAffine plain = {s * std::cos(t), -s * std::sin(t), s * std::sin(t), s * std::cos(t), 640, 360};
    const StarMatchAffine mirror = {s * std::cos(t), s * std::sin(t), s * std::sin(t), -s * std::cos(t), 640, 360};
    StarMatchAffineDecomposition d;
    StarMatchAffineParameters(&plain, &d);
    EXPECT_NEAR(d.scale, s, 1e-12);
    EXPECT_NEAR(d.angle, t, 1e-12);
    EXPECT_NEAR(d.axisRatio, 1, 1e-12);
    EXPECT_NEAR(d.shear, 0, 1e-12);
    StarMatchAffineParameters(&mirror, &d);
    EXPECT_NEAR(d.axisRatio, -1, 1e-12);
    EXPECT_NEAR(d.shear, 0, 1e-12);
    double x, y, xi, eta;
    StarMatchStandardToPixel(&mirror, 12.5, -7.25, &x, &y);
    StarMatchPixelToStandard(&mirror, x, y, &xi, &eta);
    EXPECT_NEAR(xi, 12.5, 1e-12);
    EXPECT_NEAR(eta, -7.25, 1e-12);

    double m[3][3] = {{0, 2, 1}, {1, 0, 0}, {3, 1, 4}}, rhs[3] = {5, 1, 16};
    ASSERT_EQ(StarMatchSolve3x3(m, rhs), 1);
    EXPECT_NEAR(rhs[0], 1, 1e-12);
    EXPECT_NEAR(rhs[1], 1, 1e-12);
    EXPECT_NEAR(rhs[2], 3, 1e-12);
    double zero[3][3] = {}, any[3] = {1, 2, 3};
    EXPECT_EQ(StarMatchSolve3x3(zero, any), 0);
}

}  // namespace
