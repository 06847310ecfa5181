// The events finder without its screen: the user's filters turned into the search request, the
// filter pages' Reset, the list of 2024 against an independent library (astronomy-engine, written
// by bench/peers/finder-year-table.mjs), the cap of 500 earliest events, ranges that end before
// they start, a cancelled search, and the texts of the event row.
#include "AngleFormats.h"
#include "ApparentPlanets.h"
#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "EventFinderTableViewCell.h"
#include "EventSearchConfiguration.h"
#include "EventsFinder.h"
#include "LocationDatabase.h"
#include "MissingPeer.h"
#include "ObserverState.h"
#include "PlanetaryEvents.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using events::EventSearchConfiguration;

constexpr double kDegree = 0.017453292519943295;
constexpr double kMinute = 1.0 / 1440;
// 2024-01-01 0h UT and 2025-01-01 0h UT.
constexpr double k2024 = 2460310.5;
constexpr double k2025 = 2460676.5;

// Every key of the finder's filters, with the suffix.
void ClearFilterKeys(const std::string& suffix = std::string())
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key : EventSearchConfiguration::resetKeys()) defaults.removeObjectForKey(key + suffix);
    for (const char* key : {"ShowEventsVisibleAnywhere", "ShowEventsSolsticeEquinox",
                            "ShowSolsticeEquinoxEventsMarchEquinox", "ShowSolsticeEquinoxEventsJuneSolstice",
                            "ShowSolsticeEquinoxEventsSeptemberEquinox", "ShowSolsticeEquinoxEventsDecemberSolstice"})
        defaults.removeObjectForKey(key + suffix);
}

void SetKeys(const std::vector<const char*>& keys, bool value, const std::string& suffix = std::string())
{
    for (const char* key : keys) fnd::UserDefaults::standard().setBool(key + suffix, value);
}

const char* const kCategoryKeys[] = {
    "ShowEventsLunarSolarEclipses", "ShowEventsLunarPhase", "ShowEventsPlanetary",
    "ShowEventsPlanetaryMoon",      "ShowEventsMeteor",     "ShowEventsSolsticeEquinox",
    "ShowEventsJupiterGRS"};

struct RequestCase {
    const char* name;
    std::string suffix;
    std::function<void()> keys;
    uint64_t categories, eclipseKinds, moonPhaseKinds, planetaryKinds;
    std::vector<int32_t> planets;
    uint64_t moonKinds;
    std::vector<int32_t> moonSystems;
    uint64_t seasonKinds;
    bool visibleAnywhere;
};

// From the user's filters (a key family chosen by its suffix) to the search request the engine is
// given: the request is filled afresh each time, whatever it held.
TEST(EventSearchConfiguration, UserDefaultsToRequest)
{
    const std::string tonight = "Tonight";
    const RequestCase cases[] = {
        // Eclipses, lunar phases, solar transits and greatest elongations of Mercury and Venus,
        // shadow transits of Jupiter's moons and meteors, no seasons, from here.
        {"a fresh install", "", [] {}, 0x2F, 0x7F, 0xF, 0x3, {1, 2}, 0x8, {5}, 0, false},
        {"every category off",
         "",
         [] {
             SetKeys({std::begin(kCategoryKeys), std::end(kCategoryKeys)}, false);
             SetKeys({"ShowEventsVisibleAnywhere"}, true);
         },
         0,
         0,
         0,
         0,
         {},
         0,
         {},
         0,
         true},
        {"eclipses off with every kind on",
         "",
         [] {
             SetKeys({"ShowEventsLunarSolarEclipses"}, false);
             SetKeys({"ShowEventsEclipsesLunarPenumbral", "ShowEventsEclipsesLunarPartial",
                      "ShowEventsEclipsesLunarTotal", "ShowEventsEclipsesSolarPartial", "ShowEventsEclipsesSolarTotal",
                      "ShowEventsEclipsesSolarAnnular", "ShowEventsEclipsesSolarHybrid"},
                     true);
         },
         0x2E,
         0,
         0xF,
         0x3,
         {1, 2},
         0x8,
         {5},
         0,
         false},
        {"planetary events only, the default planets",
         "",
         [] {
             SetKeys({std::begin(kCategoryKeys), std::end(kCategoryKeys)}, false);
             SetKeys({"ShowEventsPlanetary"}, true);
         },
         0x4,
         0,
         0,
         0x3,
         {1, 2},
         0,
         {},
         0,
         false},
        {"every planet",
         "",
         [] {
             SetKeys(
                 {"ShowPlanetaryEventTargetMars", "ShowPlanetaryEventTargetJupiter", "ShowPlanetaryEventTargetSaturn",
                  "ShowPlanetaryEventTargetUranus", "ShowPlanetaryEventTargetNeptune", "ShowPlanetaryEventTargetPluto"},
                 true);
         },
         0x2F,
         0x7F,
         0xF,
         0x3,
         {1, 2, 4, 5, 6, 7, 8, 9},
         0x8,
         {5},
         0,
         false},
        {"seasons, only the June solstice",
         "",
         [] {
             SetKeys({"ShowEventsSolsticeEquinox", "ShowSolsticeEquinoxEventsJuneSolstice"}, true);
         },
         0x6F,
         0x7F,
         0xF,
         0x3,
         {1, 2},
         0x8,
         {5},
         0x2,
         false},
        // The filter pages' other switches reach the searches the engine has; quadratures it has
        // none of, so their key changes nothing.
        {"the Great Red Spot, conjunctions, oppositions, every moon kind and system",
         "",
         [] {
             SetKeys({"ShowEventsJupiterGRS", "ShowPlanetaryEventsSolarConjunctions", "ShowPlanetaryEventsOppositions",
                      "ShowPlanetaryEventsQuadratures", "ShowPlanetaryMoonEventsTransits",
                      "ShowPlanetaryMoonEventsOccultations", "ShowPlanetaryMoonEventsEclipses",
                      "ShowPlanetaryMoonEventsMartian", "ShowPlanetaryMoonEventsSaturnian",
                      "ShowPlanetaryMoonEventsUranian", "ShowPlanetaryMoonEventsNeptunian"},
                     true);
         },
         0x3F,
         0x7F,
         0xF,
         0x17,
         {1, 2},
         0xF,
         {4, 5, 6, 7, 8},
         0,
         false},
        // A suffixed family reads only its own keys, its visibility too; the finder's keys say
        // the opposite and change nothing.
        {"the suffixed keys",
         tonight,
         [tonight] {
             SetKeys({"ShowEventsLunarPhase"}, false, tonight);
             SetKeys({"ShowEventsVisibleAnywhere"}, true, tonight);
             SetKeys({"ShowEventsLunarPhase"}, true);
             SetKeys({"ShowEventsMeteor", "ShowEventsVisibleAnywhere"}, false);
         },
         0x2D,
         0x7F,
         0,
         0x3,
         {1, 2},
         0x8,
         {5},
         0,
         true},
        // Reset after every category was turned off: every switch of the pages on, looking from
        // here; the seasons keep what they had.
        {"Reset",
         "",
         [] {
             SetKeys({std::begin(kCategoryKeys), std::end(kCategoryKeys)}, false);
             SetKeys(
                 {"ShowEventsVisibleAnywhere", "ShowEventsSolsticeEquinox", "ShowSolsticeEquinoxEventsMarchEquinox"},
                 true);
             EventSearchConfiguration::resetFilters(fnd::UserDefaults::standard());
         },
         0x7F,
         0x7F,
         0xF,
         0x17,
         {1, 2, 4, 5, 6, 7, 8, 9},
         0xF,
         {4, 5, 6, 7, 8},
         0x1,
         false},
    };
    for (const RequestCase& c : cases) {
        ClearFilterKeys();
        ClearFilterKeys(tonight);
        c.keys();
        EventSearchRequest request;
        request.appulseKinds = 0xFF;  // whatever the request held is replaced
        request.planets = {3};
        EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults::standard(),
                                                                                          &request, c.suffix);
        EXPECT_EQ(request.categories, c.categories) << c.name;
        EXPECT_EQ(request.eclipseKinds, c.eclipseKinds) << c.name;
        EXPECT_EQ(request.moonPhaseKinds, c.moonPhaseKinds) << c.name;
        EXPECT_EQ(request.planetaryKinds, c.planetaryKinds) << c.name;
        EXPECT_EQ(request.planets, c.planets) << c.name;
        EXPECT_EQ(request.moonKinds, c.moonKinds) << c.name;
        EXPECT_EQ(request.moonSystems, c.moonSystems) << c.name;
        EXPECT_EQ(request.seasonKinds, c.seasonKinds) << c.name;
        EXPECT_EQ(request.appulseKinds, 0u) << c.name;
        EXPECT_EQ(request.visibleAnywhere, c.visibleAnywhere) << c.name;
    }
    ClearFilterKeys();
    ClearFilterKeys(tonight);
}

// What filling a request and Reset store: a family's defaults under its own keys, Reset's
// thresholds and seasons left alone.
TEST(EventSearchConfiguration, RegisteredDefaultsAndResetStoreTheirOwnKeys)
{
    const std::string suffix = "Tonight";
    ClearFilterKeys();
    ClearFilterKeys(suffix);
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    EventSearchRequest request;
    EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults::standard(),
                                                                                      &request, suffix);
    EXPECT_TRUE(defaults.objectForKey("ShowEventsLunarPhase").is_null()) << "the finder's own keys are untouched";
    EXPECT_TRUE(defaults.boolForKey("ShowEventsMeteor" + suffix)) << "the family's defaults are stored";
    EXPECT_EQ(defaults.objectForKey("ShowEventsVisibleAnywhere" + suffix), nlohmann::json(false));

    SetKeys({"ShowSolsticeEquinoxEventsJuneSolstice"}, false);
    defaults.setDouble("ShowAppulsesMoonNearPlanetDegrees", 4.5);
    EventSearchConfiguration::resetFilters(fnd::UserDefaults::standard());
    EXPECT_EQ(defaults.objectForKey("ShowSolsticeEquinoxEventsJuneSolstice"), nlohmann::json(false));
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("ShowAppulsesMoonNearPlanetDegrees"), 4.5);
    for (const char* key : EventSearchConfiguration::resetKeys()) EXPECT_TRUE(defaults.boolForKey(key)) << key;
    EXPECT_EQ(defaults.objectForKey("ShowEventsMeteor" + suffix), nlohmann::json(true));
    defaults.removeObjectForKey("ShowAppulsesMoonNearPlanetDegrees");
    ClearFilterKeys();
    ClearFilterKeys(suffix);
}

// The finder's searches over the default sky data, from Madrid.
class EventsFinderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "the default sky data has not been built";
        chart = std::make_unique<CSkyMechanics>(database.get());
        const std::string folder = DefaultSkyDataFolder();
        chart->setSPKFolder((folder + "/DE408/").c_str());
        chart->setJPLFolder((folder + "/JPLEph/").c_str());
        chart->setLocation(-3.7 * kDegree, 40.4 * kDegree, 650);
        chart->setJulianDate(k2024);
        ClearFilterKeys();
    }
    void TearDown() override { ClearFilterKeys(); }

    std::vector<SkyEvent> find(const EventSearchRequest& request, double start, double end)
    {
        std::vector<SkyEvent> events;
        EventSearchConfiguration::findEvents_forStart_end_config(&events, start, end, &request, ObserverState(*chart));
        return events;
    }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyMechanics> chart;
};

// The finder's event of the type and kind nearest the instant; null when it lists none.
const SkyEvent* Nearest(const std::vector<SkyEvent>& events, uint64_t type, uint64_t kind, double jd)
{
    const SkyEvent* best = nullptr;
    for (const SkyEvent& e : events)
        if (e.type == type && (e.subType & kind) &&
            (!best || std::fabs(e.timeKey() - jd) < std::fabs(best->timeKey() - jd)))
            best = &e;
    return best;
}

TEST_F(EventsFinderSearch, Year2024MatchesAnIndependentLibrary)
{
    std::ifstream file(FINDER_PEER_TABLE);
    if (!file) SKIP_MISSING_PEER() << "no table of expected values (node or the benchmark peers are missing)";
    const nlohmann::json table = nlohmann::json::parse(file);
    // Eclipses, Moon phases and greatest elongations seen from anywhere: the finder's defaults
    // with the other categories off.
    SetKeys({"ShowEventsVisibleAnywhere"}, true);
    SetKeys({"ShowEventsPlanetaryMoon", "ShowEventsMeteor"}, false);
    EventSearchRequest request;
    EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults::standard(),
                                                                                      &request, "");
    const std::vector<SkyEvent> events = find(request, k2024, k2025);

    // Eclipses and Moon quarters agree within 2 minutes. A greatest elongation is so flat a
    // maximum (Mercury's angle from the Sun changes by a tenth of a second of arc in a minute)
    // that the library's own planet positions, whose errors of a few seconds of arc drift by up
    // to a second of arc a day, move it by up to 7 minutes: the events are the same, and their
    // instants are held to 2 minutes of the maximum of the angle from ERFA's apparent positions.
    struct Expected {
        uint64_t type, kind;
        double jd;
        std::string label;
        double tolerance = 2 * kMinute;
    };
    std::vector<Expected> expected;
    for (const auto& e : table["lunarEclipses"]) {
        const std::string kind = e["kind"];
        expected.push_back({kEventEclipse,
                            kind == "total"     ? 4u
                            : kind == "partial" ? 2u
                                                : 1u,
                            e["peak"], "lunar eclipse " + kind});
    }
    for (const auto& e : table["solarEclipses"]) {
        const std::string kind = e["kind"];
        expected.push_back({kEventEclipse,
                            kind == "total"     ? 0x10u
                            : kind == "annular" ? 0x20u
                                                : 0x8u,
                            e["peak"], "solar eclipse " + kind});
    }
    for (const auto& q : table["moonQuarters"])
        expected.push_back({kEventMoonPhase, 1u << q["quarter"].get<int>(), q["time"], "Moon quarter"});
    for (const auto& e : table["elongations"])
        expected.push_back(
            {kEventPlanetary, 0x2, e["time"], "greatest elongation of " + e["body"].get<std::string>(), 8 * kMinute});

    EXPECT_EQ(events.size(), expected.size()) << "the same events, no more";
    for (const Expected& e : expected) {
        const SkyEvent* found = Nearest(events, e.type, e.kind, e.jd);
        ASSERT_NE(found, nullptr) << e.label << " at " << std::fixed << e.jd;
        EXPECT_NEAR(found->timeKey(), e.jd, e.tolerance) << e.label << " at " << std::fixed << e.jd;
    }
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const SkyEvent& a, const SkyEvent& b) { return a.timeKey() < b.timeKey(); }));
    for (const auto& e : table["elongations"]) {
        const SkyEvent* found = Nearest(events, kEventPlanetary, 0x2, e["time"]);
        ASSERT_NE(found, nullptr);
        const int planet = e["body"] == "Venus" ? 2 : 1;
        EXPECT_NEAR(found->jdMax, apparentplanets::GreatestElongation(planet, found->jdMax - 1, found->jdMax + 1),
                    2 * kMinute)
            << found->description << " at " << std::fixed << found->jdMax;
    }
}

TEST_F(EventsFinderSearch, KeepsTheEarliest500)
{
    // Fifty years of Moon phases and seasons: far more than 500 events from two searches whose
    // lists interleave.
    EventSearchRequest request;
    request.categories = kEventMoonPhase | kEventSeason;
    request.moonPhaseKinds = request.seasonKinds = 0xF;
    const double start = 2447892.5, end = start + 50 * 365.25;  // 1990 to 2040
    const std::vector<SkyEvent> events = find(request, start, end);

    std::vector<SkyEvent> all;
    FindMoonPhaseEvents(0xF, &all, 100000, start, end);
    FindSeasonEvents(0xF, &all, 100000, start, end);
    ASSERT_GT(all.size(), 2000u);
    std::vector<double> times;
    for (const SkyEvent& e : all) times.push_back(e.timeKey());
    std::sort(times.begin(), times.end());

    ASSERT_EQ(events.size(), 500u);
    for (size_t i = 0; i < events.size(); i++) EXPECT_DOUBLE_EQ(events[i].timeKey(), times[i]) << i;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const SkyEvent& e) { return e.type == kEventSeason; }));
}

TEST_F(EventsFinderSearch, EndBeforeStartFindsNothing)
{
    // Every filter on: every search the finder has runs over the reversed range.
    EventSearchConfiguration::resetFilters(fnd::UserDefaults::standard());
    SetKeys({"ShowEventsSolsticeEquinox", "ShowSolsticeEquinoxEventsMarchEquinox"}, true);
    EventSearchRequest request;
    EventSearchConfiguration::fillSkyEventConfiguration_fromUserDefaultsWithKeySuffix(fnd::UserDefaults::standard(),
                                                                                      &request, "");
    ASSERT_EQ(request.categories, 0x7Fu);
    std::vector<SkyEvent> events(3);
    EXPECT_EQ(EventSearchConfiguration::findEvents_forStart_end_config(&events, k2024, k2024 - 30, &request,
                                                                       ObserverState(*chart)),
              0);
    EXPECT_TRUE(events.empty());
}

TEST_F(EventsFinderSearch, CancelledSearchListsNothing)
{
    EventSearchRequest request;
    request.categories = kEventMoonPhase | kEventSeason;
    request.moonPhaseKinds = request.seasonKinds = 0xF;
    int asked = 0;
    std::vector<SkyEvent> events(2);
    EXPECT_EQ(
        EventSearchConfiguration::findEvents_forStart_end_config(&events, k2024, k2025, &request, ObserverState(*chart),
                                                                 [&asked] {
                                                                     // Cancelled after the first category.
                                                                     return ++asked > 1;
                                                                 }),
        0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(asked, 2);
}

// The event row over the small city list of the built-in atlas.
class EventRow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitLocationDatabase(false); }
    void SetUp() override
    {
        chart.setDateFormat("%Y-%m-%d");
        chart.setTimeFormat("%H:%M");
        chart.setTimeZone(2.0 / 24);  // local time is not what the row shows
    }
    // The smallest distance (km) from the place to any city, by the haversine formula.
    static double NearestCityKm(double longitude, double latitude, Location* nearest)
    {
        double best = 1e9;
        for (int i = 0; i < GetCityCount(); i++) {
            Location city;
            GetCity(i, &city);
            const double lat = city.latitude * kDegree, lon = city.longitude * kDegree;
            const double h = std::pow(std::sin((lat - latitude) / 2), 2) +
                             std::cos(lat) * std::cos(latitude) * std::pow(std::sin((lon - longitude) / 2), 2);
            const double km = 2 * 6378.14 * std::asin(std::sqrt(h));
            if (km < best) {
                best = km;
                *nearest = city;
            }
        }
        return best;
    }
    SkyEvent eventAt(double longitude, double latitude) const
    {
        SkyEvent event;
        event.type = kEventEclipse;
        event.subType = 0x10;
        event.description = "Total Solar Eclipse";
        event.dateStr = "local date";
        event.timeStr = "local time";
        event.jdStart = 2460409.2;
        event.jdMax = 2460409.261805556;  // 2024-04-08 18:17 UT
        event.lonMax = longitude;
        event.latMax = latitude;
        return event;
    }

    CSkyMechanics chart{nullptr};
};

// The row's texts: a place of maximum under 150 km from a city of the atlas is named by the city,
// farther by its latitude and longitude; the date and time of the maximum (else of the start) in
// Universal Time; an event without a place shows the search's own texts beside the clock.
TEST_F(EventRow, Texts)
{
    ASSERT_GT(GetCityCount(), 100);
    const double kmPerDegree = 6378.14 * kDegree;
    // A city that stays the nearest one to a place up to 160 km north of it.
    Location lonely = {};
    bool found = false;
    for (int i = 0; i < GetCityCount() && !found; i++) {
        Location city, other;
        GetCity(i, &city);
        found = true;
        for (const double km : {120.0, 140.0, 160.0, 200.0}) {
            const double lat = (city.latitude + km / kmPerDegree) * kDegree, lon = city.longitude * kDegree;
            found =
                found && std::abs(NearestCityKm(lon, lat, &other) - km) < 0.5 && std::string(other.name) == city.name;
        }
        if (found) lonely = city;
    }
    ASSERT_TRUE(found);
    const auto north = [&](double km) {
        return eventAt(lonely.longitude * kDegree, (lonely.latitude + km / kmPerDegree) * kDegree);
    };
    SkyEvent noPlace = eventAt(kInfinity, kInfinity);
    SkyEvent noMaximum = eventAt(-130.75 * kDegree, -40.25 * kDegree);
    noMaximum.jdMax = kInfinity;
    noMaximum.jdStart = 2460409.5;  // 2024-04-09 00:00 UT
    const std::string coordinates = "coordinates";
    const struct {
        const char* name;
        SkyEvent event;
        std::string place;  // empty: hidden; "coordinates": latitude and longitude texts
        const char *date, *time;
    } cases[] = {
        {"120 km from a city", north(120), lonely.name, "2024-04-08", "18:17 UTC"},
        {"140 km from a city", north(140), lonely.name, "2024-04-08", "18:17 UTC"},
        {"160 km from a city", north(160), coordinates, "2024-04-08", "18:17 UTC"},
        {"200 km from every city", north(200), coordinates, "2024-04-08", "18:17 UTC"},
        // In the South Pacific, more than 200 km from every city.
        {"the open sea", eventAt(-130.75 * kDegree, -40.25 * kDegree), "40° 15' S 130° 45' W", "2024-04-08",
         "18:17 UTC"},
        {"no place of maximum", noPlace, "", "local date", "local time"},
        {"no maximum", noMaximum, "40° 15' S 130° 45' W", "2024-04-09", "00:00 UTC"},
    };
    Location nearest;
    ASSERT_GT(NearestCityKm(-130.75 * kDegree, -40.25 * kDegree, &nearest), 200);
    const QRegularExpression latitudeLongitude(QString::fromUtf8("^\\d\\d° \\d\\d' [NS] \\d\\d\\d° \\d\\d' [EW]$"));
    events::EventFinderTableViewCell cell(&chart);
    for (const auto& c : cases) {
        cell.setEvent(c.event);
        EXPECT_EQ(cell.eventName(), "Total Solar Eclipse") << c.name;
        if (c.place == coordinates)
            EXPECT_TRUE(latitudeLongitude.match(cell.bestLocationText()).hasMatch())
                << c.name << ": " << cell.bestLocationText().toStdString();
        else
            EXPECT_EQ(cell.bestLocationText().toStdString(), c.place) << c.name;
        EXPECT_EQ(cell.bestLocationShown(), !c.place.empty()) << c.name;
        EXPECT_EQ(cell.clockIconShown(), c.place.empty()) << c.name;
        EXPECT_EQ(cell.dateText().toStdString(), c.date) << c.name;
        EXPECT_EQ(cell.timeText().toStdString(), c.time) << c.name;
        EXPECT_EQ(cell.getEvent().jdStart, c.event.jdStart) << c.name;
    }
}

}  // namespace
