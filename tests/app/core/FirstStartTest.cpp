// The first start on a fresh machine and the starts after it, by running the program in a home
// folder of its own: the document is made at the place of the system time zone's city, and each
// later start restores what the last one left (place, time mode, field of view, centre). Also the
// place a time zone names, and a scripted location service taking precedence over it.
#include "AppBridge.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSettings.h"
#include "LaunchOptions.h"
#include "LocationDatabase.h"
#include "LocationService.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The current document of a home folder, or null.
struct Document {
    explicit Document(const fs::path& home)
        : tree(ReadCSettingsFile((home / "Documents" / "[CurrentSettings].skyset").c_str()))
    {}
    ~Document() { DeleteCSettingsTree(tree); }
    double real(const char* key) const { return CSettings::getDouble(tree, key, 0, NAN); }
    std::string text(const char* key) const { return CSettings::getString(tree, key, 0, ""); }
    CSettings* tree;
};

TEST(FirstStart, TheProgramStartedAgainRestoresTheLastDocument)
{
    if (!fs::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat")) SKIP_MISSING_PEER() << "no built catalogues";
    const fs::path home = fs::path(ZENITHARA_BINARY_DIR) / "test-output" / "first-start-home";
    fs::remove_all(home);
    fs::create_directories(home);
    auto run = [&](const std::string& arguments) {
        const std::string command = "cd '" + home.string() + "' && ZENITHARA_HOME='" + home.string() +
                                    "' TZ=Europe/Paris '" ZENITHARA_BINARY_DIR
                                    "/zenithara' --headless --size 160x120 " +
                                    arguments + " >/dev/null 2>&1";
        return std::system(command.c_str());
    };

    // A fresh machine: every default, at Paris (the city of the system's zone), written at once.
    ASSERT_EQ(run(""), 0);
    {
        Document first(home);
        ASSERT_NE(first.tree, nullptr);
        EXPECT_NEAR(first.real("Latitude"), 48.85, 0.05);
        EXPECT_NEAR(first.real("Longitude"), 2.35, 0.05);
        EXPECT_NEAR(first.real("TimeZone"), 1.0, 1e-9);
        EXPECT_EQ(first.text("LocationName"), "Current Location");
        EXPECT_NEAR(first.real("DisplayFOV"), 60, 1e-6);
        EXPECT_EQ(first.text("RealTime"), "1");
        EXPECT_EQ(first.text("FontScaleIndex"), "3");
        EXPECT_EQ(first.text("ShowStarProperNames"), "1");
    }

    // A start with a place, time, field and centre of its own keeps them when it ends ...
    ASSERT_EQ(run("--lat -33.87 --lon 151.21 --fov 30 --time 2026-03-01T12:00Z --center 201.3,-11.2"), 0);
    // ... and a plain start after it restores them instead of going back to Paris.
    ASSERT_EQ(run(""), 0);
    Document last(home);
    ASSERT_NE(last.tree, nullptr);
    EXPECT_NEAR(last.real("Latitude"), -33.87, 1e-6);
    EXPECT_NEAR(last.real("Longitude"), 151.21, 1e-6);
    EXPECT_EQ(last.text("LocationName"), "33.87° S, 151.2° E");
    EXPECT_NEAR(last.real("DisplayFOV"), 30, 1e-6);
    EXPECT_EQ(last.text("RealTime"), "0");
    EXPECT_NEAR(last.real("JulianDate"), 2461101.0, 1e-6);
    // The centre was turned to the place in the horizon system, which the chart keeps: ERFA's
    // azimuth and altitude of it (without air) at that time over Sydney.
    double az, zen, hob, dob, rob, eo;
    ASSERT_EQ(eraAtco13(201.3 * ERFA_DD2R, -11.2 * ERFA_DD2R, 0, 0, 0, 0, 2461101.0, 0, 0, 151.21 * ERFA_DD2R,
                        -33.87 * ERFA_DD2R, 0, 0, 0, 0, 0, 0, 0.55, &az, &zen, &hob, &dob, &rob, &eo),
              0);
    EXPECT_EQ(last.text("DisplayCoordSystem"), "2");
    EXPECT_NEAR(last.real("DisplayCenterLon"), az * ERFA_DR2D, 0.02);
    EXPECT_NEAR(last.real("DisplayCenterLat"), 90 - zen * ERFA_DR2D, 0.02);
    // The one-frame runs leave no temporary file behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(home / "Documents"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Minimising or hiding the window (the background) and quitting save the current document.
TEST(FirstStart, GoingToTheBackgroundAndQuittingSaveTheDocument)
{
    if (!fs::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat")) SKIP_MISSING_PEER() << "no built catalogues";
    const fs::path home = fs::path(ZENITHARA_BINARY_DIR) / "test-output" / "life-cycle-home";
    fs::remove_all(home);
    const char* previous = std::getenv("ZENITHARA_HOME");
    const std::string kept = previous ? previous : "";
    setenv("ZENITHARA_HOME", home.c_str(), 1);
    fnd::RunLoop::main().useVirtualClock();
    app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
    auto window = ui::Window::createHeadless(160, 120);
    if (window) {
        app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
        delegate.launch(*window, app::LaunchOptions{});
        app::ChartViewController* controller = delegate.chartViewController();
        controller->setDisplayFOV(12);
        delegate.applicationDidEnterBackground();
        EXPECT_NEAR(Document(home).real("DisplayFOV"), 12, 1e-6);
        controller->setDisplayFOV(20);
        delegate.applicationWillEnterForeground();
        EXPECT_NEAR(Document(home).real("DisplayFOV"), 12, 1e-6) << "coming back saves nothing";
        delegate.applicationWillTerminate();
        EXPECT_NEAR(Document(home).real("DisplayFOV"), 20, 1e-6);
        window->setRootView(nullptr);
    }
    if (previous)
        setenv("ZENITHARA_HOME", kept.c_str(), 1);
    else
        unsetenv("ZENITHARA_HOME");
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
}

TEST(FirstStart, ATimeZoneNamesItsCityOrTheLargestCityOfItsOffset)
{
    InitLocationDatabase(false);
    struct Case {
        const char* zone;
        double longitude, latitude;
    };
    // Places from the zones' own cities (GeoNames coordinates, to a tenth of a degree).
    const Case cases[] = {
        {"Europe/Paris", 2.35, 48.85},
        {"America/New_York", -74.0, 40.7},
        {"Asia/Kolkata", 88.4, 22.6},
        {"America/Argentina/Buenos_Aires", -58.4, -34.6},
    };
    for (const Case& c : cases) {
        const std::optional<app::LocationFix> fix = app::LocationService::cityOfTimeZone(c.zone);
        ASSERT_TRUE(fix) << c.zone;
        EXPECT_NEAR(fix->longitude, c.longitude, 0.2) << c.zone;
        EXPECT_NEAR(fix->latitude, c.latitude, 0.2) << c.zone;
    }
    const std::optional<app::LocationFix> utc = app::LocationService::cityOfTimeZone("UTC");
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc->timeZoneHours, 0.0);
    EXPECT_FALSE(utc->placeName.empty());
    EXPECT_FALSE(app::LocationService::cityOfTimeZone("Not/A_Zone"));

    // A location service's fix comes first; without one the zone's city stands in.
    app::LocationService::setTimeZoneIdentifierForTesting("Asia/Tokyo");
    app::LocationService::setProvider([] { return app::LocationFix{10.0, 20.0, 300.0, 2.0, ""}; });
    EXPECT_EQ(app::LocationService::currentLocation()->longitude, 10.0);
    app::LocationService::setProvider([] { return std::optional<app::LocationFix>(); });
    EXPECT_NEAR(app::LocationService::currentLocation()->longitude, 139.7, 0.2);
    app::LocationService::setProvider(nullptr);
    app::LocationService::setTimeZoneIdentifierForTesting(std::nullopt);
}

}  // namespace
