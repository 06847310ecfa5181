// The phone camera's plate solver on the survey frames: Tycho-2 stars of astrometry.net's index,
// a star list independent of the default catalogue the solver takes its references from. Hinted
// solves, and those without a hint through the all-sky pattern index, reach their centres; no
// setting of the search ever reports a wrong solution; frames without the sky's stars never solve
// (nor solve anywhere but on the sky their stars show); hostile frames end within the time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "MissingPeer.h"
#include "PhoneSolve.h"
#include "SkyImage.h"
#include "SkyPatterns.h"
#include "SurveyFrames.h"

namespace {

constexpr double kDegSurveySolve = M_PI / 180;
constexpr double kArcminute = kDegSurveySolve / 60;

double SeparationSurveySolve(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    return std::acos(std::min(1.0, c));
}

const std::vector<starfield::CatalogStar>& IndexStars() { return starfield::IndexCatalog(starfield::kTychoIndexPath); }

// Each survey frame rendered once per run.
const starfield::Field& FrameSurveySolve(size_t k)
{
    static std::map<size_t, starfield::Field> rendered;
    auto found = rendered.find(k);
    if (found == rendered.end())
        found = rendered.emplace(k, starfield::RenderSurvey(starfield::SurveyFrames()[k], IndexStars())).first;
    return found->second;
}

// The default sky's database and a chart on it, shared by the tests.
struct Sky {
    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    std::unique_ptr<CSkyMechanics> chart;
    Sky()
    {
        if (!database) return;
        chart = std::make_unique<CSkyMechanics>(database.get());
        chart->setJulianDate(phonesolve::Setup().julianDate);
    }
};
Sky& TheSky()
{
    static Sky sky;
    return sky;
}

// The all-sky pattern index the build writes, as the engine finds it in the database's folder.
const skypatterns::Index* Patterns() { return TheSky().chart ? SkyImagePatternIndex(*TheSky().chart) : nullptr; }

#define REQUIRE_DATA()                                                                              \
    if (IndexStars().empty())                                                                       \
        SKIP_MISSING_PEER() << "astrometry-data-tycho2-10-19 not installed (scripts/install-deps)"; \
    if (!TheSky().chart || !Patterns()) SKIP_MISSING_PEER() << "default sky data not built"

enum class Mode { Hinted, FieldOnly, Blind };
const char* ModeName(Mode m) { return m == Mode::Hinted ? "hinted" : m == Mode::FieldOnly ? "field" : "blind"; }
// The mode by its name in the names CTest gives the cases.
void PrintTo(Mode m, std::ostream* out) { *out << ModeName(m); }

// The caller's knowledge: the field width 2 % off and, hinted, a centre a fifth of the frame
// from the truth, references from the database; otherwise the engine's solve through the all-sky
// pattern index.
phonesolve::Setup SetupFor(const starfield::Field& field, Mode mode, int maxObjects, float timeLimit)
{
    phonesolve::Setup setup;
    setup.maxObjects = maxObjects;
    setup.timeLimit = timeLimit;
    if (mode != Mode::Blind) setup.fov = field.plan.fieldAcross * 1.02;
    setup.chart = TheSky().chart.get();
    setup.patterns = mode != Mode::Hinted;
    if (mode == Mode::Hinted) {
        starfield::PixelToSky(field.plan, field.scale, field.plan.width * 0.7, field.plan.height / 2, &setup.centerRA,
                              &setup.centerDec);
    }
    return setup;
}

// Solves every frame in the mode and prints the table; the centre errors of the solved frames, in
// pixels, sorted. A solution off by an arcminute or more fails the test.
std::vector<double> SurveyErrors(Mode mode, int maxObjects)
{
    const auto& frames = starfield::SurveyFrames();
    std::vector<double> errors;
    std::printf("%-14s %6s %11s %5s %8s %6s %10s %8s\n", "frame", "field", "size", "stars", "objects", "refs",
                "error px", "seconds");
    for (size_t k = 0; k < frames.size(); k++) {
        const starfield::Field& field = FrameSurveySolve(k);
        const phonesolve::Setup setup = SetupFor(field, mode, maxObjects, 10);
        phonesolve::Solve solve(field.pixels.data(), field.plan.width, field.plan.height, setup);
        const phonesolve::Result& r = solve.result;
        double error = NAN;
        if (r.code > 0) {
            error = SeparationSurveySolve(r.ra, r.dec, field.plan.centerRA, field.plan.centerDec) / field.scale;
            EXPECT_LT(error * field.scale, kArcminute) << frames[k].name << ": a wrong solution";
            // The pattern index's similarity fit over every matched star holds the scale too.
            if (mode != Mode::Hinted) {
                EXPECT_NEAR(r.scale / field.scale, 1, 1e-3) << frames[k].name;
            }
            errors.push_back(error);
        }
        std::printf("%-14s %5.1f° %5dx%-5d %5zu %8d %6d %10.3f %8.3f\n", frames[k].name, frames[k].field,
                    frames[k].width, frames[k].height, field.stars.size(), r.objects, r.references, error, r.seconds);
    }
    std::sort(errors.begin(), errors.end());
    if (!errors.empty())
        std::printf("%s: solved %zu of 20, centre error median %.3f px, worst %.3f px\n", ModeName(mode), errors.size(),
                    errors[errors.size() / 2], errors.back());
    return errors;
}

TEST(SurveySolve, HintedFramesSolveToTheirCentres)
{
    REQUIRE_DATA();
    ASSERT_EQ(starfield::SurveyFrames().size(), 20u);
    const std::vector<double> errors = SurveyErrors(Mode::Hinted, 20);
    ASSERT_FALSE(errors.empty());
    EXPECT_GE(errors.size(), 19u);
    EXPECT_LE(errors[errors.size() / 2], 0.2);
    EXPECT_LE(errors.back(), 0.6);
}

// Neither centre nor field known: the all-sky pattern index finds the frames.
TEST(SurveySolve, BlindFramesSolveToTheirCentres)
{
    REQUIRE_DATA();
    const std::vector<double> errors = SurveyErrors(Mode::Blind, 40);
    ASSERT_FALSE(errors.empty());
    EXPECT_GE(errors.size(), 18u);
    EXPECT_LE(errors[errors.size() / 2], 0.5);
    EXPECT_LE(errors.back(), 2.0);
}

// Each mode of the search is a case of its own, so that the three run side by side: every frame
// with every object count in that mode.
class SurveySolveModes : public ::testing::TestWithParam<Mode> {};

TEST_P(SurveySolveModes, NoWrongSolutionAtAnyObjectCount)
{
    REQUIRE_DATA();
    const Mode mode = GetParam();
    const auto& frames = starfield::SurveyFrames();
    const int objectCounts[] = {5, 10, 20, 40};
    std::printf("%-14s", "frame");
    for (int n : objectCounts) std::printf(" %6s%-3d", ModeName(mode), n);
    std::printf("\n");
    int wrong = 0;
    double seconds = 0;
    for (size_t k = 0; k < frames.size(); k++) {
        const starfield::Field& field = FrameSurveySolve(k);
        std::printf("%-14s", frames[k].name);
        for (int n : objectCounts) {
            // Short limits: a search that runs out of time ends in a failure code, which is an
            // answer this table allows (the searches on the bright stars alone, which fail on most
            // of these frames, get less).
            const phonesolve::Setup setup = SetupFor(field, mode, n, mode == Mode::Hinted ? 3.0f : 1.5f);
            phonesolve::Solve solve(field.pixels.data(), field.plan.width, field.plan.height, setup);
            const phonesolve::Result& r = solve.result;
            seconds += r.seconds;
            if (r.code <= 0) {
                std::printf(" %9d", r.code);
                continue;
            }
            const double off = SeparationSurveySolve(r.ra, r.dec, field.plan.centerRA, field.plan.centerDec);
            std::printf(" %8.2f'", off / kArcminute);
            if (off >= kArcminute) wrong++;
            EXPECT_LT(off, kArcminute) << frames[k].name << " " << ModeName(mode) << " maxObjects " << n;
        }
        std::printf("\n");
    }
    std::printf("processor seconds, %s: %.1f\n", ModeName(mode), seconds);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(EachMode, SurveySolveModes, ::testing::Values(Mode::Hinted, Mode::FieldOnly, Mode::Blind),
                         [](const auto& info) { return std::string(ModeName(info.param)); });

// A frame of the plan with the given stars placed at pixels instead of the sky's.
starfield::Field RenderAt(const starfield::FieldPlan& plan, double scale,
                          const std::vector<starfield::TruthStar>& stars)
{
    std::vector<starfield::CatalogStar> placed;
    for (const starfield::TruthStar& s : stars) {
        starfield::CatalogStar star;
        double ra, dec;
        starfield::PixelToSky(plan, scale, s.x, s.y, &ra, &dec);
        star.ra = ra, star.dec = dec, star.magnitude = s.magnitude;
        placed.push_back(star);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.magnitude < b.magnitude; });
    return starfield::Render(plan, placed);
}

TEST(SurveySolve, FramesWithoutTheSkysStarsNeverSolve)
{
    REQUIRE_DATA();
    const auto& frames = starfield::SurveyFrames();
    // A frame of another frame's stars shows that frame's sky at another scale and angle: a search
    // that knows neither may find it there (where sky is the frame's centre), and nowhere else.
    struct Fake {
        std::string what;
        starfield::Field field;
        const starfield::FieldPlan* sky = nullptr;
    };
    std::vector<Fake> fakes;
    std::mt19937 random(11);
    for (size_t k : {size_t(3), size_t(6), size_t(12)}) {
        const starfield::Field& real = FrameSurveySolve(k);
        const starfield::FieldPlan& plan = real.plan;
        // Random dots with the real frame's brightnesses.
        std::vector<starfield::TruthStar> dots = real.stars;
        std::uniform_real_distribution<double> x(0, plan.width - 1), y(0, plan.height - 1);
        for (auto& s : dots) s.x = x(random), s.y = y(random);
        fakes.push_back({std::string("random dots over ") + frames[k].name, RenderAt(plan, real.scale, dots)});
        // The stars of another frame turned by 37 degrees and spread 20 % wider about the centre.
        const starfield::Field& other = FrameSurveySolve((k + 5) % frames.size());
        std::vector<starfield::TruthStar> turned;
        const double c = std::cos(37 * kDegSurveySolve) * 1.2, s = std::sin(37 * kDegSurveySolve) * 1.2;
        const double ox = other.plan.width / 2.0, oy = other.plan.height / 2.0;
        for (starfield::TruthStar star : other.stars) {
            const double dx = star.x - ox, dy = star.y - oy;
            star.x = plan.width / 2.0 + (c * dx - s * dy) * plan.width / other.plan.width;
            star.y = plan.height / 2.0 + (s * dx + c * dy) * plan.width / other.plan.width;
            if (star.x >= 0 && star.y >= 0 && star.x < plan.width && star.y < plan.height) turned.push_back(star);
        }
        fakes.push_back(
            {std::string(frames[(k + 5) % frames.size()].name) + " turned and scaled over " + frames[k].name,
             RenderAt(plan, real.scale, turned), &other.plan});
        // Noise alone.
        fakes.push_back({std::string("noise over ") + frames[k].name, RenderAt(plan, real.scale, {})});
    }
    for (const Fake& fake : fakes)
        for (Mode mode : {Mode::Hinted, Mode::FieldOnly, Mode::Blind})
            for (int n : {10, 20}) {
                const phonesolve::Setup setup = SetupFor(fake.field, mode, n, 3);
                phonesolve::Solve solve(fake.field.pixels.data(), fake.field.plan.width, fake.field.plan.height, setup);
                const phonesolve::Result& r = solve.result;
                const bool onItsSky =
                    fake.sky && mode == Mode::Blind &&
                    SeparationSurveySolve(r.ra, r.dec, fake.sky->centerRA, fake.sky->centerDec) < kArcminute;
                EXPECT_TRUE(r.code <= 0 || onItsSky) << fake.what << " " << ModeName(mode) << " maxObjects " << n
                                                     << ": " << r.objects << " objects solved";
            }
}

TEST(SurveySolve, HostileFramesEndWithinTheTimeLimit)
{
    // The one test held to the clock: each frame must end within the limit and a second. The
    // limit is generous (the stages bound their work far below it) for a loaded machine.
    constexpr int kWidth = 6000, kHeight = 4000;
    static_assert(int64_t(kWidth) * kHeight == kA3MaximumPixels);
    constexpr float kLimit = 10;
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    auto fill = [&](auto value) {
        for (int r = 0; r < kHeight; r++)
            for (int c = 0; c < kWidth; c++) pixels[size_t(r) * kWidth + size_t(c)] = uint8_t(value(c, r));
    };
    std::uniform_int_distribution<int> uniform(0, 255), sparse(0, 999);
    std::normal_distribution<double> gauss(100, 30);
    const std::pair<const char*, std::function<int(int, int)>> cases[] = {
        {"uniform noise", [&](int, int) { return uniform(random); }},
        {"Gaussian noise", [&](int, int) { return std::clamp(int(std::lround(gauss(random))), 0, 255); }},
        {"salt and pepper",
         [&](int, int) {
             int v = sparse(random);
             return v == 0 ? 255 : v == 1 ? 0 : 40;
         }},
        {"saturated disc",
         [&](int c, int r) { return std::hypot(c - 2500.0, r - 1800.0) < 900 ? 255 : 20 + int(random() % 3); }},
        {"gradient", [&](int c, int r) { return 10 + (c + r) * 200 / (kWidth + kHeight); }},
        {"hot pixels", [&](int, int) { return sparse(random) < 2 ? 255 : 30; }},
    };
    for (const auto& [what, value] : cases) {
        fill(value);
        // The built-in bright stars' search and the pattern index's.
        for (const bool patterns : {false, true})
            for (double fov : {0.0, 20 * kDegSurveySolve}) {
                phonesolve::Setup setup;
                setup.fov = fov;
                setup.timeLimit = kLimit;
                setup.patterns = patterns;
                setup.chart = TheSky().chart.get();
                const auto t0 = std::chrono::steady_clock::now();
                phonesolve::Solve solve(pixels.data(), kWidth, kHeight, setup);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                EXPECT_LE(solve.result.code, 0) << what;
                EXPECT_LT(seconds, kLimit + 1) << what;
                std::printf("%-16s fov %4.1f°%s: code %d, %d objects, %.2f s\n", what, fov / kDegSurveySolve,
                            patterns ? ", index" : "", solve.result.code, solve.result.objects, seconds);
            }
    }
    // One pixel more than the solver takes is refused before any work.
    pixels.resize(size_t(kWidth + 1) * kHeight);
    phonesolve::Setup setup;
    phonesolve::Solve refused(pixels.data(), kWidth + 1, kHeight, setup);
    EXPECT_EQ(refused.result.code, -1);
}

}  // namespace

// One solver solving frame after frame, of other sizes in between and the first again, finds what
// a fresh solver finds for each: nothing of a frame's objects, references or matches stays behind
// in the buffers it keeps.
TEST(SurveySolve, OneSolverSolvesFrameAfterFrameAsFreshOnesDo)
{
    REQUIRE_DATA();
    phonesolve::Solve reused;
    for (const size_t k : {size_t(0), size_t(19), size_t(10), size_t(5), size_t(0)}) {
        const starfield::Field& field = FrameSurveySolve(k);
        const phonesolve::Setup setup = SetupFor(field, Mode::Hinted, 20, 0);
        const phonesolve::Result again = reused.solve(field.pixels.data(), field.plan.width, field.plan.height, setup);
        const phonesolve::Solve fresh(field.pixels.data(), field.plan.width, field.plan.height, setup);
        const phonesolve::Result& r = fresh.result;
        SCOPED_TRACE(starfield::SurveyFrames()[k].name);
        EXPECT_GT(r.code, 0);
        EXPECT_EQ(std::tie(again.code, again.objects, again.references, again.ra, again.dec, again.positionAngle,
                           again.scale),
                  std::tie(r.code, r.objects, r.references, r.ra, r.dec, r.positionAngle, r.scale));
    }
}
