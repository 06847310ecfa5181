// Live sharing against a real object server on 127.0.0.1 (its own, started by this program):
// - the latency from a save of the sharer's record to the follower's main queue showing the new
//   place (the live query's push through the server, the client's socket thread and the hand-over
//   to the main loop); goal: median under 200 ms;
// - the saves a sharing user sends while its telescope slews at 10 Hz, per minute; goal: at most 12.
#include "ChartlessStatusSource.h"
#include "CloudRest.h"
#include "CloudServer.h"
#include "OwnCloudServer.h"
#include "SlewingTelescope.h"

#include <CloudLog.h>
#include <ObservingStatus.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace cloudtest;
using Clock = std::chrono::steady_clock;

namespace {

bool wait(const std::function<bool()>& done, double seconds = 60)
{
    return fnd::RunLoop::main().runUntil(done, seconds);
}

// A fresh client signed up as a new user, made current.
void signUpDevice(const std::string& prefix)
{
    cloud::Client::configure(configuration(temporaryStore()));
    auto user = cloud::User::create();
    user->setUsername(uniqueName(prefix));
    user->setPassword("bench-password");
    std::optional<bool> ok;
    user->signUpInBackground([&](bool success, const fnd::Error*) { ok = success; });
    if (!wait([&] { return ok.has_value(); }) || !*ok) throw std::runtime_error("cannot sign up");
}

bool run(const std::function<void(app::UserProfile::ResultBlock)>& call)
{
    std::optional<bool> ok;
    call([&](bool success, const fnd::Error*) { ok = success; });
    return wait([&] { return ok.has_value(); }) && *ok;
}

// The follower's side as the chart sees it: when the main queue shows each followed place.
struct FollowerView : ChartlessStatusSource {
    void showFollowedStatus(const app::ObservingStatus* status) override
    {
        if (!status) return;
        if (const auto coords = status->coordsRaDec()) {
            shownRA = coords->first;
            shownAt = Clock::now();
        }
    }
    double shownRA = -1;
    Clock::time_point shownAt;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Each round: the sharer's record saved with a new place (a PUT of the sharer's session on a thread
// of its own, as another device sends it), and the time until the follower's main queue shows it.
void BM_SaveToFollowerLatency(benchmark::State& state)
{
    app::ObservingStatus::registerClass();
    Rest rest;
    const std::string session = rest.signUp(uniqueName("bench-sharer-"), "bench-password");
    Rest::Reply made = rest.send("POST", "classes/ObservingStatus",
                                 {{"relayoing", true},
                                  {"observingType", 1},
                                  {"installationId", "bench-sharer-device"},
                                  {"client", "Zenithara 7"},
                                  {"coords", {{"__type", "GeoPoint"}, {"latitude", 20.0}, {"longitude", -170.0}}}},
                                 session);
    const std::string id = made.body.value("objectId", "");
    if (id.empty()) throw std::runtime_error("cannot make the sharer's record: " + made.body.dump());

    signUpDevice("bench-follower-");
    app::UserProfile follower{fnd::UserDefaults::standard()};
    auto view = std::make_shared<FollowerView>();
    follower.setObservingStatusSource(view);
    follower.setParseServerConnected(true);
    follower.setLoadedForCurrentUser(true);
    if (!run([&](app::UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(id, b); }))
        throw std::runtime_error("cannot follow the sharer");

    std::vector<double> latencies;
    int round = 0;
    for (auto _ : state) {
        const double ra = 10.0 + 0.25 * ++round;
        const nlohmann::json place = {
            {"coords", {{"__type", "GeoPoint"}, {"latitude", 20.0}, {"longitude", ra - 180}}}};
        std::atomic<int> status{0};
        const Clock::time_point saved = Clock::now();
        std::thread save([&] { status = rest.send("PUT", "classes/ObservingStatus/" + id, place, session).status; });
        const bool shown = wait([&] { return std::abs(view->shownRA - ra) < 1e-9; }, 30);
        save.join();
        if (!shown || status != 200) {
            state.SkipWithError("the save did not reach the follower");
            break;
        }
        const double seconds = std::chrono::duration<double>(view->shownAt - saved).count();
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
        // The next save comes after this one has settled, as a sharer's throttle spaces them.
        fnd::RunLoop::main().runFor(0.05);
    }
    state.counters["median_ms"] = Percentile(latencies, 0.5) * 1000;
    state.counters["p90_ms"] = Percentile(latencies, 0.9) * 1000;
    state.counters["max_ms"] = Percentile(latencies, 1.0) * 1000;
    follower.stopFollowingObservingStatusWithBlock(nullptr);
    follower.setObservingStatusSource(nullptr);
    fnd::RunLoop::main().runFor(0.5);
}
BENCHMARK(BM_SaveToFollowerLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

// A sharing user's telescope slewing at 10 Hz for the given seconds: the saves of its record that
// reach the server (its client's requests), per minute.
void BM_SharerSavesWhileSlewingAt10Hz(benchmark::State& state)
{
    app::ObservingStatus::registerClass();
    const double seconds = static_cast<double>(state.range(0));
    double perMinute = 0;
    for (auto _ : state) {
        signUpDevice("bench-slewer-");
        app::UserProfile& profile = app::UserProfile::userProfile();
        auto telescope = std::make_shared<SlewingTelescope>();
        profile.setObservingStatusSource(telescope);
        profile.setParseServerConnected(true);
        profile.setLoadedForCurrentUser(true);
        if (!run([&](app::UserProfile::ResultBlock b) { profile.beginRelayoingWithBlock(b); })) {
            state.SkipWithError("cannot begin sharing");
            break;
        }
        int saves = 0;
        cloud::Client::shared().setRequestObserver(
            [&](const std::string& method, const std::string& path, const nlohmann::json& body) {
                // A record is saved alone or within a batch request.
                const auto isSave = [](const std::string& m, const std::string& p) {
                    return m == "PUT" && p.find("classes/ObservingStatus/") != std::string::npos;
                };
                if (isSave(method, path)) ++saves;
                if (method == "POST" && path == "batch" && body.contains("requests"))
                    for (const auto& request : body["requests"])
                        saves += isSave(request.value("method", ""), request.value("path", ""));
            });
        const Clock::time_point start = Clock::now();
        telescope->slew(seconds);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        cloud::Client::shared().setRequestObserver(nullptr);
        perMinute = saves * 60.0 / elapsed;
        state.SetIterationTime(elapsed);
        run([&](app::UserProfile::ResultBlock b) { profile.stopRelayoingWithBlock(b); });
        profile.setObservingStatus(nullptr);
        profile.setObservingStatusSource(nullptr);
    }
    state.counters["saves_per_minute"] = perMinute;
}
BENCHMARK(BM_SharerSavesWhileSlewingAt10Hz)->Arg(60)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return cloudbench::RunOnOwnServer("bench_Relayo", argc, argv); }
