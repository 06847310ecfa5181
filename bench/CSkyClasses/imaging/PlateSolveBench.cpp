// Blind plate solves per second: the phone camera's solver against astrometry.net's solve-field on
// the same synthetic frames (centre unknown, field width known to 10%), in paired rounds (one
// frame solved by each in turn), with the solver's peak memory. solve-field's rounds are skipped
// when it is not installed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "PhoneSolve.h"
#include "SyntheticStarField.h"

namespace {

constexpr double kDeg = M_PI / 180;

struct Frame {
    std::string name, path;
    double field;
    starfield::Field pixels;
};

// Phone-sized frames of 20 and 30 degrees across, to magnitude 5.5.
const std::vector<Frame>& Frames()
{
    static std::vector<Frame> frames = [] {
        std::vector<Frame> out;
        const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
        if (catalog.empty()) return out;
        const std::string folder = (std::filesystem::temp_directory_path() / "platesolve-bench").string();
        std::filesystem::create_directories(folder);
        const struct {
            const char* name;
            double ra, dec, field, angle;
        } cases[] = {{"orion20", 85, 0, 20, 10}, {"cygnus30", 305, 40, 30, 200}, {"ursa30", 165, 55, 30, 80}};
        for (const auto& c : cases) {
            starfield::FieldSpec spec;
            spec.centerRA = c.ra * kDeg, spec.centerDec = c.dec * kDeg;
            spec.fieldAcross = c.field * kDeg, spec.positionAngle = c.angle * kDeg;
            spec.magnitudeLimit = 5.5, spec.zeroMagnitude = 3, spec.zeroFlux = 1200, spec.noise = 2;
            Frame f{c.name, folder + "/" + c.name + ".png", c.field, starfield::Render(spec, catalog)};
            starfield::WriteImage(f.pixels, f.path);
            out.push_back(std::move(f));
        }
        return out;
    }();
    return frames;
}

CSkyDatabase* Database()
{
    static std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    return database.get();
}

bool OurSolve(const Frame& f)
{
    static CSkyMechanics chart(Database());
    phonesolve::Setup setup;
    setup.fov = f.field * 1.05 * kDeg;
    setup.magnitudeLimit = 5.0f;  // the database's stars to 5.0, over the whole sky: no prediction
    setup.chart = &chart;
    chart.setJulianDate(setup.julianDate);
    phonesolve::Solve solve(f.pixels.pixels.data(), f.pixels.spec.width, f.pixels.spec.height, setup);
    return solve.result.code > 0;
}

bool PeerSolve(const Frame& f)
{
    std::ostringstream command;
    command << "solve-field --overwrite --no-plots --no-verify --cpulimit 60 --dir "
            << std::filesystem::path(f.path).parent_path().string() << " --scale-units degwidth --scale-low "
            << f.field * 0.9 << " --scale-high " << f.field * 1.1 << " " << f.path << " >/dev/null 2>&1";
    return std::system(command.str().c_str()) == 0 &&
           std::filesystem::exists(std::filesystem::path(f.path).replace_extension(".solved"));
}

bool HavePeer() { return std::system("command -v solve-field >/dev/null 2>&1") == 0; }

// One paired round per iteration: every frame solved by ours, then by solve-field.
void BM_PairedBlindSolves(benchmark::State& state)
{
    const auto& frames = Frames();
    if (frames.empty() || !Database()) return state.SkipWithError("default sky data not built");
    const bool peer = HavePeer();
    double ours = 0, theirs = 0;
    int oursSolved = 0, theirsSolved = 0, rounds = 0;
    for (auto _ : state) {
        for (const Frame& f : frames) {
            auto t0 = std::chrono::steady_clock::now();
            oursSolved += OurSolve(f);
            auto t1 = std::chrono::steady_clock::now();
            if (peer) theirsSolved += PeerSolve(f);
            auto t2 = std::chrono::steady_clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            theirs += std::chrono::duration<double>(t2 - t1).count();
        }
        rounds++;
    }
    const double solves = double(rounds) * double(frames.size());
    state.counters["ours_per_s"] = solves / ours;
    state.counters["ours_solved"] = oursSolved / solves;
    if (peer) {
        state.counters["peer_per_s"] = solves / theirs;
        state.counters["peer_solved"] = theirsSolved / solves;
        state.counters["speedup"] = theirs / ours;
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_PairedBlindSolves)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ours alone, for its rate without the peer's rounds.
void BM_OurBlindSolve(benchmark::State& state)
{
    const auto& frames = Frames();
    if (frames.empty() || !Database()) return state.SkipWithError("default sky data not built");
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(OurSolve(frames[k++ % frames.size()]));
}
BENCHMARK(BM_OurBlindSolve)->Unit(benchmark::kMillisecond);

}  // namespace
