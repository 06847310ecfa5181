/*
 * Builds a JSON document of several days for a widget, with the rise and set times of the Sun and
 * Moon, the Moon's phase and the sky events, and stores such a document in a shared defaults
 * suite. generateDataForWidgetWithBlock takes the present time once, finds the local midnight
 * before it, searches for events with the filters kept in the user defaults and hands the finished
 * document to the caller's block. Storing is a separate step, publishInWidgetWithData. Days are
 * Julian dates counted in whole steps from that first midnight.
 */
#include "WidgetData.h"

#include "Calendars.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EngineBridge.h"
#include "ObserverSky.h"
#include "ObserverState.h"

#include <UserDefaults.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace app {

namespace {

// The events finder's filters: key, bit and the value read while nothing is stored.
struct Filter {
    const char* key;
    // A mask bit in the tables given to Mask, but a plain planet number in kPlanetTargets. That
    // table must not go through Mask, since numbers such as 4 and 5 share bits.
    uint64_t bit;
    bool byDefault;
};

// These bits also decide in eventsFinderRequestFromUserDefaults which of the finer tables are
// read, so a changed bit must be changed there too.
constexpr Filter kCategories[] = {
    {"ShowEventsLunarSolarEclipses", 0x1, true}, {"ShowEventsLunarPhase", 0x2, true},
    {"ShowEventsSolsticeEquinox", 0x40, false},  {"ShowEventsPlanetary", 0x4, true},
    {"ShowEventsPlanetaryMoon", 0x8, true},      {"ShowEventsMeteor", 0x20, true},
};
constexpr Filter kEclipses[] = {
    {"ShowEventsEclipsesLunarPenumbral", 0x1, true}, {"ShowEventsEclipsesLunarPartial", 0x2, true},
    {"ShowEventsEclipsesLunarTotal", 0x4, true},     {"ShowEventsEclipsesSolarPartial", 0x8, true},
    {"ShowEventsEclipsesSolarTotal", 0x10, true},    {"ShowEventsEclipsesSolarAnnular", 0x20, true},
    {"ShowEventsEclipsesSolarHybrid", 0x40, true},
};
constexpr Filter kMoonPhases[] = {
    {"ShowMoonEventsNewMoon", 0x1, true},
    {"ShowMoonEventsFirstQuarterMoon", 0x2, true},
    {"ShowMoonEventsFullMoon", 0x4, true},
    {"ShowMoonEventsLastQuarterMoon", 0x8, true},
};
constexpr Filter kSeasons[] = {
    {"ShowSolsticeEquinoxEventsMarchEquinox", 0x1, false},
    {"ShowSolsticeEquinoxEventsJuneSolstice", 0x2, false},
    {"ShowSolsticeEquinoxEventsSeptemberEquinox", 0x4, false},
    {"ShowSolsticeEquinoxEventsDecemberSolstice", 0x8, false},
};
constexpr Filter kPlanetary[] = {
    {"ShowPlanetaryEventsSolarTransits", 0x1, true},
    {"ShowPlanetaryEventsGreatestElongations", 0x2, true},
};
// Planet numbers 1 to 9 but the Earth; Mercury and Venus are searched unless switched off.
constexpr Filter kPlanetTargets[] = {
    {"ShowPlanetaryEventTargetMercury", 1, true},  {"ShowPlanetaryEventTargetVenus", 2, true},
    {"ShowPlanetaryEventTargetMars", 4, false},    {"ShowPlanetaryEventTargetJupiter", 5, false},
    {"ShowPlanetaryEventTargetSaturn", 6, false},  {"ShowPlanetaryEventTargetUranus", 7, false},
    {"ShowPlanetaryEventTargetNeptune", 8, false}, {"ShowPlanetaryEventTargetPluto", 9, false},
};
constexpr int kMaximumEvents = 500;

bool Reads(const fnd::UserDefaults& defaults, const Filter& filter)
{
    // Tests for a stored value first, so that a stored false still switches off a filter that is
    // on by default.
    return defaults.objectForKey(filter.key).is_null() ? filter.byDefault : defaults.boolForKey(filter.key);
}

// Ors together the bits of the filters that are on. With nothing stored, kCategories gives 0x1 +
// 0x2 + 0x4 + 0x8 + 0x20 = 0x2F, and 0x40 stays out. The table's length is deduced, so entries can
// be added without touching this function.
template <size_t N>
uint64_t Mask(const fnd::UserDefaults& defaults, const Filter (&filters)[N])
{
    uint64_t mask = 0;
    for (const Filter& filter : filters)
        if (Reads(defaults, filter)) mask |= filter.bit;
    return mask;
}

// An empty text from the engine means that the event does not happen that day; the localised
// phrase takes its place. The text must not be null, as its first character is read.
std::string Text(const char* text, const char* whenEmpty)
{
    return text[0] ? std::string(text) : std::string(LocalizeEngineString(whenEmpty));
}

}  // namespace

WidgetDataStorage::WidgetDataStorage() : userDefaults_(fnd::UserDefaults::suite(kAppGroup)) {}

// The document is turned into text before the defaults are touched, so a failure there leaves the
// stored one whole.
void WidgetDataStorage::publishInWidgetWithData(const nlohmann::json& data)
{
    std::string text;
    try {
        text = data.dump(2);
    } catch (const nlohmann::json::exception&) {
        // Not serialisable (text that is not UTF-8): the widget keeps the document it has.
        return;
    }
    // The suite may not be available, in which case nothing is stored.
    if (!userDefaults_) return;
    userDefaults_->setString(kWidgetDataKey, text);
    userDefaults_->synchronize();
}

EventSearchRequest TonightWidgetData::eventsFinderRequestFromUserDefaults()
{
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    EventSearchRequest request;
    request.categories = Mask(defaults, kCategories);
    // The finer filters are read only when their category is on; otherwise the request keeps its
    // initial values for them.
    if (request.categories & 0x1) request.eclipseKinds = Mask(defaults, kEclipses);
    if (request.categories & 0x2) request.moonPhaseKinds = Mask(defaults, kMoonPhases);
    if (request.categories & 0x40) request.seasonKinds = Mask(defaults, kSeasons);
    if (request.categories & 0x4) {
        request.planetaryKinds = Mask(defaults, kPlanetary);
        // The planets go into the request as a list of numbers, not as a mask. With nothing stored
        // the list is 1 and 2.
        for (const Filter& target : kPlanetTargets)
            if (Reads(defaults, target)) request.planets.push_back(static_cast<int32_t>(target.bit));
    }
    if (request.categories & 0x8) {
        request.moonKinds = Reads(defaults, {"ShowPlanetaryMoonEventsShadowTransits", 0x8, true}) ? 0x8 : 0;
        // Only the key and the default of this filter are used; the planet number pushed is the
        // literal 5 beside it.
        if (Reads(defaults, {"ShowPlanetaryMoonEventsJovian", 5, true})) request.moonSystems.push_back(5);
    }
    request.visibleAnywhere = defaults.boolForKey("ShowEventsVisibleAnywhere");
    return request;
}

std::vector<SkyEvent> TonightWidgetData::findEvents(CSkyChart& chart, double start, double end)
{
    const EventSearchRequest request = eventsFinderRequestFromUserDefaults();
    std::vector<SkyEvent> events;
    // The search adds at most kMaximumEvents events, over all days together.
    FindSkyEvents(ObserverState(chart), &request, &events, kMaximumEvents, start, end);
    return events;
}

double TonightWidgetData::firstDayStart(const CSkyChart& chart, double now)
{
    // The zone's daylight saving is that of the present.
    return ObserverState(chart).at(now).localDayStart();
}

// Runs to the end before it returns, with the block called from inside. Without a chart the block
// is not called at all, so a caller must not wait for it.
void TonightWidgetData::generateDataForWidgetWithBlock(CSkyChart* chart, const Block& block)
{
    if (!chart) return;
    const double now = CurrentJulianDate();
    const double start = firstDayStart(*chart, now);
    const std::vector<SkyEvent> events = findEvents(*chart, start, start + kDays - 1);
    const nlohmann::json document = buildDocument(*chart, now, events);
    if (block) block(true, document);
}

nlohmann::json TonightWidgetData::buildDocument(CSkyChart& chart, double now, const std::vector<SkyEvent>& events)
{
    // The days are computed in a sky of their own: the chart's time stays as it is.
    const ObserverState observer = ObserverState(chart).at(now);
    // The same calculation as firstDayStart for the same time, so the rows and the event search
    // start from the same midnight.
    const double start = observer.localDayStart();
    ObserverSky sky(observer);
    // A local copy: switching recompute on leaves the chart's own settings alone.
    ObjectInfoSettings settings = chart.objectInfoSettings();
    settings.recompute = true;
    CObjectInfo info(&sky.mechanics(), settings);

    nlohmann::json dates = nlohmann::json::array();
    for (int i = 0; i < kDays; ++i) {
        // Local midnight of day i. For a zone five hours behind UT, start may be 2460000.7083; day
        // 2 then begins at 2460002.7083 and its noon is 2460003.2083.
        const double day = start + i;
        nlohmann::json entry;
        char date[32] = "";
        observer.coordinates().formatDateTime(date, sizeof date, "%Y-%m-%d", day);
        entry["date"] = date;
        // Local noon: the engine's rows describe the local day that begins at midnight.
        sky.setJulianDate(day + 0.5);
        // One row serves both the Sun and the Moon. Text copies the strings out, so the second
        // fill cannot alter the Sun's entry.
        BasicObjectInfo row;
        info.fillSolarSystemBasicInfo(sky.sun(), &row, day, day + 1);
        entry["sun"] = {{"riseTime", Text(row.rise, "Does not rise")}, {"setTime", Text(row.set, "Does not set")}};
        info.fillSolarSystemBasicInfo(sky.moon(), &row, day, day + 1);
        entry["moon"] = {{"riseTime", Text(row.rise, "Does not rise")},
                         {"setTime", Text(row.set, "Does not set")},
                         {"illumination", LocalizeEngineString(GetMoonPhaseName(day + 0.5))}};
        // With no events at all the key is left out of every day; when there are some, but none on
        // this day, the day gets an empty array.
        if (!events.empty()) {
            nlohmann::json upcoming = nlohmann::json::array();
            for (const SkyEvent& event : events) {
                // An event is listed by its start alone. For a day beginning at 2460000.5, one
                // starting at 2460001.2 is listed and one at 2460001.6 is not, and an event still
                // running from the day before is passed over.
                if (event.jdStart < day || event.jdStart > day + 1) continue;
                upcoming.push_back({{"title", event.description}, {"formattedTime", event.timeStr}});
                // The limit keeps the first matches in the order of the events list, which is not
                // sorted here.
                if (upcoming.size() == static_cast<size_t>(kEventsPerDay)) break;
            }
            entry["upcomingEvents"] = std::move(upcoming);
        }
        dates.push_back(std::move(entry));
    }
    return {{"dates", std::move(dates)}};
}

}  // namespace app
