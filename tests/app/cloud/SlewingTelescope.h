// A sharing user's telescope slewing at 10 Hz, as the sharing tests and benchmarks drive the user's
// profile (the program's singleton): the status source of a user whose telescope link is open, and
// the slew itself, each position passed to the profile as the telescope session passes it.
#pragma once

#include "ChartlessStatusSource.h"

#include <ObservingStatus.h>
#include <RunLoop.h>
#include <SkyConstants.h>
#include <UserProfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace cloudtest {

struct SlewingTelescope : ChartlessStatusSource {
    bool telescopeOpen() override { return true; }
    std::pair<double, double> telescopePosition() override { return {ra, dec}; }
    void updateUIForRelayoState(bool failed) override
    {
        auto status = app::UserProfile::userProfile().observingStatus();
        if (failed || !status || !status->relayoing() || !saved) return;
        if (const auto coords = status->coordsRaDec()) saved(coords->first, coords->second);
    }

    // Half a degree of right ascension each tenth of a second, for the seconds given, on the main
    // loop's real clock.
    void slew(double seconds)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const auto span = std::chrono::duration<double>(seconds);
        for (int step = 1; Clock::now() - start < span; ++step) {
            ra = std::fmod(0.5 + step * 0.5 * kDegToRadFull, kTwoPiFull);
            app::UserProfile::userProfile().observingStatusSetRaDecToTelescopeRaDec();
            const Clock::time_point next = start + std::chrono::milliseconds(100 * step);
            fnd::RunLoop::main().runFor(std::max(0.0, std::chrono::duration<double>(next - Clock::now()).count()));
        }
    }

    // Told of each save of the shared record that succeeded, with its place (J2000 degrees).
    std::function<void(double ra, double dec)> saved;
    double ra = 0.5, dec = 0.4;  // radians
};

}  // namespace cloudtest
