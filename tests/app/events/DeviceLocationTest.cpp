// The machine's position as the program joins it (DeviceLocator on Qt Positioning, installed as
// the location service and behind the saved event screen's "Use Device Location"), played from a
// small NMEA log the test writes, in the program's window (ctest runs it under Xvfb). The button
// takes the logged place (Dallas, in the 2024 eclipse's path); "Current Location" answers at once
// with what it has and moves the chart when the fix comes; a machine without a location service
// disables the button with the reason. Skips without a display.
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "DeviceLocator.h"
#include "EclipseViewController.h"
#include "KVRoundedBorderedButton.h"
#include "MissingPeer.h"
#include "NmeaSentence.h"
#include "RunLoop.h"
#include "SavedSkyEventViewController.h"
#include "ScreenLookup.h"
#include "Settings.h"
#include "SkyEventScreens.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

constexpr double kDegreeOfArc = 0.017453292519943295;
using nmeatest::kDallasLatitude;
using nmeatest::kDallasLongitude;

class DeviceLocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        appfixture::UseProgramBundle();
        log = std::string(std::getenv("ZENITHARA_HOME")) + "/dallas.nmea";
        std::filesystem::create_directories(std::getenv("ZENITHARA_HOME"));
        nmeatest::WriteDallasLog(log);
        ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
    }
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != program.window.get()) widget->close();
        QApplication::processEvents();
        events::JoinDeviceLocation(nullptr);
        events::JoinEventSources({}, nullptr);
        locator.reset();
        program.delegate.reset();
        program.window.reset();
        unsetenv("ZENITHARA_NMEA_FILE");
    }
    // As the program starts: the locator on the log (or on what the variable names), installed
    // before the launch.
    void start(const std::string& source)
    {
        setenv("ZENITHARA_NMEA_FILE", source.c_str(), 1);
        program.delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        locator = std::make_unique<app::DeviceLocator>();
        locator->installAsLocationService([this] {
            if (app::ChartViewController* controller = program.delegate->chartViewController())
                controller->deviceLocationCame();
        });
        events::JoinDeviceLocation(locator.get());
        ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2024-04-01T12:00Z", "--lat", "48.85", "--lon", "2.35"}));
        events::JoinEventSources([this] { return program.delegate->chartViewController()->pSkyChart(); },
                                 program.delegate.get());
    }
    // Runs the loop and Qt's events until the condition holds (at most 20 s of real time).
    static bool waitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&condition] {
                fnd::RunLoop::main().runFor(0.05);
                return condition();
            },
            20000);
    }
    static events::SavedSkyEventViewController* openEclipse(QWidget* over)
    {
        events::SavedSkyEventViewController::showSavedSkyEvent(
            nullptr, events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()),
            over);
        return screenlookup::FindScreen<events::SavedSkyEventViewController>();
    }

    std::string log;
    appfixture::ChartWindow program;
    std::unique_ptr<app::DeviceLocator> locator;
};

TEST_F(DeviceLocation, UseDeviceLocationTakesTheLoggedPlace)
{
    ASSERT_NO_FATAL_FAILURE(start(log));
    events::SavedSkyEventViewController* page = openEclipse(program.window.get());
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->window()));
    ASSERT_TRUE(page->useDeviceLocationButton()->isEnabled())
        << page->useDeviceLocationButton()->toolTip().toStdString();
    page->useDeviceLocationButton()->click();
    EXPECT_TRUE(locator->locating()) << "the click returns before the fix";
    ASSERT_TRUE(
        waitFor([page] { return std::abs(page->observerLatitudeRads() / kDegreeOfArc - kDallasLatitude) < 1e-3; }));
    EXPECT_NEAR(page->observerLongitudeRads() / kDegreeOfArc, kDallasLongitude, 1e-3);
    EXPECT_EQ(page->numberOfEventTimes(), 5) << "Dallas sees the total phase";
}

TEST_F(DeviceLocation, CurrentLocationAnswersAtOnceAndTakesTheFixWhenItComes)
{
    ASSERT_NO_FATAL_FAILURE(start(log));
    app::ChartViewController* controller = program.delegate->chartViewController();
    CSkyChart& sky = *controller->pSkyChart();
    controller->settings()->locationName = app::Settings::kCurrentLocation;
    // As the settings ask when read with "Current Location": the answer does not wait for the fix.
    const bool fixed = locator->mostRecent().has_value();
    controller->requestDeviceLocation();
    if (!fixed) {
        EXPECT_TRUE(locator->locating());
        EXPECT_GT(std::abs(sky.mechanics().latitude() / kDegreeOfArc - kDallasLatitude), 1);
    }
    ASSERT_TRUE(
        waitFor([&sky] { return std::abs(sky.mechanics().latitude() / kDegreeOfArc - kDallasLatitude) < 1e-3; }));
    EXPECT_NEAR(sky.mechanics().longitude() / kDegreeOfArc, kDallasLongitude, 1e-3);
    fnd::RunLoop::main().runFor(0.05);
    EXPECT_FALSE(locator->locating()) << "one fix a request";
}

TEST_F(DeviceLocation, WithoutALocationServiceTheButtonSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(start(log + ".missing"));
    ASSERT_FALSE(locator->unavailableReason().empty());
    events::SavedSkyEventViewController* page = openEclipse(program.window.get());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->useDeviceLocationButton()->isEnabled());
    EXPECT_EQ(page->useDeviceLocationButton()->toolTip().toStdString(), locator->unavailableReason());
}

}  // namespace
