// The events finder and its calendar searches: the merged list's order and cap, its date and time
// texts, requests made from events, the event texts' patterns; Moon phases against the U.S.
// Naval Observatory's table of 1980 (shipped with Debian's python3-ephem), equinoxes and
// solstices against Meeus's worked example and the published instants.
#include "EventFixture.h"
#include "EventsFinder.h"
#include "LunarTheory.h"
#include "MissingPeer.h"
#include "PlanetaryEvents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace eventfixture;

namespace {

class EventsFinder : public EventChart {};

const char* const kUSNOPhases = "/usr/lib/python3/dist-packages/ephem/tests/usno/moon_phases.txt";

// The instants of the table: four columns (new, first quarter, full, last quarter) of
// "Mon dd hh mm" in UT; the column of an entry is told by its position on the line.
std::vector<std::pair<int, double>> ReadUSNOPhases(int year)
{
    static const std::map<std::string, int> kMonths = {{"Jan", 1}, {"Feb", 2},  {"Mar", 3},  {"Apr", 4},
                                                       {"May", 5}, {"Jun", 6},  {"Jul", 7},  {"Aug", 8},
                                                       {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}};
    std::vector<std::pair<int, double>> phases;
    std::ifstream file(kUSNOPhases);
    std::string line;
    while (std::getline(file, line)) {
        for (int column = 0; column < 4; column++) {
            const size_t at = 4 + size_t(column) * 16;
            if (line.size() < at + 12) continue;
            const auto month = kMonths.find(line.substr(at, 3));
            if (month == kMonths.end()) continue;
            int day, hour, minute;
            if (sscanf(line.c_str() + at + 3, "%d %d %d", &day, &hour, &minute) != 3) continue;
            phases.push_back({column, UT(year, month->second, day, hour, minute)});
        }
    }
    return phases;
}

TEST_F(EventsFinder, MoonPhasesOf1980MatchTheNavalObservatory)
{
    const auto published = ReadUSNOPhases(1980);
    if (published.empty()) SKIP_MISSING_PEER() << "python3-ephem's USNO tables are not installed";
    ASSERT_EQ(published.size(), 50u);
    std::vector<SkyEvent> events;
    FindMoonPhaseEvents(0x0F, &events, 100, UT(1980, 1, 1), UT(1981, 1, 1));
    ASSERT_EQ(events.size(), published.size());
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].subType, 1u << published[i].first) << i;
        EXPECT_NEAR(events[i].jdStart, published[i].second, kMinute) << i;
        EXPECT_EQ(events[i].type, 2u);
    }
    EXPECT_EQ(events[0].description, "Full Moon");
}

TEST_F(EventsFinder, FullMoonsOnlyOnePerLunation)
{
    std::vector<SkyEvent> events;
    FindMoonPhaseEvents(4, &events, 100, UT(2024, 1, 1), UT(2025, 1, 1));
    ASSERT_EQ(events.size(), 12u);
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].subType, 4u);
        if (i) {
            EXPECT_NEAR(events[i].jdStart - events[i - 1].jdStart, 29.53, 0.5);
        }
    }
    EXPECT_EQ(FindMoonPhaseEvents(0x0F, &events, 100, UT(2024, 1, 1), UT(2024, 1, 1)), 0);
    // The limit counts the events already in the list.
    events.resize(10);
    EXPECT_EQ(FindMoonPhaseEvents(0x0F, &events, 13, UT(2024, 1, 1), UT(2025, 1, 1)), 3);
}

TEST_F(EventsFinder, EquinoxesAndSolstices)
{
    // Meeus, Astronomical Algorithms, example 27.a: the June solstice of 1962 at JDE
    // 2437837.39245 (21h25m08s TD), with delta T = 34 s.
    SeasonInstants row;
    ASSERT_TRUE(GetSeasonInstants(1962, &row));
    EXPECT_NEAR(row.juneSolstice, 2437837.39245 - 34.0 / 86400, kMinute);
    // The published instants of the telling years, UT to the minute.
    const SeasonInstants published[] = {
        {1900, 2415099.56875, 2415192.402778, 2415286.013889, 2415375.778472},
        {2000, 2451623.815972, 2451716.575, 2451810.227778, 2451900.067361},
        {2024, 2460389.629167, 2460482.36875, 2460576.030556, 2460665.888889},
    };
    for (const SeasonInstants& p : published) {
        ASSERT_TRUE(GetSeasonInstants(p.year, &row));
        EXPECT_NEAR(row.marchEquinox, p.marchEquinox, 1.01 * kMinute) << p.year;
        EXPECT_NEAR(row.juneSolstice, p.juneSolstice, 1.01 * kMinute) << p.year;
        EXPECT_NEAR(row.septemberEquinox, p.septemberEquinox, 1.01 * kMinute) << p.year;
        EXPECT_NEAR(row.decemberSolstice, p.decemberSolstice, 1.01 * kMinute) << p.year;
    }
    EXPECT_FALSE(GetSeasonInstants(1899, &row));
    EXPECT_FALSE(GetSeasonInstants(2101, &row));

    // 400 days from the first of January of a leap year (the second step lands on December 31
    // of the same year): each event once, in order.
    std::vector<SkyEvent> events;
    EXPECT_EQ(FindSeasonEvents(0x0F, &events, 100, UT(2024, 1, 1), UT(2024, 1, 1) + 400), 4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].title, "March (Vernal) Equinox");
    EXPECT_EQ(events[0].jdMax, events[0].jdStart);
    EXPECT_EQ(events[3].subType, 8u);
    for (size_t i = 1; i < events.size(); i++) EXPECT_GT(events[i].jdStart, events[i - 1].jdStart);
    // Before 1900 there are none.
    EXPECT_EQ(FindSeasonEvents(0x0F, &events, 100, UT(1890, 1, 1), UT(1899, 12, 31)), 0);
}

TEST_F(EventsFinder, MergedListIsSortedAndCutToTheCap)
{
    place(0, 51.5, 0, UT(2024, 1, 1));
    EventSearchRequest request;
    request.categories = kEventMoonPhase | kEventSeason;
    request.moonPhaseKinds = 0x0F;
    request.seasonKinds = 0x0F;
    std::vector<SkyEvent> events;
    // Either category alone could fill the cap of 6: the earliest events of both survive.
    EXPECT_EQ(FindSkyEvents(chart.get(), &request, &events, 6, UT(2024, 3, 1), UT(2024, 12, 31)), 6);
    ASSERT_EQ(events.size(), 6u);
    int seasons = 0;
    for (size_t i = 0; i < events.size(); i++) {
        if (i) {
            EXPECT_LE(events[i - 1].timeKey(), events[i].timeKey());
        }
        seasons += events[i].type == kEventSeason;
        EXPECT_LT(events[i].timeKey(), UT(2024, 4, 15));
    }
    EXPECT_EQ(seasons, 1);
    // A full list gets nothing more; a cap of 0 and an empty range find nothing.
    EXPECT_EQ(FindSkyEvents(chart.get(), &request, &events, 6, UT(2024, 3, 1), UT(2024, 12, 31)), 0);
    EXPECT_EQ(events.size(), 6u);
    events.clear();
    EXPECT_EQ(FindSkyEvents(chart.get(), &request, &events, 0, UT(2024, 3, 1), UT(2024, 12, 31)), 0);
    EXPECT_EQ(FindSkyEvents(chart.get(), &request, &events, 500, UT(2024, 3, 1), UT(2024, 3, 1)), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(EventsFinder, DateAndTimeTexts)
{
    chart->setTimeZone(0);
    chart->setDateFormat("%a %b %d, %Y");
    chart->setTimeFormat("%H:%M:%S");
    place(0, 51.5, 0, UT(2024, 3, 18, 10));
    EventSearchRequest request;
    request.categories = kEventSeason | kEventMoonPhase;
    request.seasonKinds = 0x0F;
    request.moonPhaseKinds = 0x0F;
    std::vector<SkyEvent> events;
    // A range inside the chart's year: ", %Y" goes; a short range starting at the chart's
    // instant keeps its single "%a". Seconds are shown for eclipses only.
    FindSkyEvents(chart.get(), &request, &events, 10, chart->julianDate(), chart->julianDate() + 3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dateStr, "Wed Mar 20");
    EXPECT_EQ(events[0].timeStr, "03:06");
    chart->setDateFormat("%b %d");
    FindSkyEvents(chart.get(), &request, &events, 10, chart->julianDate(), chart->julianDate() + 3);
    EXPECT_EQ(events[0].dateStr, "Wed, Mar 20");
    // An event without a time gets empty texts; a range over two years keeps the year.
    SkyEvent timeless;
    events.assign(1, timeless);
    chart->setDateFormat("%b %d, %Y");
    FindSkyEvents(chart.get(), &request, &events, 10, UT(2023, 12, 1), UT(2024, 1, 20));
    EXPECT_EQ(events[0].dateStr, "");
    EXPECT_EQ(events[0].timeStr, "");
    EXPECT_EQ(events[1].dateStr.substr(events[1].dateStr.size() - 4), "2023");
}

TEST_F(EventsFinder, RequestsMadeFromEvents)
{
    const struct {
        uint64_t type, subType, categories;
        uint64_t EventSearchRequest::*field;
        uint64_t value;
    } cases[] = {
        {1, 16, 1, &EventSearchRequest::eclipseKinds, 0x78}, {1, 2, 1, &EventSearchRequest::eclipseKinds, 0x07},
        {2, 4, 2, &EventSearchRequest::moonPhaseKinds, 4},   {64, 8, 64, &EventSearchRequest::seasonKinds, 8},
        {4, 16, 4, &EventSearchRequest::planetaryKinds, 16}, {8, 2, 8, &EventSearchRequest::moonKinds, 2},
        {512, 1, 512, &EventSearchRequest::appulseKinds, 1}, {0, 0, 0, &EventSearchRequest::eclipseKinds, 0},
    };
    for (const auto& c : cases) {
        SkyEvent event;
        event.type = c.type;
        event.subType = c.subType;
        const EventSearchRequest request = MakeEventSearchRequest(event);
        EXPECT_EQ(request.categories, c.categories) << c.type;
        EXPECT_EQ(request.*(c.field), c.value) << c.type;
        EXPECT_TRUE(request.planets.empty());
        EXPECT_FALSE(request.visibleAnywhere);
    }
}

TEST(EventText, FormatsOneNameAndRefusesOtherPatterns)
{
    std::string text = "untouched";
    EXPECT_TRUE(FormatEventText("%s Opposition", "Mars", &text));
    EXPECT_EQ(text, "Mars Opposition");
    EXPECT_TRUE(FormatEventText("100%% %s", "Io", &text));
    EXPECT_EQ(text, "100% Io");
    text = "untouched";
    for (const char* bad : {"%d Opposition", "%s %s", "Opposition", "%n%s", "%s %", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(FormatEventText(bad, "Mars", &text)) << (bad ? bad : "null");
    EXPECT_EQ(text, "untouched");
}

}  // namespace
