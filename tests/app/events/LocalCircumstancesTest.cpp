// A published eclipse seen from one place, on an observer snapshot at that place, against
// astronomy-engine's local solar eclipse search (bench/peers/local-eclipse-table.mjs): the rows
// of contact times inside the path of totality, outside it, inside an annular path and far from
// the eclipse, the duration and the share of the Sun hidden; and the generated map of the 2024
// path, whose limits must part total from partial eclipses 5 km either side; and the contacts
// against the Besselian elements published for the eclipse of 2024.
#include "Calendars.h"
#include "CSkyMechanics.h"
#include "DefaultSkyDatabase.h"
#include "EventsFinder.h"
#include "KMLParser.h"
#include "LocalEventCircumstances.h"
#include "MissingPeer.h"
#include "ObserverState.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

namespace {

using events::LocalEventCircumstances;

constexpr double kDegree = 0.017453292519943295;
constexpr double kSecond = 1.0 / 86400;

// The peer's answers for the places, or null when node or the peers are missing.
nlohmann::json PeerTable(const nlohmann::json& places)
{
    const std::string peers = std::string(ZENITHARA_SOURCE_DIR) + "/bench/peers";
    if (!std::filesystem::exists(peers + "/node_modules/astronomy-engine")) return nullptr;
    const std::string command = "node '" + peers + "/local-eclipse-table.mjs' '" + places.dump() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return nullptr;
    std::string out;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return nlohmann::json::parse(out, nullptr, false);
}

class LocalCircumstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "the default sky data has not been built";
        chart = std::make_unique<CSkyMechanics>(database.get());
        const std::string folder = DefaultSkyDataFolder();
        chart->setSPKFolder((folder + "/DE408/").c_str());
        chart->setJPLFolder((folder + "/JPLEph/").c_str());
        // The chart stands elsewhere, in another zone: the snapshot's place is what counts.
        chart->setLocation(2.35 * kDegree, 48.85 * kDegree, 35);
        chart->setTimeZone(1.0 / 24);
        chart->setTimeFormat("%H:%M");
        chart->setJulianDate(2460300.5);
    }
    ObserverState at(double latitude, double longitude, double zoneHours) const
    {
        return ObserverState(*chart).atPlace(longitude * kDegree, latitude * kDegree, 0, zoneHours / 24);
    }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyMechanics> chart;
};

// A published eclipse record as the engine event it converts to.
SkyEvent Published(uint64_t kind, double start, double max, double end)
{
    SkyEvent e;
    e.type = kEventEclipse;
    e.subType = kind;
    e.jdStart = start;
    e.jdMax = max;
    e.jdEnd = end;
    return e;
}

TEST_F(LocalCircumstances, TimingRowsAgreeWithAstronomyEngine)
{
    struct Case {
        const char* name;
        double latitude, longitude, zone;
        SkyEvent published;
        int rows;
        std::vector<const char*> titles;
        const char* details;
    };
    const SkyEvent total2024 = Published(16, 2460409.15417, 2460409.26204, 2460409.36597);
    const SkyEvent annular2024 = Published(32, 2460586.2, 2460586.3, 2460586.4);
    // 2023 October 14: the global first contact, greatest eclipse and last contact in UT.
    const SkyEvent annular2023 = Published(32, 2460232.1277, 2460232.2497, 2460232.3716);
    const Case cases[] = {
        {"Dallas, in totality",
         32.7767,
         -96.797,
         -6,
         total2024,
         5,
         {"Start of Partial Eclipse", "Start of Total Eclipse", "Maximum Eclipse", "End of Total Eclipse",
          "End of Partial Eclipse"},
         "Total Solar Eclipse Visible From This Location"},
        {"Los Angeles, partial",
         34.05,
         -118.25,
         -8,
         total2024,
         3,
         {"Start of Partial Eclipse", "Eclipse Maximum", "End of Partial Eclipse"},
         "Partial Solar Eclipse Visible From This Location"},
        {"Puerto San Julian, annular",
         -49.31,
         -67.73,
         -3,
         annular2024,
         5,
         {"Start of Partial Eclipse", "Start of Annular Eclipse", "Maximum Eclipse", "End of Annular Eclipse",
          "End of Partial Eclipse"},
         "Annular Solar Eclipse Visible From This Location"},
        {"Albuquerque, annular",
         35.0844,
         -106.6504,
         -6,
         annular2023,
         5,
         {"Start of Partial Eclipse", "Start of Annular Eclipse", "Maximum Eclipse", "End of Annular Eclipse",
          "End of Partial Eclipse"},
         "Annular Solar Eclipse Visible From This Location"},
        {"Sydney, at night", -33.87, 151.2, 10, total2024, 3, {}, "No Event"},
        {"Santiago, by day and outside the penumbra", -33.45, -70.67, -4, total2024, 3, {}, "No Event"},
    };
    nlohmann::json places = nlohmann::json::array();
    for (const Case& c : cases)
        places.push_back({{"latitude", c.latitude}, {"longitude", c.longitude}, {"after", c.published.jdStart - 0.5}});
    const nlohmann::json peer = PeerTable(places);
    if (!peer.is_array()) SKIP_MISSING_PEER() << "node or bench/peers' astronomy-engine is missing";

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const ObserverState place = at(c.latitude, c.longitude, c.zone);
        const SkyEvent local = LocalEventCircumstances::locationRelativeSkyEvent(c.published, c.published.jdStart,
                                                                                 c.published.jdEnd, place);
        EXPECT_EQ(LocalEventCircumstances::numberOfEventTimes(local), c.rows);
        EXPECT_EQ(LocalEventCircumstances::eventDetailsForChosenLocation(local), c.details);
        const nlohmann::json& p = peer[i];
        if (c.titles.empty()) {
            // The peer's next eclipse there comes long after the search's window.
            EXPECT_GT(p["peak"].get<double>(), c.published.jdEnd + 0.5);
            EXPECT_EQ(LocalEventCircumstances::eventTimingForChosenLocation(local, place), "Event Duration: -");
            for (int row = 0; row < 3; ++row) EXPECT_FALSE(LocalEventCircumstances::eventTimeTitleForRow(local, row));
            continue;
        }
        for (int row = 0; row < c.rows; ++row)
            EXPECT_EQ(LocalEventCircumstances::eventTimeTitleForRow(local, row).value_or("(none)"), c.titles[row]);
        const std::vector<std::string> contacts =
            c.rows == 5 ? std::vector<std::string>{"partialBegin", "totalBegin", "peak", "totalEnd", "partialEnd"}
                        : std::vector<std::string>{"partialBegin", "peak", "partialEnd"};
        // Both sides take the measured delta T. The engine's contacts come up to 8.3 s from the
        // peer's (Dallas's third contact) and Dallas's total phase 7 s shorter than the peer's:
        // the engine's 3 min 51 s is the duration published for Dallas (below), the peer's is
        // 3 min 58 s. The published Besselian elements put the engine's contacts within a second
        // (the test below), and the peer's up to 8 s from both: the rest is the peer's lunar
        // theory, a few arcseconds from the development ephemeris the engine reads. The contacts
        // are held to 9 s of the peer.
        for (int row = 0; row < c.rows; ++row)
            EXPECT_NEAR(LocalEventCircumstances::eventJulianDateForRow(local, row), p[contacts[row]].get<double>(),
                        9 * kSecond)
                << contacts[row];
        const std::string timing = LocalEventCircumstances::eventTimingForChosenLocation(local, place);
        if (c.rows == 5) {
            // The central phase's duration, in minutes and seconds.
            const double peerSeconds = (p["totalEnd"].get<double>() - p["totalBegin"].get<double>()) * 86400;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(timing, m, std::regex("Eclipse Duration: (\\d+) minutes (\\d+) seconds")))
                << timing;
            EXPECT_NEAR(std::stoi(m[1]) * 60 + std::stoi(m[2]), peerSeconds, 8);
            // Dallas's totality as published with the eclipse's maps: 3 min 51 s.
            if (c.latitude == 32.7767) EXPECT_NEAR(std::stoi(m[1]) * 60 + std::stoi(m[2]), 231, 1);
        } else {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(timing, m, std::regex("Percent Eclipsed: (\\d+\\.\\d\\d)%"))) << timing;
            EXPECT_NEAR(std::stod(m[1]) / 100, p["obscuration"].get<double>(), 0.01);
        }
        // Local times in the place's zone, with seconds, whatever the chart's own pattern.
        const std::string first = LocalEventCircumstances::eventTimeStringForRow(local, 0, place);
        EXPECT_TRUE(std::regex_match(first, std::regex("\\d\\d:\\d\\d:\\d\\d"))) << first;
    }
}

// The Besselian elements published for the eclipse of 2024 April 8 (Five Millennium Canon of
// Solar Eclipses, NASA Goddard: cubic polynomials in hours from t0 = 18:00 TT, from VSOP87 and
// ELP2000-82, lunar radius k1 = 0.272488 for the penumbra and k2 = 0.272281 for the umbra).
struct BesselianElements {
    double t0Julian;  // t0 as a Julian date, TT
    double x[4], y[4], d[4], l1[4], l2[4], mu[4];
    double tanF1, tanF2;
};

const BesselianElements kTotal2024 = {2460409.25,
                                      {-0.3182440, 0.5117116, 0.0000326, -0.0000084},
                                      {0.2197640, 0.2709589, -0.0000595, -0.0000047},
                                      {7.5862002, 0.0148440, -0.0000020, 0},
                                      {0.5358140, 0.0000618, -0.0000128, 0},
                                      {-0.0102720, 0.0000615, -0.0000127, 0},
                                      {89.591217, 15.004080, 0, 0},
                                      0.0046683,
                                      0.0046450};

// Local circumstances from the elements, in the Explanatory Supplement's way: the observer's
// place on the fundamental plane against the shadow's axis and the cones' radii at its height.
// Contacts are Julian dates in UT, found by bisection; NaN where a contact does not happen.
struct BesselianContacts {
    double partialBegin, centralBegin, peak, centralEnd, partialEnd;
};

BesselianContacts ContactsFromElements(const BesselianElements& e, double latitudeDeg, double longitudeDeg,
                                       double deltaTSeconds)
{
    const double f = 1 / 298.257223563, phi = latitudeDeg * kDegree;
    const double u = std::atan((1 - f) * std::tan(phi));
    const double rhoSin = (1 - f) * std::sin(u), rhoCos = std::cos(u);
    auto at = [](const double* c, double t) { return c[0] + t * (c[1] + t * (c[2] + t * c[3])); };
    struct Shadow {
        double distance, penumbra, umbra;
    };
    // t in hours of TT from t0.
    auto shadow = [&](double t) {
        const double d = at(e.d, t) * kDegree;
        const double h = (at(e.mu, t) + longitudeDeg - 0.00417807 * deltaTSeconds) * kDegree;
        const double xi = rhoCos * std::sin(h);
        const double eta = rhoSin * std::cos(d) - rhoCos * std::cos(h) * std::sin(d);
        const double zeta = rhoSin * std::sin(d) + rhoCos * std::cos(h) * std::cos(d);
        return Shadow{std::hypot(at(e.x, t) - xi, at(e.y, t) - eta), at(e.l1, t) - zeta * e.tanF1,
                      std::fabs(at(e.l2, t) - zeta * e.tanF2)};
    };
    auto bisect = [](auto&& g, double a, double b) {
        const bool startsAbove = g(a) > 0;
        if ((g(b) > 0) == startsAbove) return std::nan("");
        for (int i = 0; i < 60; ++i) {
            const double m = (a + b) / 2;
            ((g(m) > 0) == startsAbove ? a : b) = m;
        }
        return (a + b) / 2;
    };
    // The peak: the least distance, by golden-section search over the elements' six hours.
    double a = -3, b = 3;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 200; ++i) {
        const double c = b - ratio * (b - a), d = a + ratio * (b - a);
        if (shadow(c).distance < shadow(d).distance)
            b = d;
        else
            a = c;
    }
    const double peak = (a + b) / 2;
    auto outer = [&](double t) { return shadow(t).distance - shadow(t).penumbra; };
    auto inner = [&](double t) { return shadow(t).distance - shadow(t).umbra; };
    const BesselianContacts hours = {bisect(outer, -3, peak), bisect(inner, -3, peak), peak, bisect(inner, peak, 3),
                                     bisect(outer, peak, 3)};
    auto ut = [&](double t) { return e.t0Julian + t / 24 - deltaTSeconds / 86400; };
    return {ut(hours.partialBegin), ut(hours.centralBegin), ut(hours.peak), ut(hours.centralEnd), ut(hours.partialEnd)};
}

TEST_F(LocalCircumstances, ContactsAgreeWithThePublishedBesselianElements)
{
    const SkyEvent total2024 = Published(16, 2460409.15417, 2460409.26204, 2460409.36597);
    struct Case {
        const char* name;
        double latitude, longitude, zone;
    };
    const Case cases[] = {{"Dallas, in totality", 32.7767, -96.797, -6}, {"Los Angeles, partial", 34.05, -118.25, -8}};
    // The elements are in TT; the engine's own delta T (the measured one, checked against the
    // IERS series elsewhere) turns them into UT, so only the geometry is compared.
    const double deltaT = DeltaT(0, total2024.jdMax);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkyEvent local = LocalEventCircumstances::locationRelativeSkyEvent(
            total2024, total2024.jdStart, total2024.jdEnd, at(c.latitude, c.longitude, c.zone));
        const BesselianContacts published = ContactsFromElements(kTotal2024, c.latitude, c.longitude, deltaT);
        const bool central = LocalEventCircumstances::hasTotalEclipseEventTimes(local);
        EXPECT_EQ(central, !std::isnan(published.centralBegin));
        std::vector<std::pair<const char*, double>> rows = {{"first contact", published.partialBegin}};
        if (central) rows.push_back({"second contact", published.centralBegin});
        rows.push_back({"maximum", published.peak});
        if (central) rows.push_back({"third contact", published.centralEnd});
        rows.push_back({"last contact", published.partialEnd});
        ASSERT_EQ(static_cast<int>(rows.size()), LocalEventCircumstances::numberOfEventTimes(local));
        // Contacts within 1 s of the elements here (the maximum, where the distance changes
        // slowest, within 2 s); held to 2 s and 3 s.
        for (size_t row = 0; row < rows.size(); ++row)
            EXPECT_NEAR(LocalEventCircumstances::eventJulianDateForRow(local, static_cast<int>(row)), rows[row].second,
                        (std::string(rows[row].first) == "maximum" ? 3 : 2) * kSecond)
                << rows[row].first;
    }
}

TEST_F(LocalCircumstances, TextsWithoutAnEventOrAStart)
{
    const ObserverState place = at(32.7767, -96.797, -6);
    // A record without a start: nothing is searched.
    SkyEvent published = Published(16, 0, 2460409.26204, 2460409.36597);
    const SkyEvent local = LocalEventCircumstances::locationRelativeSkyEvent(published, 0, 2460409.36597, place);
    EXPECT_EQ(local.type, 0u);
    EXPECT_EQ(LocalEventCircumstances::eventDetailsForChosenLocation(local), "No Event");
    EXPECT_EQ(LocalEventCircumstances::eventCountdownDescriptionString(local), "Until Event Begins");
    EXPECT_EQ(LocalEventCircumstances::eventCountdownDescriptionString(published), "Until First Contact");
    // Durations: minutes and seconds under an hour, else hours, minutes and seconds.
    EXPECT_EQ(LocalEventCircumstances::durationText(267.9), "4 minutes 27 seconds");
    EXPECT_EQ(LocalEventCircumstances::durationText(3723), "01:02:03");
    // A twelve-hour pattern gives times with AM or PM.
    chart->setTimeFormat("%I:%M %p");
    const ObserverState twelve = at(32.7767, -96.797, -6);
    SkyEvent e = Published(16, 2460409.25, 2460409.26, 2460409.27);
    EXPECT_TRUE(std::regex_match(LocalEventCircumstances::eventTimeStringForRow(e, 0, twelve),
                                 std::regex("\\d\\d:\\d\\d:\\d\\d (AM|PM)")));
}

// The place reached from (latitude, longitude) going km along the azimuth (degrees).
std::pair<double, double> Offset(double latitude, double longitude, double azimuth, double km)
{
    const double d = km / 6371.0088, p = latitude * kDegree, a = azimuth * kDegree;
    const double lat = std::asin(std::sin(p) * std::cos(d) + std::cos(p) * std::sin(d) * std::cos(a));
    const double lon = longitude * kDegree +
                       std::atan2(std::sin(a) * std::sin(d) * std::cos(p), std::cos(d) - std::sin(p) * std::sin(lat));
    return {lat / kDegree, lon / kDegree};
}

double Azimuth(const events::KMLCoordinate& a, const events::KMLCoordinate& b)
{
    const double dl = (b.longitude - a.longitude) * kDegree, p1 = a.latitude * kDegree, p2 = b.latitude * kDegree;
    return std::atan2(std::sin(dl) * std::cos(p2),
                      std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
           kDegree;
}

TEST(EclipsePathMap, LimitsPartTotalFromPartialFiveKilometresEitherSide)
{
    const std::string file = ZENITHARA_BINARY_DIR "/SkyData/KMLFiles/TSE_2024_04_08/TSE_2024_04_08.kml";
    if (!std::filesystem::exists(file)) SKIP_MISSING_PEER() << "the event maps have not been built (target eventmaps)";
    events::KMLParser parser(file);
    ASSERT_TRUE(parser.parseKML()) << parser.error();
    const events::KMLShape *north = nullptr, *south = nullptr, *central = nullptr, *path = nullptr;
    for (const auto& shape : parser.overlays()) {
        if (shape->title == "Northern Limit") north = shape.get();
        if (shape->title == "Southern Limit") south = shape.get();
        if (shape->title == "Central Line") central = shape.get();
        if (shape->title == "Path of Totality") path = shape.get();
    }
    ASSERT_TRUE(north && south && central && path);
    ASSERT_GT(north->points.size(), 50u);
    EXPECT_EQ(parser.points().size(), 1u);

    // Points over North America, from Mexico to Canada, 5 km inside and outside each limit.
    nlohmann::json places = nlohmann::json::array();
    std::vector<bool> inside;
    for (const events::KMLShape* limit : {north, south}) {
        const auto& line = limit->points;
        const bool isNorth = limit == north;
        for (size_t i = 1; i + 1 < line.size(); i += std::max<size_t>(1, line.size() / 24)) {
            if (line[i].longitude < -106 || line[i].longitude > -68) continue;
            const double along = Azimuth(line[i - 1], line[i + 1]);
            // Outwards is to the left of the path's direction for the northern limit.
            const double outwards = along + (isNorth ? -90 : 90);
            for (bool in : {true, false}) {
                const auto [lat, lon] = Offset(line[i].latitude, line[i].longitude, outwards, in ? -5 : 5);
                places.push_back({{"latitude", lat}, {"longitude", lon}, {"after", 2460408.5}});
                inside.push_back(in);
            }
        }
    }
    ASSERT_GE(places.size(), 24u);
    const nlohmann::json peer = PeerTable(places);
    if (!peer.is_array()) SKIP_MISSING_PEER() << "node or bench/peers' astronomy-engine is missing";
    ASSERT_EQ(peer.size(), places.size());
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(peer[i]["kind"], inside[i] ? "total" : "partial")
            << places[i]["latitude"] << ", " << places[i]["longitude"];
}

}  // namespace
