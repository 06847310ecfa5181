// The published sky events against the real object server of CTest's fixture, seeded as the
// maker publishes them (scripts/seed-sky-events, with the master key): the special events list
// reads the 2,000 latest of 2,500 records, latest first; a user cannot change a published record;
// a record with a map opens the saved sky event screen and one without the event detail screen;
// offline the list holds the built-in eclipse; the configuration's record titles the eclipse page.
// The main loop runs on real time here, as the cloud client's answers need.
#include "CloudRest.h"
#include "CloudServer.h"

#include <EclipseViewController.h>
#include <EventCountdown.h>
#include <EventDetailViewController.h>
#include <KVLabel.h>
#include <SavedSkyEventViewController.h>
#include <StaticSavedSkyEventsViewController.h>
#include <UserProfile.h>

#include "ScreenLookup.h"

#include <QApplication>
#include <QListView>

#include <array>
#include <cstdio>
#include <memory>

namespace {

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_AppEventsServer";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// Runs scripts/seed-sky-events; its standard output.
std::string Seed(const std::string& arguments) { return cloudtest::seedSkyEvents(arguments); }

class SpecialEventsServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application();
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        cloud::Object::forgetAllInstances();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        app::UserProfile::userProfile().setParseServerConnected(true);
        ASSERT_TRUE(cloudtest::signUp("events"));
        Seed("clear");
        Seed("config umbravaAppStaticSavedSkyEventID ''");
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) delete top;
        if (cloudtest::serverAvailable()) {
            Seed("clear");
            Seed("config umbravaAppStaticSavedSkyEventID ''");
        }
    }
    // The list shown and refreshed.
    std::unique_ptr<events::StaticSavedSkyEventsViewController> openList()
    {
        auto list = std::make_unique<events::StaticSavedSkyEventsViewController>();
        list->resize(480, 720);
        list->show();
        cloudtest::waitFor([&] {
            QApplication::processEvents();
            return !list->refreshing();
        });
        return list;
    }
    template <class Screen>
    static Screen* Find()
    {
        return screenlookup::FindScreen<Screen>();
    }
};

TEST_F(SpecialEventsServer, ListsTheLatestTwoThousandAndOpensByMap)
{
    const std::string ids = Seed("events 2500 2450000.5");
    ASSERT_EQ(std::count(ids.begin(), ids.end(), '\n'), 2500);
    auto list = openList();
    const auto& shown = list->model()->events();
    ASSERT_EQ(shown.size(), 2000u);
    EXPECT_EQ(shown.front()->title(), "Event 2499");
    EXPECT_EQ(shown.back()->title(), "Event 500");
    for (size_t i = 1; i < shown.size(); ++i) ASSERT_GT(shown[i - 1]->jdStart(), shown[i]->jdStart()) << i;
    EXPECT_EQ(list->model()->data(list->model()->index(0), Qt::DisplayRole).toString(), "Event 2499");
    // A record without a picture shows the placeholder.
    EXPECT_FALSE(list->model()->data(list->model()->index(0), Qt::DecorationRole).value<QImage>().isNull());

    // "Event 2499" has no map: the event detail screen; "Event 2490" has one: the saved event screen.
    list->tableView_didSelectRowAtIndexPath(0);
    auto* detail = Find<events::EventDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->event().title, "Event 2499");
    EXPECT_EQ(Find<events::SavedSkyEventViewController>(), nullptr);
    list->tableView_didSelectRowAtIndexPath(9);
    auto* saved = Find<events::SavedSkyEventViewController>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->geocentricSkyEvent()->title(), "Event 2490");
}

TEST_F(SpecialEventsServer, PublishedRecordsAreReadOnlyForUsers)
{
    const std::string id = Seed("event '{\"title\": \"Published\", \"jdStart\": 2460409.15}'");
    ASSERT_FALSE(id.empty());
    cloudtest::Rest rest;
    const std::string session = rest.signUpAnonymously();
    const std::string objectId = id.substr(0, id.find('\n'));
    EXPECT_EQ(rest.send("GET", "classes/StaticSavedSkyEvent/" + objectId, nullptr, session).status, 200);
    EXPECT_GE(rest.send("PUT", "classes/StaticSavedSkyEvent/" + objectId, {{"title", "Changed"}}, session).status, 400);
    EXPECT_GE(rest.send("POST", "classes/StaticSavedSkyEvent", {{"title", "Mine"}}, session).status, 400);
    EXPECT_GE(rest.send("DELETE", "classes/StaticSavedSkyEvent/" + objectId, nullptr, session).status, 400);
}

TEST_F(SpecialEventsServer, OfflineTheListHoldsTheBuiltInEclipse)
{
    Seed("events 3 2460000.5");
    // No server at this address.
    cloud::Client::Configuration offline = cloudtest::configuration(cloudtest::temporaryStore());
    offline.server = "http://127.0.0.1:" + std::to_string(cloudtest::freeLoopbackPort()) + "/1/";
    cloud::Client::configure(offline);
    auto list = openList();
    ASSERT_EQ(list->model()->events().size(), 1u);
    EXPECT_EQ(list->model()->events()[0]->title(), "2024 Total Eclipse");
    list->tableView_didSelectRowAtIndexPath(0);
    EXPECT_TRUE(Find<events::SavedSkyEventViewController>());
}

TEST_F(SpecialEventsServer, TheConfiguredRecordTitlesTheEclipsePage)
{
    {
        events::EclipseViewController page;
        // Without a configured record: the built-in eclipse.
        cloudtest::waitFor([&] {
            QApplication::processEvents();
            return page.countdown()->eventCountDownTitle()->text() == "2024 TOTAL ECLIPSE COUNTDOWN";
        });
    }
    const std::string id = Seed(
        "event '{\"title\": \"Featured Eclipse\", \"type\": 1, \"subType\": 32, "
        "\"jdStart\": 2461266.2, \"jdEnd\": 2461266.4, \"kmlFilePath\": \"\"}'");
    Seed("config umbravaAppStaticSavedSkyEventID " + id.substr(0, id.find('\n')));
    events::EclipseViewController page;
    EXPECT_TRUE(cloudtest::waitFor([&] {
        QApplication::processEvents();
        return page.countdown()->eventCountDownTitle()->text() == "FEATURED ECLIPSE COUNTDOWN";
    }));
    EXPECT_EQ(page.geocentricSkyEvent()->title(), "Featured Eclipse");
    EXPECT_EQ(page.countdown()->eventCountDownDescription()->text(), "Until First Contact");
}

}  // namespace
