/*
 * Turns the user's stored event filters into search requests and merges the lists the searches
 * return. Each filter is a boolean under a key plus a suffix, so separate families of the same
 * switches can live in one store. Filling a request first registers missing defaults for its
 * family, then folds the switches into bit masks through the key tables. A filled request can be
 * split into one request per category, and mergeFound joins the separate results into one list
 * ordered by time.
 */
#include "EventSearchConfiguration.h"

#include "ObserverState.h"
#include "SolarSystemBodies.h"
#include "UserDefaults.h"

#include <algorithm>
#include <iterator>

namespace events {

namespace {

// The name without a suffix; reading and registering append the family's suffix, while Reset
// writes it as it stands.
constexpr const char* kVisibleAnywhere = "ShowEventsVisibleAnywhere";

// Category bits and the keys that switch them on. The Great Red Spot's transits have no default:
// the key reads NO until the user turns it on.
const std::map<uint64_t, std::string> kCategories = {
    {kEventEclipse, "ShowEventsLunarSolarEclipses"}, {kEventMoonPhase, "ShowEventsLunarPhase"},
    {kEventSeason, "ShowEventsSolsticeEquinox"},     {kEventPlanetary, "ShowEventsPlanetary"},
    {kEventPlanetMoons, "ShowEventsPlanetaryMoon"},  {kEventMeteorShower, "ShowEventsMeteor"},
    {kRequestJovianMoons, "ShowEventsJupiterGRS"},
};
// The bits are combined with OR into one mask: with only the total lunar and total solar switches
// on, the mask is 0x4 | 0x10 = 0x14.
const std::map<uint64_t, std::string> kEclipseKinds = {
    {0x1, "ShowEventsEclipsesLunarPenumbral"}, {0x2, "ShowEventsEclipsesLunarPartial"},
    {0x4, "ShowEventsEclipsesLunarTotal"},     {0x8, "ShowEventsEclipsesSolarPartial"},
    {0x10, "ShowEventsEclipsesSolarTotal"},    {0x20, "ShowEventsEclipsesSolarAnnular"},
    {0x40, "ShowEventsEclipsesSolarHybrid"},
};
const std::map<uint64_t, std::string> kMoonPhases = {
    {0x1, "ShowMoonEventsNewMoon"},
    {0x2, "ShowMoonEventsFirstQuarterMoon"},
    {0x4, "ShowMoonEventsFullMoon"},
    {0x8, "ShowMoonEventsLastQuarterMoon"},
};
// These keys and the season category's own key are in neither key list below, so they read NO
// until set, and Reset leaves them as they are.
const std::map<uint64_t, std::string> kSeasons = {
    {0x1, "ShowSolsticeEquinoxEventsMarchEquinox"},
    {0x2, "ShowSolsticeEquinoxEventsJuneSolstice"},
    {0x4, "ShowSolsticeEquinoxEventsSeptemberEquinox"},
    {0x8, "ShowSolsticeEquinoxEventsDecemberSolstice"},
};
// Transits across the Sun, greatest elongations, conjunctions with the Sun and oppositions: the
// kinds the planetary search finds. Quadratures it does not search, so their key is not read.
const std::map<uint64_t, std::string> kPlanetaryKinds = {
    {0x1, "ShowPlanetaryEventsSolarTransits"},
    {0x2, "ShowPlanetaryEventsGreatestElongations"},
    {0x4, "ShowPlanetaryEventsSolarConjunctions"},
    {0x10, "ShowPlanetaryEventsOppositions"},
};
// The phenomena of the planets' moons: eclipses in the planet's shadow, occultations behind it,
// transits across it and shadow transits.
const std::map<uint64_t, std::string> kMoonKinds = {
    {0x1, "ShowPlanetaryMoonEventsEclipses"},
    {0x2, "ShowPlanetaryMoonEventsOccultations"},
    {0x4, "ShowPlanetaryMoonEventsTransits"},
    {0x8, "ShowPlanetaryMoonEventsShadowTransits"},
};
// Planet numbers of the moon systems and their keys, in increasing order.
constexpr std::pair<int32_t, const char*> kMoonSystems[] = {
    {4, "ShowPlanetaryMoonEventsMartian"},   {5, "ShowPlanetaryMoonEventsJovian"},
    {6, "ShowPlanetaryMoonEventsSaturnian"}, {7, "ShowPlanetaryMoonEventsUranian"},
    {8, "ShowPlanetaryMoonEventsNeptunian"},
};

// The family's keys: every name with the suffix appended.
std::map<uint64_t, std::string> Suffixed(const std::map<uint64_t, std::string>& keys, const std::string& suffix)
{
    // Works on a copy, so the shared tables keep their plain names. An empty suffix gives the
    // plain keys back.
    std::map<uint64_t, std::string> out;
    for (const auto& [bit, key] : keys) out.emplace(bit, key + suffix);
    return out;
}

// The appulse, Moon phase and eclipse switches and the planetary-moon category with its shadow
// transits: where the keys that start as YES and the keys Reset turns on begin alike.
constexpr const char* kFilterKeysHead[] = {
    "ShowEventsAppulses",
    "ShowAppulsesMoonNearPlanet",
    "ShowAppulsesMoonNearStar",
    "ShowAppulsesPlanetNearPlanet",
    "ShowAppulsesPlanetNearStar",
    "ShowEventsLunarPhase",
    "ShowMoonEventsNewMoon",
    "ShowMoonEventsFirstQuarterMoon",
    "ShowMoonEventsFullMoon",
    "ShowMoonEventsLastQuarterMoon",
    "ShowEventsLunarSolarEclipses",
    "ShowEventsEclipsesLunar",
    "ShowEventsEclipsesLunarPenumbral",
    "ShowEventsEclipsesLunarPartial",
    "ShowEventsEclipsesLunarTotal",
    "ShowEventsEclipsesSolar",
    "ShowEventsEclipsesSolarPartial",
    "ShowEventsEclipsesSolarTotal",
    "ShowEventsEclipsesSolarAnnular",
    "ShowEventsEclipsesSolarHybrid",
    "ShowEventsPlanetaryMoon",
    "ShowPlanetaryMoonEventsShadowTransits",
};

// Copies only pointers. They stay valid because the names are string literals, which outlive the
// initializer list.
std::vector<const char*> FilterKeys(std::initializer_list<const char*> tail)
{
    std::vector<const char*> keys(std::begin(kFilterKeysHead), std::end(kFilterKeysHead));
    keys.insert(keys.end(), tail);
    return keys;
}

}  // namespace

// The switches a new family starts with. In an empty store they give all seven eclipse kinds
// (0x7F), all four Moon phases (0xF), shadow transits alone (0x8) for the Jovian system alone, and
// solar transits with greatest elongations (0x3) for Mercury and Venus.
const std::vector<const char*>& EventSearchConfiguration::registrationKeys()
{
    static const std::vector<const char*> kKeys = FilterKeys({
        "ShowPlanetaryMoonEventsJovian",
        "ShowEventsPlanetary",
        "ShowPlanetaryEventsSolarTransits",
        "ShowPlanetaryEventsGreatestElongations",
        "ShowPlanetaryEventTargetMercury",
        "ShowPlanetaryEventTargetVenus",
        "ShowEventsMeteor",
    });
    return kKeys;
}

// Contains all the registration keys and adds the remaining moon systems and phenomena, planetary
// kinds and planet targets, and the Great Red Spot. A reset therefore leaves more switched on than
// a first start does.
const std::vector<const char*>& EventSearchConfiguration::resetKeys()
{
    static const std::vector<const char*> kKeys = FilterKeys({
        "ShowPlanetaryMoonEventsTransits",
        "ShowPlanetaryMoonEventsOccultations",
        "ShowPlanetaryMoonEventsEclipses",
        "ShowPlanetaryMoonEventsMartian",
        "ShowPlanetaryMoonEventsJovian",
        "ShowPlanetaryMoonEventsSaturnian",
        "ShowPlanetaryMoonEventsUranian",
        "ShowPlanetaryMoonEventsNeptunian",
        "ShowEventsPlanetary",
        "ShowPlanetaryEventsSolarTransits",
        "ShowPlanetaryEventsGreatestElongations",
        "ShowPlanetaryEventsSolarConjunctions",
        "ShowPlanetaryEventsQuadratures",
        "ShowPlanetaryEventsOppositions",
        "ShowPlanetaryEventTargetMercury",
        "ShowPlanetaryEventTargetVenus",
        "ShowPlanetaryEventTargetMars",
        "ShowPlanetaryEventTargetJupiter",
        "ShowPlanetaryEventTargetSaturn",
        "ShowPlanetaryEventTargetUranus",
        "ShowPlanetaryEventTargetNeptune",
        "ShowPlanetaryEventTargetPluto",
        "ShowEventsJupiterGRS",
        "ShowEventsMeteor",
    });
    return kKeys;
}

void EventSearchConfiguration::initializeUserDefaultsForSuffix(fnd::UserDefaults& defaults, const std::string& suffix)
{
    // The visibility key belongs to the family like every other: it is read with the suffix, so
    // it starts with the suffix too.
    bool stored = false;
    // Null means that no value was ever stored. A stored false is not null, so a filter the user
    // turned off stays off through later registrations.
    if (defaults.objectForKey(kVisibleAnywhere + suffix).is_null()) {
        defaults.setBool(kVisibleAnywhere + suffix, false);
        stored = true;
    }
    for (const char* key : registrationKeys()) {
        if (!defaults.objectForKey(key + suffix).is_null()) continue;
        defaults.setBool(key + suffix, true);
        stored = true;
    }
    // Every search registers its family first: the file is written only when a value was new.
    if (stored) defaults.synchronize();
}

// Overwrites the user's choices, unlike registration, and touches only the keys without a suffix:
// families with a suffix keep their values. Apart from the visibility key it only turns switches
// on.
void EventSearchConfiguration::resetFilters(fnd::UserDefaults& defaults)
{
    defaults.setBool(kVisibleAnywhere, false);
    for (const char* key : resetKeys()) defaults.setBool(key, true);
    defaults.synchronize();
}

// Each switch that is on adds its bit to the mask. With all of them off the result is 0, which
// selects nothing.
uint64_t EventSearchConfiguration::filterFrom(const fnd::UserDefaults& defaults,
                                              const std::map<uint64_t, std::string>& keys)
{
    uint64_t mask = 0;
    for (const auto& [bit, key] : keys)
        if (defaults.boolForKey(key)) mask |= bit;
    return mask;
}

void EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults& defaults,
                                                                                       EventSearchRequest* config,
                                                                                       const std::string& suffix)
{
    // Returns before registration, so a call without a target writes nothing to the store.
    if (!config) return;
    // Must come before the first read: in a new family the switches would otherwise all read NO
    // and the request would select no category.
    initializeUserDefaultsForSuffix(defaults, suffix);
    // Built apart and moved into the target at the end, so nothing the caller's request held
    // before survives.
    EventSearchRequest request;
    request.categories = filterFrom(defaults, Suffixed(kCategories, suffix));
    // The kinds are read only for a category that is on. For one that is off, the request keeps
    // its default, whatever the stored kind switches say.
    if (request.categories & kEventEclipse)
        request.eclipseKinds = filterFrom(defaults, Suffixed(kEclipseKinds, suffix));
    if (request.categories & kEventMoonPhase)
        request.moonPhaseKinds = filterFrom(defaults, Suffixed(kMoonPhases, suffix));
    if (request.categories & kEventSeason) request.seasonKinds = filterFrom(defaults, Suffixed(kSeasons, suffix));
    if (request.categories & kEventPlanetary) {
        request.planetaryKinds = filterFrom(defaults, Suffixed(kPlanetaryKinds, suffix));
        for (int32_t planet = 1; planet <= 9; planet++) {
            // Number 3 is the Earth, which has no target switch.
            if (planet == 3) continue;
            // The key is put together from the planet's name, so those names are part of the
            // stored format: a change to what SolarSystemBodyName returns would orphan the saved
            // switches.
            const std::string key =
                std::string("ShowPlanetaryEventTarget") + SolarSystemBodyName(planet, false) + suffix;
            if (defaults.boolForKey(key)) request.planets.push_back(planet);
        }
    }
    if (request.categories & kEventPlanetMoons) {
        request.moonKinds = filterFrom(defaults, Suffixed(kMoonKinds, suffix));
        // Follows the table's order, so the systems come out by increasing planet number, for
        // example 5 and 6 when Jovian and Saturnian are on.
        for (const auto& [planet, key] : kMoonSystems)
            if (defaults.boolForKey(key + suffix)) request.moonSystems.push_back(planet);
    }
    request.visibleAnywhere = defaults.boolForKey(kVisibleAnywhere + suffix);
    *config = std::move(request);
}

// Each request is a full copy of the configuration with a single category bit left, so kinds,
// planets and visibility carry over. Eclipses and seasons together give two requests, eclipses
// first; a configuration without categories gives an empty list. A category missing from the
// loop's list would be dropped silently, so a new one has to be added there too.
std::vector<EventSearchRequest> EventSearchConfiguration::requestsByCategory(const EventSearchRequest& config)
{
    std::vector<EventSearchRequest> out;
    for (uint64_t category : {uint64_t(kEventEclipse), uint64_t(kEventMeteorShower), uint64_t(kEventPlanetary),
                              uint64_t(kRequestJovianMoons), uint64_t(kEventPlanetMoons), uint64_t(kEventMoonPhase),
                              uint64_t(kEventSeason)}) {
        if (!(config.categories & category)) continue;
        EventSearchRequest one = config;
        one.categories = category;
        out.push_back(std::move(one));
    }
    return out;
}

// Empties the caller's lists: their events are moved out, not copied, and the result replaces
// whatever events held. The return value is the count after the cut.
int64_t EventSearchConfiguration::mergeFound(std::vector<std::vector<SkyEvent>>* found, std::vector<SkyEvent>* events)
{
    events->clear();
    for (std::vector<SkyEvent>& list : *found)
        events->insert(events->end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    found->clear();
    // The sort is stable, so events with equal time keys keep the order of their lists in found,
    // and the same lists always merge the same way.
    std::stable_sort(events->begin(), events->end(),
                     [](const SkyEvent& a, const SkyEvent& b) { return a.timeKey() < b.timeKey(); });
    // Cutting after the sort drops the latest events. Cutting before it would drop whole
    // categories that happened to come last in found.
    if (events->size() > size_t(kMaximumEvents)) events->resize(size_t(kMaximumEvents));
    return int64_t(events->size());
}

int64_t EventSearchConfiguration::findEvents_forStart_end_config(std::vector<SkyEvent>* events, double start,
                                                                 double end, const EventSearchRequest* config,
                                                                 const ObserverState& observer)
{
    // Forwards to the longer overload, with a callback that always answers false as its last
    // argument.
    return findEvents_forStart_end_config(events, start, end, config, observer, [] { return false; });
}

}  // namespace events
