// The event searches from 2020 to 2030 against an independent library's values (astronomy-engine,
// written by bench/peers/event-table.mjs): every lunar and solar eclipse found with its kind, the
// lunar contacts, the place of greatest eclipse, the eclipses seen from one place down to the
// smallest, and the oppositions and conjunctions with the Sun. The engine runs as the application
// does, on the default sky data with the DE ephemeris files.
#include "CEventSearchContext.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "DefaultSkyDatabase.h"
#include "Eclipses.h"
#include "EventFixture.h"
#include "MissingPeer.h"
#include "ObserverState.h"
#include "PlanetaryEvents.h"
#include "SPKEphemeris.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using eventfixture::kDegree;
constexpr double kSecond = 1.0 / 86400;

class EventPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream file(EVENT_PEER_TABLE);
        if (!file) SKIP_MISSING_PEER() << "no table of expected values (node or the benchmark peers are missing)";
        table = nlohmann::json::parse(file);
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "the default sky data has not been built";
        chart = std::make_unique<CSkyMechanics>(database.get());
        const std::string folder = DefaultSkyDataFolder();
        // The tolerances are those of the JPL ephemerides; the analytic theories that stand in
        // without them differ from the peer by more.
        if (!std::filesystem::is_directory(folder + "/DE408"))
            SKIP_MISSING_PEER() << "the JPL ephemeris files have not been built (" << folder << "/DE408)";
        chart->setSPKFolder((folder + "/DE408/").c_str());
        chart->setJPLFolder((folder + "/JPLEph/").c_str());
        const nlohmann::json& place = table["place"];
        chart->setLocation(place["longitudeDeg"].get<double>() * kDegree, place["latitudeDeg"].get<double>() * kDegree,
                           place["heightM"].get<double>());
        start = CalendarToJulianDate(table["firstYear"].get<int>(), 1, 1, 0, 0, 0, 1, 0);
        end = CalendarToJulianDate(table["lastYear"].get<int>() + 1, 1, 1, 0, 0, 0, 1, 0);
        chart->setJulianDate(start);
    }
    // The ephemeris file the searches loaded is the process's: it goes with the test, so that the
    // tests after it in one process compute from the theories they expect.
    void TearDown() override { SPKUnload(); }

    std::vector<SkyEvent> eclipses(bool solar, bool geographic)
    {
        std::vector<SkyEvent> events;
        FindEclipses(chart.get(), solar ? kSolarEclipseKinds : kLunarEclipseKinds, geographic, &events, 500, solar,
                     start, end);
        return events;
    }

    nlohmann::json table;
    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyMechanics> chart;
    double start = 0, end = 0;
};

// The event's instant, or the unset value of the field, from a table value.
double Instant(const nlohmann::json& value, double unset) { return value.is_null() ? unset : value.get<double>(); }

// An instant within the tolerance of the peer's, or unset as the peer's is.
void ExpectInstant(double engine, double peer, double tolerance, const std::string& label)
{
    if (std::isfinite(peer))
        EXPECT_NEAR(engine, peer, tolerance) << label;
    else
        EXPECT_EQ(engine, peer) << label;
}

uint64_t LunarKind(const std::string& kind) { return kind == "total" ? 4 : kind == "partial" ? 2 : 1; }
uint64_t SolarKind(const std::string& kind) { return kind == "total" ? 16 : kind == "annular" ? 32 : 8; }

TEST_F(EventPeers, LunarEclipsesWithTheirKindsAndContacts)
{
    const std::vector<SkyEvent> found = eclipses(false, false);
    const nlohmann::json& expected = table["lunarEclipses"];
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); i++) {
        const nlohmann::json& e = expected[i];
        const SkyEvent& f = found[i];
        const std::string label = std::to_string(e["peak"].get<double>()) + " " + e["kind"].get<std::string>();
        EXPECT_EQ(f.subType, LunarKind(e["kind"])) << label;
        EXPECT_NEAR(f.jdMax, e["peak"].get<double>(), 20 * kSecond) << label;
        const struct {
            const char* name;
            double engine, unset;
        } contacts[] = {{"p1", f.jdStart, kInfinity},       {"u1", f.jdStartPartial, kInfinity},
                        {"u2", f.jdStartTotal, kInfinity},  {"u3", f.jdEndTotal, -kInfinity},
                        {"u4", f.jdEndPartial, -kInfinity}, {"p4", f.jdEnd, -kInfinity}};
        for (const auto& c : contacts)
            ExpectInstant(c.engine, Instant(e[c.name], c.unset), 20 * kSecond, label + " " + c.name);
    }
}

TEST_F(EventPeers, SolarEclipsesWithTheirKindsAndPlacesOfGreatestEclipse)
{
    const std::vector<SkyEvent> found = eclipses(true, true);
    const nlohmann::json& expected = table["solarEclipses"];
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); i++) {
        const nlohmann::json& e = expected[i];
        const SkyEvent& f = found[i];
        const std::string label = std::to_string(e["peak"].get<double>()) + " " + e["kind"].get<std::string>();
        EXPECT_EQ(f.subType, SolarKind(e["kind"])) << label;
        EXPECT_NEAR(f.jdMax, e["peak"].get<double>(), 20 * kSecond) << label;
        if (e["latitude"].is_null()) continue;
        // The place where the axis of the Moon's shadow meets the ground, within 8 km.
        const double lat = e["latitude"].get<double>() * kDegree, lon = e["longitude"].get<double>() * kDegree;
        const double km = 6371.0 * AngularSeparationLonLat(f.lonMax, f.latMax, lon, lat);
        EXPECT_LT(km, 8.0) << label;
        // Seen from there at that instant the centres of the Sun and the Moon coincide.
        ObserverState there = ObserverState(*chart).at(f.jdMax);
        CEventSearchContext context(there);
        context.sky.setLocation(f.lonMax, f.latMax, 0);
        context.computeBodiesAt(f.jdMax);
        double s[3], m[3];
        context.sun->getPosition(s);
        context.target->getPosition(m);
        const Vector3 u = {s[0], s[1], s[2]}, v = {m[0], m[1], m[2]};
        EXPECT_LT(AngularSeparation(&u, &v) / kArcsecToRad, 1.0) << label;
    }
}

TEST_F(EventPeers, SolarEclipsesSeenFromOnePlaceDownToTheSmallest)
{
    // The peer lists the eclipses of which some part happens by day; the engine lists also those
    // that happen wholly while the Sun is below the horizon.
    const std::vector<SkyEvent> found = eclipses(true, false);
    const nlohmann::json& expected = table["localSolarEclipses"];
    std::vector<bool> matched(found.size(), false);
    for (const nlohmann::json& e : expected) {
        const double peak = e["peak"].get<double>();
        const std::string label = std::to_string(peak) + " " + e["kind"].get<std::string>();
        const auto f = std::find_if(found.begin(), found.end(),
                                    [peak](const SkyEvent& f) { return std::fabs(f.jdMax - peak) < 0.5; });
        ASSERT_NE(f, found.end()) << label;
        matched[f - found.begin()] = true;
        EXPECT_EQ(f->subType, SolarKind(e["kind"])) << label;
        // A grazing eclipse's first and last contacts move slowly, so its times are looser.
        const double tolerance = (e["obscuration"].get<double>() < 0.01 ? 30 : 20) * kSecond;
        ExpectInstant(f->jdMax, peak, tolerance, label + " peak");
        ExpectInstant(f->jdStart, e["c1"].get<double>(), tolerance, label + " c1");
        ExpectInstant(f->jdStartTotal, Instant(e["c2"], kInfinity), tolerance, label + " c2");
        ExpectInstant(f->jdEndTotal, Instant(e["c3"], -kInfinity), tolerance, label + " c3");
        ExpectInstant(f->jdEnd, e["c4"].get<double>(), tolerance, label + " c4");
    }
    CEventSearchContext context{ObserverState(*chart)};
    for (size_t i = 0; i < found.size(); i++) {
        if (matched[i]) continue;
        for (double t : {found[i].jdStart, found[i].jdMax, found[i].jdEnd})
            EXPECT_LT(context.altitudeAt(context.sun, nullptr, t), 0) << "unmatched eclipse at " << std::fixed << t;
    }
}

TEST_F(EventPeers, OppositionsAndConjunctionsWhenTheLongitudesAlign)
{
    std::vector<SkyEvent> found;
    FindPlanetaryEvents(chart.get(), 1 | 4 | 16, {1, 2, 4, 5, 6, 7, 8}, true, &found, 1000, start, end);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    for (const nlohmann::json& e : table["relativeLongitudes"]) {
        const int planet = e["planet"].get<int>();
        const bool opposition = e["kind"] == "opposition";
        const double t = e["time"].get<double>();
        SkyObjectID id;
        ASSERT_TRUE(database->getPlanetSkyObjectID(planet, &id));
        // The engine's event of the same planet and kind nearest to the peer's instant.
        double nearest = kInfinity;
        for (const SkyEvent& f : found) {
            const bool sameKind = opposition ? f.subType == 16 : (f.subType == 4 || f.subType == 1);
            const bool samePlanet = SkyObjectIDsEqual(&f.skyObjectIds[f.subType == 16 ? 0 : 1], &id);
            if (sameKind && samePlanet && std::fabs(f.jdMax - t) < std::fabs(nearest - t)) nearest = f.jdMax;
        }
        EXPECT_NEAR(nearest, t, 8.0 / 1440) << "planet " << planet << " " << e["kind"] << " at " << std::fixed << t;
    }
    EXPECT_EQ(found.size(), table["relativeLongitudes"].size());
}

}  // namespace
