// The rows the tonight screen takes from the sky engine, against an independent library
// (astronomy-engine, through the table bench/peers/tonight-card-table.mjs writes into the build):
// the Sun and Moon card of the night that begins on the chart's day at Paris, Denver and Sydney in
// December and in June, and at Tromsø in June (no astronomical night, no sunset); the object rows'
// rise and set of that night, texts and descriptions; the card again at three places on two dates
// against PyEphem (a table night-events.py made); the row colours. The chart's time is left as it
// was.
#include "CObjectInfo.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "MissingPeer.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "TonightRows.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using tonightscreen::TonightRows;

constexpr double kMinute = 1.0 / 1440;
constexpr double kDegree = kDegToRadFull;

// The phase name of an age in days: within a day of a quarter it is that quarter.
std::string PhaseForAge(double age)
{
    const double quarter = 29.530588 / 4;
    if (age < 1.0 || age >= 4 * quarter - 1.0) return "New Moon";
    for (int q = 1; q < 4; ++q)
        if (std::fabs(age - q * quarter) < 1.0) return q == 1 ? "First Quarter" : q == 2 ? "Full Moon" : "Last Quarter";
    if (age < quarter) return "Waxing Crescent";
    if (age < 2 * quarter) return "Waxing Gibbous";
    if (age < 3 * quarter) return "Waning Gibbous";
    return "Waning Crescent";
}

class TonightRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "no built catalogues";
        chart = std::make_unique<CSkyChart>(database.get(), "");
        chart->editableMechanics().setTimeFormat("%H:%M");
        kit::Utility::ChartHooks hooks;
        hooks.chart = [this] { return chart.get(); };
        kit::Utility::setChartHooks(hooks);
    }
    void TearDown() override { kit::Utility::setChartHooks({}); }

    void placeChart(const nlohmann::json& c)
    {
        chart->setTimeZone(c["zoneHours"].get<double>() / 24);
        chart->editableMechanics().setDSTRule(0);
        chart->setLocation(c["longitude"].get<double>() * kDegree, c["latitude"].get<double>() * kDegree, 0);
        chart->setJulianDate(c["noon"].get<double>());
    }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyChart> chart;
};

TEST_F(TonightRowsTest, SunAndMoonCardMatchesAnIndependentLibrary)
{
    std::ifstream file(TONIGHT_PEER_TABLE);
    if (!file) SKIP_MISSING_PEER() << "no table of expected values (node or the benchmark peers are missing)";
    const nlohmann::json table = nlohmann::json::parse(file);
    ASSERT_EQ(table["cases"].size(), 7u);
    for (const nlohmann::json& c : table["cases"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        placeChart(c);
        const double noon = chart->mechanics().julianDate();
        const tonightscreen::SunAndMoonCard card = TonightRows::sunAndMoonCard(*chart);
        EXPECT_EQ(chart->mechanics().julianDate(), noon) << "the chart's time is left alone";
        struct Event {
            const char* key;
            double jd;
            const std::string& text;
            const char* whenNone;
        } events[] = {
            {"sunrise", card.sunriseJD, card.sunrise, "Does not rise"},
            {"sunset", card.sunsetJD, card.sunset, "Does not set"},
            {"dusk", card.duskJD, card.dusk, ""},
            {"dawn", card.dawnJD, card.dawn, ""},
            {"moonrise", card.moonriseJD, card.moonrise, "Does not rise"},
            {"moonset", card.moonsetJD, card.moonset, "Does not set"},
        };
        for (const Event& e : events) {
            SCOPED_TRACE(e.key);
            if (c[e.key].is_null()) {
                EXPECT_FALSE(std::isfinite(e.jd)) << std::fixed << e.jd;
                EXPECT_EQ(e.text, e.whenNone);
                continue;
            }
            const double expected = c[e.key].get<double>();
            EXPECT_NEAR(e.jd, expected, kMinute) << std::fixed << (e.jd - expected) * 1440 << " minutes";
            // The text is the local time of the event, to the minute.
            char local[16];
            chart->mechanics().formatDateTime(local, sizeof local, "%H:%M", expected);
            char before[16], after[16];
            chart->mechanics().formatDateTime(before, sizeof before, "%H:%M", expected - kMinute);
            chart->mechanics().formatDateTime(after, sizeof after, "%H:%M", expected + kMinute);
            EXPECT_TRUE(e.text == local || e.text == before || e.text == after) << e.text << " vs " << local;
        }
        EXPECT_NEAR(card.moonIlluminatedFraction, c["moonFraction"].get<double>(), 0.01);
        EXPECT_NEAR(card.moonAgeDays, c["moonAge"].get<double>(), 0.05);
        EXPECT_EQ(card.moonPhase, PhaseForAge(c["moonAge"].get<double>()));
        char expected[96];
        std::snprintf(expected, sizeof expected, "%.0f%% illuminated, %.2f days old",
                      card.moonIlluminatedFraction * 100, card.moonAgeDays);
        EXPECT_EQ(card.moonIlluminationAge, expected);
        // The bundle has no picture per phase: the Moon's own.
        EXPECT_EQ(card.moonImage, "Icons/SolarSystem/Moon.jpg");
    }
}

// The card and Saturn's setting of the night that begins on the chart's day against PyEphem, which
// needs nothing at test time: the table is the output of night-events.py beside this file
// (/usr/bin/python3 tests/app/tonightscreen/night-events.py, PyEphem 4.1.4), at local noon of three
// places on two dates; Denver on 2026 December 17 is the evening whose Moon sets at 01:04 MST.
TEST_F(TonightRowsTest, TheNightsEventsMatchPyEphem)
{
    constexpr double kNone = INFINITY;
    struct Case {
        const char* place;
        double latitude, longitude, zoneHours, noon;
        double events[7];  // sunset, dusk, moonrise, moonset, dawn, sunrise, Saturn's setting
    };
    const Case cases[] = {
        // clang-format off
    {"Denver", 39.7392, -104.9903, -7, 2461392.29167, {2461392.48437, 2461392.55159, 2461392.29504, 2461392.83670, 2461393.02683, 2461393.09408, 2461392.82727}},
    {"Denver", 39.7392, -104.9903, -6, 2461213.25000, {2461213.60545, 2461213.69014, 2461213.29063, 2461213.78974, 2461213.89591, 2461213.98060, 2461213.33877}},
    {"Paris", 48.8566, 2.3522, 1, 2461391.95833, {2461392.16320, 2461392.24354, 2461391.99034, 2461392.52979, 2461392.73835, 2461392.81872, 2461392.53099}},
    {"Paris", 48.8566, 2.3522, 2, 2461212.91667, {2461213.33217, kNone, 2461212.97895, 2461213.48448, kNone, 2461213.65744, 2461213.04453}},
    {"Sydney", -33.8688, 151.2093, 11, 2461391.54167, {2461391.87747, 2461391.94960, 2461391.57123, 2461392.08093, 2461392.20495, 2461392.27708, 2461392.11383}},
    {"Sydney", -33.8688, 151.2093, 10, 2461212.58333, {2461212.78760, 2461212.84949, 2461212.55880, 2461213.06889, 2461213.31300, 2461213.37490, 2461212.61523}},
        // clang-format on
    };
    const char* names[] = {"sunset", "dusk", "moonrise", "moonset", "dawn", "sunrise", "Saturn's setting"};
    // At noon, and at 2 a.m. when the night is under way: the same night.
    for (const auto& [c, hours] : [&] {
             std::vector<std::pair<Case, double>> instants;
             for (const Case& c : cases)
                 for (double hours : {0.0, 14.0}) instants.emplace_back(c, hours);
             return instants;
         }()) {
        placeChart({{"zoneHours", c.zoneHours},
                    {"longitude", c.longitude},
                    {"latitude", c.latitude},
                    {"noon", c.noon + hours / 24}});
        SCOPED_TRACE(std::string(c.place) + " at " + std::to_string(c.noon) + " + " + std::to_string(hours) + " h");
        const tonightscreen::SunAndMoonCard card = TonightRows::sunAndMoonCard(*chart);
        ObjectInfoSettings settings = chart->objectInfoSettings();
        settings.riseSetForNight = true;
        const double saturnSet = CObjectInfo(&chart->editableMechanics(), settings)
                                     .getRiseSetTime(database->findPlanetByNumber(6), kEventSet);
        const double found[] = {card.sunsetJD, card.duskJD,    card.moonriseJD, card.moonsetJD,
                                card.dawnJD,   card.sunriseJD, saturnSet};
        for (size_t i = 0; i < std::size(names); ++i) {
            if (std::isinf(c.events[i]))
                EXPECT_FALSE(std::isfinite(found[i])) << names[i];
            else
                EXPECT_NEAR(found[i], c.events[i], kMinute)
                    << names[i] << ": " << (found[i] - c.events[i]) * 1440 << " min";
        }
        EXPECT_NE(card.moonset, "Does not set");
    }
}

TEST_F(TonightRowsTest, ObjectRowsAtTheThreePlaces)
{
    std::ifstream file(TONIGHT_PEER_TABLE);
    if (!file) SKIP_MISSING_PEER() << "no table of expected values (node or the benchmark peers are missing)";
    const nlohmann::json table = nlohmann::json::parse(file);
    std::vector<tonightscreen::ObjectRow> parisDeepSky;
    int comparedPlanets = 0;
    for (const nlohmann::json& place : table["cases"]) {
        SCOPED_TRACE(place["name"].get<std::string>());
        placeChart(place);
        const double noon = chart->mechanics().julianDate();
        const auto solar = TonightRows::solarSystemRows(*chart);
        const auto deep = TonightRows::deepSkyRows(*chart);
        EXPECT_EQ(chart->mechanics().julianDate(), noon);
        ASSERT_FALSE(solar.empty());
        ASSERT_FALSE(deep.empty());
        EXPECT_LE(deep.size(), 16u);
        if (place["name"] == "Paris in December") parisDeepSky = deep;

        // The planets' rows rise and set in the night as the independent library has it; at 70° N
        // a planet meets the horizon at a grazing angle, and the same error of place is twice as
        // long in time.
        const double tolerance = std::fabs(place["latitude"].get<double>()) > 60 ? 2 * kMinute : kMinute;
        int planets = 0;
        for (const nlohmann::json& planet : place["planets"]) {
            SkyObjectID id;
            ASSERT_TRUE(database->getPlanetSkyObjectID(planet["number"].get<int>(), &id));
            for (const tonightscreen::ObjectRow& row : solar) {
                if (!SkyObjectIDsEqual(&row.info.objectID, &id)) continue;
                SCOPED_TRACE(planet["body"].get<std::string>());
                ++planets;
                for (const auto& [key, jd] : {std::pair{"rise", row.info.riseJD}, std::pair{"set", row.info.setJD}}) {
                    if (planet[key].is_null())
                        EXPECT_FALSE(std::isfinite(jd)) << key;
                    else
                        EXPECT_NEAR(jd, planet[key].get<double>(), tolerance) << key;
                }
            }
        }
        EXPECT_GE(planets, 1) << "planets are in the night's list";
        comparedPlanets += planets;

        int circumpolarClusters = 0;
        for (const auto* rows : {&solar, &deep})
            for (const tonightscreen::ObjectRow& row : *rows) {
                SCOPED_TRACE(row.name);
                EXPECT_FALSE(row.name.empty());
                const BasicObjectInfo& info = row.info;
                if (info.setJD == INFINITY) {
                    // Never sets: no rise to show.
                    circumpolarClusters += std::string(info.type).find("Cluster") != std::string::npos;
                    EXPECT_EQ(row.riseValue, " - ");
                    EXPECT_EQ(row.setValue, "Does not set");
                } else {
                    EXPECT_EQ(row.riseValue, info.rise[0] ? info.rise : "Does not rise");
                    EXPECT_EQ(row.setValue, info.set[0] ? info.set : "Does not set");
                }
                if (info.mag[0])
                    EXPECT_EQ(row.description,
                              std::string("Mag. ") + info.mag + " " + info.type + " in " + info.constellationAbb);
                else
                    EXPECT_EQ(row.description, std::string(info.type) + " in " + info.constellation);
                EXPECT_EQ(row.gradient.leftToRight, info.objectID.file == kSolarSystemFile);
            }
        if (place["name"] == "Paris in December") {
            EXPECT_GT(circumpolarClusters, 0) << "the best objects include clusters that never set at 49° N";
        }
    }
    EXPECT_GE(comparedPlanets, 15) << "most planets are in the nights' lists";
    ASSERT_FALSE(parisDeepSky.empty());
    const std::vector<tonightscreen::ObjectRow>& deep = parisDeepSky;

    // A deep-sky row without a magnitude describes itself by its type and whole constellation.
    BasicObjectInfo bare = deep[0].info;
    bare.mag[0] = '\0';
    bare.setJD = INFINITY;
    bare.set[0] = '\0';
    const tonightscreen::ObjectRow row = TonightRows::rowFor(*chart, bare);
    EXPECT_EQ(row.description, std::string(bare.type) + " in " + bare.constellation);
    EXPECT_EQ(row.riseValue, " - ");
    EXPECT_EQ(row.setValue, "Does not set");
}

TEST_F(TonightRowsTest, RowColoursOfTheSolarSystem)
{
    std::unique_ptr<CSkyObject> comet(CreateSkyObject(kTypeComet));
    struct Case {
        const char* label;
        CSkyObject* object;
        const char *left, *right;
    } cases[] = {
        {"Saturn", database->findPlanetByNumber(6), "#3c3510", "#d9c681"},
        {"the Moon", database->getMoon(), "#292425", "#7F7572"},
        {"a comet", comet.get(), "#07192b", "#267dd0"},
        {"Mercury", database->findPlanetByNumber(1), "#242324", "#cbcbcb"},
        {"the Sun", database->getSun(), "#111010", "#adadad"},
        {"the Earth", database->getEarth(), "#111010", "#adadad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.object, nullptr);
        const tonightscreen::RowGradient gradient = TonightRows::gradientForPlanet(c.object);
        EXPECT_EQ(gradient.left, c.left);
        EXPECT_EQ(gradient.right, c.right);
        EXPECT_TRUE(gradient.leftToRight);
    }
    // A row of Saturn takes its colours through the database lookup of its reference.
    BasicObjectInfo saturn;
    chart->setJulianDate(2461390.9583333335);
    chart->objectInfo().fillSolarSystemBasicInfo(database->findPlanetByNumber(6), &saturn,
                                                 chart->mechanics().julianDate(), chart->mechanics().julianDate() + 1);
    EXPECT_EQ(TonightRows::rowFor(*chart, saturn).gradient.right, "#d9c681");
}

}  // namespace
