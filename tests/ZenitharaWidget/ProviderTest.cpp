// The timeline of the stored days: entries at the local midnights of the machine's zone, the
// snapshot's today else the first day else the blank day, and the entry shown at a moment.
#include "Provider.h"
#include "WidgetFixtures.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using widget::Provider;
using widget::SkyDailyEntry;
using widget::Timeline;
using widgettest::Day;

class WidgetTimeline : public ::testing::Test {
protected:
    Provider provider(const json& days, const char* zone = "Europe/Paris")
    {
        EXPECT_TRUE(widgettest::WriteSuite(path, json{{"dates", days}}));
        const std::string file = path;
        return Provider([file] { return widget::WidgetStorage(file); }, QTimeZone(zone));
    }
    static Timeline timelineOf(const Provider& p)
    {
        Timeline timeline;
        int calls = 0;
        p.getTimeline({}, [&](Timeline t) {
            timeline = std::move(t);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return timeline;
    }
    static SkyDailyEntry snapshotOf(const Provider& p, const QDateTime& now)
    {
        SkyDailyEntry entry;
        p.getSnapshot({}, now, [&](SkyDailyEntry e) { entry = std::move(e); });
        return entry;
    }
    static QDateTime At(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

    const std::string path = widgettest::SuitePath("group.timeline");
};

TEST_F(WidgetTimeline, YesterdayTodayTomorrow)
{
    // 16 December 2026, 10:00 UT: 11:00 in Paris.
    const QDateTime now = At("2026-12-16T10:00:00Z");
    const Provider p = provider({Day("2026-12-15", "16:10"), Day("2026-12-16", "17:05"), Day("2026-12-17", "18:02")});
    EXPECT_EQ(snapshotOf(p, now).dailyData.moon.riseTime, "17:05");
    EXPECT_EQ(snapshotOf(p, now).date, now);

    const Timeline timeline = timelineOf(p);
    ASSERT_EQ(timeline.entries.size(), 3u);
    // Local midnight in Paris is 23:00 UT of the day before.
    EXPECT_EQ(timeline.entries[0].date, At("2026-12-14T23:00:00Z"));
    EXPECT_EQ(timeline.entries[1].date, At("2026-12-15T23:00:00Z"));
    EXPECT_EQ(timeline.entries[2].date, At("2026-12-16T23:00:00Z"));
    EXPECT_EQ(timeline.policy, Timeline::ReloadPolicy::atEnd);
    EXPECT_EQ(timeline.entryAt(now)->dailyData.date, "2026-12-16");
    EXPECT_EQ(timeline.nextDateAfter(now), At("2026-12-16T23:00:00Z"));
    EXPECT_EQ(timeline.entryAt(At("2026-12-16T23:00:00Z"))->dailyData.date, "2026-12-17");
    EXPECT_FALSE(timeline.nextDateAfter(At("2026-12-16T23:00:00Z")));
}

// A picture of a given moment shows the day holding that moment in the zone, and no day when
// that day is not stored (never the first or the last stored day instead).
TEST_F(WidgetTimeline, TheDayOfAMomentIsTheStoredDayHoldingItOrNone)
{
    const Timeline timeline = timelineOf(provider({Day("2026-12-16", "17:05"), Day("2026-12-17", "18:02")}));
    const QTimeZone paris("Europe/Paris");
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-15T22:59:59Z", nullptr},      {"2026-12-15T23:00:00Z", "2026-12-16"},
        {"2026-12-16T22:59:59Z", "2026-12-16"}, {"2026-12-17T12:00:00Z", "2026-12-17"},
        {"2026-12-17T23:00:00Z", nullptr},      {"2025-06-01T12:00:00Z", nullptr},
    };
    for (const auto& [moment, day] : cases) {
        const SkyDailyEntry* entry = timeline.entryOfDay(At(moment), paris);
        EXPECT_EQ(entry ? entry->dailyData.date : std::string("none"), day ? day : "none") << moment;
    }
    // In New York the same moment may be the day before.
    const SkyDailyEntry* entry = timeline.entryOfDay(At("2026-12-17T03:00:00Z"), QTimeZone("America/New_York"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dailyData.date, "2026-12-16");
}

TEST_F(WidgetTimeline, SnapshotFallsBackToTheFirstDayThenTheBlankDay)
{
    const QDateTime now = At("2026-12-16T10:00:00Z");
    // No day is today (and the first cannot be parsed): the first day all the same.
    Provider p = provider({Day("16/12/2026", "first"), Day("2027-01-02"), Day("2027-01-03")});
    EXPECT_EQ(snapshotOf(p, now).dailyData.moon.riseTime, "first");

    // Nothing stored: the blank day now, an empty timeline that asks again at its end.
    p = provider(json::array());
    const SkyDailyEntry blank = snapshotOf(p, now);
    EXPECT_EQ(blank.date, now);
    EXPECT_EQ(blank.dailyData.sun.riseTime, "");
    EXPECT_EQ(blank.dailyData.moon.illumination, "");
    ASSERT_TRUE(blank.dailyData.tonight);
    EXPECT_EQ(blank.dailyData.tonight->title, "");
    ASSERT_TRUE(blank.dailyData.upcomingEvents);
    ASSERT_EQ(blank.dailyData.upcomingEvents->size(), 3u);
    EXPECT_NE((*blank.dailyData.upcomingEvents)[0].id, (*blank.dailyData.upcomingEvents)[1].id);
    const Timeline empty = timelineOf(p);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.policy, Timeline::ReloadPolicy::atEnd);
    EXPECT_EQ(empty.entryAt(now), nullptr);
    EXPECT_EQ(p.placeholder(now).dailyData.upcomingEvents->size(), 3u);
}

TEST_F(WidgetTimeline, DatesThatDoNotParseGiveNoEntryAndEqualDatesKeepTheirOrder)
{
    const Provider p = provider({Day("2026-13-01"), Day(""), Day("2026-12-16", "first"), Day("2026-12-16", "second"),
                                 Day("2026-02-30"), Day("2026-12-15")});
    const Timeline timeline = timelineOf(p);
    ASSERT_EQ(timeline.entries.size(), 3u);
    EXPECT_EQ(timeline.entries[0].dailyData.moon.riseTime, "first");
    EXPECT_EQ(timeline.entries[1].dailyData.moon.riseTime, "second");
    EXPECT_EQ(timeline.entries[0].date, timeline.entries[1].date);
    // Not sorted: the earlier day stays last.
    EXPECT_EQ(timeline.entries[2].dailyData.date, "2026-12-15");
    EXPECT_EQ(snapshotOf(p, At("2026-12-16T10:00:00Z")).dailyData.moon.riseTime, "first");
}

TEST_F(WidgetTimeline, EntriesStartAtMidnightsOfTheMachinesZone)
{
    // The application computed the days for Paris; the machine is in New York (and in Tokyo):
    // texts as they are, dates at that machine's midnights.
    const json days = {Day("2026-12-16", "17:05"), Day("2026-12-17", "18:02")};
    const Timeline newYork = timelineOf(provider(days, "America/New_York"));
    EXPECT_EQ(newYork.entries[0].date, At("2026-12-16T05:00:00Z"));
    EXPECT_EQ(newYork.entries[1].date, At("2026-12-17T05:00:00Z"));
    EXPECT_EQ(newYork.entries[0].dailyData.moon.riseTime, "17:05");
    const Timeline tokyo = timelineOf(provider(days, "Asia/Tokyo"));
    EXPECT_EQ(tokyo.entries[0].date, At("2026-12-15T15:00:00Z"));
    // 16 December 02:00 UT is already the 16th in Tokyo, still the 15th in New York.
    const QDateTime early = At("2026-12-16T02:00:00Z");
    EXPECT_EQ(snapshotOf(provider(days, "Asia/Tokyo"), early).dailyData.date, "2026-12-16");
    EXPECT_EQ(newYork.entryAt(early)->dailyData.date, "2026-12-16");  // the first, none has come yet

    // Around a daylight-saving change each entry is still that day's local midnight.
    const Timeline spring = timelineOf(provider({Day("2027-03-27"), Day("2027-03-28"), Day("2027-03-29")}));
    ASSERT_EQ(spring.entries.size(), 3u);
    EXPECT_EQ(spring.entries[1].date, At("2027-03-27T23:00:00Z"));
    EXPECT_EQ(spring.entries[2].date, At("2027-03-28T22:00:00Z"));
    // A zone whose clocks skipped midnight that day: the day starts at its first moment.
    const Timeline skipped = timelineOf(provider(json::array({Day("2018-11-04")}), "America/Sao_Paulo"));
    ASSERT_EQ(skipped.entries.size(), 1u);
    EXPECT_EQ(skipped.entries[0].date, At("2018-11-04T03:00:00Z"));
}

}  // namespace
