// The application's widget document and the desktop widget together: the document built for a
// western place with the calendar entries of a calendar server on 127.0.0.1, published into the
// application group's suite, read back by the widget's storage and timeline, and redrawn by a
// running widget window when it is written; and the widget's links handed to the running program,
// which opens their screens.
#include "AppGroup.h"
#include "CalendarFeed.h"
#include "CalendarServer.h"
#include "CSkyChart.h"
#include "DefaultSkyDatabase.h"
#include "Files.h"
#include "LaunchOptions.h"
#include "MissingPeer.h"
#include "Paths.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "SingleInstance.h"
#include "TonightAtAGlanceViewController.h"
#include "UserDefaults.h"
#include "WidgetData.h"
#include "WidgetWindow.h"

#include <gtest/gtest.h>
#include <QTest>

#include <cmath>
#include <map>
#include <string>

namespace {

using tonightscreen::CalendarFeed;

constexpr double kDegree = M_PI / 180;

// A UT Julian date as the calendar service writes a start: "2026-12-16T03:00:00Z".
std::string DateTime(const CSkyChart& chart, double jd)
{
    char text[64] = "";
    chart.mechanics().formatUTDateTime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", jd);
    return text;
}

class WidgetPublishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "no built catalogues";
        chart = std::make_unique<CSkyChart>(database.get(), "");
        chart->editableMechanics().setTimeFormat("%H:%M");
        // New York, standard time all year: calendar days at 0 h UT fall in the local evening.
        chart->setTimeZone(-5.0 / 24);
        chart->editableMechanics().setDSTRule(0);
        chart->setLocation(-74.0 * kDegree, 40.7 * kDegree, 0);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        defaults.setString(CalendarFeed::kHostKey, server.base());
        defaults.setString(CalendarFeed::kCalendarIdentifierKey, "club@group.calendar.example");
        defaults.setString(CalendarFeed::kAPIKeyKey, "KEY");
        suite = fnd::AppGroup::suite();
        ASSERT_TRUE(suite);
        suite->removeObjectForKey(app::WidgetDataStorage::kWidgetDataKey);
        suite->synchronize();
    }
    void TearDown() override
    {
        for (const char* key : {CalendarFeed::kHostKey, CalendarFeed::kCalendarIdentifierKey, CalendarFeed::kAPIKeyKey})
            fnd::UserDefaults::standard().removeObjectForKey(key);
    }

    // Builds and publishes as the tonight screen does, with this test's chart; waits for the write.
    void publish()
    {
        const std::string before = suitePath();
        bool done = false;
        app::TonightWidgetData::generateDataForWidgetWithBlock(
            [this] { return chart.get(); }, fnd::UserDefaults::standard(),
            [](const CSkyChart* c, double minJD, double maxJD, app::TonightWidgetData::CalendarBlock block) {
                CalendarFeed::downloadCalendarForMinJD_maxJD_withBlock(
                    fnd::UserDefaults::standard(), c ? &c->mechanics() : nullptr, minJD, maxJD, std::move(block));
            },
            [&done](bool success, const nlohmann::json& document) {
                if (success) app::WidgetDataStorage().publishInWidgetWithData(document);
                done = true;
            });
        ASSERT_TRUE(QTest::qWaitFor(
            [&done] {
                fnd::RunLoop::main().runUntilIdle();
                return done;
            },
            30000));
    }
    static std::string suitePath()
    {
        return fnd::AppGroup::suitePath(fnd::Paths::preferencesDirectory(), fnd::AppGroup::identifier());
    }

    tonighttest::CalendarServer server;
    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyChart> chart;
    fnd::UserDefaults* suite = nullptr;
};

TEST_F(WidgetPublishing, TheWidgetReadsWhatTheApplicationWrites)
{
    const double start = app::TonightWidgetData::firstDayStart(*chart, CurrentJulianDate());
    // An evening entry of day 2 with tags; an all-day entry of the calendar date that begins at
    // 0 h UT in the evening of local day 6; its date is that of the UT day that starts then.
    char allDay[16] = "";
    chart->mechanics().formatUTDateTime(allDay, sizeof allDay, "%Y-%m-%d", start + 7);
    const nlohmann::json reply = {
        {"items",
         {{{"summary", "<b>Lunar</b> occultation"},
           {"description", "<p>Watch the <a href=\"x\">Pleiades</a></p>"},
           {"start", {{"dateTime", DateTime(*chart, start + 2 + 20.0 / 24)}}}},
          {{"summary", "Club night"}, {"description", "All day"}, {"start", {{"date", allDay}}}}}}};
    server.answer(200, reply.dump());
    publish();
    ASSERT_EQ(server.requests().size(), 1u);

    // The document as stored: 31 days, "tonight" where the windows hold an entry.
    const nlohmann::json document = nlohmann::json::parse(
        fnd::UserDefaults(suitePath()).stringForKey(app::WidgetDataStorage::kWidgetDataKey).value());
    ASSERT_EQ(document["dates"].size(), 31u);
    std::map<int, std::string> tonight;
    for (int i = 0; i < 31; ++i)
        if (document["dates"][i].contains("tonight")) tonight[i] = document["dates"][i]["tonight"]["title"];
    // The all-day entry at 0 h UT of its date is 19:00 of local day 6 and in day 7's window too.
    EXPECT_EQ(tonight, (std::map<int, std::string>{
                           {2, "Lunar occultation"}, {3, "Lunar occultation"}, {6, "Club night"}, {7, "Club night"}}));
    EXPECT_EQ(document["dates"][2]["tonight"]["body"], "Watch the Pleiades");

    // The widget reads the same days, one entry a local midnight, the Moon rising later each day.
    const widget::WidgetStorage storage(suitePath());
    const std::vector<widget::WidgetDailyData> days = storage.readDailyData();
    ASSERT_EQ(days.size(), 31u);
    EXPECT_EQ(days[2].tonight->title, "Lunar occultation");
    int laterRises = 0;
    for (size_t i = 1; i < days.size(); ++i) laterRises += days[i].moon.riseTime != days[i - 1].moon.riseTime;
    EXPECT_GE(laterRises, 27);
    widget::Timeline timeline;
    widget::Provider([&] { return storage; }, QTimeZone("America/New_York")).getTimeline({}, [&](widget::Timeline t) {
        timeline = std::move(t);
    });
    ASSERT_EQ(timeline.entries.size(), 31u);
    for (size_t i = 1; i < 31; ++i) EXPECT_EQ(timeline.entries[i - 1].date.daysTo(timeline.entries[i].date), 1);
    EXPECT_EQ(timeline.entries[0].date.toTimeZone(QTimeZone("America/New_York")).time(), QTime(0, 0));

    // A running widget redraws when the application writes again.
    widget::WidgetWindow window(widget::WidgetFamily::large,
                                widget::Provider([path = suitePath()] { return widget::WidgetStorage(path); }),
                                suitePath());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.timeline().entries.size(), 31u);
    EXPECT_TRUE(window.timeline().entries[2].dailyData.tonight);
    const int reloads = window.reloadCount();
    server.answer(500, "");
    publish();
    // The failed download: the same days without any "tonight".
    QTRY_VERIFY_WITH_TIMEOUT(window.reloadCount() > reloads && !window.timeline().entries[2].dailyData.tonight, 10000);
    EXPECT_EQ(window.timeline().entries.size(), 31u);
}

// Each link area of the large widget, clicked, goes to the running program the way the desktop
// hands a URL to it (a second start's command line over the single-instance socket), and the
// program opens its screen: the tonight panel, the calendar page, the events finder.
TEST(WidgetLinks, EachAreaOpensItsScreenInTheRunningProgram)
{
    appfixture::QtTestApplication();
    const std::string suite = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "links-suite.json");
    const nlohmann::json today = {
        {"date", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
        {"sun", {{"riseTime", "07:16"}, {"setTime", "16:31"}}},
        {"moon", {{"riseTime", "11:02"}, {"setTime", "21:40"}, {"illumination", "Waxing Crescent"}}},
        {"tonight", {{"title", "Club night"}, {"body", "At the field from 19:00"}}},
        {"upcomingEvents", {{{"title", "Moon at perigee"}, {"formattedTime", "03:12"}}}}};
    const nlohmann::json document = {{"dates", nlohmann::json::array({today})}};
    ASSERT_TRUE(fnd::Files::writeAtomically(suite, nlohmann::json{{"WidgetData", document.dump()}}.dump()));

    // The running program: its socket, its command line's URLs to its URL commands, its screens.
    app::ScreenDirectory& directory = app::ScreenDirectory::shared();
    const char* keys[] = {"tonight", "calendar", "eventsFinder"};
    std::vector<app::ScreenDirectory::Opener> kept;
    std::vector<std::string> opened;
    for (const char* key : keys) {
        kept.push_back(directory.entry(key) ? directory.entry(key)->opener : nullptr);
        directory.setOpener(key, [&opened, key](QWidget*) { opened.push_back(key); });
    }
    app::ScreenNavigator navigator(directory, [] { return nullptr; });
    app::URLCommands commands(navigator, fnd::UserDefaults::standard());
    const std::string name = ui::SingleInstance::socketName(fnd::Paths::preferencesDirectory() + "/links");
    std::unique_ptr<ui::SingleInstance> program = ui::SingleInstance::listen(name);
    ASSERT_TRUE(program);
    program->onArguments = [&commands](const std::vector<std::string>& handed) {
        app::LaunchOptions options;
        std::string error;
        if (app::LaunchOptions::Parse(handed, &options, &error))
            for (const std::string& url : options.urls) commands.applicationHandleOpenURL(url);
    };

    widget::WidgetWindow window(widget::WidgetFamily::large,
                                widget::Provider([suite] { return widget::WidgetStorage(suite); }), suite);
    // The desktop's opener: a second start of the program with the URL.
    window.setOpener([&name](const std::string& url) { ui::SingleInstance::handOff(name, {url}); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The areas: the Sun and Moon block, the card, the header with its separator, the event's row.
    const std::vector<widget::LinkArea> areas = window.drawing().links;
    ASSERT_GE(areas.size(), 4u);
    const std::pair<QPoint, const char*> clicks[] = {
        {areas[0].rect.topLeft().toPoint() + QPoint(2, 2), "tonight"},
        {areas[1].rect.center().toPoint(), "calendar"},
        {areas[2].rect.center().toPoint(), "eventsFinder"},
        {areas[3].rect.center().toPoint(), "eventsFinder"},
    };
    for (const auto& [point, screen] : clicks) {
        opened.clear();
        QTest::mouseClick(&window, Qt::LeftButton, {}, point);
        EXPECT_TRUE(QTest::qWaitFor(
            [&opened] {
                fnd::RunLoop::main().runUntilIdle();
                return !opened.empty();
            },
            10000));
        EXPECT_EQ(opened, std::vector<std::string>{screen});
    }
    for (size_t i = 0; i < std::size(keys); ++i) directory.setOpener(keys[i], kept[i]);
}

}  // namespace
