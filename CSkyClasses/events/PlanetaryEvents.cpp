/*
 * Searches a span of Julian dates for planetary alignments with the Sun, Moon phases, equinoxes
 * and solstices, and meteor shower maxima, and appends each one found to the caller's list. The
 * planet search takes extremes of the angle from the Sun, sorts them into kinds, and refines
 * oppositions and conjunctions by bisecting on ecliptic longitude in a second sky set at the
 * Earth's centre. Phases and seasons are first gathered in a map keyed by instant, so they reach
 * the list in time order. The caller's limit applies to the whole list, including events already
 * there on entry, while the functions return just the number they added.
 */
#include "PlanetaryEvents.h"

#include "Calendars.h"
#include "CEventSearchContext.h"
#include "CMeteorShower.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "LowPrecision.h"
#include "LunarTheory.h"
#include "ObserverState.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "SolarSystemBodies.h"

#include <cmath>
#include <map>

namespace {

constexpr double kPlanetaryThreshold = 15.0 * kDegToRad;  // 15 degrees
constexpr double kPlanetaryTolerance = 10.0 / kSecondsPerDay;  // 10 s
constexpr double kVisibilityLimit = -6.0 * kDegToRad;  // -6 degrees
// Splits the maxima of the angle from the Sun: Venus at about 47 degrees is an elongation, Mars at
// about 178 an opposition.
constexpr double kOppositionLimit = kHalfPi;  // 90 degrees
// Mercury and Venus are well inside 1 AU when they pass between the Earth and the Sun and well
// beyond it when they pass behind, so this one distance separates the two conjunctions.
constexpr double kInferiorDistanceLimit = 1.0;  // AU
constexpr double kSeasonStep = 365.0;

// The translated pattern filled with the name; the English pattern when a translation cannot be
// used as a format.
std::string EventText(const char* pattern, const char* name)
{
    // The second format runs only if the first fails, and if both fail the bare name is returned,
    // so an event still says which body it concerns.
    std::string text;
    if (FormatEventText(LocalizeEngineString(pattern), name, &text) || FormatEventText(pattern, name, &text))
        return text;
    return name;
}

// Negative when the list is already longer than the limit, so callers compare with zero or clamp
// before using the result as a size.
int RoomLeft(const std::vector<SkyEvent>* events, int limit) { return limit - int(events->size()); }

// Half the window around an extremum of the angle from the Sun in which the longitudes align: the
// two instants lie hours apart, a day or so at most.
constexpr double kAlignmentHalfWindow = 10.0;

// The apparent ecliptic longitude of date of a body computed in the context's sky.
double EclipticLongitude(CEventSearchContext& context, CSkyObject* body)
{
    CSkyObject* copy = context.sky.compute(body);
    double u[3];
    copy->getPosition(u);
    Vector3 direction = {u[0], u[1], u[2]}, ecliptic;
    context.sky.mechanics().fundamentalToEcliptic(&direction, &ecliptic);
    // The angle lies between -pi and pi and jumps at the ends, so differences of two such
    // longitudes must be normalized before their sign is used.
    return atan2(ecliptic.y, ecliptic.x);
}

// The instant near t0 when the planet's apparent geocentric ecliptic longitude differs from the
// Sun's by the angle (0: conjunction, pi: opposition), which is what almanacs and users mean by
// these names; t0 when the longitudes do not pass there within the window. The context's sky
// stands at the Earth's centre with the ecliptic of date.
double LongitudeAlignment(CEventSearchContext& geocentre, CSkyObject* planet, CSkyObject* sun, double angle, double t0)
{
    // The test turns on the sign of the normalized difference. With the planet at 10 degrees, the
    // Sun at 191 and an opposition angle of 180, the raw value is -361, which is really -1: not
    // yet past. Without the wrap, a crossing near 0 degrees would be misjudged.
    const CEventSearchContext::Test past = [planet, sun, angle](CEventSearchContext& c, double t) {
        c.sky.setJulianDate(t);
        return NormalizeAnglePi(EclipticLongitude(c, planet) - EclipticLongitude(c, sun) - angle) > 0;
    };
    // The search range is handed over through the context's fields, so both must be set before
    // bisect; they replace the range of the previous call.
    geocentre.windowStart = t0 - kAlignmentHalfWindow;
    geocentre.windowEnd = t0 + kAlignmentHalfWindow;
    const double t = geocentre.bisect(past);
    return std::isfinite(t) ? t : t0;
}

// Appends an event at an instant, with the place under the planet then when the search is
// geographic.
void AppendPlanetEvent(const ObserverState& observer, std::vector<SkyEvent>* events, SkyEvent* event, CPlanet* planet,
                       double t, bool geographic)
{
    event->jdMax = t;
    if (geographic)
        EventGeographicPoint(observer, planet, false, &event->lonMax, &event->latMax, &event->elevationMax, t);
    AppendSkyEvent(events, *event);
}

// Appends the events of a map in instant order while the list is below its limit.
int AppendInOrder(const std::map<double, SkyEvent>& found, std::vector<SkyEvent>* events, int limit)
{
    int added = 0;
    for (const auto& [instant, event] : found) {
        // The map runs from earliest to latest, so when room runs out it is the later events that
        // are dropped.
        if (int(events->size()) >= limit) break;
        events->push_back(event);
        added++;
    }
    return added;
}

}  // namespace

int FindPlanetaryEvents(const ObserverState& observer, uint64_t kinds, const std::vector<int32_t>& planets,
                        bool geographic, std::vector<SkyEvent>* events, int limit, double start, double end)
{
    CSkyDatabase* database = observer.database();
    if (!database || !events) return 0;
    CPlanet* sun = database->getSun();
    if (!sun) return 0;
    // The list may already hold events from other searches, so the result is the growth since this
    // point.
    const int atEntry = int(events->size());
    CEventSearchContext context(observer);
    context.target = context.primary = nullptr;
    // Oppositions and conjunctions are timed from the Earth's centre on the ecliptic of date.
    CEventSearchContext geocentre(observer);
    // This sky is separate from context's, which stays at the observer's place because the
    // altitude test depends on it.
    geocentre.sky.setLocation(observer.longitude(), 0, CEventSearchContext::kGeocentreAltitude);
    geocentre.sky.mechanics().setPrecession(true, true, observer.coordinates().epoch());
    SkyObjectID sunID;
    MakeSunSkyObjectID(&sunID);
    // A geographic search has no single horizon, so every instant passes. Otherwise the planet may
    // be up to 6 degrees below the horizon and still count.
    auto visible = [&](CPlanet* planet, double t) {
        return geographic || context.altitudeAt(planet, nullptr, t) > kVisibilityLimit;
    };

    for (int32_t number : planets) {
        if (RoomLeft(events, limit) <= 0) break;
        // Number 3 is the Earth, from which the angles are measured, so it has no events here.
        if (number == 3 || number < 1 || number > 9) continue;
        CPlanet* planet = database->findPlanetByNumber(number);
        SkyObjectID planetID;
        if (!planet || !database->findSkyObjectIDOfObject(planet, &planetID)) continue;
        const std::string name = SolarSystemBodyName(number, true);
        // The planet comes first because firstDistance is read below as the planet's distance.
        CSkyObject* pair[2] = {planet, sun};
        std::vector<ConjunctionResult> results;

        // Bits 2 and 16 share one search for the largest angles from the Sun; the angle found then
        // decides which of the two an event is.
        if (kinds & (2 | 16)) {
            // Clamped at zero first, since a negative room converted to size_t would ask for an
            // enormous array.
            results.resize(size_t(std::max(0, RoomLeft(events, limit))));
            const int n = FindConjunctions(observer, pair, 2, true, false, geographic, results.data(), start, end,
                                           kPlanetaryThreshold, kPlanetaryTolerance, int(results.size()));
            for (int k = 0; k < n && RoomLeft(events, limit) > 0; k++) {
                const ConjunctionResult& r = results[k];
                const uint64_t kind = r.value > kOppositionLimit ? 16 : 2;
                if (!(kinds & kind)) continue;
                // A greatest elongation is the extremum itself; an opposition the instant the
                // longitudes differ by 180 degrees.
                const double t =
                    kind == 16 ? LongitudeAlignment(geocentre, planet, sun, kPi, r.julianDate) : r.julianDate;
                // The range is tested again because the alignment can move the instant by up to 10
                // days: an extremum 1 day after start may align before it.
                if (t < start || t > end || !visible(planet, t)) continue;
                SkyEvent event;
                event.type = kEventPlanetary;
                event.subType = kind;
                event.description = EventText(kind == 16 ? "%s Opposition" : "%s Maximum Elongation", name.c_str());
                event.skyObjectIds = {planetID, sunID};
                AppendPlanetEvent(observer, events, &event, planet, t, geographic);
            }
        }

        // Bits 1 and 4 share the search for the smallest angles, which are transits or
        // conjunctions.
        if (kinds & (1 | 4)) {
            results.assign(size_t(std::max(0, RoomLeft(events, limit))), ConjunctionResult{});
            const int n = FindConjunctions(observer, pair, 2, false, false, geographic, results.data(), start, end,
                                           kPlanetaryThreshold, kPlanetaryTolerance, int(results.size()));
            for (int k = 0; k < n && RoomLeft(events, limit) > 0; k++) {
                const ConjunctionResult& r = results[k];
                // The sky must stand at the extremum before the bodies are computed, because their
                // angular radii depend on the distances at that moment.
                context.sky.setJulianDate(r.julianDate);
                CPlanet* sunCopy = AsPlanet(context.sky.compute(sun));
                CPlanet* planetCopy = AsPlanet(context.sky.compute(planet));
                const double distance = r.firstDistance;
                // A transit needs overlapping discs and a planet on the near side. With radii of
                // about 16' for the Sun and 0.5' for Venus, a separation of 10' at 0.28 AU is a
                // transit; at 1.7 AU the same separation is a superior conjunction behind the Sun.
                const bool transit = sunCopy && planetCopy &&
                                     r.value < planetCopy->getAngularRadius() + sunCopy->getAngularRadius() &&
                                     distance <= kInferiorDistanceLimit;
                const uint64_t kind = transit ? 1 : 4;
                // A transit carries kind 1 alone, so a request for conjunctions (4) without
                // transits leaves it out.
                if (!(kinds & kind)) continue;
                // A transit is timed at its middle, the least distance from the Sun's centre; a
                // conjunction when the longitudes are equal.
                const double t = transit ? r.julianDate : LongitudeAlignment(geocentre, planet, sun, 0, r.julianDate);
                if (t < start || t > end || !visible(planet, t)) continue;
                SkyEvent event;
                event.type = kEventPlanetary;
                event.subType = kind;
                // Both conjunctions have subtype 4; only this text tells them apart.
                event.description = EventText(transit                             ? "%s Solar Transit"
                                              : distance > kInferiorDistanceLimit ? "%s Superior Conjunction"
                                                                                  : "%s Inferior Conjunction",
                                              name.c_str());
                event.skyObjectIds = {sunID, planetID};
                AppendPlanetEvent(observer, events, &event, planet, t, geographic);
            }
        }
    }
    return int(events->size()) - atEntry;
}

// Builds the observer state from the chart as a temporary that lasts until the search returns.
int FindPlanetaryEvents(CSkyMechanics* chart, uint64_t kinds, const std::vector<int32_t>& planets, bool geographic,
                        std::vector<SkyEvent>* events, int limit, double start, double end)
{
    if (!chart) return 0;
    return FindPlanetaryEvents(ObserverState(*chart), kinds, planets, geographic, events, limit, start, end);
}

int FindMoonPhaseEvents(uint64_t kinds, std::vector<SkyEvent>* events, int limit, double start, double end)
{
    // Written as a negated comparison so that a NaN bound is rejected as well as an empty range.
    if (!events || !(start < end)) return 0;
    static const char* const kNames[4] = {"New Moon", "First Quarter", "Full Moon", "Last Quarter"};
    SkyObjectID moonID;
    MakeMoonSkyObjectID(&moonID);
    std::map<double, SkyEvent> found;
    // Each pass asks for all four phases near c, then moves to one day after the latest of them.
    // Phases at c + 3, c + 10, c + 18 and c + 25 make the next pass start at c + 26.
    for (double c = start; c < end && int(events->size() + found.size()) < limit;) {
        // Taken off the phase times below, in days, to bring them to UT; one value serves the
        // whole pass.
        const double deltaT = DeltaT(0, c) / kSecondsPerDay;
        double latest = c;
        for (int i = 0; i < 4; i++) {
            const double f = MoonPhaseTime(i, c) - deltaT;
            if (!std::isfinite(f)) continue;
            // Done before the filter, so phases that are not wanted still carry the search
            // forward.
            if (f + 1 > latest) latest = f + 1;
            // The end is excluded, so two adjoining ranges do not both report a phase on their
            // shared boundary. Bits 1, 2, 4 and 8 select the phases in the order of kNames.
            if (!(start <= f && f < end) || !(kinds & (1u << i))) continue;
            SkyEvent event;
            event.type = kEventMoonPhase;
            event.subType = 1u << i;
            // At the instant of a phase the Moon's phase name is the phase's own.
            event.description = LocalizeEngineString(kNames[i]);
            event.skyObjectIds = {moonID};
            event.jdStart = f;
            // Phases are not visited in time order: from a start just after new moon, the first
            // quarter comes before the next new moon. The map puts them right.
            found[f] = event;
        }
        // If no phase gave a finite time later than c, the loop could not advance and would never
        // end.
        if (!(latest > c)) break;
        c = latest;
    }
    return AppendInOrder(found, events, limit);
}

bool GetSeasonInstants(int64_t year, SeasonInstants* row)
{
    // The table is indexed from 1900, so 2100 gives 200, its last element.
    if (year < kFirstSeasonYear || year > kLastSeasonYear || year - kFirstSeasonYear > 200 || !row) return false;
    *row = kSeasonTable[year - kFirstSeasonYear];
    return true;
}

int FindSeasonEvents(uint64_t kinds, std::vector<SkyEvent>* events, int limit, double start, double end)
{
    if (!events || !(start < end)) return 0;
    static const char* const kNames[4] = {"March (Vernal) Equinox", "June (Summer) Solstice",
                                          "September (Autumnal) Equinox", "December (Winter) Solstice"};
    SkyObjectID sunID, earthID;
    MakeSunSkyObjectID(&sunID);
    MakeEarthSkyObjectID(&earthID);
    std::map<double, SkyEvent> found;
    // A step of 365 days is never longer than a calendar year, so successive steps skip no year.
    // They can meet one twice: 1 January 2020 plus 365 days is 31 December 2020. The same instants
    // then overwrite their own map entries and give no duplicates.
    for (double c = start; c < end && int(events->size() + found.size()) < limit; c += kSeasonStep) {
        int32_t year;
        int16_t month, hour, minute;
        double day, second;
        JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, 1, c, 0);
        SeasonInstants row;
        // Moves on instead of stopping, so a range that begins before 1900 still reaches the years
        // in the table.
        if (!GetSeasonInstants(year, &row)) continue;
        const double instants[4] = {row.marchEquinox, row.juneSolstice, row.septemberEquinox, row.decemberSolstice};
        for (int i = 0; i < 4; i++) {
            const double t = instants[i];
            if (!(start <= t && t < end) || !(kinds & (1u << i))) continue;
            SkyEvent event;
            event.type = kEventSeason;
            event.subType = 1u << i;
            event.title = event.description = LocalizeEngineString(kNames[i]);
            event.skyObjectIds = {sunID, earthID};
            // An equinox or solstice is a single moment, so start, end and maximum coincide.
            event.jdStart = event.jdEnd = event.jdMax = t;
            found[t] = event;
        }
    }
    return AppendInOrder(found, events, limit);
}

int FindMeteorShowerEvents(const ObserverState& observer, bool geographic, std::vector<SkyEvent>* events, int limit,
                           double start, double end)
{
    CSkyDatabase* database = observer.database();
    if (!database || !events || RoomLeft(events, limit) <= 0) return 0;
    constexpr int kMaximumShowers = 130;
    constexpr double kMargin = 0.5;
    const size_t atEntry = events->size();
    CEventSearchContext context(observer);

    CMeteorShower* showers[kMaximumShowers];
    SkyObjectID ids[kMaximumShowers];
    // Fills the two arrays in parallel: ids[i] belongs to showers[i].
    const int found = database->getMeteorShowers(showers, ids, kMaximumShowers);

    for (int i = 0; i < found && RoomLeft(events, limit) > 0; i++) {
        CMeteorShower* shower = showers[i];
        // Each shower is looked up once, in the range widened by half a day at both ends, and so
        // gives at most one event per call.
        const double peak = NextSolarLongitudeDate(shower->getPeakSolarLongitude(), start - kMargin, end + kMargin);
        if (!std::isfinite(peak)) continue;
        SkyEvent event;
        event.type = kEventMeteorShower;
        event.subType = 0;
        event.jdMax = peak;
        // The UT instant of the best local hour on the local date of the maximum.
        double t = peak;
        if (shower->hasPeakHour()) {
            const double offset = observer.at(peak).civilOffset();
            // Julian days begin at noon, so the halves move the floor to local midnight. With an
            // offset of 0.25 day, a peak at 2460000.4 and a best hour of 3, the local date begins
            // at 2460000.5 local time, which is 2460000.25 UT, and t becomes 2460000.375.
            t = std::floor(peak - 0.5 + offset) + 0.5 - offset + shower->getPeakHour() / 24.0;
        }
        // The best hour can fall outside the widened range even though the peak is inside; the
        // peak itself is then used.
        const double when = t >= start - kMargin && t < end + kMargin && t != peak ? t : peak;
        // Altitude is tested at the instant that will be reported, not at the peak, since the
        // radiant may be down at one and up at the other.
        if (geographic || context.altitudeAt(shower, nullptr, when) > kVisibilityLimit) {
            event.jdMax = when;
            if (geographic)
                EventGeographicPoint(observer, shower, false, &event.lonMax, &event.latMax, &event.elevationMax,
                                     event.jdMax);
            event.description = shower->getNameText();
            event.skyObjectIds = {ids[i]};
            AppendSkyEvent(events, event);
        }
    }
    return int(events->size() - atEntry);
}

int FindMeteorShowerEvents(CSkyMechanics* chart, bool geographic, std::vector<SkyEvent>* events, int limit,
                           double start, double end)
{
    if (!chart) return 0;
    return FindMeteorShowerEvents(ObserverState(*chart), geographic, events, limit, start, end);
}
