// The calendar section's feed against a calendar server on 127.0.0.1 that answers the events list
// as the real service does: the request's path and query byte for byte, what each kind of reply
// gives (timed, all-day and undated entries, replies that are not a list, failures and a dropped
// connection), the key kept out of the log, the ".skyset" links of an entry (a prompt only for a
// document that arrived, no temporary file left) and the calendar page's address.
#include "CalendarFeed.h"
#include "CalendarServer.h"
#include "CSkyTime.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tonightscreen::CalendarFeed;
using tonighttest::CalendarServer;
using tonighttest::kDocument;

// The "@" is expected to reach the server unescaped, so the expected path in the request test
// contains this text exactly as it stands.
constexpr const char* kCalendar = "club@group.calendar.example";
constexpr const char* kKey = "SECRET-KEY-123";
// Julian days begin at noon, so midnight UT falls on .5. A time of day is added as a fraction:
// 19:30 is 19.5 / 24 = 0.8125.
constexpr double kDec16 = 2461390.5;  // 2026-12-16 0 h UT
// Waits up to 20 s for done() and returns false on timeout. Two loops have to turn: qWaitFor
// processes Qt events between polls, and each poll first drains the fnd main loop, so callbacks
// queued there have run before done() looks at their results.
bool RunUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(
        [&done] {
            fnd::RunLoop::main().runUntilIdle();
            return done();
        },
        20000);
}

// googletest builds a new fixture for each test, so the server's recorded requests and logLines
// start empty every time. The user defaults, TMPDIR and the feed's hooks belong to the whole
// process, which is why TearDown has to put them back.
class CalendarFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        // Temporary documents go into a folder of the test's own, checked empty at the end.
        temporary =
            std::filesystem::path(std::getenv("ZENITHARA_HOME") ? std::getenv("ZENITHARA_HOME") : ".") / "calendar-tmp";
        // Files left by an interrupted run would make the later is_empty check fail. Removing a
        // folder that does not exist is not an error.
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directories(temporary);
        const char* old = std::getenv("TMPDIR");
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        // The optional keeps "was not set" apart from "was set but empty", and TearDown restores
        // each differently.
        oldTemporary = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", temporary.c_str(), 1);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        // The port is picked afresh for each server, so the host has to be stored per test. The
        // server member is already listening here, since members are constructed before SetUp
        // runs.
        defaults.setString(CalendarFeed::kHostKey, server.base());
        defaults.setString(CalendarFeed::kCalendarIdentifierKey, kCalendar);
        defaults.setString(CalendarFeed::kAPIKeyKey, kKey);
        CalendarFeed::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture and the offer holds references to locals of the
        // test body, so neither may stay installed for the next test.
        CalendarFeed::setLogSink(nullptr);
        CalendarFeed::setSettingsDocumentOffer(nullptr);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        for (const char* key : {CalendarFeed::kHostKey, CalendarFeed::kCalendarIdentifierKey, CalendarFeed::kAPIKeyKey,
                                CalendarFeed::kWebHostKey})
            defaults.removeObjectForKey(key);
        if (oldTemporary)
            setenv("TMPDIR", oldTemporary->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(temporary);
    }

    // called is separate from success because a failed download also reports back. Waiting on
    // success would run into the timeout in every failure case.
    struct Outcome {
        bool called = false, success = false;
        std::vector<SkyEvent> entries;
    };
    // Asks for one day from start and blocks until the reply is in. The default start is 07:38 UT,
    // 458 minutes into the day, so the requested range does not begin at midnight.
    Outcome download(double start = kDec16 + (7 * 60 + 38) / 1440.0)
    {
        Outcome outcome;
        CalendarFeed::downloadCalendarForMinJD_maxJD_withBlock(fnd::UserDefaults::standard(), &clock, start, start + 1,
                                                               [&outcome](bool ok, std::vector<SkyEvent> entries) {
                                                                   outcome.called = true;
                                                                   outcome.success = ok;
                                                                   outcome.entries = std::move(entries);
                                                               });
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function returning Outcome.
        EXPECT_TRUE(RunUntil([&outcome] { return outcome.called; }));
        return outcome;
    }

    CalendarServer server;
    CSkyTime clock;
    std::filesystem::path temporary;
    std::optional<std::string> oldTemporary;
    std::vector<std::string> logLines;
};

TEST_F(CalendarFeedTest, RequestIsTheEventsListOfTheRangeByteForByte)
{
    server.answer(200, R"({"kind":"calendar#events","items":[]})");
    const Outcome outcome = download();
    EXPECT_TRUE(outcome.success);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A double near 2461390 resolves about 0.00004 s, so 07:38 is not held exactly. Seconds must
    // be rounded when the time is written, as plain truncation could give 07:37:59.
    EXPECT_EQ(requests[0],
              "/calendar/v3/calendars/club@group.calendar.example/events?key=SECRET-KEY-123&futureevents=true&alt=json"
              "&orderBy=startTime&singleEvents=true&timeZone=UTC&timeMin=2026-12-16T07:38:00Z"
              "&timeMax=2026-12-17T07:38:00Z");

    // Without an identifier or a key nothing is asked and the section stays empty.
    for (const char* key : {CalendarFeed::kCalendarIdentifierKey, CalendarFeed::kAPIKeyKey}) {
        fnd::UserDefaults::standard().setString(key, "");
        const Outcome none = download();
        EXPECT_FALSE(none.success);
        EXPECT_TRUE(none.entries.empty());
        // The one request is the successful download above; the count must not grow.
        EXPECT_EQ(server.requests().size(), 1u) << key;
        // Compares pointers, which works because key was taken from these same constants. Without
        // restoring the value, the second round would run with both settings empty and prove
        // nothing about the API key alone.
        fnd::UserDefaults::standard().setString(key, key == CalendarFeed::kAPIKeyKey ? kKey : kCalendar);
    }
}

TEST_F(CalendarFeedTest, RepliesGiveEntriesOrAnEmptySection)
{
    const std::string timed =
        R"({"items":[{"summary":"Geminids at the club","description":"Doors at 19:00",)"
        R"("start":{"dateTime":"2026-12-16T19:30:00Z"},"end":{"dateTime":"2026-12-16T23:00:00Z"}}]})";
    // All day: "date" only (and a null "dateTime", which does not count as one).
    const std::string allDay = R"({"items":[{"summary":"Solstice week",)"
                               R"("start":{"date":"2026-12-17","dateTime":null},"end":{"date":"2026-12-18"}}]})";
    // A start without a date is listed at +infinity; a start that is not an object is skipped.
    const std::string undated = R"({"items":[{"summary":"Some time","start":{}},{"summary":"Skipped","start":"soon"},)"
                                R"({"summary":"No start at all"}]})";
    // success tells whether a complete 200 reply came, not whether it was usable: text that is not
    // JSON gives true with no entries. With drop set the server ignores status and body, so the
    // 200 in the last row is never sent.
    struct Case {
        const char* label;
        int status;
        std::string body;
        bool drop, success;
        size_t entries;
    } cases[] = {
        {"dateTime", 200, timed, false, true, 1},
        {"date only", 200, allDay, false, true, 1},
        {"no start", 200, undated, false, true, 1},
        {"not JSON", 200, "<html>Service Unavailable</html>", false, true, 0},
        {"no items", 200, R"({"kind":"calendar#events"})", false, true, 0},
        {"empty items", 200, R"({"items":[]})", false, true, 0},
        {"404", 404, R"({"error":{"code":404}})", false, false, 0},
        {"500", 500, "Backend Error", false, false, 0},
        {"dropped connection", 200, "", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.answer(c.status, c.body, c.drop);
        const Outcome outcome = download();
        EXPECT_EQ(outcome.success, c.success);
        // Fatal, because entries[0] is read below.
        ASSERT_EQ(outcome.entries.size(), c.entries);
        if (c.entries == 0) continue;
        const SkyEvent& entry = outcome.entries[0];
        if (std::string(c.label) == "dateTime") {
            EXPECT_EQ(entry.title, "Geminids at the club");
            EXPECT_EQ(entry.description, "Doors at 19:00");
            // The tolerance of 1e-6 day is about 0.09 s.
            EXPECT_NEAR(entry.jdStart, kDec16 + 19.5 / 24, 1e-6);
            EXPECT_NEAR(entry.jdEnd, kDec16 + 23.0 / 24, 1e-6);
        } else if (std::string(c.label) == "date only") {
            EXPECT_NEAR(entry.jdStart, kDec16 + 1, 1e-6) << "0 h UTC of the date";
            // The end date of the 18th is taken as its 0 h, so a one-day entry spans exactly 1.0
            // day.
            EXPECT_NEAR(entry.jdEnd, kDec16 + 2, 1e-6);
            EXPECT_EQ(entry.description, "");
        } else {
            // Of the three items only the one with an empty start object is kept.
            EXPECT_EQ(entry.title, "Some time");
            // Compared exactly, as the difference of two equal infinities is NaN. An undated entry
            // ends before it starts, so code using entries cannot rely on jdStart <= jdEnd.
            EXPECT_EQ(entry.jdStart, INFINITY);
            EXPECT_EQ(entry.jdEnd, -INFINITY);
        }
    }
    // Failures were logged, and no log line holds the key.
    EXPECT_GE(logLines.size(), 3u);
    // Every line logged in this test must show the masked key, so a new log message without the
    // request address would fail here.
    for (const std::string& line : logLines) {
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        EXPECT_NE(line.find("key=(hidden)"), std::string::npos) << line;
    }
}

TEST_F(CalendarFeedTest, SettingsLinksOfAnEntryOfferOnlyDocumentsThatArrived)
{
    std::vector<std::pair<std::string, std::string>> offered;  // title, document text
    // Keeps the finished callbacks, so the test decides when the prompt counts as answered.
    std::vector<std::function<void()>> answers;
    CalendarFeed::setSettingsDocumentOffer(
        [&](const std::string& path, const std::string& title, std::function<void()> finished) {
            // Read at once, since the file goes away when finished is called.
            std::ifstream file(path);
            offered.emplace_back(title, std::string(std::istreambuf_iterator<char>(file), {}));
            answers.push_back(std::move(finished));
        });
    const std::string description =
        "See the radiant: <a href=\"" + server.base() + "/docs/geminids.skyset\">sky</a>, or " + server.base() +
        "/docs/missing.skyset. Map: " + server.base() + "/map.html and ftp://127.0.0.1/other.skyset";
    // Counts the links being fetched, not the documents that arrive. The full stop after
    // "missing.skyset" must not become part of the link, while the .html and ftp links are left
    // out.
    EXPECT_EQ(CalendarFeed::openSettingsLinks("Geminids", description), 2);
    // The two fetches may end in either order, so the wait needs both signs: the offer of one and
    // the log line of the other.
    ASSERT_TRUE(RunUntil([&] {
        return offered.size() == 1 && std::count_if(logLines.begin(), logLines.end(), [](const std::string& l) {
                                          return l.find("missing.skyset") != std::string::npos;
                                      }) == 1;
    }));
    EXPECT_EQ(offered[0].first, "Geminids");
    EXPECT_EQ(offered[0].second, kDocument);
    EXPECT_EQ(CalendarFeed::pendingDocuments(), 1);
    EXPECT_FALSE(std::filesystem::is_empty(temporary)) << "the document waits for the answer";
    // The temporary file has to be gone when this call returns; the loop is not run before the
    // checks.
    answers[0]();
    EXPECT_EQ(CalendarFeed::pendingDocuments(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "no temporary file left";
    // Gives a late second offer the chance to show up before the count is checked again.
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(offered.size(), 1u);

    // Documents on a server that cannot be reached: one call for the entry, whatever the count.
    int unreachable = 0;
    EXPECT_EQ(CalendarFeed::openSettingsLinks("Elsewhere", "http://127.0.0.1:1/a.skyset http://127.0.0.1:1/b.skyset",
                                              [&unreachable] { ++unreachable; }),
              2);
    // The slash after the port keeps the test server's own lines out: a port such as 12345 does
    // not match ":1/".
    ASSERT_TRUE(RunUntil([&] {
        return std::count_if(logLines.begin(), logLines.end(),
                             [](const std::string& l) { return l.find("127.0.0.1:1/") != std::string::npos; }) == 2;
    }));
    EXPECT_EQ(unreachable, 1);
    EXPECT_EQ(offered.size(), 1u);

    // An entry's links are fetched up to a bound.
    std::string many;
    // 20 has to stay above kMaxLinkedDocuments, or the bound is not put to the test.
    for (int i = 0; i < 20; ++i) many += "http://127.0.0.1:1/" + std::to_string(i) + ".skyset ";
    EXPECT_EQ(CalendarFeed::openSettingsLinks("Many", many), CalendarFeed::kMaxLinkedDocuments);
    // One line came from the 404, two from the unreachable pair, and one more is due for each
    // fetched link. Waiting for them lets these fetches end before the fixture is torn down.
    ASSERT_TRUE(RunUntil([&] { return logLines.size() >= 2 + 1 + size_t(CalendarFeed::kMaxLinkedDocuments); }));
}

TEST_F(CalendarFeedTest, LinksAreWebLinksOnly)
{
    const std::vector<std::string> links = CalendarFeed::linksInText(
        "<a href=\"https://example.org/a.skyset?x=1&amp;y=2\">a</a> (http://example.org/b.SKYSET), "
        "javascript:alert(1) file:///etc/passwd.skyset ftp://example.org/c.skyset "
        "https://example.org/a.skyset?x=1&y=2");
    // "&amp;" is decoded before duplicates are dropped, so the first and last addresses count as
    // one, listed where it first appeared. The closing bracket and comma are cut off, and upper
    // case is kept.
    EXPECT_EQ(links, (std::vector<std::string>{"https://example.org/a.skyset?x=1&y=2", "http://example.org/b.SKYSET"}));
    // The link ends in "?x=1&y=2", so the extension is looked for in the path and not at the end
    // of the text.
    EXPECT_TRUE(CalendarFeed::isSettingsDocumentLink(links[0]));
    EXPECT_TRUE(CalendarFeed::isSettingsDocumentLink(links[1]));
    EXPECT_FALSE(CalendarFeed::isSettingsDocumentLink("https://example.org/skyset/page.html"));

    // A link as long as a reply allows is found in one pass (a recursive pattern ran out of stack
    // at 100,000 characters).
    const std::string longLink = "https://example.org/" + std::string(100000, 'a') + ".skyset";
    EXPECT_EQ(CalendarFeed::linksInText("see " + longLink + " now"), std::vector<std::string>{longLink});
}

TEST_F(CalendarFeedTest, CalendarPageAddress)
{
    fnd::UserDefaults::standard().setString(CalendarFeed::kWebHostKey, "https://data.example.org");
    // The "?" stays even with no query after it, and "en" adds no translation fragment.
    EXPECT_EQ(CalendarFeed::calendarURLString(fnd::UserDefaults::standard(), false, "en"),
              "https://data.example.org/calendar/prod/calendar.html?");
    // The style sheet goes in the query, which must come before the "#" fragment.
    EXPECT_EQ(CalendarFeed::calendarURLString(fnd::UserDefaults::standard(), true, "de"),
              "https://data.example.org/calendar/prod/calendar.html?cssfile=NightVision.css#googtrans/de");
    EXPECT_EQ(CalendarFeed::calendarURLString(fnd::UserDefaults::standard(), false, "de"),
              "https://data.example.org/calendar/prod/calendar.html?#googtrans/de");
}

}  // namespace
