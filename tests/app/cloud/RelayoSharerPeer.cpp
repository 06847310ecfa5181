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
#include "SlewingTelescope.h"

#include <CloudLog.h>
#include <ObservingStatus.h>
#include <UserProfile.h>

#include <cstdio>

namespace {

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
    auto telescope = std::make_shared<cloudtest::SlewingTelescope>();
    telescope->saved = [](double ra, double dec) {
        std::printf("saved %.9f %.9f\n", ra, dec);
        std::fflush(stdout);
    };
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

    telescope->slew(std::atof(argv[3]));
    // The last saves finish before sharing ends.
    fnd::RunLoop::main().runFor(1.0);
    if (!Run(&app::UserProfile::stopRelayoingWithBlock)) return 5;
    std::printf("stopped\n");
    std::fflush(stdout);
    cloud::Client::reset();
    return 0;
}
