// The saved sky event screen, the eclipse page and the special events list as widgets over an
// observer of the default sky data: the viewing place, its nearest city and geocoded name, the
// timings in that city's zone, the countdown; pictures by day and in night vision go to
// build/pictures/sky-events/. Then the audio timer against a stand-in of the desktop's
// notification service on a private session bus (run by dbus-run-session): the test schedule on
// the virtual clock, cancelling it, and no service.
#include "AppTheme.h"
#include "CSkyMechanics.h"
#include "DBusNotificationPresenter.h"
#include "DefaultSkyDatabase.h"
#include "EclipseViewController.h"
#include "EventCountdown.h"
#include "EventDetailViewController.h"
#include "KMLDisplayMapTableViewCell.h"
#include "KVLabel.h"
#include "KVRoundedBorderedButton.h"
#include "KVThemeStyle.h"
#include "LocalNotifications.h"
#include "LocationDatabase.h"
#include "MapView.h"
#include "MissingPeer.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "SavedSkyEventViewController.h"
#include "ScreenPicture.h"
#include "StaticSavedSkyEventsViewController.h"
#include "TemporaryPaths.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "WebBrowserViewController.h"

#include <Client.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QListView>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>

namespace {

using events::SavedSkyEventViewController;

constexpr double kDegree = 0.017453292519943295;
// 2024-04-01 12:00 UT, a week before the eclipse.
constexpr double kBefore = 2460402.0;

class SkyEventScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        database = OpenDefaultSkyDatabase();
        if (!database) SKIP_MISSING_PEER() << "the default sky data has not been built";
        InitLocationDatabase(false);
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        chart = std::make_unique<CSkyMechanics>(database.get());
        const std::string folder = DefaultSkyDataFolder();
        chart->setSPKFolder((folder + "/DE408/").c_str());
        chart->setJPLFolder((folder + "/JPLEph/").c_str());
        chart->setLocation(2.35 * kDegree, 48.85 * kDegree, 35);
        chart->setTimeZone(1.0 / 24);
        chart->setTimeFormat("%H:%M");
        chart->setJulianDate(kBefore);
        SavedSkyEventViewController::setObserverSource([this] { return std::optional<ObserverState>(*chart); });
        // The list finds no server: it shows the built-in eclipse.
        cloud::Client::Configuration offline;
        offline.server = "http://127.0.0.1:9/1/";
        cloud::Client::configure(offline);
    }
    void TearDown() override
    {
        SavedSkyEventViewController::setObserverSource(nullptr);
        SavedSkyEventViewController::setReverseGeocoder(nullptr);
        SavedSkyEventViewController::setAudioNotificationsSource(nullptr);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        for (QWidget* top : QApplication::topLevelWidgets()) delete top;
    }
    static void picture(QWidget& screen, const std::string& name)
    {
        for (bool night : {false, true}) {
            kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
            QApplication::processEvents();
            std::string error;
            EXPECT_TRUE(ui::ScreenPicture::write(
                screen,
                std::string(ZENITHARA_BINARY_DIR "/pictures/sky-events/") + name + (night ? "-night.png" : "-day.png"),
                &error))
                << error;
        }
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    }

    std::unique_ptr<CSkyDatabase> database;
    std::unique_ptr<CSkyMechanics> chart;
};

TEST_F(SkyEventScreens, TheViewingPlaceGivesItsCityZoneAndTimings)
{
    int geocoded = 0;
    SavedSkyEventViewController::setReverseGeocoder(
        [&](double, double, SavedSkyEventViewController::GeocodeCompletion done) {
            ++geocoded;
            fnd::RunLoop::main().performAfter(0.5, nullptr, "geocode", [done] {
                done(SavedSkyEventViewController::Placemark{"Dealey Plaza", "Dallas", "TX"});
            });
        });
    // The wall clock a week before: 2024-04-01 12:00 UT.
    fnd::RunLoop::main().useVirtualClock(1711972800);
    SavedSkyEventViewController screen;
    screen.setGeocentricSkyEvent(
        events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()));
    screen.resize(520, 1100);
    screen.show();
    QApplication::processEvents();
    // The buttons fit the window's width (the page needs no sideways scrolling).
    for (QWidget* button :
         {static_cast<QWidget*>(screen.useDeviceLocationButton()), static_cast<QWidget*>(screen.audioTimerButton())})
        EXPECT_LE(button->mapTo(&screen, QPoint(button->width(), 0)).x(), screen.width());
    // From the chart's place, Paris, the eclipse is not seen.
    EXPECT_NEAR(screen.observerLatitudeRads(), 48.85 * kDegree, 1e-9);
    EXPECT_EQ(screen.eventLocationDetails()->text(), "No Event");
    EXPECT_EQ(screen.timesModel()->rowCount(), 3);
    EXPECT_EQ(screen.countdown()->eventCountDownTitle()->text(), "2024 TOTAL ECLIPSE COUNTDOWN");
    EXPECT_EQ(screen.countdown()->eventCountDownDescription()->text(), "Until Event Begins");
    // First contact, 2024-04-08 15:42 UT, is 7 days 3 hours 42 minutes away.
    EXPECT_EQ(screen.countdown()->daysValue()->text(), "07");
    EXPECT_EQ(screen.countdown()->hoursValue()->text(), "03");
    EXPECT_EQ(screen.countdown()->minsValue()->text(), "42");
    fnd::RunLoop::main().runFor(1);
    EXPECT_EQ(screen.countdown()->minsValue()->text(), "41");

    screen.setEventViewingLocation(32.7767, -96.797);
    ASSERT_TRUE(screen.pinLocation());
    EXPECT_DOUBLE_EQ(screen.pinLocation()->first, 32.7767);
    EXPECT_EQ(SavedSkyEventViewController::pinTitle(), "Event Timings From Here");
    EXPECT_EQ(screen.chosenLocationDescription()->text(), "Dallas");
    EXPECT_NEAR(screen.observerTimezoneDaysEast(), -6.0 / 24, 1e-9);
    EXPECT_EQ(screen.eventLocationDetails()->text(), "Total Solar Eclipse Visible From This Location");
    EXPECT_TRUE(screen.eventLocationTiming()->text().startsWith("Eclipse Duration: 3 minutes"))
        << screen.eventLocationTiming()->text().toStdString();
    ASSERT_EQ(screen.timesModel()->rowCount(), 5);
    EXPECT_EQ(screen.timesModel()->index(1).data().toString(), "Start of Total Eclipse");
    // Totality at 12:40 in Dallas' standard time (the chart keeps no daylight-saving rule), with
    // seconds whatever the chart's pattern.
    EXPECT_TRUE(screen.timesModel()->index(1).data(events::EventTimesModel::kTimeRole).toString().startsWith("12:40:"))
        << screen.timesModel()->index(1).data(events::EventTimesModel::kTimeRole).toString().toStdString();
    // The chart itself stays in Paris, in its own zone.
    EXPECT_NEAR(chart->latitude(), 48.85 * kDegree, 1e-12);
    EXPECT_NEAR(chart->timeZone(), 1.0 / 24, 1e-12);
    // Then the geocoded name.
    fnd::RunLoop::main().runFor(1);
    EXPECT_EQ(geocoded, 2);  // the chart's place when shown, then Dallas
    EXPECT_EQ(screen.chosenLocationDescription()->text(), "Dealey Plaza, Dallas, TX");
    picture(screen, "saved-event");

    // A long press on the map over Indianapolis moves the pin there: the city, its zone, the times.
    ui::MapView* map = screen.mapTableViewCell()->mapView();
    ASSERT_FALSE(map->overlays().empty()) << "the event's map is shown";
    // Each of the map's shapes is drawn in its placemark's style: the central line in opaque red,
    // the path filled in translucent orange.
    std::set<std::string> styled;
    for (const auto& overlay : map->overlays()) {
        const events::KMLShape* shape = screen.mapTableViewCell()->shapeForOverlay(overlay);
        ASSERT_NE(shape, nullptr);
        const auto renderer = map->rendererForOverlay(overlay);
        ASSERT_NE(renderer, nullptr) << shape->title;
        if (shape->title == "Central Line") {
            EXPECT_EQ(renderer->strokeColor, QColor(255, 0, 0));
            styled.insert(shape->title);
        } else if (shape->title == "Path of Totality") {
            EXPECT_EQ(renderer->fillColor, QColor(255, 165, 0, 0x33));
            styled.insert(shape->title);
        }
    }
    EXPECT_EQ(styled.size(), 2u);
    map->setCenterCoordinate({38.0, -90.0});
    map->setZoomLevel(5);
    QApplication::processEvents();
    const QPointF press = map->pointForCoordinate({39.77, -86.16});
    ASSERT_TRUE(map->rect().contains(press.toPoint()));
    QTest::mousePress(map, Qt::LeftButton, {}, press.toPoint());
    QTest::qWait(600);
    QTest::mouseRelease(map, Qt::LeftButton, {}, press.toPoint());
    ASSERT_TRUE(screen.pinLocation());
    EXPECT_NEAR(screen.pinLocation()->first, 39.77, 0.2);
    EXPECT_NEAR(screen.pinLocation()->second, -86.16, 0.2);
    EXPECT_NE(screen.chosenLocationDescription()->text(), "Dealey Plaza, Dallas, TX");
    EXPECT_NE(screen.chosenLocationDescription()->text(), "Dallas");
    EXPECT_NEAR(screen.observerTimezoneDaysEast(), -5.0 / 24, 1e-9);
    EXPECT_EQ(screen.timesModel()->rowCount(), 5);
    // Totality near 14:06 in Indianapolis' standard time.
    EXPECT_TRUE(screen.timesModel()->index(1).data(events::EventTimesModel::kTimeRole).toString().startsWith("14:0"))
        << screen.timesModel()->index(1).data(events::EventTimesModel::kTimeRole).toString().toStdString();
    fnd::RunLoop::main().runFor(1);
    EXPECT_EQ(geocoded, 3);
    EXPECT_EQ(screen.chosenLocationDescription()->text(), "Dealey Plaza, Dallas, TX");
    picture(screen, "saved-event-indianapolis");
}

// A saved eclipse opened after it happened counts nothing down: zeros and a caption that says it
// has passed (before: "-983 DAYS … Until First Contact"); the eclipse page alike.
TEST_F(SkyEventScreens, APastEventSaysItHasPassed)
{
    // The wall clock at 2026-12-17 12:00 UT, 983 days after the eclipse.
    fnd::RunLoop::main().useVirtualClock(1797508800);
    SavedSkyEventViewController screen;
    screen.setGeocentricSkyEvent(
        events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()));
    screen.resize(520, 1100);
    screen.show();
    QApplication::processEvents();
    fnd::RunLoop::main().runFor(1);
    events::EventCountdown* countdown = screen.countdown();
    EXPECT_TRUE(countdown->isPast());
    EXPECT_EQ(countdown->eventCountDownDescription()->text(), events::EventCountdown::kPastText);
    for (kit::KVLabel* value :
         {countdown->daysValue(), countdown->hoursValue(), countdown->minsValue(), countdown->secsValue()})
        EXPECT_EQ(value->text(), "00");

    fnd::UserDefaults::standard().setString(events::EclipseViewController::kArticlesHostKey, "http://127.0.0.1:9/");
    events::EclipseViewController page(app::UserProfile::userProfile());
    page.resize(520, 1100);
    page.show();
    QApplication::processEvents();
    fnd::RunLoop::main().runFor(1);
    EXPECT_EQ(page.countdown()->eventCountDownDescription()->text(), events::EventCountdown::kPastText);
    EXPECT_EQ(page.countdown()->daysValue()->text(), "00");

    // Before the instant the caption is the event's own again.
    fnd::RunLoop::main().useVirtualClock(1711972800);
    countdown->update(2460409.1542);  // 2024-04-08 15:42 UT
    EXPECT_FALSE(countdown->isPast());
    EXPECT_EQ(countdown->eventCountDownDescription()->text(), "Until Event Begins");
}

TEST_F(SkyEventScreens, EclipsePageAndList)
{
    // The wall clock a week before the eclipse: the countdown counts to its first contact.
    fnd::RunLoop::main().useVirtualClock(1711972800);
    // The articles' host on the loopback: the guide's page is never fetched from outside. The page
    // reads the settings store of the profile it is handed, not the program's own.
    const std::string folder = testpaths::MakeTemporaryFolder("eclipse-page");
    ASSERT_FALSE(folder.empty());
    fnd::UserDefaults store(folder + "/UserDefaults.json");
    store.setString(events::EclipseViewController::kArticlesHostKey, "http://127.0.0.1:9/");
    fnd::UserDefaults::standard().setString(events::EclipseViewController::kArticlesHostKey, "http://127.0.0.1:8/");
    app::UserProfile profile(store);
    events::EclipseViewController page(profile);
    page.resize(480, 640);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.countdown()->eventCountDownTitle()->text(), "2024 TOTAL ECLIPSE COUNTDOWN");
    EXPECT_EQ(page.countdown()->eventCountDownDescription()->text(), "Until First Contact");
    // The built-in record's picture is a 64-point JPEG that reads back.
    auto picture64 = page.geocentricSkyEvent()->resolvedImage();
    ASSERT_TRUE(picture64);
    EXPECT_EQ(picture64->width(), 64);
    picture(page, "eclipse-page");
    // The 2024 record's viewing guide is the 2024 article.
    page.showViewingGuideTapped();
    tonight::WebBrowserViewController* guide = nullptr;
    for (QWidget* child : page.findChildren<QWidget*>())
        if (auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(child)) guide = browser;
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->home(), "http://127.0.0.1:9/zenithara-feature-articles/2024-total-solar-eclipse.html");
    EXPECT_TRUE(guide->showSettingsFiles());
    fnd::UserDefaults::standard().removeObjectForKey(events::EclipseViewController::kArticlesHostKey);

    events::StaticSavedSkyEventsViewController list(app::UserProfile::userProfile());
    list.resize(480, 400);
    list.show();
    QElapsedTimer clock;
    clock.start();
    while (list.refreshing() && clock.elapsed() < 20000) {
        fnd::RunLoop::main().runFor(0.05);
        QApplication::processEvents();
    }
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.model()->index(0).data().toString(), "2024 Total Eclipse");
    picture(list, "special-events");
    // In night vision the picture is red.
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    const QImage tinted = list.model()->index(0).data(Qt::DecorationRole).value<QImage>();
    const QColor middle = tinted.pixelColor(tinted.width() / 2 + tinted.width() / 5, tinted.height() / 2);
    EXPECT_EQ(middle.green(), 0);
    EXPECT_EQ(middle.blue(), 0);
}

TEST_F(SkyEventScreens, DetailScreenOfASavedEventCarriesItsDocumentMapAndGuide)
{
    auto record = events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard());
    record->setObject("skysetData", "ZenitharaSettingsVersion=3.0\n");
    std::unique_ptr<events::EventDetailViewController> detail(
        events::EventDetailViewController::initWithSavedSkyEvent(nullptr, record));
    EXPECT_EQ(detail->event().title, "2024 Total Eclipse");
    EXPECT_DOUBLE_EQ(detail->initialJD(), 2460409.26204);
    EXPECT_EQ(detail->event().skyObjectIds.size(), 2u);
    EXPECT_EQ(detail->eventKMLFilePath(), "TSE_2024_04_08");
    EXPECT_EQ(detail->eventSkySetData(), "ZenitharaSettingsVersion=3.0\n");
    EXPECT_TRUE(detail->hasViewingGuide());
    EXPECT_TRUE(detail->isSolarEclipse());
    // No record: an event whose times and place are all 0.
    std::unique_ptr<events::EventDetailViewController> none(
        events::EventDetailViewController::initWithSavedSkyEvent(nullptr, nullptr));
    EXPECT_EQ(none->event().jdStart, 0);
    EXPECT_EQ(none->event().jdMax, 0);
    EXPECT_EQ(none->event().lonMax, 0);
    EXPECT_FALSE(none->hasViewingGuide());
}

// --- The audio timer and the desktop's notification service on a private bus ----------------

class NotificationRecorder : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != "Notify") return false;
        std::lock_guard<std::mutex> lock(mutex);
        titles.push_back(message.arguments().value(3).toString().toStdString());
        connection.send(message.createReply(QVariant::fromValue(uint(titles.size()))));
        return true;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return titles.size();
    }
    std::mutex mutex;
    std::vector<std::string> titles;
};

class AudioTimerOnPrivateBus : public SkyEventScreens {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZENITHARA_PRIVATE_BUS"))
            SKIP_MISSING_PEER() << "runs only on the private bus of dbus-run-session";
        SkyEventScreens::SetUp();
        if (IsSkipped()) return;
        fnd::RunLoop::main().useVirtualClock(1712000000);
        app::LocalNotifications::registerDefaults(fnd::UserDefaults::standard());
        fnd::UserDefaults::standard().setBool("DoNotDisturb", false);
        center = std::make_unique<dev::UserNotificationCenter>(
            std::make_unique<dev::DBusNotificationPresenter>("/bundle"), fnd::RunLoop::main());
        app::LocalNotifications::Hooks hooks;
        hooks.resourceFolder = "/bundle";
        notifications = std::make_unique<app::LocalNotifications>(*center, fnd::UserDefaults::standard(), hooks);
        center->setApplicationActive(false);
        SavedSkyEventViewController::setAudioNotificationsSource([this] {
            return SavedSkyEventViewController::AudioNotifications{center.get(), notifications.get()};
        });
        screen = std::make_unique<SavedSkyEventViewController>();
        screen->setGeocentricSkyEvent(
            events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()));
        screen->show();
        QApplication::processEvents();
        screen->setEventViewingLocation(32.7767, -96.797);
        ASSERT_EQ(screen->numberOfEventTimes(), 5);
    }
    void TearDown() override
    {
        if (service) {
            service->unregisterService("org.freedesktop.Notifications");
            service->unregisterObject("/org/freedesktop/Notifications");
        }
        if (thread.isRunning()) {
            thread.quit();
            thread.wait();
        }
        screen.reset();
        notifications.reset();
        center.reset();
        SkyEventScreens::TearDown();
    }
    void startService()
    {
        thread.start();
        recorder.moveToThread(&thread);
        service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "recorder");
        ASSERT_TRUE(service->registerVirtualObject("/org/freedesktop/Notifications", &recorder));
        ASSERT_TRUE(service->registerService("org.freedesktop.Notifications"));
    }
    size_t received(size_t atLeast, int milliseconds = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (recorder.count() < atLeast && clock.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return recorder.count();
    }
    void test()
    {
        screen->registerAudioNotifications(true);
        fnd::RunLoop::main().runFor(0);
        QApplication::processEvents();
    }

    QThread thread;
    NotificationRecorder recorder;
    std::optional<QDBusConnection> service;
    std::unique_ptr<dev::UserNotificationCenter> center;
    std::unique_ptr<app::LocalNotifications> notifications;
    std::unique_ptr<SavedSkyEventViewController> screen;
};

TEST_F(AudioTimerOnPrivateBus, TestScheduleArrivesOnTheVirtualClock)
{
    startService();
    test();
    EXPECT_TRUE(screen->audioTimerButton()->isSelected());
    EXPECT_TRUE(notifications->hasPendingLocalNotificationsForSolarEclipses());
    // Two notifications a stage, 10 s apart, stages 30 s apart from 20 s on.
    std::vector<int> arrivals;
    for (int second = 1; second <= 150; ++second) {
        fnd::RunLoop::main().runFor(1);
        // Each notification reaches the service while the clock passes its time.
        const size_t now = received(arrivals.size() + 1, 20);
        while (arrivals.size() < now) arrivals.push_back(second);
    }
    EXPECT_EQ(arrivals, (std::vector<int>{10, 20, 40, 50, 70, 80, 100, 110, 130, 140}));
    EXPECT_EQ(recorder.titles.front().rfind("TEST ", 0), 0u) << recorder.titles.front();
    EXPECT_FALSE(notifications->hasPendingLocalNotificationsForSolarEclipses());
}

TEST_F(AudioTimerOnPrivateBus, CancelStopsTheRest)
{
    startService();
    test();
    fnd::RunLoop::main().runFor(15);
    EXPECT_EQ(received(1), 1u);
    // The button is selected: a tap cancels.
    screen->audioTimerButtonTapped();
    EXPECT_FALSE(screen->audioTimerButton()->isSelected());
    EXPECT_FALSE(notifications->hasPendingLocalNotificationsForSolarEclipses());
    fnd::RunLoop::main().runFor(200);
    EXPECT_EQ(received(2, 300), 1u);
}

TEST_F(AudioTimerOnPrivateBus, WithoutAServiceTheAlertAndNothingScheduled)
{
    test();
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_EQ(title, "Notifications Are Disabled");
    EXPECT_TRUE(message.startsWith("Time Sensitive Notifications must be enabled"));
    EXPECT_FALSE(screen->audioTimerButton()->isSelected());
    EXPECT_TRUE(center->pendingNotificationRequests().empty());
}

}  // namespace
