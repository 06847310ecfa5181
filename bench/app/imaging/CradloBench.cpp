// The phone dock's costs: one 1280 x 720 BGRA frame added to a stack (goal: under 5 ms), one
// motion update (goal: under 1 ms), a predicted solve of a 720 x 1280 dock frame (goal: under
// 0.5 s) and an unsolvable frame, which must end within the solver's time limit plus 1 s.
#include <benchmark/benchmark.h>

#include <CSkyMechanics.h>
#include <CTelescope.h>
#include <RunLoop.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "A3Image.h"
#include "CradloCameraUtility.h"
#include "DockFrames.h"
#include "SkyConstants.h"
#include "SkyImage.h"
#include "SyntheticStarField.h"
#include "UserDefaults.h"

namespace {

// Times the camera utility through its two entry points for frames and motion, then the star
// solver called directly through Solve. The solver gets either a field rendered from the default
// catalogue or invented stars drawn over noise. Inputs are built ahead of the timed loops, and the
// random ones here use fixed seeds, so runs can be compared. The predicted solve takes its sky,
// its frame and its expected centre from the same kSite; if these disagreed, the prediction would
// point away from the rendered field.
constexpr double kDeg = kDegToRadFull;
const dockframes::Site kSite;

class ShownCamera : public app::CradloChartLink {
public:
    bool cameraViewVisible() const override { return true; }
};

void BM_StackOneFrame(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    ShownCamera chart;
    app::CradloCameraUtility utility(sky, chart, nullptr, fnd::UserDefaults::standard());
    std::vector<uint8_t> frame(1280 * 720 * 4);
    std::mt19937 random(1);
    for (auto& b : frame) b = uint8_t(random());
    for (auto _ : state) {
        // True on the first pass and again whenever the exposure has ended, so the loop can run
        // for any number of iterations. Restarting happens with the timer paused, and the main
        // loop is drained first so that work left from the last exposure does not run into the new
        // one.
        if (utility.status() == app::CradloCameraUtility::kIdle) {
            state.PauseTiming();
            fnd::RunLoop::main().runUntilIdle();
            utility.setExposure(300, 0.5f);
            utility.capturePhoto();
            state.ResumeTiming();
        }
        utility.processVideoFrame(frame.data(), 1280, 720, 1280 * 4);
    }
    // Runs what is still queued on the main loop while the utility, the chart and the sky it
    // refers to are alive.
    fnd::RunLoop::main().runUntilIdle();
}
BENCHMARK(BM_StackOneFrame)->Unit(benchmark::kMillisecond);

void BM_MotionUpdate(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(kSite.longitude, kSite.latitude, 0);
    sky.setJulianDate(kSite.julianDate);
    app::CradloChartLink chart;
    CTelescope telescope;
    telescope.telescopeFields[0].width = float(kDeg);
    app::CradloCameraUtility utility(sky, chart, &telescope, fnd::UserDefaults::standard());
    const auto m = dockframes::SensorMatrix(kSite, dockframes::DockPlan(305 * kDeg, 40 * kDeg, 0.3, 50 * kDeg), 1);
    for (auto _ : state) utility.processMotionWithRotationMatrix(m, {0, 0, 0});
    fnd::RunLoop::main().runUntilIdle();
}
BENCHMARK(BM_MotionUpdate)->Unit(benchmark::kMicrosecond);

// One solve of a dock frame the way the engine runs it, with or without a predicted centre.
int Solve(CSkyMechanics& sky, const starfield::Field& field, bool predicted, float timeLimit)
{
    // Infinity stands for no prediction. All three values keep it unless the caller asks for a
    // predicted solve.
    double azimuth = INFINITY, altitude = INFINITY, roll = INFINITY;
    if (predicted) {
        dockframes::Horizon(kSite, field.plan.centerRA, field.plan.centerDec, &azimuth, &altitude);
        roll = 0;
    }
    A3Image* image = SkyImageCreate(sky, field.plan.width, field.plan.height, 1, field.pixels.data(), false, false,
                                    false, field.plan.fieldAcross, azimuth, altitude, roll, 2, nullptr, nullptr, 0);
    A3Stats stats;
    int matched = 0;
    // Needs at least six stars before matching is tried; with fewer the result stays 0, the same
    // as a failed match. Without a prediction 60 degrees is passed in place of the altitude.
    if (SkyImageFindStars(sky, image, &stats, 15 * kDeg, predicted ? altitude : 60 * kDeg, 0) > 5) {
        A3MatchParams params = {};
        params.timeLimit = timeLimit;
        matched = SkyImageIdentify(sky, image, &params, 15 * kDeg, 4.5f);
    }
    SkyImageFree(sky, image);
    return matched;
}

void BM_PredictedSolve(benchmark::State& state)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) {
        state.SkipWithError("default sky data not built");
        return;
    }
    starfield::FieldPlan plan = dockframes::DockPlan(305 * kDeg, 40 * kDeg, 20 * kDeg, 50 * kDeg);
    // Averaging four frames divides random noise by the square root of four, which is 2.
    plan.noise /= 2;  // a stack of four frames
    const starfield::Field field = dockframes::RenderUpright(plan, catalog);
    CSkyMechanics sky(nullptr);
    sky.setLocation(kSite.longitude, kSite.latitude, 0);
    sky.setJulianDate(kSite.julianDate);
    int matched = 0;
    for (auto _ : state) matched = Solve(sky, field, true, 10);
    state.counters["matched"] = matched;
}
BENCHMARK(BM_PredictedSolve)->Unit(benchmark::kMillisecond);

// A frame of 20 stars where the sky has none: no solution exists, and the search ends when it has
// tried every pairing or at its time limit (the argument, milliseconds), whichever comes first.
void BM_UnsolvableFrame(benchmark::State& state)
{
    starfield::Field field;
    field.plan.width = 720;
    field.plan.height = 1280;
    field.plan.fieldAcross = 50 * kDeg;
    field.pixels.assign(720 * 1280, 24);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1);
    // Rounds a mean of 24 with a deviation of 1, so the background is uneven like a real frame but
    // stays far from both ends of the byte range.
    for (auto& p : field.pixels) p = uint8_t(std::lround(24 + noise(random)));
    for (int k = 0; k < 25; k++) {
        // Centres fall in 20 to 699 across and 20 to 1099 down. With the 6 pixels drawn to each
        // side, the patches reach 14 to 705 and 14 to 1105, inside the 720 x 1280 frame, so the
        // writes below need no bounds check.
        const int x = 20 + int(random() % 680), y = 20 + int(random() % 1080);
        // Brightness rises in steps of 8, from 40 for the first star to 232 for the last.
        const double peak = 40 + 8 * k;
        for (int dy = -6; dy <= 6; dy++)
            for (int dx = -6; dx <= 6; dx++) {
                uint8_t& p = field.pixels[size_t(y + dy) * 720 + size_t(x + dx)];
                // Adds to what is there, so overlapping stars sum. The cap matters: 24 + 232 is
                // already 256, which does not fit in a byte.
                p = uint8_t(std::min(255.0, p + peak * std::exp(-(dx * dx + dy * dy) / 3.2)));
            }
    }
    CSkyMechanics sky(nullptr);
    sky.setLocation(kSite.longitude, kSite.latitude, 0);
    sky.setJulianDate(kSite.julianDate);
    const float kLimit = float(state.range(0)) / 1000;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int matched = Solve(sky, field, false, kLimit);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        if (matched) state.SkipWithError("an impossible frame was solved");
    }
    state.counters["limit_s"] = kLimit;
    state.counters["worst_s"] = worst;
    // 1 when even the slowest iteration kept to the limit plus a second: 3 s for the argument
    // 2000, 1.01 s for the argument 10.
    state.counters["within_limit_plus_1s"] = worst <= kLimit + 1 ? 1 : 0;
}
BENCHMARK(BM_UnsolvableFrame)->UseManualTime()->Iterations(2)->Arg(2000)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
