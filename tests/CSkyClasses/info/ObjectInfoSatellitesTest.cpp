// Earth satellites in the object information and the tonight rows: pass groups and apparent
// motion against Debian's python3-ephem run as a peer on the same element set, place and day;
// flares over the database against the engine's own tested flare search; the row bound.
#include "../events/EventFixture.h"
#include "CEventSearchContext.h"
#include "CObjectInfo.h"
#include "CSatellite.h"
#include "MissingPeer.h"
#include "ObjectInfoRowsFixture.h"
#include "SatelliteElementSets.h"
#include "SatelliteFlares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace eventfixture;

namespace {

constexpr double kSecond = 1.0 / 86400;

// The station's published two-line set of 2008 September 20 and the same set as the engine reads it.
const char* const kStationLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const char* const kStationLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
constexpr double kStationEpochJD = 2454465.5 + 264.51782528;
SatelliteElements Station()
{
    SatelliteElements el = MakeSatelliteElements(kStationEpochJD, 51.6416, 247.4627, 0.0006703, 130.5360, 325.0288,
                                                 15.72125391, -0.11606e-4);
    el.catalogueNumber = 25544;
    std::strcpy(el.name, "STATION");
    return el;
}

// Boulder, from noon UT of the set's epoch day: a daylight pass, a twilight pass that enters the
// shadow, and night passes partly or wholly in the shadow.
constexpr double kBoulderLon = -105.2705, kBoulderLat = 40.0150, kBoulderHeight = 1655;
constexpr double kBoulderStart = 2454730.0;  // 2008-09-20 12:00 UT

std::unique_ptr<CSkyObject> MakeSatellite(const SatelliteElements& el, bool flares = false)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSatellite));
    CSatellite* satellite = AsSatellite(object.get());
    satellite->setElements(&el);
    if (flares) satellite->addCategory(25);
    return object;
}

// The peer's lines of numbers; empty when it cannot run.
std::vector<std::vector<double>> Peer(const std::string& arguments)
{
    std::vector<std::vector<double>> lines;
    const std::string command = std::string("/usr/bin/python3 ") + ZENITHARA_SOURCE_DIR +
                                "/tests/CSkyClasses/info/satellite_pass_peer.py " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::vector<double> numbers;
        std::string word;
        while (in >> word) numbers.push_back(std::strtod(word.c_str(), nullptr));
        lines.push_back(numbers);
    }
    pclose(pipe);
    return lines;
}

std::string StationArguments(const char* mode, double jd, double extra = NAN)
{
    char text[512];
    snprintf(text, sizeof text, "%s '%s' '%s' %.4f %.4f %.0f %.8f", mode, kStationLine1, kStationLine2, kBoulderLat,
             kBoulderLon, kBoulderHeight, jd);
    std::string arguments = text;
    if (std::isfinite(extra)) arguments += " " + std::to_string(extra);
    return arguments;
}

bool PeerInstalled() { return std::system("/usr/bin/python3 -c 'import ephem' 2>/dev/null") == 0; }

// One pass group of a page: its title and rows.
struct PassGroup {
    std::string title;
    std::vector<const SkyObjectInfoString*> rows;
    const SkyObjectInfoString* row(const char* label) const
    {
        for (const SkyObjectInfoString* r : rows)
            if (std::strcmp(r->pLabel, label) == 0) return r;
        return nullptr;
    }
};
std::vector<PassGroup> PassGroups(const InfoRows& page)
{
    std::vector<PassGroup> groups;
    bool inPass = false;
    for (int i = 0; i < page.count; i++) {
        const SkyObjectInfoString& r = page.rows[i];
        if (!r.pLabel) {
            inPass = std::strstr(r.pValue, " Pass - ") != nullptr;
            if (inPass) groups.push_back({r.pValue, {}});
        } else if (inPass) {
            groups.back().rows.push_back(&r);
        }
    }
    return groups;
}

class SatelliteInfo : public EventChart {
protected:
    int build(CSkyObject* object, InfoRows* out, int level, ObjectInfoSettings settings = {},
              int capacity = kObjectInfoCapacity)
    {
        CObjectInfo info(chart.get(), settings);
        out->count = info.buildObjectInfo(object, out->rows, capacity, false, level);
        return out->count;
    }
};

}  // namespace

TEST_F(SatelliteInfo, PassGroupsAgreeWithThePeer)
{
    if (!PeerInstalled()) SKIP_MISSING_PEER() << "python3-ephem is not installed";
    const auto peer = Peer(StationArguments("passes", kBoulderStart, 1.0));
    ASSERT_GE(peer.size(), 5u);
    place(kBoulderLon, kBoulderLat, kBoulderHeight, kBoulderStart);
    chart->setRefractionOn(false);  // the peer's horizon is geometric too
    auto station = MakeSatellite(Station());

    // The engine's passes: times, azimuths, culmination and the Sun at mid-pass.
    ObjectPass passes[32];
    const int n = FindObjectEvent(chart.get(), station.get(), passes, 32, kBoulderStart, kBoulderStart + 1, 0.0);
    ASSERT_EQ(n, int(peer.size()));
    for (int i = 0; i < n; i++) {
        const ObjectPass& p = passes[i];
        const std::vector<double>& q = peer[i];
        EXPECT_NEAR(p.riseJD, q[0], 1 * kSecond) << i;
        EXPECT_NEAR(p.riseAzimuth, q[1], 0.1 * kDegree) << i;
        EXPECT_NEAR(p.culminationJD, q[2], 2 * kSecond) << i;
        EXPECT_NEAR(p.culminationAltitude, q[3], 0.02 * kDegree) << i;
        EXPECT_NEAR(p.setJD, q[4], 1 * kSecond) << i;
        EXPECT_NEAR(p.setAzimuth, q[5], 0.1 * kDegree) << i;
        EXPECT_NEAR(p.sunAltitude, q[6], 0.01 * kDegree) << i;
    }

    // The page: one group per pass, titled by the Sun and the shadow, its rows at the pass's times.
    InfoRows page;
    build(station.get(), &page, 0);
    const std::vector<PassGroup> groups = PassGroups(page);
    ASSERT_EQ(groups.size(), peer.size());
    int visible = 0;
    std::set<std::string> eclipseKinds;
    for (size_t i = 0; i < groups.size(); i++) {
        const PassGroup& g = groups[i];
        const std::vector<double>& q = peer[i];
        const double rise = q[0], set = q[4], sun = q[6], entry = q[7], exit = q[8];
        const bool shadowed = std::isfinite(entry);
        const bool lit = !shadowed || entry > rise + 2 * kSecond || exit < set - 2 * kSecond;
        const bool seen = lit && sun < -6 * kDegree;
        visible += seen;
        const std::string kind = sun > 0 ? "Daylight Pass" : sun > -18 * kDegree ? "Twilight Pass" : "Night Pass";
        EXPECT_EQ(g.title, kind + (seen ? " - Visible" : " - Not Visible")) << i;
        ASSERT_NE(g.row("Date"), nullptr);
        ASSERT_NE(g.row("Rises"), nullptr);
        ASSERT_NE(g.row("Culminates"), nullptr);
        ASSERT_NE(g.row("Sets"), nullptr);
        EXPECT_EQ(g.row("Rises")->jd, passes[i].riseJD);
        EXPECT_EQ(g.row("Culminates")->jd, passes[i].culminationJD);
        EXPECT_EQ(g.row("Sets")->jd, passes[i].setJD);
        EXPECT_NE(std::string(g.row("Culminates")->pValue).find(" Alt"), std::string::npos);
        const SkyObjectInfoString* eclipsed = g.row("Eclipsed");
        ASSERT_EQ(eclipsed != nullptr, shadowed) << i;
        if (!shadowed) continue;
        // The two shadow models differ slightly: entries within a quarter of a minute.
        EXPECT_NEAR(eclipsed->jd, entry, 15 * kSecond) << i;
        const bool fromRise = entry<rise + 2 * kSecond, toSet = exit> set - 2 * kSecond;
        const std::string text = eclipsed->pValue;
        const std::string expected = fromRise && toSet ? "Entire Pass"
                                     : fromRise        ? "Before "
                                     : toSet           ? "After "
                                                       : " to ";
        EXPECT_NE(text.find(expected), std::string::npos) << i << ": " << text;
        eclipseKinds.insert(expected);
    }
    // The day holds a daylight pass, visible passes, and passes wholly in the shadow.
    EXPECT_EQ(groups[0].title, "Daylight Pass - Not Visible");
    EXPECT_GE(visible, 2);
    EXPECT_EQ(eclipseKinds.count("Entire Pass"), 1u);
    EXPECT_EQ(page.find("Transits"), nullptr);

    // The screen's level lists the visible passes only.
    InfoRows screen;
    build(station.get(), &screen, 1);
    const std::vector<PassGroup> shown = PassGroups(screen);
    EXPECT_EQ(int(shown.size()), visible);
    for (const PassGroup& g : shown) EXPECT_NE(g.title.find(" - Visible"), std::string::npos);
    EXPECT_FALSE(screen.hasHeading("Apparent Motion"));

    // Above a raised horizon only the passes that climb over it are listed, under its labels.
    ObjectInfoSettings raised;
    raised.horizonAltitude = 10 * kDegree;
    InfoRows high;
    build(station.get(), &high, 0, raised);
    size_t climbing = 0;
    for (const auto& q : peer) climbing += q[3] > 10 * kDegree;
    const std::vector<PassGroup> over = PassGroups(high);
    ASSERT_EQ(over.size(), climbing);
    ASSERT_LT(climbing, peer.size());
    for (const PassGroup& g : over) {
        const SkyObjectInfoString* rise = g.row("Rises above 10.0°");
        const SkyObjectInfoString* set = g.row("Sets below 10.0°");
        ASSERT_NE(rise, nullptr);
        ASSERT_NE(set, nullptr);
        // Inside the same pass seen from the true horizon, a minute or more after its rise and before its set.
        const double culmination = g.row("Culminates")->jd;
        for (const auto& q : peer) {
            if (std::fabs(q[2] - culmination) > 5 * kSecond) continue;
            EXPECT_GT(rise->jd, q[0] + 60 * kSecond);
            EXPECT_LT(set->jd, q[4] - 60 * kSecond);
            climbing--;
        }
    }
    EXPECT_EQ(climbing, 0u);
}

TEST_F(SatelliteInfo, TonightTimesComeFromTheFirstDarkSunlitPass)
{
    if (!PeerInstalled()) SKIP_MISSING_PEER() << "python3-ephem is not installed";
    const auto peer = Peer(StationArguments("passes", kBoulderStart, 1.0));
    ASSERT_GE(peer.size(), 2u);
    place(kBoulderLon, kBoulderLat, kBoulderHeight, kBoulderStart);
    chart->setRefractionOn(false);
    auto station = MakeSatellite(Station());
    CObjectInfo info(chart.get(), ObjectInfoSettings{});

    // The peer's first pass in a dark sky, at least 10° high and sunlit for a while.
    const std::vector<double>* good = nullptr;
    for (const auto& q : peer) {
        const bool lit = !std::isfinite(q[7]) || q[7] > q[0] + 2 * kSecond || q[8] < q[4] - 2 * kSecond;
        if (q[6] <= -6 * kDegree && q[3] >= 10 * kDegree && lit) {
            good = &q;
            break;
        }
    }
    ASSERT_NE(good, nullptr);
    BasicObjectInfo row;
    info.fillSolarSystemBasicInfo(station.get(), &row, kBoulderStart, kBoulderStart + 1);
    EXPECT_NEAR(row.riseJD, (*good)[0], 1 * kSecond);
    EXPECT_NEAR(row.transitJD, (*good)[2], 2 * kSecond);
    EXPECT_NEAR(row.setJD, (*good)[4], 1 * kSecond);
    EXPECT_NE(row.rise[0], 0);
    EXPECT_NE(row.set[0], 0);

    // A window holding only the daylight pass: no times at all.
    const std::vector<double>& day = peer[0];
    ASSERT_GT(day[6], 0.0);
    info.fillSolarSystemBasicInfo(station.get(), &row, day[0] - 0.01, day[4] + 0.01);
    EXPECT_EQ(row.riseJD, INFINITY);
    EXPECT_EQ(row.transitJD, INFINITY);
    EXPECT_EQ(row.setJD, INFINITY);
    EXPECT_STREQ(row.rise, "");
    EXPECT_STREQ(row.set, "");
}

TEST_F(SatelliteInfo, WithoutPassesTodayTheRowSaysWhy)
{
    const double epoch = kBoulderStart - 0.2;
    const struct {
        const char* label;
        SatelliteElements elements;
        double latitude, horizonDegrees;
        const char* rowLabel;
        const char* value;
    } cases[] = {
        // A geostationary orbit stands still: never a rise or a set.
        {"geostationary", MakeSatelliteElements(epoch, 0.05, 80.0, 0.0002, 0.0, 0.0, 1.00273791, 0.0), kBoulderLat, 0,
         "Transits", "Geostationary"},
        // A low orbit near the equator never climbs above the horizon of a site at 75° N.
        {"equatorial", MakeSatelliteElements(epoch, 5.0, 80.0, 0.0005, 0.0, 0.0, 15.5, 0.0), 75.0, 0, "Transits",
         "None today"},
        {"equatorial, raised horizon", MakeSatelliteElements(epoch, 5.0, 80.0, 0.0005, 0.0, 0.0, 15.5, 0.0), 75.0, 5,
         "Transits above 5.0°", "None today"},
    };
    for (const auto& c : cases) {
        place(kBoulderLon, c.latitude, 0, kBoulderStart);
        auto satellite = MakeSatellite(c.elements);
        ObjectInfoSettings settings;
        settings.horizonAltitude = c.horizonDegrees * kDegree;
        InfoRows page;
        build(satellite.get(), &page, 0, settings);
        EXPECT_EQ(page.value(c.rowLabel), c.value) << c.label;
        EXPECT_TRUE(PassGroups(page).empty()) << c.label;
    }
}

TEST_F(SatelliteInfo, PassesFoundWithinAMinuteAreReused)
{
    // A station-like satellite numbered apart from the other tests, so that no earlier search
    // stands for it.
    SatelliteElements el = Station();
    el.catalogueNumber = 99001;
    auto satellite = MakeSatellite(el);
    place(kBoulderLon, kBoulderLat, kBoulderHeight, kBoulderStart + 0.25);
    InfoRows first;
    build(satellite.get(), &first, 0);
    const auto before = PassGroups(first);
    ASSERT_FALSE(before.empty());

    // The same satellite moved along its orbit: thirty seconds later the stored passes stand,
    // two minutes later they are searched again.
    el.meanAnomaly += 1.0;
    AsSatellite(satellite.get())->setElements(&el);
    chart->setJulianDate(kBoulderStart + 0.25 + 30 * kSecond);
    InfoRows reused;
    build(satellite.get(), &reused, 0);
    const auto same = PassGroups(reused);
    ASSERT_EQ(same.size(), before.size());
    EXPECT_EQ(same[0].row("Rises")->jd, before[0].row("Rises")->jd);

    chart->setJulianDate(kBoulderStart + 0.25 + 120 * kSecond);
    InfoRows fresh;
    build(satellite.get(), &fresh, 0);
    const auto moved = PassGroups(fresh);
    ASSERT_FALSE(moved.empty());
    EXPECT_GT(std::fabs(moved[0].row("Rises")->jd - before[0].row("Rises")->jd), 60 * kSecond);
}

TEST_F(SatelliteInfo, ApparentMotionAgreesWithThePeer)
{
    if (!PeerInstalled()) SKIP_MISSING_PEER() << "python3-ephem is not installed";
    const auto passes = Peer(StationArguments("passes", kBoulderStart, 1.0));
    ASSERT_GE(passes.size(), 2u);
    // Two minutes before the high twilight pass culminates, and one minute after.
    for (double offset : {-120 * kSecond, 60 * kSecond}) {
        const double jd = passes[1][2] + offset;
        const auto peer = Peer(StationArguments("motion", jd));
        ASSERT_EQ(peer.size(), 1u);
        const std::vector<double>& q = peer[0];
        place(kBoulderLon, kBoulderLat, kBoulderHeight, jd);
        chart->setRefractionOn(false);
        auto station = MakeSatellite(Station());
        InfoRows page;
        build(station.get(), &page, 0);
        ASSERT_TRUE(page.hasHeading("Apparent Motion"));
        // The motion group's rows follow its heading: R.A., Dec., Total, Radial Velocity, Azimuth, Elevation.
        int heading = 0;
        while (heading < page.count && !(page.rows[heading].pLabel == nullptr &&
                                         std::strcmp(page.rows[heading].pValue, "Apparent Motion") == 0))
            heading++;
        const SkyObjectInfoString* motion = &page.rows[heading + 1];
        EXPECT_STREQ(motion[0].pLabel, "R.A. (2008.7)");
        EXPECT_STREQ(motion[3].pLabel, "Radial Velocity");
        EXPECT_STREQ(motion[4].pLabel, "Azimuth");
        EXPECT_STREQ(motion[5].pLabel, "Elevation");
        const double raHours = std::atof(motion[0].pValue), dec = std::atof(motion[1].pValue);
        const double radial = std::atof(motion[3].pValue);
        const double az = std::atof(motion[4].pValue), alt = std::atof(motion[5].pValue);
        EXPECT_NEAR(raHours, q[6] * 12 / M_PI, 0.0002) << offset;
        EXPECT_NEAR(dec, q[7] / kDegree, 0.002) << offset;
        EXPECT_NEAR(radial, q[8], 0.002) << offset;
        EXPECT_NEAR(az, q[2] / kDegree, 0.002) << offset;
        EXPECT_NEAR(alt, q[3] / kDegree, 0.002) << offset;
        // Total: the rate across the sky and its direction, from the two equatorial rates.
        const double east = q[6] * std::cos(q[5]), north = q[7];
        char total[64];
        snprintf(total, sizeof total, "%.3f", std::hypot(east, north) / kDegree);
        EXPECT_NEAR(std::atof(motion[2].pValue), std::atof(total), 0.002) << motion[2].pValue;
        const double angle = std::atof(std::strchr(motion[2].pValue, '@') + 1);
        double expected = std::atan2(east, north) / kDegree;
        if (expected < 0) expected += 360;
        EXPECT_NEAR(angle, expected, 0.3) << motion[2].pValue;
    }
}

namespace {

// Satellites with flat mirror-like panels in near-polar orbits; from a site at 80° N they pass
// many times a day and flare in the twilight (the first one seven times in the week after its
// epoch, the second three times, counting flares of magnitude 0 or brighter).
constexpr double kFlarerEpoch = 2460000.5;
SatelliteElements Flarer(int number, double inclinationDegrees = 89.0)
{
    SatelliteElements el =
        MakeSatelliteElements(kFlarerEpoch, inclinationDegrees, 120.0, 0.0002, 90.0, 10.0, 14.34, 1.0e-5);
    el.catalogueNumber = number;
    snprintf(el.name, sizeof el.name, "FLARER %d", number);
    return el;
}
constexpr double kNorthLon = 0.0, kNorthLat = 80.0;

}  // namespace

TEST_F(SatelliteInfo, LargestPageStaysWithinTheRowBound)
{
    // The whole page of a flare-capable satellite with a full day of passes, counted with room to
    // spare, then built again with less room, cut inside a flare group and inside a pass group:
    // the rows written are exactly those that fit and the row after them stays untouched.
    place(kNorthLon, kNorthLat, 0, kFlarerEpoch);
    auto flarer = MakeSatellite(Flarer(24793), true);
    std::vector<SkyObjectInfoString> whole(1000);
    CObjectInfo info(chart.get(), ObjectInfoSettings{});
    const int total = info.buildObjectInfo(flarer.get(), whole.data(), int(whole.size()), false, 0);
    int flareHeading = -1, passHeading = -1, passes = 0, flares = 0;
    for (int i = 0; i < total; i++) {
        if (whole[i].pLabel) continue;
        if (std::strcmp(whole[i].pValue, "Iridium Flare") == 0 && flares++ == 0) flareHeading = i;
        if (std::strstr(whole[i].pValue, " Pass - ") && passes++ == 0) passHeading = i;
    }
    FreeObjectInfoStrings(whole.data(), total);
    EXPECT_EQ(flares, 7);
    EXPECT_GE(passes, 12);
    ASSERT_GT(flareHeading, 0);
    ASSERT_GT(passHeading, flareHeading);
    EXPECT_LE(total, kObjectInfoCapacity);

    for (int capacity : {kObjectInfoCapacity, total, total - 1, passHeading + 3, flareHeading + 4, 1}) {
        InfoRows page;
        page.rows[capacity].pLabel = nullptr;
        page.rows[capacity].pValue = nullptr;
        build(flarer.get(), &page, 0, {}, capacity);
        EXPECT_EQ(page.count, std::min(capacity, total)) << capacity;
        EXPECT_EQ(page.rows[capacity].pValue, nullptr) << capacity;
    }
}

TEST_F(SatelliteInfo, FlaresAreSearchedAgainForAnotherSiteAtTheSameChartTime)
{
    // One flare-capable satellite (numbered apart from the other tests) described from two sites
    // at one chart time: each page lists the flares seen from its own site.
    const SatelliteElements el = Flarer(99002);
    auto flarer = MakeSatellite(el, true);
    auto flareTimes = [&](double lonDeg, double latDeg) {
        place(lonDeg, latDeg, 0, kFlarerEpoch);
        InfoRows page;
        build(flarer.get(), &page, 0);
        std::vector<double> times;
        bool inFlare = false;
        for (int i = 0; i < page.count; i++) {
            const SkyObjectInfoString& r = page.rows[i];
            if (!r.pLabel)
                inFlare = std::strcmp(r.pValue, "Iridium Flare") == 0;
            else if (inFlare && std::strcmp(r.pLabel, "Date") == 0)
                times.push_back(r.jd);
        }
        return times;
    };
    auto searched = [&](double lonDeg, double latDeg) {
        SatelliteFlare flares[7];
        const int n = FindSatelliteFlares(&el, 7, flares, lonDeg * kDegree, latDeg * kDegree, -6 * kDegree, 6 * kDegree,
                                          0.0, kFlarerEpoch, kFlarerEpoch + 7);
        std::vector<double> times;
        for (int i = 0; i < n; i++) times.push_back(flares[i].julianDate);
        return times;
    };
    const std::vector<double> north = searched(kNorthLon, kNorthLat), east = searched(kNorthLon + 90, kNorthLat);
    ASSERT_FALSE(north.empty());
    ASSERT_NE(north, east) << "the two sites must see different flares for the test to show anything";
    EXPECT_EQ(flareTimes(kNorthLon, kNorthLat), north);
    EXPECT_EQ(flareTimes(kNorthLon + 90, kNorthLat), east);
    EXPECT_EQ(flareTimes(kNorthLon, kNorthLat), north);
}

namespace {

// The (satellite, time) pairs of a set of flares.
std::set<std::pair<int, double>> FlareSet(const SatelliteFlare* flares, int n)
{
    std::set<std::pair<int, double>> out;
    for (int i = 0; i < n; i++) out.insert({flares[i].catalogueNumber, flares[i].julianDate});
    return out;
}

}  // namespace

TEST_F(SatelliteInfo, FlaresOfTheDatabaseComeFromFlareCapableSatellitesInTimeOrder)
{
    // Two flare-capable satellites, a failed one ("[-]") and one outside the category, all on
    // the same kind of orbit.
    SatelliteElements failed = Flarer(24795);
    std::strcpy(failed.name, "FLARER 24795 [-]");
    auto a = MakeSatellite(Flarer(24793), true), b = MakeSatellite(Flarer(24794, 86.4), true);
    auto c = MakeSatellite(failed, true), d = MakeSatellite(Flarer(24796));
    reopenWith({a.get(), b.get(), c.get(), d.get()});
    place(kNorthLon, kNorthLat, 0, kFlarerEpoch);
    CObjectInfo info(chart.get(), ObjectInfoSettings{});

    // What the engine's flare search finds for each satellite on its own.
    const double lon = kNorthLon * kDegree, lat = kNorthLat * kDegree, six = 6 * kDegree;
    SatelliteFlare expected[32];
    SatelliteElements elements[2] = {Flarer(24793), Flarer(24794, 86.4)};
    int n = 0;
    for (const SatelliteElements& el : elements)
        n += FindSatelliteFlares(&el, 16, expected + n, lon, lat, -six, six, 0.0, kFlarerEpoch, kFlarerEpoch + 7);
    const int first =
        FindSatelliteFlares(&elements[0], 16, expected + n, lon, lat, -six, six, 0.0, kFlarerEpoch, kFlarerEpoch + 7);
    ASSERT_GE(first, 3);
    ASSERT_GT(n, first);

    SatelliteFlare found[32];
    const int count = info.findSatelliteFlares(32, found, -six, six, 0.0, kFlarerEpoch, kFlarerEpoch + 7);
    ASSERT_EQ(count, n);
    EXPECT_EQ(FlareSet(found, count), FlareSet(expected, n));
    for (int i = 1; i < count; i++) EXPECT_LE(found[i - 1].julianDate, found[i].julianDate) << i;

    // With less room the first satellite of the catalogue fills it.
    const int few = info.findSatelliteFlares(2, found, -six, six, 0.0, kFlarerEpoch, kFlarerEpoch + 7);
    ASSERT_EQ(few, 2);
    EXPECT_EQ(FlareSet(found, 2), FlareSet(expected + n, 2));
    EXPECT_EQ(info.findSatelliteFlares(0, found, -six, six, 0.0, kFlarerEpoch, kFlarerEpoch + 7), 0);
}

TEST_F(SatelliteInfo, NotificationRowsListBodiesThenSatellitesThenFlares)
{
    // The station announced by its number, and a flare-capable satellite.
    SatelliteElements station =
        MakeSatelliteElements(kFlarerEpoch - 0.3, 51.64, 200.0, 0.0005, 90.0, 270.0, 15.5, 0.0002);
    station.catalogueNumber = 25544;
    std::strcpy(station.name, "STATION");
    auto iss = MakeSatellite(station), flarer = MakeSatellite(Flarer(24793), true);
    reopenWith({iss.get(), flarer.get()});
    place(kNorthLon, kNorthLat, 0, kFlarerEpoch);
    CObjectInfo info(chart.get(), ObjectInfoSettings{});

    BasicObjectInfo rows[24];
    // Ten rows hold the Sun, the Moon and the planets but the Earth, and nothing more.
    ASSERT_EQ(info.fillNotificationObjectsInfo(rows, 10), 10);
    const char* const bodies[10] = {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
                                    "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};
    for (int i = 0; i < 10; i++) EXPECT_STREQ(rows[i].objectID.name, bodies[i]) << i;

    // With room: the station, then the day's flares (at most three) of the flare search.
    SatelliteFlare flares[3];
    const int expected =
        info.findSatelliteFlares(3, flares, -6 * kDegree, 10 * kDegree, 0.0, kFlarerEpoch, kFlarerEpoch + 1);
    ASSERT_GE(expected, 1);
    const int n = info.fillNotificationObjectsInfo(rows, 24);
    ASSERT_EQ(n, 11 + expected);
    EXPECT_STREQ(rows[10].objectID.name, "STATION");
    for (int i = 0; i < expected; i++) {
        const BasicObjectInfo& row = rows[11 + i];
        EXPECT_STREQ(row.objectID.name, "FLARER 24793") << i;
        EXPECT_EQ(row.flareJD, flares[i].julianDate) << i;
        char magnitude[32];
        snprintf(magnitude, sizeof magnitude, "%+.1f", flares[i].magnitude);
        EXPECT_STREQ(row.flaremag, magnitude);
        EXPECT_NE(row.flare[0], 0);
        EXPECT_NE(std::strstr(row.flareazm, "° "), nullptr);
        // The flare happens during the pass the row gives: dark sky, sunlit satellite, high enough.
        EXPECT_LE(row.riseJD, row.flareJD) << i;
        EXPECT_GE(row.setJD, row.flareJD) << i;
    }

    // The satellite rows alone, cut at the capacity.
    BasicObjectInfo few[2];
    ASSERT_EQ(info.fillSatellitePassInfo(few, 2), std::min(2, 1 + expected));
    EXPECT_STREQ(few[0].objectID.name, "STATION");
}
