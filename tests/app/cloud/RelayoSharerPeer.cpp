// A sharing user in a program of its own: signs up, begins sharing its observing status, slews
// its telescope at 10 Hz (half a degree of right ascension a step) for the given seconds, passing
// each position to its profile as the telescope session does, then stops sharing. It prints, one
// line each, flushed:
//   id OBJECTID           the shared record, once sharing began
//   saved RA DEC          each save of the record that succeeded (J2000 degrees)
//   stopped               sharing ended
//
//   relayo_sharer_peer STORE USERNAME SECONDS
#include "CloudServer.h"

#include <CloudLog.h>
#include <ObservingStatus.h>
#include <UserProfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

struct Telescope : app::ObservingStatusSource {
    bool hasChart() override { return true; }
    bool telescopeOpen() override { return true; }
    bool compassOrGyroOn() override { return false; }
    bool realTime() override { return true; }
    long long observingStatusLevel() override { return 0; }
    double observingStatusInterval() override { return 0; }
    std::pair<double, double> telescopePosition() override { return {ra, dec}; }
    double sunAltitude() override { return -0.5; }
    Target selectedTarget() override { return {}; }
    bool isSelectedTarget(const nlohmann::json&) override { return false; }
    void updateUIForRelayoState(bool failed) override
    {
        auto status = app::UserProfile::userProfile().observingStatus();
        if (failed || !status || !status->relayoing()) return;
        if (const auto coords = status->coordsRaDec()) {
            std::printf("saved %.9f %.9f\n", coords->first, coords->second);
            std::fflush(stdout);
        }
    }
    double ra = 0.5, dec = 0.4;
};

bool Run(void (app::UserProfile::*call)(app::UserProfile::ResultBlock))
{
    std::optional<bool> ok;
    (app::UserProfile::userProfile().*call)([&](bool success, const fnd::Error* error) {
        if (error) std::fprintf(stderr, "relayo_sharer_peer: %s\n", error->description().c_str());
        ok = success;
    });
    cloudtest::waitFor([&] { return ok.has_value(); });
    return ok.value_or(false);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    app::SetCloudLogSink([](const std::string&) {});
    cloud::Client::configure(cloudtest::configuration(argv[1]));
    app::ObservingStatus::registerClass();
    app::UserProfile& profile = app::UserProfile::userProfile();
    profile.setParseServerConnected(true);
    auto telescope = std::make_shared<Telescope>();
    profile.setObservingStatusSource(telescope);
    auto user = cloud::User::create();
    user->setUsername(argv[2]);
    user->setPassword("secret-pw");
    std::optional<bool> signedUp;
    user->signUpInBackground([&](bool ok, const fnd::Error*) { signedUp = ok; });
    cloudtest::waitFor([&] { return signedUp.has_value(); });
    if (!signedUp.value_or(false)) return 3;
    // The user's records count as loaded for the new account.
    profile.setLoadedForCurrentUser(true);
    if (!Run(&app::UserProfile::beginRelayoingWithBlock) || !profile.observingStatus()) return 4;
    std::printf("id %s\n", profile.observingStatus()->objectId().c_str());
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto span = std::chrono::duration<double>(std::atof(argv[3]));
    for (int step = 1; Clock::now() - start < span; ++step) {
        telescope->ra = std::fmod(0.5 + step * 0.5 * M_PI / 180, 2 * M_PI);
        profile.observingStatusSetRaDecToTelescopeRaDec();
        const Clock::time_point next = start + std::chrono::milliseconds(100 * step);
        fnd::RunLoop::main().runFor(std::max(0.0, std::chrono::duration<double>(next - Clock::now()).count()));
    }
    // The last saves finish before sharing ends.
    fnd::RunLoop::main().runFor(1.0);
    if (!Run(&app::UserProfile::stopRelayoingWithBlock)) return 5;
    std::printf("stopped\n");
    std::fflush(stdout);
    cloud::Client::reset();
    return 0;
}
