#include "PlanetaryEvents.h"

#include "Calendars.h"
#include "CEventSearchContext.h"
#include "CMeteorShower.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "LunarTheory.h"
#include "SkyObjects.h"
#include "SolarSystemBodies.h"

#include <cmath>
#include <map>

namespace {

constexpr double kPlanetaryThreshold = 0.26179938779908335;  // 15 degrees
constexpr double kPlanetaryTolerance = 0.00011574074074074075;  // 10 s
constexpr double kVisibilityLimit = -0.10471975511963333;  // -6 degrees
constexpr double kOppositionLimit = 1.5707963267945;  // 90 degrees
constexpr double kInferiorDistanceLimit = 1.0;  // AU
constexpr double kSeasonStep = 365.0;

// The translated pattern filled with the name; the English pattern when a translation cannot be
// used as a format.
std::string EventText(const char* pattern, const char* name)
{
    std::string text;
    if (FormatEventText(LocalizeEngineString(pattern), name, &text) || FormatEventText(pattern, name, &text))
        return text;
    return name;
}

int RoomLeft(const std::vector<SkyEvent>* events, int limit) { return limit - int(events->size()); }

// Appends an event at a conjunction's instant, with the place it was timed for when the search
// was geographic.
void AppendConjunctionEvent(std::vector<SkyEvent>* events, SkyEvent* event, const ConjunctionResult& r, bool geographic)
{
    event->jdMax = r.julianDate;
    if (geographic) {
        event->lonMax = r.longitude;
        event->latMax = r.latitude;
        event->elevationMax = r.height;
    }
    AppendSkyEvent(events, *event);
}

// Appends the events of a map in instant order while the list is below its limit.
int AppendInOrder(const std::map<double, SkyEvent>& found, std::vector<SkyEvent>* events, int limit)
{
    int added = 0;
    for (const auto& [instant, event] : found) {
        if (int(events->size()) >= limit) break;
        events->push_back(event);
        added++;
    }
    return added;
}

}  // namespace

int FindPlanetaryEvents(CSkyMechanics* chart, uint64_t kinds, const std::vector<int32_t>& planets, bool geographic,
                        std::vector<SkyEvent>* events, int limit, double start, double end)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    if (!database || !events) return 0;
    CPlanet* sun = database->getSun();
    if (!sun) return 0;
    const int atEntry = int(events->size());
    CEventSearchContext context(chart);
    context.target = context.primary = nullptr;
    SkyObjectID sunID;
    MakeSunSkyObjectID(&sunID);

    for (int32_t number : planets) {
        if (RoomLeft(events, limit) <= 0) break;
        if (number == 3 || number < 1 || number > 9) continue;
        CPlanet* planet = database->findPlanetByNumber(number);
        SkyObjectID planetID;
        if (!planet || !database->findSkyObjectIDOfObject(planet, &planetID)) continue;
        const std::string name = SolarSystemBodyName(number, true);
        CSkyObject* pair[2] = {planet, sun};
        std::vector<ConjunctionResult> results;

        if (kinds & (2 | 16)) {
            results.resize(size_t(std::max(0, RoomLeft(events, limit))));
            const int n = FindConjunctions(chart, pair, 2, true, false, geographic, results.data(), start, end,
                                           kPlanetaryThreshold, kPlanetaryTolerance, int(results.size()));
            for (int k = 0; k < n && RoomLeft(events, limit) > 0; k++) {
                const ConjunctionResult& r = results[k];
                if (!geographic && !(context.altitudeAt(planet, nullptr, r.julianDate) > kVisibilityLimit)) continue;
                const uint64_t kind = r.value > kOppositionLimit ? 16 : 2;
                if (!(kinds & kind)) continue;
                SkyEvent event;
                event.type = kEventPlanetary;
                event.subType = kind;
                event.description = EventText(kind == 16 ? "%s Opposition" : "%s Maximum Elongation", name.c_str());
                event.skyObjectIds = {planetID, sunID};
                AppendConjunctionEvent(events, &event, r, geographic);
            }
        }

        if (kinds & (1 | 4)) {
            results.assign(size_t(std::max(0, RoomLeft(events, limit))), ConjunctionResult{});
            const int n = FindConjunctions(chart, pair, 2, false, false, geographic, results.data(), start, end,
                                           kPlanetaryThreshold, kPlanetaryTolerance, int(results.size()));
            for (int k = 0; k < n && RoomLeft(events, limit) > 0; k++) {
                const ConjunctionResult& r = results[k];
                const bool visible = geographic || context.altitudeAt(planet, nullptr, r.julianDate) > kVisibilityLimit;
                chart->setJulianDate(r.julianDate);
                chart->computeObject(sun);
                chart->computeObject(planet);
                const double distance = r.firstDistance;
                const bool transit = r.value < planet->getAngularRadius() + sun->getAngularRadius() &&
                                     distance <= kInferiorDistanceLimit;
                const uint64_t kind = transit ? 1 : 4;
                if (!visible || !(kinds & kind)) continue;
                SkyEvent event;
                event.type = kEventPlanetary;
                event.subType = kind;
                event.description = EventText(transit                             ? "%s Solar Transit"
                                              : distance > kInferiorDistanceLimit ? "%s Superior Conjunction"
                                                                                  : "%s Inferior Conjunction",
                                              name.c_str());
                event.skyObjectIds = {sunID, planetID};
                AppendConjunctionEvent(events, &event, r, geographic);
            }
        }
    }
    return int(events->size()) - atEntry;
}

int FindMoonPhaseEvents(uint64_t kinds, std::vector<SkyEvent>* events, int limit, double start, double end)
{
    if (!events || !(start < end)) return 0;
    static const char* const kNames[4] = {"New Moon", "First Quarter", "Full Moon", "Last Quarter"};
    SkyObjectID moonID;
    MakeMoonSkyObjectID(&moonID);
    std::map<double, SkyEvent> found;
    for (double c = start; c < end && int(events->size() + found.size()) < limit;) {
        const double deltaT = DeltaT(0, c) / kSecondsPerDay;
        double latest = c;
        for (int i = 0; i < 4; i++) {
            const double f = MoonPhaseTime(i, c) - deltaT;
            if (!std::isfinite(f)) continue;
            if (f + 1 > latest) latest = f + 1;
            if (!(start <= f && f < end) || !(kinds & (1u << i))) continue;
            SkyEvent event;
            event.type = kEventMoonPhase;
            event.subType = 1u << i;
            // At the instant of a phase the Moon's phase name is the phase's own.
            event.description = LocalizeEngineString(kNames[i]);
            event.skyObjectIds = {moonID};
            event.jdStart = f;
            found[f] = event;
        }
        if (!(latest > c)) break;
        c = latest;
    }
    return AppendInOrder(found, events, limit);
}

bool GetSeasonInstants(int64_t year, SeasonInstants* row)
{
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
    for (double c = start; c < end && int(events->size() + found.size()) < limit; c += kSeasonStep) {
        int32_t year;
        int16_t month, hour, minute;
        double day, second;
        JulianDateToCalendar(&year, &month, &day, &hour, &minute, &second, 1, c, 0);
        SeasonInstants row;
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
            event.jdStart = event.jdEnd = event.jdMax = t;
            found[t] = event;
        }
    }
    return AppendInOrder(found, events, limit);
}

int FindMeteorShowerEvents(CSkyMechanics* chart, bool geographic, std::vector<SkyEvent>* events, int limit,
                           double start, double end)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    if (!database || !events || RoomLeft(events, limit) <= 0) return 0;
    constexpr int kConstellationFile = 5;
    constexpr int kMaximumShowers = 130;
    constexpr double kMargin = 0.5;
    const size_t atEntry = events->size();
    CEventSearchContext context(chart);

    database->resetSearchFilter();
    database->typeMin = database->typeMax = kTypeMeteorShower;
    database->setListAllMatches(true);
    database->setSearchName(nullptr);
    database->setSearchCatalogNumber(0);
    SkyObjectID ids[kMaximumShowers];
    const int found = database->search(kConstellationFile, ids, kMaximumShowers);

    for (int i = 0; i < found && RoomLeft(events, limit) > 0; i++) {
        bool resident = false;
        CSkyObject* object = database->getSkyObject(&ids[i], &resident);
        CMeteorShower* shower = AsMeteorShower(object);
        const double peak = shower ? CObjectInfo::FindSolarLongitudeDate(shower->getPeakSolarLongitude(),
                                                                         start - kMargin, end + kMargin)
                                   : kInfinity;
        if (std::isfinite(peak)) {
            SkyEvent event;
            event.type = kEventMeteorShower;
            event.subType = 0;
            event.jdMax = peak;
            // The UT instant of the best local hour on the local date of the maximum.
            double t = peak;
            if (shower->hasPeakHour()) {
                chart->setJulianDate(peak);
                const double offset = chart->timeZone() + (chart->dstInEffect() ? 1.0 / 24 : 0.0);
                t = std::floor(peak - 0.5 + offset) + 0.5 - offset + shower->getPeakHour() / 24.0;
            }
            const double when = t >= start - kMargin && t < end + kMargin && t != peak ? t : peak;
            if (geographic || context.altitudeAt(shower, nullptr, when) > kVisibilityLimit) {
                event.jdMax = when;
                if (geographic)
                    EventGeographicPoint(chart, shower, false, &event.lonMax, &event.latMax, &event.elevationMax,
                                         event.jdMax);
                event.description = shower->getNameText();
                SkyObjectID showerID = ids[i];
                event.skyObjectIds = {showerID};
                AppendSkyEvent(events, event);
            }
        }
        if (object && !resident) delete object;
    }
    database->resetSearchFilter();
    return int(events->size() - atEntry);
}
