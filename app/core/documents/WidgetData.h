// The home-screen widget's document: 31 days from today's local midnight in the chart's time
// zone, each with its date, the Sun's and the Moon's rise and set texts, the Moon's phase name, the
// calendar's entry of that night and up to three sky events of the events finder's filters;
// published as pretty-printed JSON under "WidgetData" in the suite of the application group that
// the application shares with the desktop widget (fnd::AppGroup).
//
// The document's keys: {"dates": [{"date", "sun": {"riseTime", "setTime"}, "moon": {"riseTime",
// "setTime", "illumination"}, "tonight": {"title", "body"}, "upcomingEvents": [{"title",
// "formattedTime"}]}]}. "tonight" is there when the calendar's download succeeded and one of its
// entries starts in the day's window [N - 0.5, N + 0.99]. "upcomingEvents" is present on every day
// when the search found an event anywhere in the range, and on none otherwise.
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
    // The key of the document in the application group's suite.
    static constexpr const char* kWidgetDataKey = "WidgetData";

    // Opens the application group's suite (none when it cannot be opened).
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
    // The calendar's entries of a range of Julian dates: the block runs once, on the main loop.
    using CalendarBlock = std::function<void(bool success, std::vector<SkyEvent> entries)>;
    using CalendarDownload =
        std::function<void(const CSkyChart* chart, double minJD, double maxJD, CalendarBlock block)>;
    static constexpr int kDays = 31;
    static constexpr int kEventsPerDay = 3;

    // Builds the document for now from the chart's observer (its place, zone, formats and
    // database), computed apart from the chart, whose time and place never move, and calls the
    // block once with it. Without a chart nothing happens.
    // The events come under the events finder's filters of the given settings store.
    static void generateDataForWidgetWithBlock(CSkyChart* chart, fnd::UserDefaults& defaults, const Block& block);
    // What the application's republishing calls in place of the build above (the tonight
    // screens set it, to publish with the calendar's entries); none by default.
    static std::function<void()>& publisher();
    // The same with the calendar's "tonight" entries: asks the download for the range's entries
    // and builds in its block, with the chart that chart() gives then (nothing is built, and the
    // block is not called, when there is none).
    // The store is borrowed until the block has run.
    static void generateDataForWidgetWithBlock(const std::function<CSkyChart*()>& chart, fnd::UserDefaults& defaults,
                                               const CalendarDownload& download, const Block& block);
    // The document for the given present (UT Julian date), with the events found in its range and
    // the calendar's entries (none: the download failed).
    static nlohmann::json buildDocument(CSkyChart& chart, double now, const std::vector<SkyEvent>& events,
                                        const std::vector<SkyEvent>* calendar = nullptr);
    // The calendar entry of the night that begins at the local midnight N: the first whose start
    // lies in [N - 0.5, N + 0.99], as {"title", "body"} with HTML tags removed; null when none.
    static nlohmann::json tonightEntry(const std::vector<SkyEvent>& calendar, double dayStart);
    // Text with every "<...>" tag taken out.
    static std::string removingHTMLTags(const std::string& text);
    // Julian date of the local midnight that began the day of now, in the chart's zone.
    static double firstDayStart(const CSkyChart& chart, double now);
    // The events of the range under the events finder's filters in the settings store (each
    // filter key read with its default when nothing is stored), at most 500.
    static std::vector<SkyEvent> findEvents(CSkyChart& chart, fnd::UserDefaults& defaults, double start, double end);
    static EventSearchRequest eventsFinderRequestFromUserDefaults(fnd::UserDefaults& defaults);
};

}  // namespace app
