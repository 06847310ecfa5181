// Start-up: the engine language chosen from the user's locale, a headless frame that shows the sky
// without the opening fade's cover (the fade itself is tested in the program's window), the
// telescope that launch lends to the chart, --center, which keeps the horizon display, the lists'
// sort types, the interface reload and the cloud timer's place in the life cycle.
#include "../cloud/ChartlessStatusSource.h"
#include "AppBridge.h"
#include "AppGroup.h"
#include "Calendars.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "Client.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "ObjectList.h"
#include "ObserverState.h"
#include "ObservingStatus.h"
#include "OrbitraUserAccount.h"
#include "PFUserSynchronizeTimer.h"
#include "RunLoop.h"
#include "ScriptedMotionManager.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WidgetData.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(StartupLocale, EngineLanguageOfTheUsersLocale)
{
    const std::pair<const char*, int> cases[] = {
        {"en", 0},      {"en_GB.UTF-8", 0},  {"es-MX", 1}, {"fr_FR", 2},   {"de-DE", 3},
        {"pt-PT", 8},   {"pt-BR", 0},        {"pt", 0},    {"zh-Hans", 9}, {"zh-Hans-CN", 9},
        {"zh-Hant", 0}, {"el_GR.UTF-8", 13}, {"C", 0},     {"", 0},        {"sv-SE", 0},
    };
    for (auto [locale, index] : cases)
        EXPECT_EQ(app::ZenitharaAppDelegate::EngineLanguageForLocale(locale), index) << locale;
}

// Helsinki at noon on the winter solstice: the Sun stands about 6 degrees above the horizon.
constexpr double kHelsinkiLat = 60.17, kHelsinkiLon = 24.94;
constexpr const char* kHelsinkiNoon = "2026-12-21T10:18Z";

double HelsinkiNoonUTC(double* utc2)
{
    double utc1;
    EXPECT_EQ(eraDtf2d("UTC", 2026, 12, 21, 10, 18, 0, &utc1, utc2), 0);
    return utc1;
}

// The --center argument for a J2000 place given in radians.
std::string CenterArgument(double ra, double dec)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.7f,%.7f", ra * ERFA_DR2D, dec * ERFA_DR2D);
    return text;
}

// ERFA's observed azimuth and altitude (radians) of a J2000 place at Helsinki noon, without air.
void ErfaAzAlt(double ra, double dec, double* az, double* alt)
{
    double utc2;
    const double utc1 = HelsinkiNoonUTC(&utc2);
    double zen, hob, dob, rob, eo;
    ASSERT_EQ(eraAtco13(ra, dec, 0, 0, 0, 0, utc1, utc2, 0, kHelsinkiLon * ERFA_DD2R, kHelsinkiLat * ERFA_DD2R, 0, 0, 0,
                        0, 0, 0, 0.55, az, &zen, &hob, &dob, &rob, &eo),
              0);
    *alt = ERFA_DPI / 2 - zen;
}

// The chart stays in the horizon system with its centre where ERFA puts the place, to a pixel;
// returns the screen height of the horizon line below the centre (negative above it).
double ExpectHorizonCentreAt(CSkyChart* chart, double ra, double dec)
{
    EXPECT_EQ(chart->mechanics().getDisplayCoordSystem(), kCoordHorizon);
    double az = 0, alt = 0;
    ErfaAzAlt(ra, dec, &az, &alt);
    double centre[3], erfa[3];
    eraS2c(chart->mechanics().getDisplayCenterLon(), chart->mechanics().getDisplayCenterLat(), centre);
    eraS2c(az, alt, erfa);
    EXPECT_LT(eraSepp(centre, erfa), chart->mechanics().screenDistanceToAngle(1))
        << "centre az " << chart->mechanics().getDisplayCenterLon() * ERFA_DR2D << " alt "
        << chart->mechanics().getDisplayCenterLat() * ERFA_DR2D << ", ERFA az " << az * ERFA_DR2D << " alt "
        << alt * ERFA_DR2D;
    // The horizon (altitude 0) straight below or above the centre.
    double lon, lat;
    chart->mechanics().horizonToFundamentalLonLat(&lon, &lat, az, 0);
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1);
    float x, y;
    EXPECT_TRUE(chart->mechanics().project(&v, &x, &y));
    return y - chart->mechanics().getViewportCenterY();
}

// The sum of the three channels of a pixel, or -1 outside the frame.
int Brightness(const pgl::Frame& frame, int x, int y)
{
    const uint8_t* p = frame.pixel(x, y);
    return p ? p[0] + p[1] + p[2] : -1;
}

// The application launched with the built catalogues in a 200 x 150 window on the virtual clock.
// The test skips when there are no catalogues or no OpenGL ES surface.
class Startup : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window) window->setRootView(nullptr);
    }

    // Launches with the command-line arguments that follow the program's name; false when skipped
    // or when the arguments are refused.
    template <size_t N>
    bool launch(const char* const (&arguments)[N])
    {
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat")) {
            skipped = "no built catalogues";
            return false;
        }
        loop.useVirtualClock();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        window = ui::Window::createHeadless(200, 150);
        if (!window) {
            skipped = "no OpenGL ES surface";
            return false;
        }
        const char* argv[N + 1] = {"zenithara"};
        std::copy(arguments, arguments + N, argv + 1);
        app::LaunchOptions options;
        std::string error;
        if (!app::LaunchOptions::Parse(static_cast<int>(N + 1), argv, &options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        delegate.launch(*window, options);
        return true;
    }

    // Draws one frame with the daylight sky on (off in a new chart), writes it as
    // test-output/<name> to look at, and reads it back; empty when it cannot be read.
    pgl::Frame daylightSnapshot(const char* name)
    {
        delegate.chartView()->chart()->changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
        std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
        const std::string path = std::string(ZENITHARA_BINARY_DIR "/test-output/") + name;
        std::string error;
        EXPECT_TRUE(app::WriteSnapshot(*window, *delegate.chartView(), path, &error)) << error;
        if (!window->surface().makeCurrent()) return {};
        return pgl::ReadFrame(window->surface());
    }

    // Launches at Helsinki noon with a 30 degree field and --center on a J2000 place (radians).
    bool launchAtHelsinkiNoonToward(double ra, double dec)
    {
        const std::string center = CenterArgument(ra, dec);
        return launch({"--headless", "--time", kHelsinkiNoon, "--lat", "60.17", "--lon", "24.94", "--fov", "30",
                       "--center", center.c_str()});
    }

    fnd::RunLoop& loop = fnd::RunLoop::main();
    std::unique_ptr<ui::Window> window;
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    const char* skipped = nullptr;
};

// Without a display the program writes one frame at once: it shows the sky, never the opening
// fade's black cover, which belongs to a window on screen.
TEST_F(Startup, AHeadlessFrameShowsTheSkyNotTheOpeningCover)
{
    // Paris at noon in June: a bright daylight sky toward the south.
    if (!launch({"--headless", "--time", "2026-06-21T12:00Z", "--lat", "48.85", "--lon", "2.35"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    EXPECT_EQ(delegate.blackView(), nullptr);
    delegate.chartViewController()->setDisplayCoordSystem(2);
    delegate.chartViewController()->setDisplayCenterLon_lat(3.14159, 0.6);
    EXPECT_GT(Brightness(daylightSnapshot("headless-noon.png"), 100, 75), 300) << "daylight";
}

// A quick action of the command line opens its screen. The program joins the screens' openers
// once launch has returned, so the action waits for the loop's next pass.
TEST_F(Startup, AQuickActionOfTheCommandLineWaitsForTheScreens)
{
    struct Screens : app::URLCommands::Target {
        bool joined = false;
        std::vector<std::string> opened;
        bool initialized() const override { return true; }
        bool userDataLoaded() const override { return true; }
        void showSearch() override
        {
            if (joined) opened.push_back("search");
        }
    } screens;
    delegate.setNavigator(&screens);
    if (!launch({"--headless", "--action", "Search"})) {
        delegate.setNavigator(nullptr);
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    screens.joined = true;
    loop.runFor(0.1);
    EXPECT_EQ(screens.opened, std::vector<std::string>{"search"});
    delegate.setNavigator(nullptr);
}

// Launch makes the one telescope and lends it to the chart, and gives the object lists the
// database and the chart; a new telescope position re-centres the chart only while it is locked.
TEST_F(Startup, TheChartBorrowsTheTelescopeAndFollowsItWhileLocked)
{
    if (!launch({"--snapshot", "unused.png"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    CSkyChart* chart = delegate.chartView()->chart();
    ASSERT_NE(delegate.telescope(), nullptr);
    EXPECT_EQ(chart->telescopeState().device, delegate.telescope());
    EXPECT_EQ(ListMgr::skyDatabase(), delegate.skyData());
    delegate.chartViewController()->setDisplayCoordSystem(0);

    CTelescope* scope = delegate.telescope();
    scope->lastRA = 2.0;
    scope->lastDec = -0.2;
    delegate.updateChartForNewTelescopePositionAsync();
    loop.runFor(0.01);
    EXPECT_GT(std::fabs(chart->mechanics().getDisplayCenterLon() - 2.0), 1e-3) << "not locked: the chart stays";

    chart->setTelescopeLocked(true);
    delegate.updateChartForNewTelescopePositionAsync();
    loop.runFor(0.01);
    EXPECT_NEAR(chart->mechanics().getDisplayCenterLon(), 2.0, 1e-9);
    EXPECT_NEAR(chart->mechanics().getDisplayCenterLat(), -0.2, 1e-9);
}

// Centring on the noon Sun keeps the ground, the horizon and the daylight: the Sun is drawn at
// the centre of a bright sky and the ground fills the frame below the horizon line.
TEST_F(Startup, CenteringOnTheNoonSunKeepsTheHorizonDisplay)
{
    double utc2;
    const double utc1 = HelsinkiNoonUTC(&utc2);
    // The Sun's geocentric J2000 direction from ERFA's Earth ephemeris (TDB taken as TT).
    double tai1, tai2, tt1, tt2, pvh[2][3], pvb[2][3];
    eraUtctai(utc1, utc2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
    eraEpv00(tt1, tt2, pvh, pvb);
    double sun[3], ra, dec;
    eraSxp(-1, pvh[0], sun);
    eraC2s(sun, &ra, &dec);
    ra = eraAnp(ra);
    if (!launchAtHelsinkiNoonToward(ra, dec)) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    CSkyChart* chart = delegate.chartView()->chart();
    const double horizonBelow = ExpectHorizonCentreAt(chart, ra, dec);
    EXPECT_GT(horizonBelow, 10) << "the horizon line lies below the low Sun";
    EXPECT_LT(horizonBelow, 70) << "and inside the frame";

    const pgl::Frame frame = daylightSnapshot("center-noon-sun.png");
    EXPECT_GT(Brightness(frame, 100, 75), 600) << "the Sun at the centre";
    // Daylight above the horizon line, the ground below it.
    const int ground = 75 + int(horizonBelow) + 10;
    EXPECT_GT(Brightness(frame, 20, 5), 500) << "a daylight sky";
    EXPECT_GT(Brightness(frame, 20, 5) - Brightness(frame, 20, ground), 150) << "the ground below the horizon";
}

// A place below the horizon (a Moon 3.5 degrees down) is centred below the horizon line, which
// then crosses the frame above the centre.
TEST_F(Startup, CenteringBelowTheHorizonLooksDown)
{
    double utc2;
    const double utc1 = HelsinkiNoonUTC(&utc2);
    double ra, dec;
    ASSERT_EQ(eraAtoc13("A", 135 * ERFA_DD2R, 93.5 * ERFA_DD2R, utc1, utc2, 0, kHelsinkiLon * ERFA_DD2R,
                        kHelsinkiLat * ERFA_DD2R, 0, 0, 0, 0, 0, 0, 0.55, &ra, &dec),
              0);
    if (!launchAtHelsinkiNoonToward(ra, dec)) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    CSkyChart* chart = delegate.chartView()->chart();
    EXPECT_NEAR(chart->mechanics().getDisplayCenterLat() * ERFA_DR2D, -3.5, 0.15);
    EXPECT_LT(ExpectHorizonCentreAt(chart, ra, dec), -10) << "the horizon line lies above the centre";
}

}  // namespace

namespace {

// The object lists sort as the chart screen's settings document says, and take their own
// default sort once the program has gone.
TEST_F(Startup, TheListsSortAsTheSettingsDocumentSays)
{
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    app::Settings& settings = *delegate.chartViewController()->settings();
    settings.messierSort = ListMgr::sortTypeForCString("Declination");
    settings.namedStarsSort = ListMgr::sortTypeForCString("Visual Magnitude");
    EXPECT_EQ(ListMgr::getList("Messier Objects")->sortType(), settings.messierSort);
    EXPECT_EQ(ListMgr::getList("Named Stars")->sortType(), settings.namedStarsSort);
    EXPECT_NE(settings.messierSort, ListMgr::defaultSortTypeForList("Messier Objects"));
}

// The build at launch happens once; a reload in night vision makes one keyboard overlay (dark
// red, letting touches through) however often it runs, and the screen dimmer ends above what was
// added over the chart.
TEST_F(Startup, ReloadingTheInterfaceMakesOneOverlayAndKeepsTheDimmerOnTop)
{
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    const int theme = app::ZenitharaAppDelegate::appTheme();
    app::ChartView* view = delegate.chartView();
    delegate.reloadUI(false);
    EXPECT_EQ(delegate.chartView(), view) << "the chart screen is built once";

    app::ZenitharaAppDelegate::setAppTheme(app::ZenitharaAppDelegate::kThemeStandard);
    delegate.reloadUI(true);
    EXPECT_EQ(delegate.keyboardOverlay(), nullptr) << "no overlay by day";
    app::ZenitharaAppDelegate::setAppTheme(app::ZenitharaAppDelegate::kThemeNightVision);
    delegate.reloadUI(true);
    ui::View* overlay = delegate.keyboardOverlay();
    ASSERT_NE(overlay, nullptr);
    delegate.reloadUI(true);
    EXPECT_EQ(delegate.keyboardOverlay(), overlay) << "one overlay";
    EXPECT_EQ(overlay->backgroundColor().r, 0.2);
    EXPECT_EQ(overlay->backgroundColor().a, 0.8);
    EXPECT_FALSE(overlay->userInteractionEnabled());

    delegate.setScreenBrightness(0.5f);
    delegate.useScreenDimmer(true);
    ui::View above(ui::Rect{0, 0, 10, 10});
    view->addSubview(&above);
    ASSERT_EQ(view->subviews().back(), &above);
    delegate.reloadUI(true);
    EXPECT_EQ(view->subviews().back(), delegate.screenDimmerView());
    above.removeFromSuperview();
    delegate.useScreenDimmer(false);
    app::ZenitharaAppDelegate::setAppTheme(theme);
}

// The cloud's timing follows the life cycle: the data events reach the delegate, a finished
// log-in starts the timer (300 s for an account that is not signed up), the background and quit
// stop it, and each return starts the chain again from the local load. A client configured
// before launch (here: a loopback port that answers nothing) is kept.
TEST_F(Startup, TheCloudTimerFollowsTheLifeCycle)
{
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    cloud::Client::Configuration configuration;
    configuration.server = "http://127.0.0.1:9/1/";
    cloud::Client::configure(configuration);
    app::UserProfile& profile = app::UserProfile::userProfile();
    profile.resetConnectionState();
    EXPECT_FALSE(delegate.cloudConfigured()) << "a headless frame leaves the cloud alone";
    delegate.startCloudSynchronization();
    EXPECT_TRUE(delegate.cloudConfigured());
    EXPECT_EQ(cloud::Client::shared().configuration().server, "http://127.0.0.1:9/1/");
    app::PFUserSynchronizeTimer& sync = delegate.pFUserSynchronizeTimer();
    EXPECT_EQ(sync.pFUserSynchronizeTimer(), nullptr) << "no timer before a log-in";

    const int scans = delegate.directoryScans();
    profile.callFetchedDataListenersForKey(app::UserProfile::kDataLoadFinished);
    EXPECT_EQ(delegate.directoryScans(), scans + 1) << "loaded data: the Documents folder is scanned";

    const auto& hooks = app::OrbitraUserAccount::hooks();
    ASSERT_TRUE(hooks.restartPFUserSynchronizeTimer);
    hooks.restartPFUserSynchronizeTimer();
    ASSERT_NE(sync.pFUserSynchronizeTimer(), nullptr);
    EXPECT_EQ(sync.pFUserSynchronizeTimer()->timeInterval(), app::PFUserSynchronizeTimer::kOtherInterval);
    delegate.applicationDidEnterBackground();
    EXPECT_EQ(sync.pFUserSynchronizeTimer(), nullptr) << "stopped in the background";

    sync.setPFUserLastSynchronizeDeletionsTime(1234);
    delegate.applicationWillEnterForeground();
    EXPECT_EQ(sync.pFUserLastSynchronizeDeletionsTime(), 0) << "the deletions are synchronised anew";
    hooks.restartPFUserSynchronizeTimer();
    ASSERT_NE(sync.pFUserSynchronizeTimer(), nullptr);
    delegate.applicationWillTerminate();
    EXPECT_EQ(sync.pFUserSynchronizeTimer(), nullptr) << "stopped at quit";
    cloud::Client::reset();
}

// What the chart screen is told about sharing and the observers' statistics.
struct StatusRecorder : cloudtest::ChartlessStatusSource {
    double sunAltitude() override { return 0; }
    void updateUIForRelayoState(bool failed) override { relayoMarks.push_back(failed); }
    void updateUIForObservingStatusStatistics() override { ++statisticsShown; }
    std::vector<bool> relayoMarks;
    int statisticsShown = 0;
};

// The background ends the user's own observing and lets a followed record and the observers'
// statistics go; the return takes both up again (here without a server, so the reads fail: the
// sharing button is marked and the statistics display refreshed); quit stops following. A user
// who followed nothing starts nothing on return.
TEST_F(Startup, FollowingAndStatisticsFollowTheLifeCycle)
{
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    cloud::Client::Configuration configuration;
    configuration.server = "http://127.0.0.1:9/1/";
    configuration.networkRetryAttempts = 0;
    cloud::Client::configure(configuration);
    app::UserProfile& profile = app::UserProfile::userProfile();
    profile.setParseServerConnected(true);
    auto recorder = std::make_shared<StatusRecorder>();
    profile.setObservingStatusSource(recorder);

    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(delegate.resumeCoview());
    delegate.applicationWillEnterForeground();
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());
    EXPECT_FALSE(profile.followingSubscribed());

    app::ObservingStatus::registerClass();
    auto own = app::ObservingStatus::cast(cloud::Object::fromServer(
        app::ObservingStatus::kClassName, {{"objectId", "own1"}, {"observing", true}, {"relayoing", false}}));
    ASSERT_TRUE(own);
    profile.setObservingStatus(own);
    auto followed = app::ObservingStatus::cast(
        cloud::Object::fromServer(app::ObservingStatus::kClassName, {{"objectId", "shared1"}, {"relayoing", true}}));
    ASSERT_TRUE(followed);
    profile.updateFollowingWithObservingStatus(followed);
    profile.beginFollowingObservingStatusStatisticsWithBlock(nullptr);
    ASSERT_TRUE(profile.queryingForObservingStatusStatistics());
    recorder->relayoMarks.clear();

    delegate.applicationDidEnterBackground();
    EXPECT_EQ(own->objectForKey("observing"), false);
    EXPECT_TRUE(delegate.resumeCoview());
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());
    EXPECT_TRUE(profile.isFollowingRelayo()) << "paused";
    EXPECT_FALSE(profile.followingSubscribed());

    delegate.applicationWillEnterForeground();
    EXPECT_FALSE(delegate.resumeCoview());
    EXPECT_TRUE(profile.queryingForObservingStatusStatistics());
    EXPECT_TRUE(profile.followingSubscribed());
    EXPECT_TRUE(loop.runUntil([&] { return !recorder->relayoMarks.empty() && recorder->statisticsShown > 0; }, 20));
    EXPECT_EQ(recorder->relayoMarks, std::vector<bool>{true}) << "the failed read marks the sharing button";
    EXPECT_EQ(recorder->statisticsShown, 1);
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());

    delegate.applicationWillTerminate();
    EXPECT_FALSE(profile.isFollowingRelayo());
    loop.runUntil([] { return false; }, 0.5);
    profile.setObservingStatus(nullptr);
    profile.setObservingStatusSource(nullptr);
    profile.resetConnectionState();
    cloud::Client::reset();
}

// The widget's document: 31 days from today's local midnight at the chart's place, each with
// the Sun's and the Moon's times and the Moon's phase, published where the widget reads it.
TEST_F(Startup, TheWidgetDocumentIsPublishedForTheWidget)
{
    if (!launch({"--headless", "--lat", "48.85", "--lon", "2.35"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    fnd::UserDefaults* suite = fnd::AppGroup::suite();
    ASSERT_NE(suite, nullptr);
    suite->removeObjectForKey(app::WidgetDataStorage::kWidgetDataKey);
    suite->synchronize();
    delegate.publishWidgetData();

    // Read back as the widget process would: from the file.
    fnd::UserDefaults widget(suite->path());
    const std::optional<std::string> text = widget.stringForKey(app::WidgetDataStorage::kWidgetDataKey);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n  \""), std::string::npos) << "pretty-printed";
    const nlohmann::json document = nlohmann::json::parse(*text);
    ASSERT_EQ(document["dates"].size(), 31u);
    CSkyChart* chart = delegate.chartView()->chart();
    char today[32];
    chart->mechanics().formatDateTime(today, sizeof today, "%Y-%m-%d", CurrentJulianDate());
    EXPECT_EQ(document["dates"][0]["date"], today);
    for (const nlohmann::json& day : document["dates"]) {
        EXPECT_TRUE(day["sun"]["riseTime"].is_string());
        EXPECT_TRUE(day["moon"]["illumination"].is_string());
        EXPECT_FALSE(day.contains("tonight"));
    }
}

// A place of the command line takes the standard zone of the place, as the location screen takes
// it (the tz database's zone of the nearest city's country), and its daylight-saving rule: at
// start, and handed to the program running at London as a second start hands it over. The zone
// goes into the settings document with the place.
TEST_F(Startup, APlaceOfTheCommandLineTakesItsZone)
{
    // Mid-December: daylight saving is kept in the southern summer only.
    if (!launch({"--headless", "--time", "2026-12-17T12:00Z", "--lat", "-33.87", "--lon", "151.21"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    CSkyChart* chart = delegate.chartView()->chart();
    EXPECT_NEAR(chart->mechanics().timeZone() * 24, 10.0, 1e-9) << "given at start";
    struct Case {
        const char *place, *latitude, *longitude;
        double zone, civil;  // hours east of Greenwich: standard, and on the day
        const char* time = "2026-12-17T12:00Z";
    };
    const Case cases[] = {
        {"London", "51.51", "-0.13", 0, 0},
        {"Sydney", "-33.87", "151.21", 10, 11},
        {"Denver", "39.74", "-104.99", -7, -7},
        {"Tromsø", "69.65", "18.96", 1, 1},
        // In July Tromsø keeps its own zone's summer time (Europe/Oslo), not the rule of the small
        // city list's nearest city (Murmansk, which keeps none).
        {"Tromsø in summer", "69.65", "18.96", 1, 2, "2026-07-01T12:00Z"},
        {"Denver in summer", "39.74", "-104.99", -7, -6, "2026-07-01T12:00Z"},
        // Mid-Atlantic, some 1,500 km from the Azores: the zone of the nearest city's country whose
        // principal place is nearest (Atlantic/Azores, -1) and no daylight saving (no city within
        // 1,000 km keeps it), not the nautical zone of its longitude (-3).
        {"Atlantic", "30.0", "-40.0", -1, -1},
    };
    for (const Case& c : cases) {
        const char* const argv[] = {"zenithara", "--time", c.time, "--lat", c.latitude, "--lon", c.longitude};
        app::LaunchOptions options;
        std::string error;
        ASSERT_TRUE(app::LaunchOptions::Parse(7, argv, &options, &error)) << error;
        delegate.applyLaunchOptions(options);
        EXPECT_NEAR(chart->mechanics().timeZone() * 24, c.zone, 1e-9) << c.place;
        EXPECT_NEAR(ObserverState(chart->mechanics()).civilOffset() * 24, c.civil, 1e-9) << c.place;
    }
    ASSERT_TRUE(delegate.chartViewController()->saveDefaultSettings());
    CSettings* document = ReadCSettingsFile(app::ZenitharaAppDelegate::currentSettingsPath().c_str());
    ASSERT_NE(document, nullptr);
    EXPECT_NEAR(CSettings::getDouble(document, "TimeZone", 0, NAN), -1.0, 1e-6);
    DeleteCSettingsTree(document);
}

}  // namespace

namespace {

// The whole frame's light: the sum of every pixel's channels, and the pixels lit at all.
std::pair<long, int> Light(const pgl::Frame& frame)
{
    long sum = 0;
    int lit = 0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        const int v = frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2];
        sum += v;
        lit += v > 60;
    }
    return {sum, lit};
}

// Each key of a document read into the program's chart screen changes what the chart, the
// telescope, the screen or the delegate do; two keys are shown in pictures (the star limit and
// the screen brightness, over the night sky of Paris).
TEST_F(Startup, EveryKeyOfADocumentTakesEffect)
{
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    const int theme = app::ZenitharaAppDelegate::appTheme();
    app::ZenitharaAppDelegate::setAppTheme(app::ZenitharaAppDelegate::kThemeStandard);
    const std::filesystem::path folder = ZENITHARA_BINARY_DIR "/test-output/document-keys";
    std::filesystem::create_directories(folder);
    app::ChartViewController& controller = *delegate.chartViewController();
    app::Settings& settings = *controller.settings();
    CSkyChart& chart = *delegate.chartView()->chart();
    CTelescope& scope = *delegate.telescope();
    auto read = [&](const std::string& text) {
        const std::filesystem::path path = folder / "doc.skyset";
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text.c_str(), file);
        std::fclose(file);
        settings.readFromPath(path.string(), false);
    };
    struct Case {
        const char* text;
        std::function<bool()> shows;
    };
    const Case cases[] = {
        {"FontScaleIndex=2\n", [&] { return chart.style().starNameFontSize == 16.0f; }},
        {"ColorStyle=1\n", [&] { return chart.colorStyle() == 1; }},
        {"ShowHUDAlways=1\n", [&] { return controller.hudIndicatorShown(); }},
        {"RealTime=0\nJulianDate=2451545.0\n",
         [&] { return !controller.realTime() && std::fabs(chart.mechanics().julianDate() - 2451545.0) < 1e-9; }},
        {"ScopeDrawCrosshairs=0\n", [&] { return !scope.drawCrosshairs; }},
        {"ScopeDrawCardinalDirections=1\n", [&] { return scope.drawCardinalDirections; }},
        {"ScopeDrawTelrad=1\n", [&] { return chart.screen().scopeDrawTelrad; }},
        {"ScopeDrawWhenDisconnected=1\n", [&] { return chart.screen().scopeDrawWhenDisconnected; }},
        {"ScreenBrightness=0.4\n",
         [&] { return delegate.screenDimmerView() && std::fabs(delegate.screenDimmerView()->alpha() - 0.6) < 1e-6; }},
        {"PreventSleep=1\n", [&] { return delegate.idleTimerDisabled(); }},
        {"TimeFlowIndex=2\nTimeFlowMultiplier=3\n", [&] { return std::fabs(chart.timeFlowAmount() - 3) < 1e-9; }},
        {"TimeFlowSignStartup=1\n", [&] { return !controller.realTime() && controller.timeFlowSign() == 1; }},
        {"TimeFlowLoopAt=2460000.5\nTimeFlowLoopTo=2460001.5\n",
         [&] { return std::fabs(chart.mechanics().julianDate() - 2460001.5) < 1e-9; }},
        {"DisplayFOV=20\n", [&] { return std::fabs(chart.mechanics().getDisplayFOV() / ERFA_DD2R - 20) < 1e-6; }},
        {"ShowConstellationsModern=1\nShowConstellationNames=0\n",
         [&] { return chart.document().showConstellationsModern && !chart.document().showConstellationNames; }},
    };
    for (const Case& c : cases) {
        read("ZenitharaSettingsVersion=3.0\n");
        EXPECT_FALSE(c.shows()) << "the default shows it already: " << c.text;
        read(std::string("ZenitharaSettingsVersion=3.0\n") + c.text);
        EXPECT_TRUE(c.shows()) << c.text;
    }

    // Pictures: the night sky over Paris toward the south, at three star limits and dimmed.
    const std::string night = "RealTime=0\nJulianDate=2461390.4\nLongitude=2.35\nLatitude=48.85\nDisplayFOV=90\n";
    auto picture = [&](const std::string& text, const char* name) {
        read(night + text);
        controller.setDisplayCoordSystem(2);
        controller.setDisplayCenterLon_lat(3.14159, 0.5);
        std::string error;
        EXPECT_TRUE(app::WriteSnapshot(*window, *delegate.chartView(), (folder / name).string(), &error)) << error;
        return window->surface().makeCurrent() ? Light(pgl::ReadFrame(window->surface())) : std::pair<long, int>{};
    };
    const auto faint = picture("StarMagLimit=6\n", "star-limit-6.png");
    const auto bright = picture("StarMagLimit=2\n", "star-limit-2.png");
    EXPECT_GT(faint.second, bright.second) << "a lower limit shows fewer stars";
    const auto dimmed = picture("StarMagLimit=6\nScreenBrightness=0.3\n", "brightness-0.3.png");
    EXPECT_LT(dimmed.first, faint.first / 2) << "the dimmer darkens the whole chart";
    read("ZenitharaSettingsVersion=3.0\n");
    app::ZenitharaAppDelegate::setAppTheme(theme);
}

}  // namespace

// A scripted motion manager that counts the attitude reads.
struct CountingMotion : app::ScriptedMotionManager {
    using ScriptedMotionManager::ScriptedMotionManager;
    std::optional<app::DeviceAttitude> attitude() const override
    {
        ++reads;
        return ScriptedMotionManager::attitude();
    }
    mutable int reads = 0;
};

int Occurrences(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// Launch starts device motion in true north; with no sample in 4.0 s it falls back to magnetic
// north once. The background stops it, a return starts it again 1.0 s later, and the quit stops
// it. A background that comes before the queued start, or before the true-north check, cancels
// them: nothing runs in the background.
TEST_F(Startup, DeviceMotionFollowsTheLifeCycle)
{
    CountingMotion* motion = nullptr;
    int made = 0;
    delegate.setMotionManagerMaker([&]() -> std::unique_ptr<app::MotionManager> {
        ++made;
        auto manager = std::make_unique<CountingMotion>(true, true);
        manager->setOffersTrueNorth(true);
        motion = manager.get();
        return manager;
    });
    using Frame = app::MotionReferenceFrame;
    // The motion manager's lines are diagnostics, written only when debugging.
    setenv("ZENITHARA_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    if (!launch({"--headless"})) {
        ::testing::internal::GetCapturedStderr();
        unsetenv("ZENITHARA_DEBUG");
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(delegate.motionMgr(), motion);
    EXPECT_TRUE(motion->isDeviceMotionActive());
    EXPECT_EQ(motion->referenceFrame(), Frame::kTrueNorth);
    EXPECT_EQ(delegate.startMotionTime(), loop.date());
    delegate.startMotion();
    EXPECT_EQ(motion->starts(), 1) << "running updates are not restarted";
    loop.runFor(3.9);
    EXPECT_EQ(motion->referenceFrame(), Frame::kTrueNorth);
    loop.runFor(0.2);
    EXPECT_EQ(motion->referenceFrame(), Frame::kMagneticNorth) << "no sample in 4.0 s";
    EXPECT_TRUE(motion->isDeviceMotionActive());
    EXPECT_EQ(motion->starts(), 2);
    loop.runFor(10);
    EXPECT_EQ(motion->starts(), 2);

    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(motion->isDeviceMotionActive());
    // A return with a sample: true north is kept after the check.
    motion->setAttitude(app::DeviceAttitude{});
    delegate.applicationWillEnterForeground();
    loop.runFor(0.9);
    EXPECT_FALSE(motion->isDeviceMotionActive());
    loop.runFor(0.2);
    EXPECT_TRUE(motion->isDeviceMotionActive());
    EXPECT_EQ(motion->referenceFrame(), Frame::kTrueNorth);
    loop.runFor(5);
    EXPECT_EQ(motion->referenceFrame(), Frame::kTrueNorth);
    EXPECT_EQ(motion->starts(), 3);

    // Back into the background before the queued start: it never comes.
    delegate.applicationDidEnterBackground();
    delegate.applicationWillEnterForeground();
    loop.runFor(0.5);
    delegate.applicationDidEnterBackground();
    loop.runFor(3);
    EXPECT_FALSE(motion->isDeviceMotionActive());
    EXPECT_EQ(motion->starts(), 3);
    // Nor a true-north check pending at the background: it would restart the updates there.
    motion->clearAttitude();
    delegate.applicationWillEnterForeground();
    loop.runFor(2);
    ASSERT_TRUE(motion->isDeviceMotionActive());
    delegate.applicationDidEnterBackground();
    loop.runFor(10);
    EXPECT_FALSE(motion->isDeviceMotionActive());
    EXPECT_EQ(motion->starts(), 4);

    delegate.applicationWillEnterForeground();
    loop.runFor(1.1);
    EXPECT_TRUE(motion->isDeviceMotionActive());
    delegate.applicationWillTerminate();
    EXPECT_FALSE(motion->isDeviceMotionActive());
    loop.runFor(5);
    EXPECT_FALSE(motion->isDeviceMotionActive());
    EXPECT_EQ(made, 1) << "one manager for the life of the process";

    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("ZENITHARA_DEBUG");
    EXPECT_EQ(Occurrences(log, "Starting CMMotionManager\n"), 4);
    EXPECT_EQ(Occurrences(log, "ZenitharaAppDelegate: Switching to using magnetic North\n"), 1);
}

// The per-frame step reads a sample only once 0.25 s have passed since the start, the same
// warm-up the manager's own clock gives the chart screen.
TEST_F(Startup, MotionIsReadFromAQuarterSecondAfterTheStart)
{
    CountingMotion* motion = nullptr;
    delegate.setMotionManagerMaker([&]() -> std::unique_ptr<app::MotionManager> {
        auto manager = std::make_unique<CountingMotion>(true, false);
        motion = manager.get();
        return manager;
    });
    if (!launch({"--headless"})) {
        if (skipped) SKIP_MISSING_PEER() << skipped;
        return;
    }
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->referenceFrame(), app::MotionReferenceFrame::kMagneticNorth);
    delegate.chartViewController()->setMotionManager(motion);
    // Only the delegate's readings are counted: the tilt-to-compass readings, which a manager with
    // a compass starts, are stopped.
    delegate.chartViewController()->tiltTimerStop();
    delegate.readMotion();
    loop.runFor(0.2);
    delegate.readMotion();
    EXPECT_EQ(motion->reads, 0);
    EXPECT_NEAR(motion->secondsRunning(), 0.2, 1e-9);
    loop.runFor(0.1);
    delegate.readMotion();
    EXPECT_EQ(motion->reads, 1);
    delegate.chartViewController()->setMotionManager(nullptr);
}

// Without true north the magnetic-north frame, without a compass the arbitrary one; a machine
// without sensors has no manager and starting does nothing.
TEST(DeviceMotion, TheFrameIsTheBestTheSensorsOffer)
{
    using Frame = app::MotionReferenceFrame;
    const struct {
        bool compass, trueNorth;
        Frame frame;
    } cases[] = {
        {true, true, Frame::kTrueNorth}, {true, false, Frame::kMagneticNorth}, {false, false, Frame::kArbitrary}};
    for (const auto& c : cases) {
        app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
        app::ScriptedMotionManager* motion = nullptr;
        delegate.setMotionManagerMaker([&]() -> std::unique_ptr<app::MotionManager> {
            auto manager = std::make_unique<app::ScriptedMotionManager>(c.compass, true);
            manager->setOffersTrueNorth(c.trueNorth);
            motion = manager.get();
            return manager;
        });
        delegate.startMotion();
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->referenceFrame(), c.frame) << c.compass << c.trueNorth;
        delegate.stopMotion();
    }
    app::ZenitharaAppDelegate bare{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    bare.setMotionManagerMaker([] { return std::unique_ptr<app::MotionManager>(); });
    bare.startMotion();
    bare.stopMotion();
    EXPECT_EQ(bare.motionMgr(), nullptr);
}

// The default ambient sound names a sound the bundle does not ship: silence, said nowhere. A sound
// file of the user's that has gone is reported.
TEST(AmbientSound, ABundleSoundTheBundleLacksIsSilenceWithoutAWord)
{
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(delegate.playAmbientSound_volume("Pluto.mp3", 0.3f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(delegate.playAmbientSound_volume("/nonexistent/Gone.mp3", 0.3f));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Gone.mp3"), std::string::npos);
}
