// The home-screen widget's document: 31 days from today's local midnight in the chart's time
// zone, each with its date, the Sun's and the Moon's rise and set texts, the Moon's phase name and
// up to three sky events of the events finder's filters; published as pretty-printed JSON under
// "WidgetData" in the preferences suite that the application shares with the widget process.
//
// The document's keys: {"dates": [{"date", "sun": {"riseTime", "setTime"}, "moon": {"riseTime",
// "setTime", "illumination"}, "upcomingEvents": [{"title", "formattedTime"}]}]}. The club
// calendar's "tonight" entries need its download, which this program does not make: days carry
// no "tonight", as after a failed download. "upcomingEvents" is present on every day when the
// search found an event anywhere in the range, and on none otherwise.
#pragma once

#include "EventsFinder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class CSkyChart;

namespace fnd {
class UserDefaults;
}

namespace app {

class WidgetDataStorage {
public:
    // The application group shared with the widget, and the key of the document in it.
    static constexpr const char* kAppGroup = "group.com.vantorel.zenithara.shared";
    static constexpr const char* kWidgetDataKey = "WidgetData";

    // Opens the shared suite (none when it cannot be opened).
    WidgetDataStorage();
    fnd::UserDefaults* userDefaults() const { return userDefaults_; }
    // Replaces the published document and writes it to storage at once, so that the widget reads
    // it whenever it next looks. A document that cannot be serialised changes nothing.
    void publishInWidgetWithData(const nlohmann::json& data);

private:
    fnd::UserDefaults* userDefaults_;
};

class TonightWidgetData {
public:
    using Block = std::function<void(bool success, const nlohmann::json& document)>;
    static constexpr int kDays = 31;
    static constexpr int kEventsPerDay = 3;

    // Builds the document for now from the chart's observer (its place, zone, formats and
    // database), computed apart from the chart, whose time and place never move, and calls the
    // block once with it. Without a chart nothing happens.
    static void generateDataForWidgetWithBlock(CSkyChart* chart, const Block& block);
    // The document for the given present (UT Julian date), with the events found in its range.
    static nlohmann::json buildDocument(CSkyChart& chart, double now, const std::vector<SkyEvent>& events);
    // Julian date of the local midnight that began the day of now, in the chart's zone.
    static double firstDayStart(const CSkyChart& chart, double now);
    // The events of the range under the events finder's filters in the user defaults (each filter
    // key read with its default when nothing is stored), at most 500.
    static std::vector<SkyEvent> findEvents(CSkyChart& chart, double start, double end);
    static EventSearchRequest eventsFinderRequestFromUserDefaults();
};

}  // namespace app
