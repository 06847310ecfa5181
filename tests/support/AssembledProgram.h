// The program as start-up assembles it (app::Program), for the tests that walk the whole program
// in a window under a real window system: its web services answer from a closed port on this
// machine, so nothing goes beyond 127.0.0.0/8, and its device services are the fixture's (no
// motion sensors, no camera, no Wi-Fi network). The caller has made the Qt application and
// chosen the program's bundle (ChartWindow.h).
#pragma once

#include "LaunchOptions.h"
#include "MainWindow.h"
#include "Program.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>
#include <QTest>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace appfixture {

inline void PointWebServicesAtLoopback()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key : {"FeaturedArticleHost", "PictureOfTheDaySite", "CalendarAPIHost", "CalendarWebHost",
                            "FeatureArticlesHost", "ApolloMissionsHost", "OnDemandDataHost", "ClubEventsHost",
                            "MapSearchHost", "AnnouncementHost", "ArticlesHost", "AstroWeatherHost",
                            "ElementsServerURL", "MakerWebServerURL", "AccountWebHost", "StorePageURL"})
        defaults.setString(key, "http://127.0.0.1:9");
    defaults.synchronize();
}

// Assembles the program into the window at the size with the command-line arguments that follow
// the program's name, and waits until the window is exposed (a fatal failure otherwise).
inline void AssembleProgram(ui::MainWindow& window, int width, int height, std::initializer_list<const char*> arguments,
                            std::unique_ptr<app::Program>* program)
{
    PointWebServicesAtLoopback();
    std::vector<const char*> argv{"zenithara"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    app::LaunchOptions options;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(int(argv.size()), argv.data(), &options, &error)) << error;
    options.width = width;
    options.height = height;
    app::Program::DeviceServices devices;
    devices.networkName = [](std::function<void(std::optional<std::string>)> answer) { answer(std::nullopt); };
    *program = app::Program::assemble(window, options, std::move(devices), &error);
    ASSERT_NE(*program, nullptr) << error;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

}  // namespace appfixture
