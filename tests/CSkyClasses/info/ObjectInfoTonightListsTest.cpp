// The tonight lists and rows over the default catalogues of the build folder (skipped when they
// have not been built), checked against ERFA: an object is expected in a list when ERFA's Sun and
// the object's place put it above the minimum altitude during tonight's astronomical darkness.
#include "BuiltInObjectTables.h"
#include "CDeepSkyObject.h"
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "DeepSkyDesignations.h"
#include "DefaultSkyDatabase.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "ObjectInfoRowsFixture.h"
#include "ObjectList.h"
#include "SatelliteElementSets.h"
#include "SkyObjects.h"
#include "SpacecraftTrajectory.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kDegObjectInfoTonightLists = 0.017453292519943295;
constexpr double kSix = 0.10471975511963333;
// 2025-10-15 22:00 UT, 40° north on the Greenwich meridian.
constexpr double kChartJDObjectInfoTonightLists = 2460963.5 + 22.0 / 24.0;
constexpr double kLatitudeObjectInfoTonightLists = 40 * kDegObjectInfoTonightLists;
constexpr double kTTMinusUTC = 69.184 / 86400;

// ERFA's sky for one place: altitudes without refraction, minute by minute over the night.
class ErfaNight {
public:
    ErfaNight(double lon, double lat, double chartJD) : lon_(lon), lat_(lat)
    {
        // The night of the chart's calendar day: every minute from its noon to the next noon at
        // which ERFA's Sun stands below -18°.
        const double noon = std::floor(chartJD - 0.5) + 1.0;
        for (int k = 0; k < 1440; k++) {
            const double t = noon + k / 1440.0;
            if (altitude(t, sunPlace(t)) < -18 * kDegObjectInfoTonightLists) dark_.push_back(t);
        }
    }
    struct Place {
        double ra, dec;
    };
    // The highest altitude of a place (fixed, or moving with time) during the darkness.
    double highestInDarkness(const std::function<Place(double)>& place) const
    {
        double best = -kHalfPiValue;
        for (double t : dark_) best = std::max(best, altitude(t, place(t)));
        return best;
    }
    double altitude(double utc, Place p) const
    {
        eraASTROM astrom;
        double eo;
        eraApco13(utc, 0, 0, lon_, lat_, 0, 0, 0, 0, 0, 0, 0, &astrom, &eo);
        double ri, di, aob, zob, hob, dob, rob;
        eraAtciqz(p.ra, p.dec, &astrom, &ri, &di);
        eraAtioq(ri, di, &astrom, &aob, &zob, &hob, &dob, &rob);
        return kHalfPiValue - zob;
    }
    static Place fromVector(const double v[3])
    {
        Place p;
        eraC2s(const_cast<double*>(v), &p.ra, &p.dec);
        return p;
    }
    static Place sunPlace(double utc)
    {
        double pvh[2][3], pvb[2][3], s[3];
        eraEpv00(utc + kTTMinusUTC, 0, pvh, pvb);
        for (int i = 0; i < 3; i++) s[i] = -pvh[0][i];
        return fromVector(s);
    }
    // A major planet seen from the Earth's centre (ERFA's planetary theory and Earth).
    static Place planetPlace(int number, double utc)
    {
        double pv[2][3], pvh[2][3], pvb[2][3], g[3];
        eraPlan94(utc + kTTMinusUTC, 0, number, pv);
        eraEpv00(utc + kTTMinusUTC, 0, pvh, pvb);
        for (int i = 0; i < 3; i++) g[i] = pv[0][i] - pvh[0][i];
        return fromVector(g);
    }
    static Place moonPlace(double utc)
    {
        double pv[2][3];
        eraMoon98(utc + kTTMinusUTC, 0, pv);
        return fromVector(pv[0]);
    }
    bool hasNight() const { return !dark_.empty(); }

    static constexpr double kHalfPiValue = 1.5707963267948966;

private:
    double lon_, lat_;
    std::vector<double> dark_;
};

// Expected in a list (+1), expected out (-1), or too close to the limit to tell (0).
int Verdict(double highest, double minimum, double margin)
{
    return highest >= minimum + margin ? 1 : highest < minimum - margin ? -1 : 0;
}

class TonightLists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = OpenDefaultSkyDatabase().release();
        if (!db_) return;
        chart_ = new CSkyMechanics(db_);
        night_ = new ErfaNight(0.0, kLatitudeObjectInfoTonightLists, kChartJDObjectInfoTonightLists);
    }
    static void TearDownTestSuite()
    {
        delete night_;
        delete chart_;
        delete db_;
        night_ = nullptr;
        chart_ = nullptr;
        db_ = nullptr;
    }
    void SetUp() override
    {
        if (!db_) SKIP_MISSING_PEER() << "the default sky data has not been built";
        chart_->setLocation(0.0, kLatitudeObjectInfoTonightLists, 0.0);
        chart_->setJulianDate(kChartJDObjectInfoTonightLists);
    }
    CObjectInfo info() { return CObjectInfo(chart_, ObjectInfoSettings()); }

    struct Held {
        CSkyObject* object = nullptr;
        bool resident = true;
        explicit Held(const SkyObjectID& id) { object = db_->getSkyObject(&id, &resident); }
        ~Held()
        {
            if (!resident) delete object;
        }
    };
    static int bodyNumber(const SkyObjectID& id)
    {
        Held held(id);
        CPlanet* body = AsPlanet(held.object);
        return body ? body->getNumber() : -1;
    }
    static bool contains(const SkyObjectID* ids, int n, const SkyObjectID& id)
    {
        for (int i = 0; i < n; i++)
            if (SkyObjectIDsEqual(&ids[i], &id)) return true;
        return false;
    }
    // The deep-sky objects of the best-objects table up to a level, as found in the catalogue.
    static std::vector<SkyObjectID> tableDeepSky(int level)
    {
        std::vector<SkyObjectID> out;
        db_->resetSearchFilter();
        for (int i = 0; i < kBestObjectCount; i++) {
            BestObjectRow row;
            SkyObjectID id;
            if (BestObjectEntry(i, &row) && row.level <= level && IsDeepSkyType(row.type) &&
                db_->searchByCatalogNumber(row.number, kDeepSkyFile, &id, 1) == 1)
                out.push_back(id);
        }
        return out;
    }
    // ERFA's highest altitude in darkness of a catalogue object (its J2000 place).
    static double highestOf(const SkyObjectID& id)
    {
        Held held(id);
        double v[3];
        static_cast<CStar*>(held.object)->getCatalogPosition(v);
        const ErfaNight::Place p = ErfaNight::fromVector(v);
        return night_->highestInDarkness([p](double) { return p; });
    }

    static CSkyDatabase* db_;
    static CSkyMechanics* chart_;
    static ErfaNight* night_;
    SkyObjectID ids_[1000];
};

CSkyDatabase* TonightLists::db_ = nullptr;
CSkyMechanics* TonightLists::chart_ = nullptr;
ErfaNight* TonightLists::night_ = nullptr;

TEST_F(TonightLists, VisibleDeepSkyObjectsAreThoseErfaPutsAboveSixDegreesInDarkness)
{
    ASSERT_TRUE(night_->hasNight());
    const std::vector<SkyObjectID> table = tableDeepSky(1);
    ASSERT_GT(table.size(), 30u);
    const int n = info().getVisibleDeepSkyList(1, ids_, 1000, kSix);
    ASSERT_GT(n, 10);
    int in = 0, out = 0;
    for (const SkyObjectID& id : table) {
        const int verdict = Verdict(highestOf(id), kSix, 0.5 * kDegObjectInfoTonightLists);
        if (verdict == 0) continue;
        EXPECT_EQ(contains(ids_, n, id), verdict > 0)
            << id.name << " highest " << highestOf(id) / kDegObjectInfoTonightLists;
        (verdict > 0 ? in : out)++;
    }
    EXPECT_GT(in, 10);
    EXPECT_GT(out, 3);  // the far southern objects of the table never get high enough from 40° north
    // In table order, every entry a deep-sky object; the capacity is honoured.
    for (int i = 0; i < n; i++) EXPECT_TRUE(IsDeepSkyType(ids_[i].type)) << i;
    int last = -1;
    for (int i = 0; i < n; i++) {
        const auto at = std::find_if(table.begin(), table.end(),
                                     [&](const SkyObjectID& t) { return SkyObjectIDsEqual(&t, &ids_[i]); });
        ASSERT_NE(at, table.end());
        EXPECT_GT(at - table.begin(), last);
        last = static_cast<int>(at - table.begin());
    }
    SkyObjectID few[3];
    EXPECT_EQ(info().getVisibleDeepSkyList(1, few, 3, kSix), 3);
    EXPECT_TRUE(SkyObjectIDsEqual(&few[2], &ids_[2]));
    // A filter left by another search does not hide table objects.
    db_->searchQuery().typeMin = db_->searchQuery().typeMax = kTypePlanet;
    EXPECT_EQ(info().getVisibleDeepSkyList(1, ids_, 1000, kSix), n);
}

TEST_F(TonightLists, PlanetsAndTonightsBestAgreeWithErfaAndTheLevelsMagnitudeLimit)
{
    auto planetVerdict = [&](int number) {
        const double margin =
            number == 301 ? 1.5 * kDegObjectInfoTonightLists : 0.5 * kDegObjectInfoTonightLists;  // the Moon's parallax
        const double highest = night_->highestInDarkness(
            [number](double t) { return number == 301 ? ErfaNight::moonPlace(t) : ErfaNight::planetPlace(number, t); });
        return Verdict(highest, kSix, margin);
    };
    for (int level : {1, 2}) {
        const int n = info().getVisiblePlanetsList(level, ids_, 1000, kSix);
        std::map<int, bool> listed;
        for (int i = 0; i < n; i++) {
            EXPECT_GE(ids_[i].type, kTypePlanet);
            EXPECT_LE(ids_[i].type, kTypeComet);
            if (ids_[i].type == kTypePlanet || ids_[i].type == kTypeMoon) listed[bodyNumber(ids_[i])] = true;
        }
        EXPECT_FALSE(listed.count(3)) << "the Earth is never listed";
        EXPECT_FALSE(listed.count(0)) << "the Sun is below -18° whenever it is dark";
        for (int number : {1, 2, 4, 5, 6, 7, 301}) {
            const int verdict = planetVerdict(number);
            if (verdict != 0) {
                EXPECT_EQ(listed.count(number) > 0, verdict > 0) << "planet " << number << " level " << level;
            }
        }
        // Neptune (magnitude 7.8) is bright enough only for the deeper levels' limit of 10.
        if (planetVerdict(8) > 0) {
            EXPECT_EQ(listed.count(8) > 0, level > 1) << "level " << level;
        }
    }
    // October 2025 from 40° north: Saturn, Jupiter and Uranus are up in the dark, Mars is not.
    EXPECT_EQ(planetVerdict(6), 1);
    EXPECT_EQ(planetVerdict(5), 1);
    EXPECT_EQ(planetVerdict(7), 1);
    EXPECT_EQ(planetVerdict(4), -1);

    // Tonight's best: the visible solar-system bodies first (never the Earth), then the table's
    // stars and deep-sky objects in table order (level 1: its deep-sky part is the visible
    // deep-sky list).
    SkyObjectID planets[100], deepSky[1000];
    const int np = info().getVisiblePlanetsList(1, planets, 100, kSix);
    const int nd = info().getVisibleDeepSkyList(1, deepSky, 1000, kSix);
    const int n = info().getTonightsBestList(1, ids_, 1000, kSix);
    ASSERT_GE(n, np + nd);
    for (int i = 0; i < np; i++) EXPECT_TRUE(SkyObjectIDsEqual(&ids_[i], &planets[i])) << i;
    std::vector<SkyObjectID> deepPart;
    for (int i = np; i < n; i++) {
        EXPECT_TRUE(IsStarLikeType(ids_[i].type)) << i;
        if (IsDeepSkyType(ids_[i].type)) deepPart.push_back(ids_[i]);
    }
    ASSERT_EQ(static_cast<int>(deepPart.size()), nd);
    for (int i = 0; i < nd; i++) EXPECT_TRUE(SkyObjectIDsEqual(&deepPart[i], &deepSky[i])) << i;
    EXPECT_GT(n - np - nd, 0) << "bright stars of the table are listed too";

    // The list screen's "Tonight's Best" is the same list without any source installed.
    ListMgr::setSkyDatabase(db_);
    ListMgr::setChart(chart_);
    std::shared_ptr<ObjectList> list = ListMgr::getList("Tonight's Best");
    ListMgr::setChart(nullptr);
    ListMgr::setSkyDatabase(nullptr);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), n);
}

TEST_F(TonightLists, TonightRowsCarryTypeAndViewability)
{
    BasicObjectInfo rows[16];
    const int np = info().fillPlanetsTonightInfo(1, rows, 16);
    ASSERT_GT(np, 2);
    ASSERT_LE(np, 16);
    bool saturn = false;
    for (int i = 0; i < np; i++) {
        EXPECT_STREQ(rows[i].type, GetObjectTypeName(rows[i].objectID.type)) << i;
        EXPECT_GT(std::strlen(rows[i].constellation), 0u) << i;
        if (bodyNumber(rows[i].objectID) == 6) {
            saturn = true;
            EXPECT_EQ(rows[i].viewability, 1);  // the highlight table's group of Saturn
        }
    }
    EXPECT_TRUE(saturn);

    const int nd = info().fillDeepSkyTonightInfo(1, rows, 16);
    EXPECT_EQ(nd, 16);  // more than 16 table objects are up tonight; the rows stop at the capacity

    // Viewability comes from the highlight table by any of the object's catalogue numbers: M 31
    // (first group), the Lagoon Nebula M 8 (second group); objects the table lacks read 0.
    std::vector<BasicObjectInfo> all(200);
    const int n = info().fillDeepSkyTonightInfo(1, all.data(), 200);
    ASSERT_GT(n, 16);
    auto hasNumber = [](const SkyObjectID& id, const char* designation, int type) {
        Held held(id);
        int64_t numbers[16];
        const int count = std::min(GetObjectCatalogNumbers(held.object, numbers, 16), 16);
        const int64_t wanted = ParseDeepSkyDesignationValue(designation, type);
        return std::find(numbers, numbers + count, wanted) != numbers + count;
    };
    int m31 = -1, lagoon = -1, none = 0;
    for (int i = 0; i < n; i++) {
        EXPECT_STREQ(all[i].type, GetObjectTypeName(all[i].objectID.type)) << i;
        EXPECT_NE(all[i].ra[0], 0) << i;
        EXPECT_NE(all[i].size[0], 0) << i;
        if (i < nd) {
            EXPECT_TRUE(SkyObjectIDsEqual(&all[i].objectID, &rows[i].objectID)) << i;
        }
        if (hasNumber(all[i].objectID, "M 31", kTypeSpiralGalaxy)) m31 = all[i].viewability;
        if (hasNumber(all[i].objectID, "M 8", kTypeBrightNebula)) lagoon = all[i].viewability;
        none += all[i].viewability == 0;
    }
    EXPECT_EQ(m31, 1);
    EXPECT_EQ(lagoon, 2);
    EXPECT_GT(none, 0);
}

TEST_F(TonightLists, HighlightsByNightStandBetweenTwentyAndSeventyDegreesAndByDayAreUpTonight)
{
    // The ERFA altitude now (night) or the verdict for tonight (day) of a highlight row's object.
    struct Expect {
        SkyObjectID id;
        int mask;
        int verdict;
        const char* row;
    };
    auto expectations = [&](bool day) {
        std::vector<Expect> out;
        const double t = chart_->julianDate();
        db_->resetSearchFilter();
        for (int i = 0; i < LumisightHighlightCount(); i++) {
            HighlightRow row;
            LumisightHighlightEntry(i, &row);
            Expect e{};
            e.mask = row.mask;
            e.row = row.name;
            std::function<ErfaNight::Place(double)> place;
            double margin = 0.5 * kDegObjectInfoTonightLists;
            if (row.type == kTypePlanet || row.type == kTypeMoon) {
                const int number = static_cast<int>(row.number);
                if (!db_->getPlanetSkyObjectID(number, &e.id)) continue;
                if (number == 301) margin = 1.5 * kDegObjectInfoTonightLists;
                place = [number](double u) {
                    return number == 301 ? ErfaNight::moonPlace(u) : ErfaNight::planetPlace(number, u);
                };
            } else if (IsDeepSkyType(row.type)) {
                if (db_->searchByCatalogNumber(row.number, kDeepSkyFile, &e.id, 1) != 1) continue;
                Held held(e.id);
                double v[3];
                static_cast<CStar*>(held.object)->getCatalogPosition(v);
                const ErfaNight::Place p = ErfaNight::fromVector(v);
                place = [p](double) { return p; };
            } else {
                continue;
            }
            if (day) {
                e.verdict = Verdict(night_->highestInDarkness(place), 20 * kDegObjectInfoTonightLists, margin);
            } else {
                const double a = night_->altitude(t, place(t));
                const int low = Verdict(a, 20 * kDegObjectInfoTonightLists, margin),
                          high = Verdict(70 * kDegObjectInfoTonightLists, a, margin);
                e.verdict = low < 0 || high < 0 ? -1 : low > 0 && high > 0 ? 1 : 0;
            }
            out.push_back(e);
        }
        return out;
    };
    for (bool day : {false, true}) {
        chart_->setJulianDate(day ? kChartJDObjectInfoTonightLists - 10.0 / 24
                                  : kChartJDObjectInfoTonightLists);  // 12:00 or 22:00 UT
        const std::vector<Expect> expected = expectations(day);
        int in = 0, out = 0;
        for (int mask : {1, 2}) {
            const int n = info().getLumisightHighlightList(mask, ids_, 1000);
            // A table object of several rows (M 39, M 41 and M 47 come once per edition) is
            // listed once for each row the mask takes.
            for (const Expect& e : expected) {
                if (e.verdict == 0) continue;
                int rows = 0, listed = 0;
                for (const Expect& f : expected) rows += SkyObjectIDsEqual(&f.id, &e.id) && (f.mask & mask);
                for (int i = 0; i < n; i++) listed += SkyObjectIDsEqual(&ids_[i], &e.id);
                EXPECT_EQ(listed, e.verdict > 0 ? rows : 0) << e.row << " mask " << mask << (day ? " day" : " night");
                (e.verdict > 0 && rows > 0 ? in : out)++;
            }
        }
        EXPECT_GT(in, 5) << day;
        EXPECT_GT(out, 5) << day;
    }
    EXPECT_EQ(info().getLumisightHighlightList(1, nullptr, 10), 0);
}

// A spacecraft with a validity interval and a description record of its own.
struct Spacecraft {
    std::unique_ptr<CSkyObject> object{CreateSkyObject(kTypeSpacecraft)};
    SpacecraftDescription* description = NewSpacecraftDescription();
    Spacecraft(double start, double end)
    {
        CPlanet* body = AsPlanet(object.get());
        body->setName("Probe");
        body->setNumber(-90001);
        body->setValidity(start, end);
        body->setModel(description);
    }
    CPlanet* body() { return AsPlanet(object.get()); }
};

TEST(SpacecraftInformation, SummaryBeforeLaunchAndAfterAFiniteMissionAndEventRows)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0, kLatitudeObjectInfoTonightLists, 0);
    sky.setJulianDate(2460676.5 + 22.0 / 24);  // 2025-01-01 22:00 UT
    ObjectInfoSettings settings;
    settings.spacecraftHasOrbit = [](CSkyObject*) { return true; };
    CObjectInfo info(&sky, settings);
    std::unique_ptr<CSkyObject> earth(CreateSkyObject(kTypePlanet)), mars(CreateSkyObject(kTypePlanet));
    AsPlanet(earth.get())->setNumber(3);
    AsPlanet(earth.get())->setName("Earth");
    AsPlanet(mars.get())->setNumber(4);
    AsPlanet(mars.get())->setName("Mars");

    // Launch on 2025-01-25 18:00 UT; mission end on 2024-12-06 18:00 UT for the finished one.
    Spacecraft future(2460700.75, INFINITY), finished(2460600.75, 2460650.75);
    char text[256];
    const struct {
        Spacecraft* craft;
        CSkyObject* standIn;
        bool finite, riseSet;
        const char* summary;
    } cases[] = {
        {&future, earth.get(), false, true, "On Earth\nMission Launches: 01/25/25"},
        {&future, earth.get(), false, false, "On Earth"},
        {&future, nullptr, false, true, "Mission Launches: 01/25/25"},
        {&finished, mars.get(), true, true, "On Mars\nMission Ended: 12/06/24"},
        {&finished, nullptr, true, false, "Mission Ended: 12/06/24"},
    };
    for (const auto& c : cases) {
        c.craft->description->preLaunchBody = c.craft == &future ? AsPlanet(c.standIn) : nullptr;
        c.craft->description->postOrbitBody = c.craft == &finished ? AsPlanet(c.standIn) : nullptr;
        c.craft->description->finiteLifetime = c.finite;
        info.getObjectSummary(c.craft->object.get(), text, sizeof text, false, false, c.riseSet);
        EXPECT_STREQ(text, c.summary);
    }
    // A mission whose lifetime is not finite goes on being described where it is.
    finished.description->finiteLifetime = 0;
    info.getObjectSummary(finished.object.get(), text, sizeof text, false, false, false);
    EXPECT_EQ(std::string(text).find("Mission"), std::string::npos) << text;

    // Named trajectory events are rows of their own, in date order, in place of the launch row.
    InfoRows plain;
    plain.count = info.buildObjectInfo(future.object.get(), plain.rows, kObjectInfoCapacity, false, 0);
    ASSERT_NE(plain.find("Mission Launch"), nullptr);
    EXPECT_EQ(plain.find("Mission Launch")->jd, 2460700.75);
    future.description->events[0] = {2460710.5, "Lunar flyby"};
    future.description->events[1] = {2460790.25, "Orbit insertion"};
    future.description->eventCount = 2;
    InfoRows events;
    events.count = info.buildObjectInfo(future.object.get(), events.rows, kObjectInfoCapacity, false, 0);
    EXPECT_EQ(events.find("Mission Launch"), nullptr);
    const SkyObjectInfoString* flyby = events.find("Lunar flyby");
    const SkyObjectInfoString* insertion = events.find("Orbit insertion");
    ASSERT_TRUE(flyby && insertion);
    EXPECT_LT(flyby, insertion);
    EXPECT_EQ(flyby->jd, 2460710.5);
    EXPECT_EQ(insertion->jd, 2460790.25);
    char when[64] = "";
    sky.formatDateAndTime(when, sizeof when, 2460710.5);
    EXPECT_STREQ(flyby->pValue, when);
}

TEST(SatelliteInformation, RadioFrequencyGroupsShowOnlyTheTextsEachRecordHas)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0, kLatitudeObjectInfoTonightLists, 0);
    sky.setJulianDate(kChartJDObjectInfoTonightLists);
    static const SatelliteRadioRecord records[] = {
        {25338, "Weather", "", "137.100", "", "APT", "", "active"},
        {25544, "Voice", "145.990", "437.800", "", "FM", "NA1SS", "active"},
        {25544, "Packet", nullptr, "145.825", nullptr, "", nullptr, ""},
    };
    SetSatelliteRadioRecords(records, 3);
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSatellite));
    CSatellite* satellite = AsSatellite(object.get());
    SatelliteElements elements =
        MakeSatelliteElements(kChartJDObjectInfoTonightLists - 0.2, 51.64, 200.0, 0.0005, 90.0, 270.0, 15.5, 0.0002);
    satellite->setElements(&elements);
    satellite->setName("STATION");
    satellite->setNumber(25544);
    InfoRows rows;
    rows.count = CObjectInfo(&sky, {}).buildObjectInfo(object.get(), rows.rows, kObjectInfoCapacity, false, 1);
    SetSatelliteRadioRecords(nullptr, 0);

    std::vector<std::string> radio;  // the rows from the first radio heading on, "label=value"
    for (int i = 0; i < rows.count; i++) {
        const bool heading = !rows.rows[i].pLabel;
        if (radio.empty() && !(heading && std::strcmp(rows.rows[i].pValue, "Radio Frequency Data") == 0)) continue;
        if (heading && std::strcmp(rows.rows[i].pValue, "Radio Frequency Data") != 0) break;
        radio.push_back(heading ? std::string("#") : std::string(rows.rows[i].pLabel) + "=" + rows.rows[i].pValue);
    }
    const std::vector<std::string> expected = {"#",       "Uplink=145.990 MHz",  "Downlink=437.800 MHz",
                                               "Mode=FM", "Call Sign=NA1SS",     "Status=active",
                                               "#",       "Downlink=145.825 MHz"};
    EXPECT_EQ(radio, expected);
    EXPECT_LT(rows.find("Inclination"), rows.find("Uplink"));
}

// The built catalogue keeps a galaxy's morphological type from its source: the published (RC3)
// types of four bright galaxies, without a nucleus's activity class; M 31's description names it.
TEST_F(TonightLists, GalaxiesKeepTheirMorphologicalTypes)
{
    const std::pair<const char*, const char*> galaxies[] = {
        {"NGC 224", "SA(s)b"}, {"NGC 598", "SA(s)cd"}, {"NGC 3031", "SA(s)ab"}, {"NGC 5194", "SA(s)bc pec"}};
    db_->resetSearchFilter();
    for (const auto& [name, type] : galaxies) {
        SkyObjectID id;
        ASSERT_EQ(db_->searchByCatalogNumber(ParseDeepSkyDesignationValue(name, kTypeGalaxy), kDeepSkyFile, &id, 1), 1)
            << name;
        Held held(id);
        CDeepSkyObject* galaxy = AsDeepSkyObject(held.object);
        ASSERT_NE(galaxy, nullptr) << name;
        EXPECT_STREQ(galaxy->getMorphology(), type) << name;
        if (std::strcmp(name, "NGC 224") != 0) continue;
        std::vector<char> page(16384);
        ASSERT_EQ(info().buildObjectInfoHTML(held.object, page.data(), page.size(), false), 1);
        EXPECT_NE(std::string(page.data()).find("a spiral galaxy of morphological type SA(s)b"), std::string::npos);
    }
}

}  // namespace
