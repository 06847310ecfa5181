// Reading the shared document: all or nothing, optional "tonight" and "upcomingEvents", texts as
// stored (bounded), fresh event identifiers at each read, dates not checked.
#include "WidgetFixtures.h"
#include "WidgetStorage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using nlohmann::json;
using widget::WidgetDailyData;
using widget::WidgetData;
using widget::WidgetStorage;
using widgettest::Day;
using widgettest::FullDay;

// Thirty good days with one change; the number of days read, and the middle day when any.
struct DecodeCase {
    // Shown through SCOPED_TRACE, since the cases share one loop and a failing line alone would
    // not tell which of them failed.
    const char* name;
    // Edits the JSON of the thirty days in place before it is dumped to text, so a case can break
    // any level of it: the root, a day, or one field.
    std::function<void(json&)> change;
    size_t days;  // 0: the whole document is refused (or has none)
    // Given the day at index 15, so a change meant for a check has to touch that index. Cases that
    // expect 0 days leave it null.
    std::function<void(const WidgetDailyData&)> check = nullptr;
};

TEST(WidgetDocumentStorage, DecodesAllOrNothing)
{
    const DecodeCase cases[] = {
        {"empty dates", [](json& d) { d["dates"] = json::array(); }, 0},
        {"no tonight, no events", [](json&) {}, 30,
         [](const WidgetDailyData& day) {
             EXPECT_FALSE(day.tonight);
             EXPECT_FALSE(day.upcomingEvents);
         }},
        {"tonight and events null",
         [](json& d) {
             d["dates"][15]["tonight"] = nullptr;
             d["dates"][15]["upcomingEvents"] = nullptr;
         },
         30,
         [](const WidgetDailyData& day) {
             EXPECT_FALSE(day.tonight);
             EXPECT_FALSE(day.upcomingEvents);
         }},
        {"empty event list", [](json& d) { d["dates"][15]["upcomingEvents"] = json::array(); }, 30,
         [](const WidgetDailyData& day) {
             // An empty list stays a present, empty list. It differs from a missing or null one,
             // which gives no list at all.
             ASSERT_TRUE(day.upcomingEvents);
             EXPECT_TRUE(day.upcomingEvents->empty());
         }},
        {"full day", [](json& d) { d["dates"][15] = FullDay("2026-12-31"); }, 30,
         [](const WidgetDailyData& day) {
             EXPECT_EQ(day.date, "2026-12-31");
             EXPECT_EQ(day.sun.riseTime, "08:40");
             EXPECT_EQ(day.moon.illumination, "Waxing Crescent");
             ASSERT_TRUE(day.tonight);
             EXPECT_EQ(day.tonight->title, "Geminids peak");
             ASSERT_TRUE(day.upcomingEvents);
             ASSERT_EQ(day.upcomingEvents->size(), 3u);
             EXPECT_EQ((*day.upcomingEvents)[2].formattedTime, "22:47");
         }},
        {"sun without setTime", [](json& d) { d["dates"][29]["sun"].erase("setTime"); }, 0},
        {"moon setTime null", [](json& d) { d["dates"][0]["moon"]["setTime"] = nullptr; }, 0},
        {"illumination a number", [](json& d) { d["dates"][3]["moon"]["illumination"] = 0.42; }, 0},
        {"date missing", [](json& d) { d["dates"][7].erase("date"); }, 0},
        {"sun an array",
         [](json& d) {
             // Both times are there, but the shape is wrong: an array does not stand in for the
             // object with named keys.
             d["dates"][7]["sun"] = json::array({"08:40", "16:54"});
         },
         0},
        {"tonight a string", [](json& d) { d["dates"][7]["tonight"] = "Geminids"; }, 0},
        {"tonight without body",
         [](json& d) {
             // The block may be left out as a whole, but not in part: once "tonight" is an object,
             // a missing "body" refuses all thirty days.
             d["dates"][7]["tonight"] = {{"title", "Geminids"}};
         },
         0},
        {"events an object", [](json& d) { d["dates"][7]["upcomingEvents"] = json::object(); }, 0},
        {"event time a number",
         [](json& d) {
             // One bad field in one event of one day is enough to lose the whole document, not
             // just that event or day.
             d["dates"][7]["upcomingEvents"] = {{{"title", "Perigee"}, {"formattedTime", 3}}};
         },
         0},
        {"dates an object", [](json& d) { d["dates"] = json::object(); }, 0},
        {"no dates", [](json& d) { d.erase("dates"); }, 0},
        {"extra keys",
         [](json& d) {
             d["version"] = 2;
             // Unknown keys are passed over at the root, in a day and in an event, so a document
             // with added fields still reads.
             d["dates"][15]["weather"] = {{"clouds", 80}};
             d["dates"][15]["upcomingEvents"] = {
                 {{"id", "not-a-uuid"}, {"title", "Perigee"}, {"formattedTime", "03:12"}, {"kind", 4}}};
         },
         30,
         [](const WidgetDailyData& day) {
             ASSERT_EQ(day.upcomingEvents->size(), 1u);
             // The stored "id" is not a UUID, yet the event has a valid one: the identifier does
             // not come from the document.
             EXPECT_FALSE((*day.upcomingEvents)[0].id.isNull());
         }},
        {"dates not checked", [](json& d) { d["dates"][15]["date"] = "16 December"; }, 30,
         [](const WidgetDailyData& day) { EXPECT_EQ(day.date, "16 December"); }},
        {"texts as stored, bounded",
         [](json& d) {
             d["dates"][15]["sun"]["riseTime"] = "  <b>08:40</b> ";
             // Cut inside the bound at a whole character: "é" is two bytes.
             std::string long_text = "a";
             // Makes a text of 1 + 2 × bound bytes, well past the bound, in which every two-byte
             // letter starts at an odd offset.
             for (size_t i = 0; i < WidgetData::kMaxTextBytes; ++i) long_text += "\xC3\xA9";
             d["dates"][15]["moon"]["illumination"] = long_text;
         },
         30,
         [](const WidgetDailyData& day) {
             EXPECT_EQ(day.sun.riseTime, "  <b>08:40</b> ");
             // With a bound of 2,000, "a" and 999 two-byte letters make 1,999 bytes. The next
             // letter would need bytes 2,000 and 2,001, so it is dropped whole and the text ends
             // one byte short.
             EXPECT_EQ(day.moon.illumination.size(), WidgetData::kMaxTextBytes - 1);
             EXPECT_EQ(day.moon.illumination.substr(0, 3), "a\xC3\xA9");
         }},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so one case's change cannot reach the next.
        json document = {{"dates", json::array()}};
        // The dates run from 2026-12-10 to 2026-12-29 and then start again: index 15 is the 25th,
        // index 20 the 10th once more. Repeated dates must not reduce the count of 30.
        for (int i = 0; i < 30; ++i) document["dates"].push_back(Day("2026-12-" + std::to_string(10 + i % 20)));
        c.change(document);
        const std::optional<WidgetData> data = WidgetData::decode(document.dump());
        // A refused document and one decoded with an empty list both count as 0 here; the table
        // does not tell them apart.
        const size_t days = data ? data->dates.size() : 0;
        EXPECT_EQ(days, c.days);
        // The size test also guards the access: a refusal leaves days at 0, so the empty optional
        // is not dereferenced.
        if (c.check && days > 15) c.check(data->dates[15]);
    }
}

TEST(WidgetDocumentStorage, RefusesTextThatIsNotADocument)
{
    // The samples fail in two ways: some are not complete JSON, while "[]", "null" and the quoted
    // "{}" parse well but have no object at the root.
    for (const char* text : {"", "not json", "[]", "null", "{\"dates\": [", "\"{}\""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WidgetData::decode(text));
    }
    // Deep nesting is refused before the parser recurses into it.
    EXPECT_FALSE(
        WidgetData::decode("{\"dates\": [], \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"));
    // More events on a day than any writer makes.
    json day = Day("2026-12-16");
    day["upcomingEvents"] = json::array();
    // The <= makes one event more than the limit. Each event is well formed, so only their number
    // can cause the refusal.
    for (size_t i = 0; i <= WidgetData::kMaxEventsPerDay; ++i)
        day["upcomingEvents"].push_back({{"title", "e"}, {"formattedTime", "t"}});
    EXPECT_FALSE(WidgetData::decode(json{{"dates", {day}}}.dump()));
}

TEST(WidgetStorage, ReadsTheSuiteAndGivesFreshEventIdentifiers)
{
    const std::string path = widgettest::SuitePath("group.storage");
    json document = {{"dates", {FullDay("2026-12-16"), Day("2026-12-17")}}};
    // The suite also holds a key unrelated to the widget, which must not disturb the reading of
    // "WidgetData".
    ASSERT_TRUE(widgettest::WriteSuite(path, document, {{"VLParseDataSummaries", {{"app", {{"email", ""}}}}}}));
    // This one object serves the reads to the end of the test while the file changes under it,
    // which is what shows that nothing is kept between reads.
    const WidgetStorage storage(path);
    const std::vector<WidgetDailyData> first = storage.readDailyData();
    const std::vector<WidgetDailyData> second = storage.readDailyData();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Only the first day is compared: the second comes from Day(), has no events, and its optional
    // list must not be dereferenced.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*first[0].upcomingEvents)[i].title, (*second[0].upcomingEvents)[i].title);
        EXPECT_NE((*first[0].upcomingEvents)[i].id, (*second[0].upcomingEvents)[i].id);
    }

    // A repaired document is read on the next read; nothing is cached.
    ASSERT_TRUE(widgettest::WriteSuiteText(path, std::string("{\"dates\": [")));
    // The suite file itself is valid JSON here; only the document text inside the string is cut
    // off.
    EXPECT_TRUE(storage.readDailyData().empty());
    ASSERT_TRUE(widgettest::WriteSuite(path, document));
    EXPECT_EQ(storage.readDailyData().size(), 2u);

    // No suite, no file, a file that is not JSON, a value that is not text: no days.
    EXPECT_TRUE(WidgetStorage(std::nullopt).readDailyData().empty());
    EXPECT_TRUE(WidgetStorage(widgettest::SuitePath("group.missing")).readDailyData().empty());
    // Written by hand, because the fixture's writers can only produce a well-formed suite with a
    // string value.
    QSaveFile broken(QString::fromStdString(path));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"WidgetData\": ");
    // Without a successful commit the earlier good file would stay in place and the next check
    // would read its two days.
    ASSERT_TRUE(broken.commit());
    EXPECT_TRUE(storage.readDailyData().empty());
    QSaveFile object(QString::fromStdString(path));
    ASSERT_TRUE(object.open(QIODevice::WriteOnly));
    // The document is the good one from above, stored as an object instead of as text, so the type
    // of the value alone makes the read come back empty.
    object.write(json{{"WidgetData", document}}.dump().c_str());
    ASSERT_TRUE(object.commit());
    EXPECT_TRUE(storage.readDailyData().empty());
}

}  // namespace
