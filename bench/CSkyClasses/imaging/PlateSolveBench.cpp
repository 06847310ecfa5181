// Blind plate solves against astrometry.net's solve-field on the same synthetic frames (centre
// unknown, field width known to 5% for ours and 10% for solve-field), in paired rounds: each round
// solves every frame once by each, the order alternating from round to round, and the times of
// single solves give the minimum and the median of both and their ratio. Two paths are timed: the
// phone camera's (the built-in bright-star table, fields of 20 to 45 degrees) and the whole-sky
// database's (catalogue stars to magnitude 5.0). solve-field's solves are skipped when it or its
// index files are not installed. The peak memory of the process is reported too.
//
// A third comparison solves the survey frames (Tycho-2 stars of astrometry.net's index, 1 to 30
// degrees, up to 4000 x 3000 pixels) hinted on both sides with the same figures: the field width
// 2 % off and searched within 5 % of it, a centre a fifth of the frame away (solve-field searching
// a field's width around it). Its rounds are paired frame by frame: each round solves every frame
// once by each, the side that goes first alternating from frame to frame and round to round, and
// each frame's two times in a round give one ratio (solve-field's time over ours); the median and
// the lowest of those ratios are the result (bench/peers/compare.py puts them in its table). Our
// solves go through one solver whose buffers are kept from frame to frame; the heap allocations
// of our solves after the first round (which grows the buffers to the frames' needs) are reported
// per frame: those of operator new and those of malloc, calloc and realloc.
//
// A fourth solves the survey frames blind on both sides (neither centre nor field known): ours
// through the all-sky pattern index over the 40 brightest objects, solve-field with every index file
// it has. Its rounds and ratios are the third's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "HeapCounter.h"
#include "PeerRounds.h"
#include "PhoneSolve.h"
#include "SkyConstants.h"
#include "SkyImage.h"
#include "SurveyFrames.h"
#include "SyntheticStarField.h"

namespace {

constexpr double kDeg = kPiFull / 180;

struct Frame {
    std::string name, path;
    double field;
    starfield::Field pixels;
};

struct FrameCase {
    const char* name;
    double ra, dec, field, angle;
};

// depth: the faintest magnitude the camera records.
std::vector<Frame> MakeFrames(const char* folderName, double depth, std::initializer_list<FrameCase> cases)
{
    std::vector<Frame> out;
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) return out;
    const std::string folder = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::create_directories(folder);
    for (const FrameCase& c : cases) {
        starfield::FieldPlan plan;
        plan.centerRA = c.ra * kDeg, plan.centerDec = c.dec * kDeg;
        plan.fieldAcross = c.field * kDeg, plan.positionAngle = c.angle * kDeg;
        plan.magnitudeLimit = depth, plan.zeroMagnitude = depth - 2.5, plan.zeroFlux = 1200, plan.noise = 2;
        Frame f{c.name, folder + "/" + c.name + ".png", c.field, starfield::Render(plan, catalog)};
        starfield::WriteImage(f.pixels, f.path);
        out.push_back(std::move(f));
    }
    return out;
}

// What a phone camera sees: a few tens of degrees of the bright constellations, to magnitude 3.8
// (a short exposure under a town sky).
const std::vector<Frame>& PhoneFrames()
{
    static const std::vector<Frame> frames = MakeFrames("platesolve-bench-phone", 3.8,
                                                        {{"orion30", 85, 0, 30, 10},
                                                         {"cygnus40", 305, 40, 40, 200},
                                                         {"ursa40", 165, 55, 40, 80},
                                                         {"scorpius45", 255, -30, 45, 300}});
    return frames;
}

const std::vector<Frame>& DatabaseFrames()
{
    static const std::vector<Frame> frames =
        MakeFrames("platesolve-bench-database", 5.5,
                   {{"orion20", 85, 0, 20, 10}, {"cygnus30", 305, 40, 30, 200}, {"ursa30", 165, 55, 30, 80}});
    return frames;
}

CSkyDatabase* Database()
{
    static std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    return database.get();
}

// magnitudeLimit 4.5 or less: the built-in table; above: the database's stars over the whole sky.
bool OurSolve(const Frame& f, float magnitudeLimit)
{
    static CSkyMechanics chart(Database());
    phonesolve::Setup setup;
    setup.fov = f.field * 1.05 * kDeg;
    setup.magnitudeLimit = magnitudeLimit;
    setup.chart = &chart;
    chart.setJulianDate(setup.julianDate);
    phonesolve::Solve solve(f.pixels.pixels.data(), f.pixels.plan.width, f.pixels.plan.height, setup);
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

bool HavePeer()
{
    return std::system("command -v solve-field >/dev/null 2>&1") == 0 &&
           std::filesystem::exists("/usr/share/astrometry/index-tycho2-10.littleendian.fits");
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? NAN : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Minimum(const std::vector<double>& v) { return v.empty() ? NAN : *std::min_element(v.begin(), v.end()); }

template <typename F>
double Seconds(F&& f, bool* solved)
{
    const auto t0 = std::chrono::steady_clock::now();
    *solved = f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct SurveyFrame {
    std::string name, path;
    starfield::Field field;
    double hintRA, hintDec;  // radians
};

// The survey frames, written as PNGs into a folder of the process's own that goes away with it.
const std::vector<SurveyFrame>& SurveyFrames()
{
    struct Folder {
        // One folder a process: another run's folder goes away when that run ends.
        std::string path =
            (std::filesystem::temp_directory_path() / ("platesolve-bench-survey-" + std::to_string(getpid()))).string();
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static Folder folder;
    static const std::vector<SurveyFrame> frames = [] {
        std::vector<SurveyFrame> out;
        const auto& catalog = starfield::IndexCatalog(starfield::kTychoIndexPath);
        if (catalog.empty()) return out;
        std::filesystem::create_directories(folder.path);
        for (const starfield::SurveyFrame& f : starfield::SurveyFrames()) {
            SurveyFrame frame{f.name, folder.path + "/" + f.name + ".png", starfield::RenderSurvey(f, catalog), 0, 0};
            const starfield::FieldPlan& plan = frame.field.plan;
            starfield::PixelToSky(plan, frame.field.scale, plan.width * 0.7, plan.height / 2, &frame.hintRA,
                                  &frame.hintDec);
            starfield::WriteImage(frame.field, frame.path);
            out.push_back(std::move(frame));
        }
        return out;
    }();
    return frames;
}

// One solver for every survey frame, as a camera's solver object solves frame after frame.
bool OurHintedSolve(const SurveyFrame& f)
{
    static CSkyMechanics chart(Database());
    static phonesolve::Solve solver;
    phonesolve::Setup setup;
    setup.fov = f.field.plan.fieldAcross * 1.02;
    setup.centerRA = f.hintRA;
    setup.centerDec = f.hintDec;
    setup.chart = &chart;
    chart.setJulianDate(setup.julianDate);
    return solver.solve(f.field.pixels.data(), f.field.plan.width, f.field.plan.height, setup).code > 0;
}

// Without a hint: the engine's solve through the all-sky pattern index, over the brightest 40
// objects.
bool OurBlindSolve(const SurveyFrame& f)
{
    static CSkyMechanics chart(Database());
    static phonesolve::Solve solver;
    phonesolve::Setup setup;
    setup.maxObjects = 40;
    setup.patterns = true;
    setup.chart = &chart;
    return SkyImagePatternIndex(chart) &&
           solver.solve(f.field.pixels.data(), f.field.plan.width, f.field.plan.height, setup).code > 0;
}

// Heap allocations made by a call: operator new's and malloc's (which include operator new's).
struct Allocations {
    size_t news = 0, mallocs = 0;
};

template <typename F>
auto Counted(F&& f, Allocations* counted)
{
    const size_t news = AllocationCount(), mallocs = HeapAllocationCount();
    auto result = f();
    counted->news += AllocationCount() - news;
    counted->mallocs += HeapAllocationCount() - mallocs;
    return result;
}

// Runs a solve-field command on the frame: true when it wrote the frame's solution (one left by an
// earlier solve of the frame is removed first).
bool PeerSolved(const std::string& command, const SurveyFrame& f)
{
    const auto solved = std::filesystem::path(f.path).replace_extension(".solved");
    std::filesystem::remove(solved);
    return std::system(command.c_str()) == 0 && std::filesystem::exists(solved);
}

// solve-field in its best setup for these frames: the index files of the scale (it picks them by
// the width), the same width and centre as ours, no plots, no output files beyond the solution,
// and neither the line removal nor the uniformizing of its star list (frames without lines; three
// to five times faster on them, the same frames solved); downsampling only slowed it.
bool PeerHintedSolve(const SurveyFrame& f)
{
    const double field = f.field.plan.fieldAcross * 1.02 / kDeg;
    const std::string folder = std::filesystem::path(f.path).parent_path().string();
    std::ostringstream command;
    command << "solve-field --overwrite --no-plots --no-verify --cpulimit 60 --dir " << folder << " --temp-dir "
            << folder << " --new-fits none --corr none --rdls none --match none --index-xyls none"
            << " --no-remove-lines --uniformize 0"
            << " --scale-units degwidth --scale-low " << field * 0.95 << " --scale-high " << field * 1.05 << " --ra "
            << f.hintRA / kDeg << " --dec " << f.hintDec / kDeg << " --radius " << field << " " << f.path
            << " >/dev/null 2>&1";
    return PeerSolved(command.str(), f);
}

// solve-field without a hint: every index file it has, its own default search, the same
// settings otherwise as the hinted solves.
bool PeerBlindSolve(const SurveyFrame& f)
{
    const std::string folder = std::filesystem::path(f.path).parent_path().string();
    std::ostringstream command;
    command << "solve-field --overwrite --no-plots --no-verify --cpulimit 60 --dir " << folder << " --temp-dir "
            << folder << " --new-fits none --corr none --rdls none --match none --index-xyls none"
            << " --no-remove-lines --uniformize 0 " << f.path << " >/dev/null 2>&1";
    return PeerSolved(command.str(), f);
}

// One paired round per iteration: every frame solved once by each, the order alternating. Counters:
// min and median seconds of one solve for each, the ratio of the medians (speedup: solve-field's
// time over ours) and of the minima, the fraction solved, peak memory.
template <typename Frames, typename Ours, typename Peer>
void PairedRounds(benchmark::State& state, const Frames& frames, Ours ourSolve, Peer peerSolve)
{
    const bool peer = HavePeer();
    std::vector<double> ours, theirs;
    int oursSolved = 0, theirsSolved = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (const auto& f : frames) {
            bool solved = false;
            for (int turn = 0; turn < 2; turn++) {
                if ((turn == 0) == oursFirst) {
                    ours.push_back(Seconds([&] { return ourSolve(f); }, &solved));
                    oursSolved += solved;
                } else if (peer) {
                    theirs.push_back(Seconds([&] { return peerSolve(f); }, &solved));
                    theirsSolved += solved;
                }
            }
            oursFirst = !oursFirst;
        }
    }
    state.counters["ours_min_s"] = Minimum(ours);
    state.counters["ours_median_s"] = Median(ours);
    state.counters["ours_solved"] = double(oursSolved) / double(ours.size());
    if (peer) {
        state.counters["peer_min_s"] = Minimum(theirs);
        state.counters["peer_median_s"] = Median(theirs);
        state.counters["peer_solved"] = double(theirsSolved) / double(theirs.size());
        state.counters["speedup_median"] = Median(theirs) / Median(ours);
        state.counters["speedup_min"] = Minimum(theirs) / Minimum(ours);
    } else {
        state.SetLabel("solve-field or its index files not installed: ours alone");
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}

void PairedRounds(benchmark::State& state, const std::vector<Frame>& frames, float magnitudeLimit)
{
    if (frames.empty() || !Database()) return state.SkipWithError("default sky data not built");
    PairedRounds(
        state, frames, [&](const Frame& f) { return OurSolve(f, magnitudeLimit); }, PeerSolve);
}

// Paired rounds over the survey frames, both sides hinted or both blind: PEER_ROUNDS rounds (5) in
// one iteration. A frame solve-field leaves unsolved in the first round (its index files hold no
// quads that small) is left out of its later rounds. Counters: the median and lowest per-frame ratio, how many
// frames gave ratios, the median seconds of each side and the fractions solved. Each frame's
// median times and ratios go to the error stream as a table.
template <typename Ours, typename Peer>
void SurveyRounds(benchmark::State& state, Ours ourSolve, Peer peerSolve)
{
    const auto& frames = SurveyFrames();
    if (frames.empty()) return state.SkipWithError("astrometry-data-tycho2-10-19 not installed");
    if (!Database()) return state.SkipWithError("default sky data not built");
    const bool peer = HavePeer();
    const int rounds = PeerRounds();
    std::vector<double> ratios, ours, theirs;
    std::vector<std::vector<double>> frameOurs(frames.size()), frameTheirs(frames.size()), frameRatios(frames.size());
    std::vector<bool> peerSolves(frames.size(), peer);
    int oursSolved = 0, oursSolves = 0, peerSolved = 0;
    Allocations allocations;  // of our solves after the first round
    int countedSolves = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; round++)
            for (size_t k = 0; k < frames.size(); k++) {
                const SurveyFrame& f = frames[k];
                bool mine = false, theirsDone = false;
                double mySeconds = 0, theirSeconds = 0;
                const bool oursFirst = (round + int(k)) % 2 == 0;
                for (int turn = 0; turn < 2; turn++) {
                    if ((turn == 0) == oursFirst) {
                        Allocations made;
                        mySeconds = Counted([&] { return Seconds([&] { return ourSolve(f); }, &mine); }, &made);
                        if (round > 0) {
                            allocations.news += made.news, allocations.mallocs += made.mallocs;
                            countedSolves++;
                        }
                    } else if (peerSolves[k]) {
                        theirSeconds = Seconds([&] { return peerSolve(f); }, &theirsDone);
                    }
                }
                oursSolved += mine, oursSolves++;
                ours.push_back(mySeconds), frameOurs[k].push_back(mySeconds);
                if (!peerSolves[k]) continue;
                if (round == 0) peerSolved += theirsDone;
                if (!theirsDone) {
                    peerSolves[k] = false;
                    continue;
                }
                theirs.push_back(theirSeconds), frameTheirs[k].push_back(theirSeconds);
                if (mine) ratios.push_back(theirSeconds / mySeconds), frameRatios[k].push_back(ratios.back());
            }
    }
    std::fprintf(stderr, "%-14s %6s %10s %10s %8s %8s\n", "frame", "field", "ours ms", "peer ms", "median", "lowest");
    int compared = 0;
    for (size_t k = 0; k < frames.size(); k++) {
        compared += !frameRatios[k].empty();
        std::fprintf(stderr, "%-14s %5.1f° %10.1f %10.1f %7.1fx %7.1fx\n", frames[k].name.c_str(),
                     frames[k].field.plan.fieldAcross / kDeg, Median(frameOurs[k]) * 1e3, Median(frameTheirs[k]) * 1e3,
                     Median(frameRatios[k]), Minimum(frameRatios[k]));
    }
    state.counters["ours_median_s"] = Median(ours);
    state.counters["ours_min_s"] = Minimum(ours);
    state.counters["ours_solved"] = double(oursSolved) / std::max(oursSolves, 1);
    if (countedSolves > 0) {
        state.counters["allocs_per_frame"] = double(allocations.news) / countedSolves;
        state.counters["mallocs_per_frame"] = double(allocations.mallocs) / countedSolves;
    }
    if (peer) {
        state.counters["peer_median_s"] = Median(theirs);
        state.counters["peer_solved"] = double(peerSolved) / double(frames.size());
        state.counters["frames_compared"] = compared;
        state.counters["rounds"] = rounds;
        state.counters["ratio_median"] = Median(ratios);
        state.counters["ratio_lowest"] = Minimum(ratios);
    } else {
        state.SetLabel("solve-field or its index files not installed: ours alone");
    }
}

void BM_PairedSurveySolves(benchmark::State& state) { SurveyRounds(state, OurHintedSolve, PeerHintedSolve); }
BENCHMARK(BM_PairedSurveySolves)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rounds with neither side told the centre or the field.
void BM_PairedBlindSurveySolves(benchmark::State& state) { SurveyRounds(state, OurBlindSolve, PeerBlindSolve); }
BENCHMARK(BM_PairedBlindSurveySolves)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PairedPhoneSolves(benchmark::State& state) { PairedRounds(state, PhoneFrames(), 4.5f); }
BENCHMARK(BM_PairedPhoneSolves)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PairedDatabaseSolves(benchmark::State& state) { PairedRounds(state, DatabaseFrames(), 5.0f); }
BENCHMARK(BM_PairedDatabaseSolves)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ours alone on each path, for its rate without the peer's rounds.
void BM_OurBlindSolve(benchmark::State& state)
{
    const auto& frames = state.range(0) ? DatabaseFrames() : PhoneFrames();
    if (frames.empty() || !Database()) return state.SkipWithError("default sky data not built");
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(OurSolve(frames[k++ % frames.size()], state.range(0) ? 5.0f : 4.5f));
}
BENCHMARK(BM_OurBlindSolve)->ArgName("database")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ours alone on each survey frame, hinted as in the paired rounds.
void BM_OurSurveySolve(benchmark::State& state)
{
    const auto& frames = SurveyFrames();
    if (frames.empty() || !Database()) return state.SkipWithError("survey frames or default sky data missing");
    const SurveyFrame& frame = frames[size_t(state.range(0))];
    state.SetLabel(frame.name);
    OurHintedSolve(frame);  // grows the solver's buffers to the frame's needs
    int solved = 0, solves = 0;
    Allocations allocations;
    for (auto _ : state) solved += Counted([&] { return OurHintedSolve(frame); }, &allocations), solves++;
    state.counters["solved"] = double(solved) / std::max(solves, 1);
    state.counters["allocs_per_frame"] = double(allocations.news) / std::max(solves, 1);
    state.counters["mallocs_per_frame"] = double(allocations.mallocs) / std::max(solves, 1);
}
BENCHMARK(BM_OurSurveySolve)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

}  // namespace
