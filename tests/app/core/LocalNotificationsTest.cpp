// Local notifications: the quiet hours, the rows of risings and flares, a solar eclipse's
// schedule in test mode, sounds in the foreground, and opening a notification; then the same
// notifications delivered at their times to a listener of the desktop's notification service on
// a private session bus (run by dbus-run-session), which opens one.
#include "DBusNotificationPresenter.h"
#include "LocalNotifications.h"
#include "MissingPeer.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// 2026-12-15 12:00:00 UT.
constexpr double kNoon = 1797336000;

// Seconds since 1970 of a UT time in December 2026. struct tm counts years from 1900 and months
// from 0, so 11 is December, and timegm reads the fields as UT whatever TZ says. At(12, 0) equals
// kNoon.
double At(int hour, int minute, int day = 15)
{
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return double(timegm(&t));
}

// Events and rows carry Julian dates while fire dates are in seconds, so the tests convert their
// times with this.
double JD(double date) { return kit::Utility::JulianDateFromNSDate(date); }

// Keeps a copy of each notification the center delivers, together with its options, so a test can
// tell a notification shown without sound from one that was not shown.
struct RecordingPresenter : dev::NotificationPresenter {
    std::vector<std::pair<dev::NotificationRequest, dev::PresentationOptions>> shown;
    void present(const dev::NotificationRequest& request, const dev::PresentationOptions& options) override
    {
        shown.emplace_back(request, options);
    }
};

// Builds a notification center on the main loop's virtual clock, with a presenter that records,
// and an app::LocalNotifications whose hooks write to the vectors below. Time stands at noon until
// a test runs the loop on, so due notifications come at exact moments.
class LocalNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected hours are UT, so local time is made the same on every machine; tzset makes
        // the C library read the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // Set before anything is scheduled, because whether a time lies ahead is judged against
        // this clock.
        fnd::RunLoop::main().useVirtualClock(kNoon);
        app::LocalNotifications::registerDefaults(fnd::UserDefaults::standard());
        auto& defaults = fnd::UserDefaults::standard();
        // A stored value hides the registered default of the same key, so leftovers of an earlier
        // test are removed.
        for (const char* key : {"DoNotDisturb", "DoNotDisturbStart", "DoNotDisturbEnd", "ShowPlanetNotiications",
                                "ShowSatelliteNotiications", "NotificationsDenied"})
            defaults.removeObjectForKey(key);
        auto owned = std::make_unique<RecordingPresenter>();
        // The center takes ownership in the next statement; this plain pointer stays valid only
        // while the center lives.
        presenter = owned.get();
        center = std::make_unique<dev::UserNotificationCenter>(std::move(owned), fnd::RunLoop::main());
        app::LocalNotifications::Hooks hooks;
        hooks.selectAndCenterObject = [this](const SkyObjectID& id) { selected.push_back(id); };
        // Records the bare file name, marked when play is forced. Without a slash rfind gives
        // npos, and npos + 1 wraps to 0, so the whole string is kept.
        hooks.playSoundAtPath = [this](const std::string& path, float, bool force) {
            sounds.push_back(path.substr(path.rfind('/') + 1) + (force ? " forced" : ""));
        };
        hooks.playInterfaceSound = [this](const std::string& name, float) { sounds.push_back(name); };
        // Stands in for the calculation of rows: it notes which kind was asked for and for what
        // date, copies no more rows than the caller has room for, and returns their number. The
        // rows do not depend on the date, so tomorrow's request gets the same planets as today's.
        hooks.fillRows = [this](bool planets, double jd, BasicObjectInfo* rows, int capacity) {
            fills.push_back({planets, jd});
            const auto& source = planets ? planetRows : satelliteRows;
            const int n = std::min<int>(capacity, int(source.size()));
            std::copy_n(source.begin(), n, rows);
            return n;
        };
        hooks.resourceFolder = "/bundle";
        notifications = std::make_unique<app::LocalNotifications>(*center, fnd::UserDefaults::standard(), hooks);
        notifications->registerForUserNotifications(2);
    }
    void TearDown() override
    {
        // The notifications hold a reference to the center, so they go first. The loop then runs
        // on a little, so that what is still queued on it does not wait for the next test.
        notifications.reset();
        center.reset();
        fnd::RunLoop::main().runFor(1);
    }
    // The row starts zeroed and each copy stops one byte short of its array, so the names and
    // times stay terminated. A flareJD of 0 stands for no flare; the fixed azimuth and altitude
    // reappear in the text of a flare notification.
    static BasicObjectInfo Row(const char* name, int type, const char* rise, double riseJD, double flareJD = 0)
    {
        BasicObjectInfo row{};
        std::strncpy(row.objectID.name, name, sizeof row.objectID.name - 1);
        row.objectID.type = uint8_t(type);
        row.objectID.file = 7;
        std::strncpy(row.rise, rise, sizeof row.rise - 1);
        row.riseJD = riseJD;
        row.flareJD = flareJD;
        std::strcpy(row.flareazm, "123");
        std::strcpy(row.flarealt, "45");
        return row;
    }
    // The titles come in the order in which the notifications were added, not by fire time: in the
    // test of risings the eclipse at 18:00 precedes Mars at 14:10.
    std::vector<std::string> pendingTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& request : center->pendingNotificationRequests()) titles.push_back(request.title);
        return titles;
    }

    RecordingPresenter* presenter = nullptr;
    std::unique_ptr<dev::UserNotificationCenter> center;
    std::unique_ptr<app::LocalNotifications> notifications;
    std::vector<SkyObjectID> selected;
    std::vector<std::string> sounds;
    std::vector<std::pair<bool, double>> fills;
    std::vector<BasicObjectInfo> planetRows, satelliteRows;
};

TEST_F(LocalNotificationsTest, QuietHoursRefuseTimesStrictlyInside)
{
    auto& defaults = fnd::UserDefaults::standard();
    struct Case {
        int startHour, startMinute, endHour, endMinute;
        int hour, minute;
        bool ok;
    };
    // From 22:00 to 08:00 the window runs over midnight, so 23:30 and 07:59 are refused while both
    // ends are allowed. Equal ends make a window of the whole day, in which 9:30 alone is free.
    const Case cases[] = {
        {22, 0, 8, 0, 23, 30, false}, {22, 0, 8, 0, 7, 59, false},  {22, 0, 8, 0, 8, 0, true},
        {22, 0, 8, 0, 22, 0, true},   {22, 0, 8, 0, 12, 0, true},   {8, 0, 17, 0, 12, 0, false},
        {8, 0, 17, 0, 17, 0, true},   {8, 0, 17, 0, 8, 0, true},    {9, 30, 9, 30, 9, 30, true},
        {9, 30, 9, 30, 9, 31, false}, {9, 30, 9, 30, 9, 29, false},
    };
    for (const Case& c : cases) {
        // The limits are stored on the 1st and the fire date is on the 16th: only the time of day
        // of the limits counts. The 16th also keeps every case later than the clock's noon on the
        // 15th, so none is refused for being past.
        defaults.setDouble("DoNotDisturbStart", At(c.startHour, c.startMinute, 1));
        defaults.setDouble("DoNotDisturbEnd", At(c.endHour, c.endMinute, 1));
        EXPECT_EQ(notifications->fireDateIsOk(At(c.hour, c.minute, 16)), c.ok)
            << c.startHour << ":" << c.startMinute << "-" << c.endHour << ":" << c.endMinute << " at " << c.hour << ":"
            << c.minute;
    }
    // The registered defaults are 22:00 to 08:00; no date, a past date and now are refused.
    defaults.removeObjectForKey("DoNotDisturbStart");
    defaults.removeObjectForKey("DoNotDisturbEnd");
    EXPECT_FALSE(notifications->fireDateIsOk(At(23, 30)));
    EXPECT_FALSE(notifications->fireDateIsOk(std::nullopt));
    EXPECT_FALSE(notifications->fireDateIsOk(kNoon));
    EXPECT_FALSE(notifications->fireDateIsOk(kNoon - 60));
    // With the switch off, the same 23:30 that was refused above is accepted.
    defaults.setBool("DoNotDisturb", false);
    EXPECT_TRUE(notifications->fireDateIsOk(At(23, 30)));
}

TEST_F(LocalNotificationsTest, RisingsAndFlaresReplaceOnlyObjectNotifications)
{
    // Venus has a riseJD but an empty rise text, and it is the text that decides that there is no
    // rising.
    planetRows = {Row("Mars", 4, "14:10", JD(At(14, 10))), Row("Venus", 4, "", JD(At(15, 0)))};
    // The Iridium has both a rise time and a flare time, and the flare replaces the rising. The
    // ISS at 16:40 is an ordinary rising, and HST at 23:10 falls between 22:00 and 08:00.
    satelliteRows = {Row("IRIDIUM 33", 35, "13:00", JD(At(13, 0)), JD(At(16, 3))),
                     Row("ISS", 35, "16:40", JD(At(16, 40))), Row("HST", 35, "23:10", JD(At(23, 10)))};
    SkyEvent eclipse;
    eclipse.type = 1;
    eclipse.subType = 0x10;
    // Maximum is the only stage with a time, so the event gives two notifications, one shortly
    // before it and one at it.
    eclipse.jdMax = JD(At(18, 0));
    notifications->setUpLocalNotificationsForEvent(eclipse);
    ASSERT_EQ(center->pendingNotificationRequests().size(), 2u);

    // The satellites' switch is left alone, yet their notifications are expected below: they are
    // on by default.
    fnd::UserDefaults::standard().setBool("ShowPlanetNotiications", true);
    notifications->setUpLocalNotifications();
    // Mars today and tomorrow's fill; Venus does not rise; the Iridium flares 3 minutes before its
    // flare and does not rise; HST rises in the quiet hours.
    EXPECT_EQ(pendingTitles(), (std::vector<std::string>{"Total Solar Eclipse", "Total Solar Eclipse", "Mars Rising",
                                                         "IRIDIUM 33 About to Flare", "ISS Rising", "Mars Rising"}));
    // Planets for today, then satellites, then planets again one day later; satellites are not
    // asked for tomorrow.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_NEAR(fills[2].second - fills[0].second, 1.0, 1e-9);
    const auto pending = center->pendingNotificationRequests();
    // The flare at 16:03 less three minutes. The time has passed through a Julian date, where
    // neighbouring doubles lie about 0.00004 seconds apart, so an exact comparison would not hold.
    EXPECT_NEAR(pending[3].fireDate, At(16, 0), 1e-3);
    EXPECT_EQ(pending[3].body, "IRIDIUM 33 will flare in 3 minutes at azimuth 123 and altitude 45");
    // Entry 2 is Mars and entry 4 the ISS: a planet's rising is not shown while the program is in
    // front, a satellite's is.
    EXPECT_EQ(pending[2].userInfo["showWhenActive"], false);
    EXPECT_EQ(pending[4].userInfo["showWhenActive"], true);

    // Both switches off: only the eclipse stays.
    fnd::UserDefaults::standard().setBool("ShowPlanetNotiications", false);
    fnd::UserDefaults::standard().setBool("ShowSatelliteNotiications", false);
    // Setting up again first clears the earlier object notifications; with nothing to add, the
    // list shrinks to the two of the eclipse.
    notifications->setUpLocalNotifications();
    EXPECT_EQ(pendingTitles(), (std::vector<std::string>{"Total Solar Eclipse", "Total Solar Eclipse"}));
    EXPECT_TRUE(notifications->hasPendingLocalNotificationsForSolarEclipses());
    notifications->cancelLocalNotificationsForSolarEclipses();
    EXPECT_TRUE(center->pendingNotificationRequests().empty());
}

TEST_F(LocalNotificationsTest, EclipseTestRunAndRealStages)
{
    SkyEvent total;
    total.type = 1;
    // Both the total and the partial bit are set, and the titles below show that total wins.
    total.subType = 0x10 | 0x08;
    total.jdStart = total.jdStartTotal = total.jdMax = total.jdEndTotal = total.jdEnd = JD(At(13, 0));
    const auto ids = notifications->setUpLocalNotificationForSolarEclipseEvent(total, true);
    ASSERT_TRUE(ids);
    // Five stages with two notifications each, one before the stage and one at it.
    ASSERT_EQ(ids->size(), 10u);
    const auto pending = center->pendingNotificationRequests();
    // A test run ignores the event's own times and counts from now: stage s gives 10 + 30s and 20
    // + 30s seconds. The first stage fires at 10 and 20, the fifth at 130 and 140.
    const double offsets[] = {10, 20, 40, 50, 70, 80, 100, 110, 130, 140};
    for (size_t i = 0; i < 10; i++) {
        EXPECT_NEAR(pending[i].fireDate - kNoon, offsets[i], 1e-6) << i;
        EXPECT_EQ(pending[i].title, "TEST Total Solar Eclipse");
        // The identifiers are returned in the order of scheduling, so a caller can match them to
        // the notifications.
        EXPECT_EQ(pending[i].identifier, (*ids)[i]);
        EXPECT_EQ(pending[i].userInfo["name"], "Sun");
        EXPECT_TRUE(pending[i].timeSensitive);
    }
    EXPECT_EQ(pending[0].body, "TEST Partial Eclipse Starting Soon");
    EXPECT_EQ(pending[0].userInfo["customNotificationAudio"], "1-CountdownToStartOfPartialEclipse.caf");
    EXPECT_EQ(pending[0].attachmentPath, "/bundle/01-Eclipse-FirstContact.png");
    EXPECT_EQ(pending[9].sound, "Tone.caf");

    // A real hybrid eclipse: stages without a time give nothing, a stage 5 s ahead only its now
    // notification; its soon notifications carry no sound at all.
    center->removeAllPendingNotificationRequests();
    SkyEvent hybrid;
    hybrid.type = 1;
    hybrid.subType = 0x40;
    // Five seconds ahead, the moment for the advance notice has already passed, so only the
    // notification at the stage itself remains. The maximum an hour later gets both, which makes
    // three.
    hybrid.jdStart = JD(kNoon + 5);
    hybrid.jdMax = JD(kNoon + 3600);
    notifications->setUpLocalNotificationsForEvent(hybrid);
    const auto real = center->pendingNotificationRequests();
    ASSERT_EQ(real.size(), 3u);
    EXPECT_EQ(real[0].body, "Partial Eclipse Starting Now");
    EXPECT_EQ(real[1].body, "Maximum Eclipse Soon");
    EXPECT_EQ(real[1].sound, "");
    EXPECT_FALSE(real[1].userInfo.contains("customNotificationAudio"));
    EXPECT_EQ(real[2].sound, "Tone.caf");
    // A hybrid eclipse uses the annular picture for its maximum.
    EXPECT_EQ(real[1].attachmentPath, "/bundle/03-Eclipse-Annular-Maximum.png");

    // The partial eclipse's tables.
    SkyEvent partial;
    partial.type = 1;
    partial.subType = 0x08;
    // The number after the event is the stage, counted from 0. An empty name means that the stage
    // has no such file.
    EXPECT_EQ(app::LocalNotifications::descriptionSoundFileNameForEvent(partial, 1, 0), "");
    EXPECT_EQ(app::LocalNotifications::notificationSoundFileNameForEvent(partial, 2, 0), "Tone.caf");
    EXPECT_EQ(app::LocalNotifications::notificationIconForEvent(partial, 2, 0), "");
    EXPECT_EQ(app::LocalNotifications::notificationIconForEvent(partial, 4, 1), "05-Eclipse-LastContact.png");
    SkyEvent notEclipse;
    // The subtype alone would say total, but the type was not set to 1, so the event gets no
    // eclipse title.
    notEclipse.subType = 0x10;
    EXPECT_EQ(app::LocalNotifications::notificationTitleForEvent(notEclipse, 0, 0), "");
}

TEST_F(LocalNotificationsTest, ForegroundSoundsAndOpeningSelectTheObject)
{
    fnd::UserDefaults::standard().setBool("DoNotDisturb", false);
    SkyObjectID comet{};
    comet.file = 12;
    comet.region = 70000;
    comet.index = 3;
    // Too large for 32 bits, so a narrowing anywhere on the way through the user info would change
    // it.
    comet.catalogNumber = 5000000000LL;  // above 2^31
    std::strcpy(comet.name, "C/2026 A1");
    notifications->setUpLocalNotificationForObject(&comet, kNoon + 60, "Rising", "now", false);
    SkyEvent eclipse;
    eclipse.type = 1;
    eclipse.subType = 0x20;
    // Only the start of the annular phase has a time, so exactly two eclipse notifications fall
    // due by 600 seconds from now.
    eclipse.jdStartTotal = JD(kNoon + 600);
    notifications->setUpLocalNotificationsForEvent(eclipse);

    // In the foreground: the planet-style notification shows nothing but plays the interface
    // sound; the eclipse's own audio plays forced.
    center->setApplicationActive(true);
    // One second past the comet's 60, and still before the first notice of the eclipse.
    fnd::RunLoop::main().runFor(61);
    EXPECT_TRUE(presenter->shown.empty());
    EXPECT_EQ(sounds, std::vector<std::string>{"LocalNotification.mp3"});
    fnd::RunLoop::main().runFor(600);
    ASSERT_EQ(presenter->shown.size(), 2u);
    EXPECT_EQ(sounds,
              (std::vector<std::string>{"LocalNotification.mp3", "2-CountdownToStartOfAnnularEclipse.caf forced",
                                        "2-StartOfAnnularEclipse.caf forced"}));
    // The program plays the eclipse's audio itself through the hook, so the presenter is told to
    // stay silent and the two do not sound together.
    EXPECT_FALSE(presenter->shown[0].second.sound);

    // Opening selects the object with its full catalogue number, and plays the audio again.
    const auto object = app::LocalNotifications::objectFromUserInfo(app::LocalNotifications::userInfoForObject(comet));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->catalogNumber, 5000000000LL);
    EXPECT_STREQ(object->name, "C/2026 A1");
    // Opening an eclipse notification selects the Sun, named in its user info, and adds a fourth
    // sound to the three already recorded.
    notifications->executeLocalNotification(presenter->shown[0].first);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_STREQ(selected[0].name, "Sun");
    dev::NotificationRequest bare;
    // There is no object here, and the audio name leads out of the resource folder: nothing is
    // selected and nothing is played, so both lists keep their sizes.
    bare.userInfo = {{"customNotificationAudio", "../../etc/passwd"}};
    notifications->executeLocalNotification(bare);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(sounds.size(), 4u);
}

// --- The desktop's notification service on a private bus ----------------------------------

// A stand-in of the desktop's notification service: records what arrives, answers with ids and
// can report a click. Runs in a thread of its own with its own connection to the bus.
class NotificationListener : public QDBusVirtualObject {
public:
    // What one Notify call brought, with the id it was answered with; a test sends that id back to
    // report a click.
    struct Shown {
        uint id;
        std::string summary, body, soundFile;
        QStringList actions;
    };
    QString introspect(const QString&) const override { return {}; }
    // Runs in the listener's thread while the test reads from the main one, hence the lock around
    // shown. The arguments follow the desktop's Notify call: 3 is the summary, 4 the body, 5 the
    // actions and 6 the hints. Returning false leaves any other method to Qt, which answers it
    // with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == "Notify") {
            const QList<QVariant> args = message.arguments();
            std::lock_guard<std::mutex> lock(mutex);
            // Ids start at 1, since 0 is not a valid notification id. Nothing is removed from the
            // list, so no id is given twice.
            const uint id = uint(shown.size() + 1);
            // The map of hints arrives still packed as a D-Bus argument, so it has to be unpacked
            // by qdbus_cast.
            const QVariantMap hints = qdbus_cast<QVariantMap>(args.value(6));
            shown.push_back({id, args.value(3).toString().toStdString(), args.value(4).toString().toStdString(),
                             hints.value("sound-file").toString().toStdString(), args.value(5).toStringList()});
            // The id goes back as an unsigned integer, the type the Notify call is declared to
            // return.
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        return false;
    }
    // Returns a copy made under the lock, so the caller can read it while further notifications
    // arrive.
    std::vector<Shown> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return shown;
    }
    std::mutex mutex;
    std::vector<Shown> shown;
};

TEST(NotificationsOnPrivateBus, DeliveredAtTheirTimesAndOpened)
{
    if (!std::getenv("ZENITHARA_PRIVATE_BUS"))
        SKIP_MISSING_PEER() << "runs only on the private bus of dbus-run-session";
    setenv("TZ", "UTC", 1);
    tzset();
    appfixture::QtTestApplication();
    fnd::RunLoop::main().useVirtualClock(kNoon);
    app::LocalNotifications::registerDefaults(fnd::UserDefaults::standard());
    fnd::UserDefaults::standard().setBool("DoNotDisturb", false);

    QThread serviceThread;
    serviceThread.start();
    // A failed ASSERT returns from the test at once. This destructor still ends the thread and
    // waits for it, and it runs before serviceThread is destroyed, which Qt does not allow while
    // the thread is running.
    struct StopThread {
        QThread& thread;
        ~StopThread()
        {
            thread.quit();
            thread.wait();
        }
    } stopThread{serviceThread};
    NotificationListener listener;
    // Registered before it goes to its thread, so that what the bus makes for it goes with it.
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "listener");
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &listener));
    listener.moveToThread(&serviceThread);
    // Taken only after the object is registered, so a call that finds the name also finds
    // something to answer it. It fails if another service owns the name.
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

    dev::UserNotificationCenter center(std::make_unique<dev::DBusNotificationPresenter>("/bundle"),
                                       fnd::RunLoop::main());
    std::vector<SkyObjectID> selected;
    app::LocalNotifications::Hooks hooks;
    // The hooks refer to locals of this test, which are declared before notifications and so
    // outlive it.
    hooks.selectAndCenterObject = [&](const SkyObjectID& id) { selected.push_back(id); };
    int settingsOpened = 0;
    hooks.openSettingsForNotification = [&] { settingsOpened++; };
    hooks.resourceFolder = "/bundle";
    app::LocalNotifications notifications(center, fnd::UserDefaults::standard(), hooks);
    notifications.registerForUserNotifications(3);
    // In the background, notifications go to the desktop's service instead of being handled in the
    // program.
    center.setApplicationActive(false);

    SkyEvent opposition;
    // An event that is no eclipse gives one notification at jdMax, here 3600 seconds after noon.
    // The description becomes its title, timeStr its body, and the object in skyObjectIds is the
    // one selected on opening.
    opposition.description = "Mars at Opposition";
    opposition.timeStr = "13:00";
    opposition.jdMax = JD(At(13, 0));
    SkyObjectID mars{};
    mars.file = 1;
    mars.index = 4;
    std::strcpy(mars.name, "Mars");
    opposition.skyObjectIds = {mars};
    notifications.setUpLocalNotificationsForEvent(opposition);
    SkyEvent eclipse;
    eclipse.type = 1;
    eclipse.subType = 0x10;
    eclipse.jdStart = eclipse.jdStartTotal = eclipse.jdMax = eclipse.jdEndTotal = eclipse.jdEnd = JD(At(14, 0));
    // A test run, so its ten notifications come 10 to 140 seconds after noon and not around 14:00.
    notifications.setUpLocalNotificationsForEvent(eclipse, true);

    // The bus needs real time to carry a message while the due times are virtual, so the wait is
    // measured by a real clock. It returns the number actually received, which may be below count
    // when the time is up.
    auto waitFor = [&](size_t count, int milliseconds = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (listener.received().size() < count && clock.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return listener.received().size();
    };
    fnd::RunLoop::main().runFor(9);
    // Nothing is due at 9 seconds, so this wait is expected to run out and is kept short.
    EXPECT_EQ(waitFor(1, 300), 0u);
    fnd::RunLoop::main().runFor(1);
    ASSERT_EQ(waitFor(1), 1u);
    EXPECT_EQ(listener.received()[0].summary, "TEST Total Solar Eclipse");
    EXPECT_EQ(listener.received()[0].soundFile, "/bundle/1-CountdownToStartOfPartialEclipse.caf");
    // The clock now stands at 3610 seconds, past the last eclipse notification at 140 and the
    // opposition at 3600: ten and one make eleven.
    fnd::RunLoop::main().runFor(3600);
    ASSERT_EQ(waitFor(11), 11u);
    const auto shown = listener.received();
    // Scheduled first but due last, so delivery goes by fire time and not by the order of adding.
    EXPECT_EQ(shown.back().summary, "Mars at Opposition");
    EXPECT_EQ(shown.back().body, "13:00");

    // The user clicks the opposition's notification, then the settings action of the first one.
    const auto invoke = [&](uint id, const char* action) {
        QDBusMessage click = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                        "org.freedesktop.Notifications", "ActionInvoked");
        // The signal carries the id and then the action's key; "default" is the key for a click on
        // the notification itself.
        click << id << QString(action);
        return service.send(click);
    };
    ASSERT_TRUE(invoke(shown.back().id, "default"));
    QElapsedTimer clock;
    clock.start();
    while (selected.empty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_STREQ(selected[0].name, "Mars");
    EXPECT_EQ(selected[0].index, 4);
    // The list alternates keys and labels, so these four strings are two actions.
    EXPECT_EQ(listener.received()[0].actions, (QStringList{"default", "Open", "settings", "Notification Settings"}));
    ASSERT_TRUE(invoke(shown[0].id, "settings"));
    // The same clock gets its full ten seconds again for the second signal.
    clock.restart();
    while (settingsOpened == 0 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(selected.size(), 1u) << "the settings action opens no object";

    // Qt keeps a named connection beyond the end of this test, so the name is given up and the
    // object withdrawn before the local listener is destroyed.
    service.unregisterService("org.freedesktop.Notifications");
    service.unregisterObject("/org/freedesktop/Notifications");
}

}  // namespace
