// What the user's observing status reports, read from the chart screen: its selected object (the
// Earth and the Earth's features excepted) with its J2000 place, altitude and stored form, the
// telescope's place and whether its link is open, the compass or gyroscope mode, real-time flow,
// the Sun's altitude and the remote configuration's level and interval. Main thread.
#pragma once

#include <UserProfile.h>

#include <functional>

class CSkyChart;

namespace app {

class ChartViewController;

class ChartObservingStatusSource : public ObservingStatusSource {
public:
    // The chart (and the chart screen's controller, when there is one) are borrowed and must
    // outlive the source; realTime answers whether the chart runs in real time. Without a
    // controller the statistics, alerts and questions reach no screen and the time stays.
    ChartObservingStatusSource(CSkyChart& chart, std::function<bool()> realTime,
                               ChartViewController* controller = nullptr);

    bool hasChart() override { return true; }
    bool telescopeOpen() override;
    bool compassOrGyroOn() override;
    bool realTime() override { return realTime_ ? realTime_() : true; }
    long long observingStatusLevel() override;
    double observingStatusInterval() override;
    std::pair<double, double> telescopePosition() override;
    double sunAltitude() override;
    Target selectedTarget() override;
    bool isSelectedTarget(const nlohmann::json& stored) override;
    // The current chart screen shows each new version of the Coview statistics.
    void updateUIForObservingStatusStatistics() override;
    // The chart screen's sharing button follows the state (true: the last save or read failed).
    void updateUIForRelayoState(bool failed) override;
    // The followed field: the arrow on while following, the field placed on the telescope by
    // the settings (on the next pass of the main loop), and the sharer's target selected when the
    // sharer uses the chart alone.
    void showFollowedStatus(const ObservingStatus* status) override;
    void showAlert(const std::string& title, const std::string& message) override;
    void ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> chosen) override;
    void setTimeToNow() override;

    // The International Space Station's catalogue number: the one satellite seen in daylight.
    static constexpr long long kSpaceStationNumber = 25544;

private:
    CSkyChart& chart_;
    std::function<bool()> realTime_;
    ChartViewController* controller_;
};

}  // namespace app
