// The saved sky event screen in the program's window under a real window system (ctest runs it
// under Xvfb): the built-in 2024 eclipse, as the special events list opens it offline, places
// chosen far away and the window hidden meanwhile; the live chart's place, zone and settings
// document stay byte for byte what they were. Skips without a display.
#include "AppTheme.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "EclipseViewController.h"
#include "KVLabel.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "SavedSkyEventViewController.h"
#include "Settings.h"
#include "SkyEventScreens.h"
#include "UserDefaults.h"

#include "ScreenLookup.h"
#include "TemporaryPaths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class Screen>
Screen* Find()
{
    return screenlookup::FindScreen<Screen>();
}

TEST(SavedSkyEventInProgram, TheChartKeepsItsPlaceZoneAndDocument)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
        SKIP_MISSING_PEER() << "no built catalogues";
    appfixture::UseProgramBundle();
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    appfixture::ChartWindow program;
    ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
    ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2024-04-01T12:00Z", "--lat", "48.85", "--lon", "2.35"}));

    app::ChartViewController* main = program.delegate->chartViewController();
    CSkyChart& sky = *main->pSkyChart();
    // As the program joins them: the event screens compute for this chart's observer.
    events::JoinEventSources([main] { return main->pSkyChart(); }, program.delegate.get());
    const double longitude = sky.mechanics().longitude(), latitude = sky.mechanics().latitude(),
                 altitude = static_cast<const CSkyCoordinates&>(sky.mechanics()).altitude();
    const double zone = sky.mechanics().timeZone();
    const int rule = sky.mechanics().dstRule();
    const std::string folder = testpaths::MakeTemporaryFolder("zenithara-saved-event");
    ASSERT_FALSE(folder.empty());
    const std::string before = std::string(folder) + "/before.skyset", after = std::string(folder) + "/after.skyset";
    ASSERT_TRUE(main->settings()->saveToPath(before));

    // The built-in eclipse, as the special events list opens it when offline.
    events::SavedSkyEventViewController::showSavedSkyEvent(
        nullptr, events::EclipseViewController::create2024EclipseSavedSkyEvent(fnd::UserDefaults::standard()),
        program.window.get());
    auto* screen = Find<events::SavedSkyEventViewController>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->window()));
    screen->setEventViewingLocation(32.7767, -96.797);
    EXPECT_EQ(screen->numberOfEventTimes(), 5);
    // The window goes to the background (its document is saved) while the place is far away.
    program.delegate->applicationDidEnterBackground();
    program.delegate->applicationWillEnterForeground();
    screen->setEventViewingLocation(-33.87, 151.2);
    EXPECT_EQ(screen->eventLocationDetails()->text(), "No Event");
    const std::string current = main->settings()->defaultsPath();
    screen->window()->close();
    QApplication::processEvents();

    EXPECT_EQ(sky.mechanics().longitude(), longitude);
    EXPECT_EQ(sky.mechanics().latitude(), latitude);
    EXPECT_EQ(static_cast<const CSkyCoordinates&>(sky.mechanics()).altitude(), altitude);
    EXPECT_EQ(sky.mechanics().timeZone(), zone);
    EXPECT_EQ(sky.mechanics().dstRule(), rule);
    ASSERT_TRUE(main->settings()->saveToPath(after));
    EXPECT_EQ(Bytes(after), Bytes(before));
    EXPECT_EQ(Bytes(current), Bytes(before)) << "the document saved in the background";
    std::filesystem::remove_all(folder);
    events::JoinEventSources({}, nullptr);
    program.delegate.reset();
    program.window.reset();
}

}  // namespace
