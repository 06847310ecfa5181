// What a user's profile reads of the chart, for the sharing tests and benchmarks that run without
// one: a chart with nothing selected, no telescope link, no compass, real-time flow, the Sun below
// the horizon and no remote level or interval. Tests override what their user does differently.
#pragma once

#include <UserProfile.h>

namespace cloudtest {

struct ChartlessStatusSource : app::ObservingStatusSource {
    bool hasChart() override { return true; }
    bool telescopeOpen() override { return false; }
    bool compassOrGyroOn() override { return false; }
    bool realTime() override { return true; }
    long long observingStatusLevel() override { return 0; }
    double observingStatusInterval() override { return 0; }
    std::pair<double, double> telescopePosition() override { return {0, 0}; }
    double sunAltitude() override { return -1; }
    Target selectedTarget() override { return {}; }
    bool isSelectedTarget(const nlohmann::json&) override { return false; }
};

}  // namespace cloudtest
