// The widget's document for a fixed present at Paris: 31 local days from today's midnight, the
// Sun's times against the almanac, the Moon's times and phase day by day, the events of each day
// (at most three, both ends of the day included), and the events finder's filters it searches.
#include "AppCoreFixture.h"
#include "ChartRevision.h"
#include "ChartState.h"
#include "LocalNotifications.h"
#include "MissingPeer.h"
#include "UserDefaults.h"
#include "WidgetData.h"

#include <erfa.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

using app::TonightWidgetData;

class WidgetDocument : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        if (!window) return;
        chart()->setLocation(2.35 * appfixture::kDegree, 48.85 * appfixture::kDegree, 0);
        chart()->setTimeZone(1.0 / 24);
        chart()->editableMechanics().setTimeFormat("%H:%M");
    }
    // 2026-12-16 10:00 UT: 11:00 in Paris, standard time.
    static double Now()
    {
        double d0 = 0, d1 = 0;
        eraCal2jd(2026, 12, 16, &d0, &d1);
        return d0 + d1 + 10.0 / 24;
    }
    static double Minutes(const std::string& text)
    {
        int h = -1, m = -1;
        std::sscanf(text.c_str(), "%d:%d", &h, &m);
        return h * 60 + m;
    }
};

TEST_F(WidgetDocument, ThirtyOneLocalDaysWithTheSunAndTheMoon)
{
    const nlohmann::json document = TonightWidgetData::buildDocument(*chart(), Now(), {});
    const nlohmann::json& dates = document["dates"];
    ASSERT_EQ(dates.size(), 31u);
    EXPECT_EQ(dates[0]["date"], "2026-12-16");
    EXPECT_EQ(dates[30]["date"], "2027-01-15");
    // Local midnight in Paris is 23:00 UT of the day before.
    EXPECT_NEAR(TonightWidgetData::firstDayStart(*chart(), Now()), Now() - 11.0 / 24, 1e-9);

    // The almanac gives about 08:40 and 16:54 (CET) for Paris in mid-December.
    EXPECT_NEAR(Minutes(dates[0]["sun"]["riseTime"]), 8 * 60 + 40, 6);
    EXPECT_NEAR(Minutes(dates[0]["sun"]["setTime"]), 16 * 60 + 54, 6);

    std::set<std::string> moonRises, phases;
    const std::set<std::string> names = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                                         "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
    for (const nlohmann::json& day : dates) {
        moonRises.insert(day["moon"]["riseTime"].get<std::string>());
        phases.insert(day["moon"]["illumination"].get<std::string>());
        EXPECT_TRUE(names.count(day["moon"]["illumination"].get<std::string>())) << day["moon"]["illumination"];
        EXPECT_FALSE(day.contains("upcomingEvents")) << "no events at all: no key";
        EXPECT_FALSE(day.contains("tonight"));
    }
    // The Moon rises about 50 minutes later each day; its phase goes round in a month.
    EXPECT_GE(moonRises.size(), 28u);
    EXPECT_GE(phases.size(), 7u);
}

// The widget's document and the notification rows are computed apart from the live chart: its
// revision, which every change of its time or place moves, stays where it was, and no change is
// announced while they are built. The rows are those the chart gives when it is moved to the day.
TEST_F(WidgetDocument, TheLiveChartNeverMovesWhileTheyAreComputed)
{
    chart()->setJulianDate(Now() - 40);
    const double time = chart()->mechanics().julianDate(), longitude = chart()->mechanics().longitude(),
                 latitude = chart()->mechanics().latitude();
    const uint64_t revision = chart()->revision().value();
    std::vector<unsigned> announced;
    view->state().connect(&view->state(), &app::ChartState::changed,
                          [&announced](unsigned changes) { announced.push_back(changes); });

    nlohmann::json document;
    TonightWidgetData::generateDataForWidgetWithBlock(chart(), fnd::UserDefaults::standard(),
                                                      [&](bool, const nlohmann::json& d) { document = d; });
    EXPECT_EQ(document["dates"].size(), 31u);
    BasicObjectInfo planets[20], passes[20], tomorrow[20];
    const int planetRows = app::LocalNotifications::FillRowsFromChart(*chart(), true, Now(), planets, 20);
    app::LocalNotifications::FillRowsFromChart(*chart(), false, Now(), passes, 20);
    app::LocalNotifications::FillRowsFromChart(*chart(), true, Now() + 1, tomorrow, 20);

    EXPECT_EQ(chart()->revision().value(), revision);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(chart()->mechanics().julianDate(), time);
    EXPECT_EQ(chart()->mechanics().longitude(), longitude);
    EXPECT_EQ(chart()->mechanics().latitude(), latitude);

    // The same rows as the chart itself gives at that instant.
    ASSERT_GE(planetRows, 2);
    chart()->setJulianDate(Now());
    BasicObjectInfo moved[20];
    ASSERT_EQ(chart()->objectInfo().fillNotificationObjectsInfo(moved, 20), planetRows);
    for (int i = 0; i < planetRows; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(planets[i].rise, moved[i].rise);
        EXPECT_STREQ(planets[i].set, moved[i].set);
        EXPECT_NEAR(planets[i].riseJD, moved[i].riseJD, 1e-6);
    }
    EXPECT_FALSE(announced.empty()) << "moving the chart is announced";
    EXPECT_GT(chart()->revision().of(ChartRevision::kTime), 0u);
}

TEST_F(WidgetDocument, EachDayListsItsFirstThreeEvents)
{
    const double day0 = TonightWidgetData::firstDayStart(*chart(), Now());
    auto event = [](const char* title, double jd) {
        SkyEvent e;
        e.description = title;
        e.timeStr = std::string("at ") + title;
        e.jdStart = jd;
        return e;
    };
    const std::vector<SkyEvent> events = {
        event("A", day0 + 0.2), event("B", day0 + 0.3),      event("C", day0 + 0.4),
        event("D", day0 + 0.5), event("midnight", day0 + 2), event("late", day0 + 29.9),
    };
    const nlohmann::json dates = TonightWidgetData::buildDocument(*chart(), Now(), events)["dates"];
    auto titles = [&](int day) {
        std::vector<std::string> found;
        for (const nlohmann::json& e : dates[day]["upcomingEvents"]) found.push_back(e["title"]);
        return found;
    };
    EXPECT_EQ(titles(0), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(dates[0]["upcomingEvents"][0]["formattedTime"], "at A");
    EXPECT_EQ(titles(1), std::vector<std::string>{"midnight"}) << "an event at midnight ends one day";
    EXPECT_EQ(titles(2), std::vector<std::string>{"midnight"}) << "and begins the next";
    EXPECT_EQ(titles(29), std::vector<std::string>{"late"});
    EXPECT_TRUE(dates[3]["upcomingEvents"].is_array()) << "a day without events has an empty list";
    EXPECT_TRUE(dates[3]["upcomingEvents"].empty());
}

TEST(WidgetEvents, TheEventsFinderFiltersOfTheUserDefaults)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const char* keys[] = {"ShowEventsLunarSolarEclipses", "ShowPlanetaryEventTargetMars",
                          "ShowPlanetaryEventTargetPluto", "ShowEventsSolsticeEquinox",
                          "ShowSolsticeEquinoxEventsJuneSolstice"};
    for (const char* key : keys) defaults.removeObjectForKey(key);

    // A fresh install: eclipses, phases, transits and elongations of Mercury and Venus, Jupiter's
    // shadow transits and meteors; no solstices or equinoxes.
    EventSearchRequest request = TonightWidgetData::eventsFinderRequestFromUserDefaults(defaults);
    EXPECT_EQ(request.categories, 0x2Fu);
    EXPECT_EQ(request.eclipseKinds, 0x7Fu);
    EXPECT_EQ(request.moonPhaseKinds, 0xFu);
    EXPECT_EQ(request.planetaryKinds, 0x3u);
    EXPECT_EQ(request.planets, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(request.moonKinds, 0x8u);
    EXPECT_EQ(request.moonSystems, std::vector<int32_t>{5});
    EXPECT_EQ(request.seasonKinds, 0u);
    EXPECT_FALSE(request.visibleAnywhere);

    defaults.setBool("ShowEventsLunarSolarEclipses", false);
    defaults.setBool("ShowPlanetaryEventTargetMars", true);
    defaults.setBool("ShowPlanetaryEventTargetPluto", true);
    defaults.setBool("ShowEventsSolsticeEquinox", true);
    defaults.setBool("ShowSolsticeEquinoxEventsJuneSolstice", true);
    request = TonightWidgetData::eventsFinderRequestFromUserDefaults(defaults);
    EXPECT_EQ(request.categories, 0x6Eu);
    EXPECT_EQ(request.eclipseKinds, 0u) << "eclipse kinds need their category";
    EXPECT_EQ(request.planets, (std::vector<int32_t>{1, 2, 4, 9}));
    EXPECT_EQ(request.seasonKinds, 0x2u);
    for (const char* key : keys) defaults.removeObjectForKey(key);
}

}  // namespace

namespace {

SkyEvent CalendarEntry(const char* title, const char* body, double jd)
{
    SkyEvent e;
    e.title = title;
    e.description = body;
    e.jdStart = jd;
    return e;
}

// Each night's calendar entry: the first, in list order, starting in [N - 0.5, N + 0.99]; an
// evening entry is that of its day and of the next; tags are taken out; a failed download leaves
// every day without one.
TEST_F(WidgetDocument, EachNightTakesItsCalendarEntry)
{
    const double day0 = TonightWidgetData::firstDayStart(*chart(), Now());
    const std::vector<SkyEvent> calendar = {
        CalendarEntry("<b>Geminids</b> peak", "<p>Up to <i>120</i> an hour</p>", day0 + 0.8),
        CalendarEntry("Morning", "Venus low in the east", day0 + 5.2),
        CalendarEntry("first", "", day0 + 10.3),
        CalendarEntry("second", "", day0 + 10.2),
        CalendarEntry("undated", "", std::nan("")),
    };
    const nlohmann::json dates = TonightWidgetData::buildDocument(*chart(), Now(), {}, &calendar)["dates"];
    ASSERT_EQ(dates.size(), 31u);
    std::map<int, std::string> titles;
    for (int i = 0; i < 31; ++i)
        if (dates[i].contains("tonight")) titles[i] = dates[i]["tonight"]["title"];
    // Day 11's window opens at day0 + 10.5, after both entries of day 10.
    EXPECT_EQ(titles,
              (std::map<int, std::string>{{0, "Geminids peak"}, {1, "Geminids peak"}, {5, "Morning"}, {10, "first"}}));
    EXPECT_EQ(dates[0]["tonight"]["body"], "Up to 120 an hour");

    // The document is held while its days are read (a loop over a part of the returned temporary
    // read freed memory).
    const nlohmann::json without = TonightWidgetData::buildDocument(*chart(), Now(), {}, nullptr);
    for (const nlohmann::json& day : without["dates"]) EXPECT_FALSE(day.contains("tonight"));
}

// Built after the calendar answers, for the range of today's local midnight and 30 days on, with
// the chart that is there then.
TEST_F(WidgetDocument, TheCalendarIsAskedForTheMonthAndTheDocumentBuiltInItsAnswer)
{
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    double asked[2] = {0, 0};
    TonightWidgetData::CalendarBlock answer;
    auto download = [&](const CSkyChart*, double minJD, double maxJD, TonightWidgetData::CalendarBlock block) {
        asked[0] = minJD;
        asked[1] = maxJD;
        answer = std::move(block);
    };
    std::vector<nlohmann::json> built;
    CSkyChart* current = chart();
    TonightWidgetData::generateDataForWidgetWithBlock([&] { return current; }, fnd::UserDefaults::standard(), download,
                                                      [&](bool ok, const nlohmann::json& d) {
                                                          EXPECT_TRUE(ok);
                                                          built.push_back(d);
                                                      });
    const double start = TonightWidgetData::firstDayStart(*chart(), CurrentJulianDate());
    EXPECT_NEAR(asked[0], start, 1e-9);
    EXPECT_NEAR(asked[1], start + 30, 1e-9);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(built.empty()) << "nothing before the calendar answers";
    answer(true, {CalendarEntry("Tonight", "Body", start + 0.8)});
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]["dates"].size(), 31u);
    EXPECT_EQ(built[0]["dates"][0]["tonight"]["title"], "Tonight");

    // A failed download: the full document without any "tonight".
    TonightWidgetData::generateDataForWidgetWithBlock([&] { return current; }, fnd::UserDefaults::standard(), download,
                                                      [&](bool, const nlohmann::json& d) { built.push_back(d); });
    answer(false, {CalendarEntry("Tonight", "Body", start + 0.8)});
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[1]["dates"].size(), 31u);
    EXPECT_FALSE(built[1]["dates"][0].contains("tonight"));

    // The chart screen went while the calendar was asked: nothing is built.
    TonightWidgetData::generateDataForWidgetWithBlock([&] { return current; }, fnd::UserDefaults::standard(), download,
                                                      [&](bool, const nlohmann::json& d) { built.push_back(d); });
    current = nullptr;
    answer(true, {});
    EXPECT_EQ(built.size(), 2u);
}

// Across the change to summer time the days still start one whole day apart from today's local
// midnight (taken with the zone and flag of the present), and their dates follow each other.
TEST_F(WidgetDocument, DaysAcrossADaylightSavingChange)
{
    chart()->editableMechanics().setDSTRule(20);
    double d0 = 0, d1 = 0;
    eraCal2jd(2027, 3, 20, &d0, &d1);
    const double now = d0 + d1 + 10.0 / 24;  // 20 March 2027, 11:00 CET
    const double start = TonightWidgetData::firstDayStart(*chart(), now);
    EXPECT_NEAR(start, d0 + d1 - 1.0 / 24, 1e-9);  // 23:00 UT of the 19th
    const nlohmann::json dates = TonightWidgetData::buildDocument(*chart(), now, {})["dates"];
    ASSERT_EQ(dates.size(), 31u);
    for (int i = 0; i < 31; ++i) {
        int year = 0, month = 0, day = 0;
        double fraction = 0;
        eraJd2cal(d0, d1 + i, &year, &month, &day, &fraction);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
        EXPECT_EQ(dates[i]["date"], expected) << i;
    }
    chart()->editableMechanics().setDSTRule(0);
}

}  // namespace
