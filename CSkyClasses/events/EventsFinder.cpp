/*
 * Runs the searches that a request names, gathers their results in a private list, sorts and trims
 * that list, and appends it to the caller's. The date and time texts are then rebuilt for the
 * whole list, because the patterns chosen depend on the chart's year and day and on the span
 * searched. A found event can also be turned back into a request for its kind, and a checked
 * formatter fills a text pattern with one name.
 */
#include "EventsFinder.h"

#include "Calendars.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "Eclipses.h"
#include "FormatPlaceholders.h"
#include "JovianMoonEvents.h"
#include "PlanetaryEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kTextSize = 256;

void RemoveFirst(std::string* text, const char* part)
{
    const size_t at = text->find(part);
    if (at != std::string::npos) text->erase(at, strlen(part));
}

struct CivilDate {
    int32_t year;
    int16_t month;
    double day;
};

CivilDate CivilDateOf(const CSkyMechanics* chart, double jd, double offset)
{
    CivilDate date;
    int16_t hour, minute;
    double second;
    JulianDateToCalendar(&date.year, &date.month, &date.day, &hour, &minute, &second, chart->calendar(), jd, offset);
    return date;
}

// The date and time texts of every event of the list, in the chart's zone and formats.
void MakeEventTexts(CSkyMechanics* chart, std::vector<SkyEvent>* events, double start, double end)
{
    std::string datePattern = chart->dateFormat();
    std::string timePattern = chart->timeFormat();
    // Zone and daylight time in days. The sum serves only to choose the patterns below;
    // formatDateTime is handed the instant without it.
    const double offset = chart->timeZone() + (chart->dstInEffect() ? 1.0 / 24 : 0.0);
    const CivilDate first = CivilDateOf(chart, start, offset), last = CivilDateOf(chart, end, offset);
    // The year is dropped when the span begins and ends in the chart's own year: "%b %d, %Y"
    // becomes "%b %d".
    if (first.year == last.year && first.year == chart->year()) {
        for (const char* part : {", %Y", "/%Y", "%Y/"}) RemoveFirst(&datePattern, part);
        const double chartDay = chart->day();
        // A span of under seven days within one month, starting on the chart's day or the day
        // after, gets the weekday in front: "%b %d" becomes "%a, %b %d". A pattern that already
        // has %a is left alone, or the weekday would show twice.
        if (first.month == last.month && last.day - first.day < 7 &&
            (first.day == chartDay || first.day == chartDay + 1) && datePattern.find("%a") == std::string::npos)
            datePattern = "%a, " + datePattern;
    }
    std::string shortTimePattern = timePattern;
    RemoveFirst(&shortTimePattern, ":%S");

    char buffer[kTextSize];
    for (SkyEvent& event : *events) {
        const double t = event.timeKey();
        // An event with neither a maximum nor a start has an infinite key, so there is no date to
        // format and its old texts must go.
        if (!std::isfinite(t)) {
            event.dateStr.clear();
            event.timeStr.clear();
            continue;
        }
        // Emptied first, so that a call that writes nothing leaves an empty text and not the
        // previous one.
        buffer[0] = '\0';
        chart->formatDateTime(buffer, sizeof buffer, datePattern.c_str(), t);
        event.dateStr = buffer;
        buffer[0] = '\0';
        // Eclipses keep the seconds; the other categories use the pattern without them.
        const std::string& pattern = (event.type & kEventEclipse) ? timePattern : shortTimePattern;
        chart->formatDateTime(buffer, sizeof buffer, pattern.c_str(), t);
        event.timeStr = buffer;
    }
}

}  // namespace

int FindSkyEvents(CSkyMechanics* chart, const EventSearchRequest* request, std::vector<SkyEvent>* events,
                  int maximumCount, double start, double end)
{
    if (maximumCount <= 0 || !chart || !request || !events) return 0;
    const int atEntry = int(events->size());
    // Events already in the list count against the cap: 30 present and a maximum of 100 leave 70
    // places.
    const int remaining = std::max(0, maximumCount - atEntry);
    std::vector<SkyEvent> found;
    found.reserve(size_t(8) * size_t(remaining));
    const bool anywhere = request->visibleAnywhere;
    // Each search may add a full share of its own on top of what is found so far, so an early
    // category cannot crowd out a later one before the sort. With 50 places remaining and 20
    // events found, the next search gets a limit of 70. At most eight searches run, hence the
    // factor in the reserve above.
    auto limit = [&found, remaining]() { return int(found.size()) + remaining; };

    if (remaining > 0) {
        const uint64_t categories = request->categories;
        if (categories & kEventEclipse) {
            if (request->eclipseKinds & kSolarEclipseKinds)
                FindEclipses(chart, request->eclipseKinds, anywhere, &found, limit(), true, start, end);
            if (request->eclipseKinds & kLunarEclipseKinds)
                FindEclipses(chart, request->eclipseKinds, anywhere, &found, limit(), false, start, end);
        }
        if (categories & kEventMeteorShower) FindMeteorShowerEvents(chart, anywhere, &found, limit(), start, end);
        if (categories & kEventPlanetary)
            FindPlanetaryEvents(chart, request->planetaryKinds, request->planets, anywhere, &found, limit(), start,
                                end);
        if (categories & kRequestJovianMoons) FindJovianSkyEvents(chart, anywhere, &found, limit(), start, end);
        if (categories & kEventPlanetMoons) {
            // The state starts empty and is thrown away, so nothing carries over from an earlier
            // call. With fillOpenEnds false, an event still under way at the end keeps jdEnd at
            // minus infinity.
            std::map<int, uint32_t> state;
            FindPlanetMoonEvents(chart, request->moonKinds, request->moonSystems, anywhere, &found, limit(), &state,
                                 false, start, end);
        }
        if (categories & kEventMoonPhase) FindMoonPhaseEvents(request->moonPhaseKinds, &found, limit(), start, end);
        if (categories & kEventSeason) FindSeasonEvents(request->seasonKinds, &found, limit(), start, end);
    }

    // Events that were in the list at entry are not sorted again and stay in front. A new event
    // without a time has an infinite key and sorts last, so the cut below drops it first.
    std::sort(found.begin(), found.end(),
              [](const SkyEvent& a, const SkyEvent& b) { return a.timeKey() < b.timeKey(); });
    if (int(found.size()) > remaining) found.resize(size_t(remaining));
    for (SkyEvent& event : found) events->push_back(std::move(event));
    // Also reached when no place remained, so older events still take on the chart's present
    // formats.
    MakeEventTexts(chart, events, start, end);
    if (CSkyDatabase* database = chart->database()) database->resetSearchFilter();
    return int(events->size()) - atEntry;
}

// The first category bit that matches decides, and a type that matches none, such as 0 for
// Jupiter's moons, gives a request with no categories. The moonSystems list stays empty, and
// FindPlanetMoonEvents walks that list, so a caller must name the systems before searching again.
EventSearchRequest MakeEventSearchRequest(const SkyEvent& event)
{
    EventSearchRequest request;
    const uint64_t type = event.type, kind = event.subType;
    if (type & kEventEclipse) {
        request.categories = kEventEclipse;
        if (kind & kSolarEclipseKinds)
            request.eclipseKinds = kSolarEclipseKinds;
        else if (kind & kLunarEclipseKinds)
            request.eclipseKinds = kLunarEclipseKinds;
    } else if (type & kEventMoonPhase) {
        request.categories = kEventMoonPhase;
        request.moonPhaseKinds = kind;
    } else if (type & kEventSeason) {
        request.categories = kEventSeason;
        request.seasonKinds = kind;
    } else if (type & kEventPlanetary) {
        request.categories = kEventPlanetary;
        request.planetaryKinds = kind;
    } else if (type & kEventPlanetMoons) {
        request.categories = kEventPlanetMoons;
        request.moonKinds = kind;
    } else if (type & kEventAppulse) {
        request.categories = kEventAppulse;
        request.appulseKinds = kind;
    }
    return request;
}

void AppendSkyEvent(std::vector<SkyEvent>* events, const SkyEvent& event) { events->push_back(event); }

bool FormatEventText(const char* pattern, const char* argument, std::string* out)
{
    // The signature test comes before any formatting, because snprintf with a pattern that expects
    // other arguments is undefined behaviour.
    if (!pattern || !argument || !out || FormatPlaceholderSignature(pattern) != "s") return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The first call only measures. The buffer then needs one byte more for the terminator, which
    // the resize at the end removes. The result is built apart from out, so argument may even
    // point into it.
    const int length = snprintf(nullptr, 0, pattern, argument);
    if (length < 0) return false;
    std::string text(size_t(length) + 1, '\0');
    if (snprintf(text.data(), text.size(), pattern, argument) != length) return false;
#pragma GCC diagnostic pop
    text.resize(size_t(length));
    *out = std::move(text);
    return true;
}
