// The ways into the observations of one object and out of choosing a new observation's object,
// over a chart of the small solar-system sky with the folder's screens joined to the program: the
// chart's selection menu and the information screen's "Show Observations" list that object's
// observations, and the information screen's "Create Observation", reached from the observations
// screen through the search, makes the observation and goes back to that screen with the new
// row current (after a failure: with the reason, no row, and nothing kept); the search finds part
// of a start date; pictures of that screen day and night.
#include "AppCoreFixture.h"
#include "ChartModel.h"
#include "RecordsFixture.h"

#include "QtTestApplication.h"
#include "ShownScreen.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <AppTheme.h>
#include <ChartScreenHooks.h>
#include <InfoScreens.h>
#include <KVTableViewCell.h>
#include <KVTableViewCellDelegate.h>
#include <KVThemeStyle.h>
#include <ListMgr.h>
#include <NavigationController.h>
#include <NightVisionPicture.h>
#include <ObjectInfoViewController.h>
#include <ObservationsViewController.h>
#include <ProfileCollections.h>
#include <Query.h>
#include <ScreenDirectory.h>
#include <SearchViewController.h>
#include <SessionScreens.h>
#include <SkyDatabaseCatalogue.h>
#include <SkyObjectObservation.h>
#include <User.h>
#include <Utility.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

constexpr double kJD = 2461388.5;  // 2026-12-14 0h UT
constexpr uint16_t kMars = 4, kJupiter = 5;

// The chart screen's part that the selection menu's commands reach: screens open over a window.
struct OpeningScreen : app::ChartScreenHooks {
    void openScreen(const std::string& key) override { app::ScreenDirectory::shared().open(key, host.get()); }
    std::unique_ptr<QWidget> host;
};

class ObservationFlows : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        appfixture::ChartViewFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        screen.host = std::make_unique<QWidget>();
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        app::RegisterObservingRecordClasses();
        app::SkyDatabaseCatalogue::installFor(sky.database());
        ListMgr::setSkyDatabase(sky.database());
        ListMgr::setChart(&chart()->editableMechanics());
        recordstest::clearProfile();
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        useStore(true);
        chart()->setJulianDate(kJD);
        controller->setScreen(&screen);
        // Names and dates are written by this chart.
        kit::Utility::ChartHooks hooks;
        hooks.chart = [this] { return chart(); };
        kit::Utility::setChartHooks(hooks);
        model.attach(controller.get());
        sessions::JoinScreens(app::ScreenDirectory::shared(), context(), app::UserProfile::userProfile());
    }
    void TearDown() override
    {
        sessions::LeaveScreens(app::ScreenDirectory::shared());
        kit::Utility::setChartHooks({});
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != screen.host.get()) top->deleteLater();
        QApplication::processEvents();
        screen.host.reset();
        if (controller) controller->setScreen(nullptr);
        recordstest::clearProfile();
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        app::SkyDatabaseCatalogue::installFor(nullptr);
        ListMgr::setChart(nullptr);
        ListMgr::setSkyDatabase(nullptr);
        cloud::Client::reset();
        model.attach(nullptr);
        appfixture::ChartViewFixture::TearDown();
    }
    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }
    // Records pinned in a local store (no server answers), or no store at all: every save fails.
    static void useStore(bool store)
    {
        cloud::Client::Configuration c;
        if (store) {
            c.server = "http://127.0.0.1:9/1/";
            c.localDatastorePath = cloudtest::temporaryStore();
            // No second try after the refused connection: its delay would wait on the loop's
            // virtual clock.
            c.networkRetryAttempts = 0;
        }
        cloud::Client::configure(c);
        profile().setParseServerConnected(false);
        // Sessions and sites belong to an account: one not yet known to the server.
        cloud::Client::shared().setCurrentUser(cloud::User::create());
    }
    app::SkyObjectObservation::Ptr observe(uint16_t body)
    {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        observation->setSkyObjectDictionary(app::SkyObjectDictionary::initWithSkyObjectID(sky.bodyID(body)));
        observation->setBeginJD(kJD);
        app::records::Observations(profile()).push_back(observation);
        return observation;
    }
    // The profile's observations of the body, and those the local store keeps.
    app::ZNPFObjectClass::List listedObservationsOf(const SkyObjectID& body) const
    {
        app::ZNPFObjectClass::List found;
        for (const auto& record : app::records::Observations(profile()))
            if (observes(record, body)) found.push_back(record);
        return found;
    }
    size_t storedObservationsOf(const SkyObjectID& body) const
    {
        cloud::Query query(app::SkyObjectObservation::kClassName);
        query.fromPinWithName(app::SkyObjectObservation::kClassName);
        std::optional<size_t> count;
        query.findObjectsInBackground([&](const std::vector<cloud::Object::Ptr>& found, const fnd::Error*) {
            count = size_t(std::count_if(found.begin(), found.end(),
                                         [&](const cloud::Object::Ptr& record) { return observes(record, body); }));
        });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return count.has_value(); }, 30));
        return count.value_or(0);
    }
    static bool observes(const cloud::Object::Ptr& record, const SkyObjectID& body)
    {
        auto observation = std::dynamic_pointer_cast<app::SkyObjectObservation>(record);
        return observation && observation->skyObjectDictionary() &&
               observation->skyObjectDictionary()->isEqualToSkyObject(
                   app::SkyObjectDictionary::initWithSkyObjectID(body).get());
    }
    static sessions::ObservationsViewController* shownList()
    {
        return sessionstest::ShownScreen<sessions::ObservationsViewController>();
    }
    // What the observations screen's create button leads to: the search, then the information
    // screen of the chosen body in new-observation mode.
    info::ObjectInfoViewController* chooseBody(sessions::ObservationsViewController& list, const SkyObjectID& body)
    {
        list.createObservationTouched();
        ui::NavigationController* stack = info::NavigationControllerOf(&list);
        EXPECT_TRUE(dynamic_cast<info::SearchViewController*>(stack->topViewController()));
        info::ObjectInfoViewController* screen =
            info::PushObjectInfo(context(), stack->topViewController(), body, nullptr, true);
        QApplication::processEvents();
        EXPECT_EQ(stack->depth(), 3);
        return screen;
    }

    OpeningScreen screen;
    // The chart's model, which the screens are handed.
    app::ChartModel model;
    info::InfoContext context() { return {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}; }
};

TEST_F(ObservationFlows, TheSelectionMenuAndTheInformationScreenListTheObjectsObservations)
{
    const auto ofMars = observe(kMars);
    const auto ofJupiter = observe(kJupiter);
    // Without a selection the menu's command opens nothing.
    ASSERT_TRUE(IsSkyObjectIDEmpty(&chart()->selectedObjectID()));
    controller->handleSelectedObjectMenuAction(app::ChartViewController::kShowObservationsAction);
    EXPECT_EQ(shownList(), nullptr);
    const struct {
        uint16_t body;
        std::function<void()> open;
        app::SkyObjectObservation::Ptr listed;
    } cases[] = {
        {kMars, [&] { controller->handleSelectedObjectMenuAction(app::ChartViewController::kShowObservationsAction); },
         ofMars},
        {kJupiter,
         [&] {
             info::ObjectInfoViewController* info = info::ObjectInfoViewController::create(context());
             info->setAttribute(Qt::WA_DeleteOnClose);
             info->setObjectID(sky.bodyID(kJupiter));
             info->show();
             QAction* show = nullptr;
             for (QAction* action : info->moreMenu()->actions())
                 if (action->text() == "Show Observations") show = action;
             ASSERT_TRUE(show && show->isEnabled());
             show->trigger();
         },
         ofJupiter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const SkyObjectID body = sky.bodyID(c.body);
        chart()->setSelectedObject(&body);
        controller->updateSelectedObject();
        c.open();
        sessions::ObservationsViewController* list = shownList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->configuration().skyObjectDict);
        EXPECT_FALSE(list->configuration().showAll);
        ASSERT_EQ(list->observations().size(), 1u);
        EXPECT_EQ(list->observations().front(), c.listed);
        EXPECT_FALSE(list->createObservationButton()->isVisible()) << "one object's list makes none";
        info::DismissScreen(list);
        QApplication::processEvents();
    }
}

// The search over the start as the chart writes it: part of a date finds its observation.
TEST_F(ObservationFlows, PartOfAStartDateFindsItsObservation)
{
    observe(kMars);
    const auto later = observe(kJupiter);
    later->setBeginJD(kJD + 40);  // 2027 January 23 in every time zone
    sessions::ObservationsViewController list(context(), app::UserProfile::userProfile());
    list.setConfiguration({std::nullopt, nullptr, nullptr, true});
    list.show();
    QAbstractItemModel* rows = list.mainTable()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    const QString shown = rows->index(0, 0).data(kit::KVTableViewCellDelegate::kDetailRole).toString();
    ASSERT_TRUE(shown.contains("2027")) << shown.toStdString();
    list.searchField()->setText(" 2027");
    ASSERT_EQ(list.observations().size(), 1u);
    EXPECT_EQ(list.observations().front(), later);
    list.searchField()->setText("1999");
    EXPECT_TRUE(list.observations().empty());
}

TEST_F(ObservationFlows, ANewObservationsObjectChosenThroughTheSearchComesBackAsTheCurrentRow)
{
    const auto earlier = observe(kJupiter);
    auto* list = new sessions::ObservationsViewController(context(), app::UserProfile::userProfile());
    list->setConfiguration({std::nullopt, nullptr, nullptr, true});
    list->setNeedsDone(true);
    info::Present(screen.host.get(), list);
    QApplication::processEvents();
    ui::NavigationController* stack = info::NavigationControllerOf(list);
    ASSERT_NE(stack, nullptr);
    const SkyObjectID mars = sky.bodyID(kMars);

    // Cancel goes back past the search.
    chooseBody(*list, mars)->cancelButtonTapped();
    QApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), list);
    EXPECT_EQ(stack->depth(), 1);

    // Nowhere to store it: the reason, then the list again with no row of interest.
    useStore(false);
    info::ObjectInfoViewController* info = chooseBody(*list, mars);
    ASSERT_NE(info->modeButton(), nullptr);
    EXPECT_EQ(info->modeButton()->text(), "Create Observation");
    EXPECT_TRUE(info->modeButton()->isEnabled());
    info->modeButton()->trigger();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return stack->topViewController() == list; }, 30));
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_EQ(title, "Could Not Create Observation For Mars");
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(list->mainTable()->currentIndex().isValid());
    EXPECT_TRUE(listedObservationsOf(mars).empty()) << "what could not be created is not listed";
    EXPECT_EQ(list->observations().size(), 1u);

    // Kept in the local store, but the account's server does not take it: the same reason, and the
    // observation leaves the list and the store (it would otherwise come back with the next load
    // and go to the server with the next synchronisation).
    useStore(true);
    auto known = std::dynamic_pointer_cast<cloud::User>(cloud::Object::objectWithoutData("_User", "knownObserver"));
    ASSERT_TRUE(known);
    cloud::Client::shared().setCurrentUser(known);
    profile().setParseServerConnected(true);
    chooseBody(*list, mars)->modeButton()->trigger();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return stack->topViewController() == list; }, 30));
    EXPECT_EQ(alerttest::TakeAlert().first, "Could Not Create Observation For Mars");
    EXPECT_TRUE(listedObservationsOf(mars).empty());
    EXPECT_EQ(storedObservationsOf(mars), 0u);
    EXPECT_EQ(list->observations().size(), 1u);
    EXPECT_FALSE(list->mainTable()->currentIndex().isValid());

    // Stored: the list shows it as its current row.
    useStore(true);
    observe(kJupiter)->setBeginJD(kJD + 1);  // listed first, so that the new row is not row 0
    chooseBody(*list, mars)->modeButton()->trigger();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return stack->topViewController() == list; }, 30));
    EXPECT_TRUE(alerttest::TakeAlert().first.isEmpty());
    const auto& all = app::records::Observations(profile());
    auto made = std::dynamic_pointer_cast<app::SkyObjectObservation>(all.back());
    ASSERT_TRUE(made && made != earlier);
    EXPECT_TRUE(
        made->skyObjectDictionary()->isEqualToSkyObject(app::SkyObjectDictionary::initWithSkyObjectID(mars).get()));
    EXPECT_DOUBLE_EQ(made->beginJD(), kJD);
    const QModelIndex current = list->mainTable()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(list->observations()[size_t(current.row())], made);
    EXPECT_NE(current.row(), 0);
    EXPECT_EQ(list->observationOfInterest(), nullptr) << "used once";
    EXPECT_EQ(listedObservationsOf(mars), app::ZNPFObjectClass::List{made});
    EXPECT_EQ(storedObservationsOf(mars), 1u);
}

// The information screen as the last step of choosing a new observation's object: Cancel on the
// left, "Create Observation" on the right; at night only dim red on black.
TEST_F(ObservationFlows, PicturesOfTheChoosingModeDayAndNight)
{
    // Drawn as the program draws them: the theme's palette and style sheet.
    kit::KVThemeStyle::install(appfixture::QtTestApplication());
    const std::string dir = ZENITHARA_BINARY_DIR "/pictures/sessions/";
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        kit::KVTableViewCell::appThemeChanged();
        auto* list = new sessions::ObservationsViewController(context(), app::UserProfile::userProfile());
        list->setConfiguration({std::nullopt, nullptr, nullptr, true});
        info::Present(screen.host.get(), list);
        info::ObjectInfoViewController* info = chooseBody(*list, sky.bodyID(kMars));
        QWidget* window = info->window();
        window->resize(420, 720);
        fnd::RunLoop::main().runFor(0);
        QApplication::processEvents();
        ASSERT_NE(info->modeButton(), nullptr);
        EXPECT_TRUE(info->navigationBar()->actions().contains(info->modeButton()));
        const QImage picture = window->grab().toImage();
        const bool night = theme == kit::AppTheme::kNightVision;
        EXPECT_TRUE(
            picture.save(QString::fromStdString(dir + "choose-object-info-" + (night ? "night" : "day") + ".png")));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
        info::DismissScreen(list);
        QApplication::processEvents();
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    kit::KVTableViewCell::appThemeChanged();
}

}  // namespace
