// The all-sky pattern index and its search without a hint, on star lists placed by the synthetic
// renderer's projection (ERFA's gnomonic projection): the centre, scale, position angle and parity
// of frames anywhere on the sky, random points never solved, and index files that are not whole
// refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "MissingPeer.h"
#include "SkyPatterns.h"
#include "SyntheticStarField.h"

namespace {

// Checks the pattern search by handing it bare lists of pixel positions, so no pixels are rendered
// and no star finder takes part. Catalogue stars projected through a known plan must give that
// plan back, and random points must give nothing; both tests read the index in the build folder
// and are skipped when it can't be had. The last test needs no sky data: it builds a small index
// from generated stars, writes it, and loads it again whole and then spoiled in one way at a time.
constexpr double kDegPatterns = M_PI / 180;

// Null when the index can't be had, so each caller tests the pointer before it dereferences it.
const skypatterns::Index* BuiltIndex()
{
    return skypatterns::Shared(std::string(ZENITHARA_BUILD_DIR) + "/SkyData/SkyPatterns.dat");
}

double SeparationPatterns(double ra1, double dec1, double ra2, double dec2)
{
    // Rounding can lift the cosine of two nearly equal directions just above 1, where acos gives
    // NaN and the EXPECT_LT on the result would fail for a perfect solution.
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::min(1.0, c));
}

// Parallel arrays, because Solve takes two float pointers and a count: x[k] and y[k] belong to the
// same star, so both must grow together.
struct Placed {
    std::vector<float> x, y;
};

// The brightest catalogue stars in the frame of the plan, brightest first.
Placed PlaceStars(const starfield::FieldPlan& plan, double scale, size_t count)
{
    Placed placed;
    // Nothing is sorted here: the brightest come first only as far as the catalogue lists them so,
    // and stopping at count relies on the same order.
    for (const starfield::CatalogStar& star : starfield::DefaultCatalog(ZENITHARA_BUILD_DIR)) {
        double x, y;
        // The projection is tested first, so x and y are not read for a star it turns down. The
        // far edges are excluded: in a frame 1280 wide, x may be 0 but not 1280.
        if (!starfield::SkyToPixel(plan, scale, star.ra, star.dec, &x, &y) || x < 0 || y < 0 || x >= plan.width ||
            y >= plan.height)
            continue;
        placed.x.push_back(float(x)), placed.y.push_back(float(y));
        if (placed.x.size() == count) break;
    }
    return placed;
}

TEST(SkyPatterns, StarListsSolveAnywhereAtAnyScaleAngleAndParity)
{
    const skypatterns::Index* index = BuiltIndex();
    if (!index) SKIP_MISSING_PEER() << "the pattern index is not built";
    struct Case {
        double ra, dec, field, angle;
        int width, height;
        bool mirrored;
    };
    // Angles are in degrees and turned into radians below. The fields run from 1.5 to 25 degrees,
    // and both parities occur.
    const Case cases[] = {
        {0.05, 1, 2, 10, 1280, 960, false},  // on the RA wrap
        {359.9, -30, 5, 200, 1024, 768, true},
        {45, 89.6, 10, 300, 1600, 1200, false},  // the north pole inside the frame
        {200, -89.2, 12, 45, 1600, 1200, true},
        {120, 20, 25, 135, 1920, 1080, false},
        {280, 60, 1.5, 90, 1000, 1000, true},
    };
    for (const Case& c : cases) {
        starfield::FieldPlan plan;
        plan.width = c.width, plan.height = c.height;
        plan.centerRA = c.ra * kDegPatterns, plan.centerDec = c.dec * kDegPatterns;
        plan.fieldAcross = c.field * kDegPatterns, plan.positionAngle = c.angle * kDegPatterns;
        plan.mirrored = c.mirrored;
        // Radians per pixel at the centre of a gnomonic frame, with the field taken along the
        // longer side. For 25 degrees on 1920 pixels this is 2 * tan(12.5°) / 1920, about
        // 0.000231, or 47.6 arcseconds.
        const double scale = 2 * std::tan(plan.fieldAcross / 2) / std::max(c.width, c.height);
        const Placed stars = PlaceStars(plan, scale, 30);
        skypatterns::SolveParams params;
        params.width = c.width, params.height = c.height;
        params.centerX = c.width / 2, params.centerY = c.height / 2;
        skypatterns::Solution s;
        SCOPED_TRACE(testing::Message() << "RA " << c.ra << " Dec " << c.dec << " field " << c.field);
        // An assertion, since the checks below read s and mean nothing without a solution.
        ASSERT_TRUE(skypatterns::Solve(*index, stars.x.data(), stars.y.data(), int(stars.x.size()), params, &s));
        // A twentieth of a pixel, whatever the scale of the case.
        EXPECT_LT(SeparationPatterns(s.ra, s.dec, plan.centerRA, plan.centerDec), 0.05 * scale);
        EXPECT_NEAR(s.scale / scale, 1, 1e-5);
        // The remainder folds whole turns away, so 300 degrees planned and -60 degrees returned
        // count as equal.
        EXPECT_NEAR(std::remainder(s.positionAngle - plan.positionAngle, 2 * M_PI), 0, 1e-4);
        EXPECT_EQ(s.mirrored, c.mirrored);
        EXPECT_GE(s.matched, 20);
    }
}

TEST(SkyPatterns, RandomPointsNeverSolve)
{
    const skypatterns::Index* index = BuiltIndex();
    if (!index) SKIP_MISSING_PEER() << "the pattern index is not built";
    // A fixed seed, so a failure can be repeated with the same points.
    std::mt19937 random(3);
    for (const auto& [width, height, count] : {std::tuple{640, 480, 40}, {4000, 3000, 40}, {1920, 1080, 25}}) {
        std::uniform_real_distribution<float> x(0, float(width)), y(0, float(height));
        // Two lists for each frame size, six in all, drawn from one running generator so that no
        // two rounds repeat.
        for (int round = 0; round < 2; round++) {
            std::vector<float> xs, ys;
            for (int k = 0; k < count; k++) xs.push_back(x(random)), ys.push_back(y(random));
            skypatterns::SolveParams params;
            params.width = width, params.height = height;
            params.centerX = width / 2, params.centerY = height / 2;
            skypatterns::Solution s;
            EXPECT_FALSE(skypatterns::Solve(*index, xs.data(), ys.data(), count, params, &s))
                << width << " x " << height << ": solved at RA " << s.ra << " Dec " << s.dec;
        }
    }
}

std::vector<char> ReadBytes(const std::string& path)
{
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // Load reads them. Opening also truncates, which lets one path serve cases of different
    // length.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(SkyPatterns, IndexFilesThatAreNotWholeAreRefused)
{
    // A small index: the stars of a few degrees about one place, from a generated list.
    std::vector<skypatterns::Star> stars;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> ra(1.0f, 1.1f), dec(0.3f, 0.4f), magnitude(3, 9);
    for (int k = 0; k < 400; k++) stars.push_back({ra(random), dec(random), magnitude(random)});
    const skypatterns::Index built = skypatterns::Build(stars);
    // The cases below overwrite bytes of the quads, so there must be some.
    ASSERT_GT(built.quads.size(), 10u);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("skypatterns-" + std::to_string(::getpid()) + ".dat")).string();
    ASSERT_TRUE(skypatterns::Write(built, path));
    skypatterns::Index loaded;
    // The untouched file has to load first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(skypatterns::Load(path, &loaded));
    EXPECT_EQ(loaded.stars.size(), built.stars.size());
    ASSERT_EQ(loaded.quads.size(), built.quads.size());
    // Compared byte for byte, which the equal counts asserted above make valid for both buffers.
    EXPECT_EQ(std::memcmp(loaded.quads.data(), built.quads.data(), built.quads.size() * sizeof(skypatterns::Quad)), 0);

    const std::vector<char> whole = ReadBytes(path);
    // The quads follow a 16-byte header and 12 bytes per star: with 400 stars they would begin at
    // 16 + 4800 = 4816.
    const size_t quadsAt = 16 + built.stars.size() * 12;
    // Writes the lowest byte first whatever the machine's own order, so 0x7fc00000 becomes 00 00
    // c0 7f.
    const auto put = [](std::vector<char>& bytes, size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) bytes[at + size_t(k)] = char(v >> (8 * k));
    };
    // All but the first and third keep the file's length, so a check of the size alone can't catch
    // them. The star number written is the list's size, the smallest one out of range. The swap
    // exchanges bytes 16 to 27 with 28 to 39, two whole star records, so each value stays valid
    // and just the order is wrong.
    const std::pair<const char*, std::function<void(std::vector<char>&)>> cases[] = {
        {"empty", [](std::vector<char>& b) { b.clear(); }},
        {"another magic", [](std::vector<char>& b) { b[7] = '2'; }},
        {"one byte short", [](std::vector<char>& b) { b.pop_back(); }},
        {"a quad's star beyond the list",
         [&](std::vector<char>& b) { put(b, quadsAt + 4, uint32_t(built.stars.size())); }},
        {"the quads out of order",
         [&](std::vector<char>& b) {
             // The last quad given the code of the first bin.
             for (int k = 0; k < 4; k++) put(b, b.size() - 16 + 4 * size_t(k), k % 2 ? 0xbf000000u : 0u);
         }},
        {"the first two stars swapped",
         [](std::vector<char>& b) { std::swap_ranges(b.begin() + 16, b.begin() + 28, b.begin() + 28); }},
        {"a star that is not a number", [&](std::vector<char>& b) { put(b, 16, 0x7fc00000u); }},
    };
    for (const auto& [what, spoil] : cases) {
        // A fresh copy each time, so that one case's damage never hides another's.
        std::vector<char> bytes = whole;
        spoil(bytes);
        WriteBytes(path, bytes);
        skypatterns::Index index;
        EXPECT_FALSE(skypatterns::Load(path, &index)) << what;
        // A refused file must not leave half-read stars or quads behind in the index.
        EXPECT_TRUE(index.empty()) << what;
    }
    std::filesystem::remove(path);
    // With the file removed, the same path now tests a file that does not exist.
    skypatterns::Index missing;
    EXPECT_FALSE(skypatterns::Load(path, &missing));
}

}  // namespace
