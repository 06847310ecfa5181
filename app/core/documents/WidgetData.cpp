/*
 * Builds the widget's document day by day and, as a separate step, stores it as JSON text. One
 * path builds at once from a given chart; the other asks a calendar download first and finishes in
 * its block. Both fix the present and the range at the start, search the events once for the whole
 * range and let buildDocument share them out among the days. The result goes to the caller's
 * block, and the builders do not store it themselves.
 */
#include "WidgetData.h"

#include "Calendars.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EngineBridge.h"
#include "EventSearchConfiguration.h"
#include "ObserverSky.h"
#include "ObserverState.h"

#include <AppGroup.h>
#include <UserDefaults.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace app {

namespace {

// Caps one search over the whole range; the limit per day is applied later, in buildDocument.
constexpr int kMaximumEvents = 500;

// An empty engine text means that there is no such time, and the localized phrase takes its place.
// The first character is read at once, so text must not be null.
std::string Text(const char* text, const char* whenEmpty)
{
    return text[0] ? std::string(text) : std::string(LocalizeEngineString(whenEmpty));
}

}  // namespace

WidgetDataStorage::WidgetDataStorage() : userDefaults_(fnd::AppGroup::suite()) {}

void WidgetDataStorage::publishInWidgetWithData(const nlohmann::json& data)
{
    std::string text;
    try {
        text = data.dump(2);
    } catch (const nlohmann::json::exception&) {
        // Not serialisable (text that is not UTF-8): the widget keeps the document it has.
        return;
    }
    // The suite pointer is null when the group could not be opened; publishing then does nothing.
    if (!userDefaults_) return;
    userDefaults_->setString(kWidgetDataKey, text);
    userDefaults_->synchronize();
}

EventSearchRequest TonightWidgetData::eventsFinderRequestFromUserDefaults(fnd::UserDefaults& defaults)
{
    EventSearchRequest request;
    events::EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(defaults, &request,
                                                                                              std::string());
    return request;
}

std::vector<SkyEvent> TonightWidgetData::findEvents(CSkyChart& chart, fnd::UserDefaults& defaults, double start,
                                                    double end)
{
    const EventSearchRequest request = eventsFinderRequestFromUserDefaults(defaults);
    std::vector<SkyEvent> events;
    FindSkyEvents(ObserverState(chart.mechanics()), &request, &events, kMaximumEvents, start, end);
    return events;
}

// The observer is set to now first, since the chart itself may be showing another time.
double TonightWidgetData::firstDayStart(const CSkyChart& chart, double now)
{
    // The zone's daylight saving is that of the present.
    return ObserverState(chart.mechanics()).at(now).localDayStart();
}

void TonightWidgetData::generateDataForWidgetWithBlock(CSkyChart* chart, fnd::UserDefaults& defaults,
                                                       const Block& block)
{
    if (!chart) return;
    const double now = CurrentJulianDate();
    const double start = firstDayStart(*chart, now);
    // The range ends at the midnight that begins the last day: a start of 2460000.5 gives an end
    // of 2460030.5.
    const std::vector<SkyEvent> events = findEvents(*chart, defaults, start, start + kDays - 1);
    const nlohmann::json document = buildDocument(*chart, now, events);
    if (block) block(true, document);
}

std::function<void()>& TonightWidgetData::publisher()
{
    // One slot for the whole process, returned by reference so that callers can set it as well as
    // call it.
    static std::function<void()> publish;
    return publish;
}

void TonightWidgetData::generateDataForWidgetWithBlock(const std::function<CSkyChart*()>& chart,
                                                       fnd::UserDefaults& defaults, const CalendarDownload& download,
                                                       const Block& block)
{
    CSkyChart* current = chart ? chart() : nullptr;
    if (!current) return;
    const double now = CurrentJulianDate();
    const double start = firstDayStart(*current, now);
    const double end = start + kDays - 1;
    // The present and the range are captured as values, so a download that ends after midnight
    // still builds the days it was asked for. The settings store is captured by reference.
    CalendarBlock built = [chart, &defaults, now, start, end, block](bool success, std::vector<SkyEvent> entries) {
        // The chart screen may have gone while the calendar was asked.
        CSkyChart* current = chart();
        if (!current) return;
        const std::vector<SkyEvent> events = findEvents(*current, defaults, start, end);
        // A failed download passes null, which leaves "tonight" out of each day; the rest of the
        // document is still built.
        const nlohmann::json document = buildDocument(*current, now, events, success ? &entries : nullptr);
        if (block) block(true, document);
    };
    // Without a download the block runs at once as a failure, so the caller still gets a document.
    if (download)
        download(current, start, end, std::move(built));
    else
        built(false, {});
}

// A single pass with one flag: "<b>Mars</b>" gives "Mars". A ">" outside a tag is kept, as in "5 >
// 3", while a "<" that is not closed drops the rest of the text.
std::string TonightWidgetData::removingHTMLTags(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    for (char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
        } else if (!inTag) {
            out += c;
        }
    }
    return out;
}

nlohmann::json TonightWidgetData::tonightEntry(const std::vector<SkyEvent>& calendar, double dayStart)
{
    for (const SkyEvent& entry : calendar) {
        // The window is 1.49 days long, so neighbouring days overlap: an entry at 10.6 matches
        // both day 10 (9.5 to 10.99) and day 11 (10.5 to 11.99). The first match in list order
        // wins, not the nearest.
        if (!(entry.jdStart >= dayStart - 0.5 && entry.jdStart <= dayStart + 0.99)) continue;
        return {{"title", removingHTMLTags(entry.title)}, {"body", removingHTMLTags(entry.description)}};
    }
    // A JSON null, which buildDocument takes as a sign to leave the key out.
    return nullptr;
}

nlohmann::json TonightWidgetData::buildDocument(CSkyChart& chart, double now, const std::vector<SkyEvent>& events,
                                                const std::vector<SkyEvent>* calendar)
{
    // The days are computed in a sky of their own: the chart's time stays as it is.
    const ObserverState observer = ObserverState(chart.mechanics()).at(now);
    const double start = observer.localDayStart();
    ObserverSky sky(observer);
    ObjectInfoSettings settings = chart.objectInfoSettings();
    // Set on a copy, so the chart's own settings stay unchanged.
    settings.recompute = true;
    // The info object works on the mechanics of sky, so each setJulianDate below moves what it
    // computes; sky must outlive it.
    CObjectInfo info(&sky.mechanics(), settings);

    nlohmann::json dates = nlohmann::json::array();
    for (int i = 0; i < kDays; ++i) {
        // Days are exactly 1.0 apart, counted from the first local midnight.
        const double day = start + i;
        nlohmann::json entry;
        char date[32] = "";
        observer.coordinates().formatDateTime(date, sizeof date, "%Y-%m-%d", day);
        entry["date"] = date;
        // Local noon: the engine's rows describe the local day that begins at midnight.
        sky.setJulianDate(day + 0.5);
        BasicObjectInfo row;
        info.fillSolarSystemBasicInfo(sky.sun(), &row, day, day + 1);
        entry["sun"] = {{"riseTime", Text(row.rise, "Does not rise")}, {"setTime", Text(row.set, "Does not set")}};
        // The row is reused for the Moon, so the Sun's texts must be in the entry before this
        // call.
        info.fillSolarSystemBasicInfo(sky.moon(), &row, day, day + 1);
        entry["moon"] = {{"riseTime", Text(row.rise, "Does not rise")},
                         {"setTime", Text(row.set, "Does not set")},
                         {"illumination", LocalizeEngineString(GetMoonPhaseName(day + 0.5))}};
        if (calendar) {
            nlohmann::json tonight = tonightEntry(*calendar, day);
            if (!tonight.is_null()) entry["tonight"] = std::move(tonight);
        }
        if (!events.empty()) {
            nlohmann::json upcoming = nlohmann::json::array();
            for (const SkyEvent& event : events) {
                // Both ends count, so an event exactly at midnight is listed under the day that
                // ends there and the one that begins.
                if (!(event.jdStart >= day && event.jdStart <= day + 1)) continue;
                upcoming.push_back({{"title", event.description}, {"formattedTime", event.timeStr}});
                // Keeps the first three in the order of the search's list; later ones of that day
                // are dropped.
                if (upcoming.size() == static_cast<size_t>(kEventsPerDay)) break;
            }
            // A day without events of its own still gets an empty array here.
            entry["upcomingEvents"] = std::move(upcoming);
        }
        dates.push_back(std::move(entry));
    }
    return {{"dates", std::move(dates)}};
}

}  // namespace app
