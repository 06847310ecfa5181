// The published sky events against the real object server of CTest's fixture, seeded as the
// maker publishes them (scripts/seed-sky-events, with the master key): the special events list
// reads the 2,000 latest of 2,500 records, latest first; a user cannot change a published record;
// a record with a map opens the saved sky event screen and one without the event detail screen;
// offline the list holds the built-in eclipse; the configuration's record titles the eclipse page;
// the featured-event command opens the event it names, the featured one, or the list.
// The main loop runs on real time here, as the cloud client's answers need.
#include "CloudRest.h"
#include "CloudServer.h"

#include <Config.h>
#include <EclipseViewController.h>
#include <EventCountdown.h>
#include <EventDetailViewController.h>
#include <KVLabel.h>
#include <SavedSkyEventViewController.h>
#include <ScreenDirectory.h>
#include <ScreenNavigator.h>
#include <SkyEventScreens.h>
#include <StaticSavedSkyEventsViewController.h>
#include <URLCommands.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include "ScreenLookup.h"

#include <QAction>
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

class SavedSkyEventsServer : public ::testing::Test {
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
            Seed("config featuredStaticSkyEventID ''");
        }
        cloud::Config::setCurrent(std::nullopt);
    }
    // The list shown and refreshed.
    std::unique_ptr<events::StaticSavedSkyEventsViewController> openList()
    {
        auto list = std::make_unique<events::StaticSavedSkyEventsViewController>(app::UserProfile::userProfile());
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

TEST_F(SavedSkyEventsServer, ListsTheLatestTwoThousandAndOpensByMap)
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

TEST_F(SavedSkyEventsServer, PublishedRecordsAreReadOnlyForUsers)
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

TEST_F(SavedSkyEventsServer, OfflineTheListHoldsTheBuiltInEclipse)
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

TEST_F(SavedSkyEventsServer, TheConfiguredRecordTitlesTheEclipsePage)
{
    {
        events::EclipseViewController page(app::UserProfile::userProfile());
        // Without a configured record: the built-in eclipse.
        cloudtest::waitFor([&] {
            QApplication::processEvents();
            return page.countdown()->eventCountDownTitle()->text() == "2024 TOTAL ECLIPSE COUNTDOWN";
        });
    }
    // An eclipse still ahead (12 August 2045), so that the countdown counts to its first contact.
    const std::string id = Seed(
        "event '{\"title\": \"Featured Eclipse\", \"type\": 1, \"subType\": 32, "
        "\"jdStart\": 2468205.2, \"jdEnd\": 2468205.4, \"kmlFilePath\": \"\"}'");
    Seed("config umbravaAppStaticSavedSkyEventID " + id.substr(0, id.find('\n')));
    events::EclipseViewController page(app::UserProfile::userProfile());
    EXPECT_TRUE(cloudtest::waitFor([&] {
        QApplication::processEvents();
        return page.countdown()->eventCountDownTitle()->text() == "FEATURED ECLIPSE COUNTDOWN";
    }));
    EXPECT_EQ(page.geocentricSkyEvent()->title(), "Featured Eclipse");
    EXPECT_EQ(page.countdown()->eventCountDownDescription()->text(), "Until First Contact");
}

// The URL command as the program joins it (the navigator's featured-event opener): an identifier
// opens its record's screen, the saved event screen for a record with a map and the event detail
// screen for one without; an empty identifier does the same for the configuration's featured
// event; an identifier no record carries, or no featured event, ends in the special events list.
TEST_F(SavedSkyEventsServer, TheFeaturedEventCommandOpensTheNamedOrFeaturedEventOrTheList)
{
    const auto idOf = [](const std::string& out) { return out.substr(0, out.find('\n')); };
    const std::string path = idOf(
        Seed("event '{\"title\": \"Eclipse Path\", \"jdStart\": 2461266.2, \"kmlFilePath\": \"TSE_2024_04_08\"}'"));
    const std::string shower =
        idOf(Seed("event '{\"title\": \"Meteor Shower\", \"jdStart\": 2461300.5, \"kmlFilePath\": \"\"}'"));
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(shower.empty());
    QWidget chartScreen;
    app::ScreenNavigator navigator(app::ScreenDirectory::shared(), [&] { return &chartScreen; });
    navigator.setFeaturedEventOpener([](QWidget* from, const std::string& identifier) {
        events::ShowFeaturedEvent(app::UserProfile::userProfile(), nullptr, from, identifier);
    });
    app::URLCommands commands(navigator, fnd::UserDefaults::standard());

    // A named record opens whatever the featured event is.
    enum class Opens { SavedEvent, EventDetail, List };
    const struct {
        const char* name;
        std::string identifier, featured;
        Opens opens;
        const char* title;
    } cases[] = {
        {"with a map", path, shower, Opens::SavedEvent, "Eclipse Path"},
        {"without a map", shower, path, Opens::EventDetail, "Meteor Shower"},
        {"no such record", "noSuchEvent", shower, Opens::List, ""},
        {"featured, without a map", "", shower, Opens::EventDetail, "Meteor Shower"},
        {"featured, with a map", "", path, Opens::SavedEvent, "Eclipse Path"},
        {"none featured", "", "", Opens::List, ""},
    };
    for (const auto& c : cases) {
        Seed("config featuredStaticSkyEventID '" + c.featured + "'");
        std::optional<bool> fetched;
        cloud::Config::fetchInBackground([&](const fnd::Error* error) { fetched = !error; });
        ASSERT_TRUE(cloudtest::waitFor([&] { return fetched.has_value(); }));
        ASSERT_TRUE(*fetched) << c.name;

        commands.applicationHandleOpenURL("zenithara://featuredevent" +
                                          (c.identifier.empty() ? "" : "/" + c.identifier));
        ASSERT_TRUE(cloudtest::waitFor([&] {
            QApplication::processEvents();
            return Find<events::SavedSkyEventViewController>() || Find<events::EventDetailViewController>() ||
                   Find<events::StaticSavedSkyEventsViewController>();
        })) << c.name;
        auto* saved = Find<events::SavedSkyEventViewController>();
        auto* detail = Find<events::EventDetailViewController>();
        auto* list = Find<events::StaticSavedSkyEventsViewController>();
        EXPECT_EQ(saved != nullptr, c.opens == Opens::SavedEvent) << c.name;
        EXPECT_EQ(detail != nullptr, c.opens == Opens::EventDetail) << c.name;
        EXPECT_EQ(list != nullptr, c.opens == Opens::List) << c.name;
        if (saved) {
            EXPECT_EQ(saved->geocentricSkyEvent()->title(), c.title) << c.name;
        }
        if (detail) {
            EXPECT_EQ(detail->event().title, c.title) << c.name;
        }
        // Closed with its Done button, as the user closes it.
        QAction* done = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &chartScreen && top->isVisible())
                if (auto* found = top->findChild<QAction*>("doneButton")) done = found;
        ASSERT_TRUE(done) << c.name;
        done->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_FALSE(Find<events::SavedSkyEventViewController>() || Find<events::EventDetailViewController>() ||
                     Find<events::StaticSavedSkyEventsViewController>())
            << c.name << ": closed";
    }
}

}  // namespace
