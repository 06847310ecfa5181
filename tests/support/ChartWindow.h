// The program's main window with its OpenGL chart widget under a real window system, for the tests
// of screens over the live chart (ctest runs them under Xvfb): the reason such a test cannot run
// here, the program's bundle, the window shown with its OpenGL context started, and a delegate
// launched into it from command-line arguments.
#pragma once

#include "AppBridge.h"
#include "GLWidget.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QTest>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace appfixture {

// Why a test of the program's window cannot run here (no display, or no OpenGL ES widgets), or
// empty; makes the tests' Qt application.
inline std::string ChartWindowSkipReason()
{
    if (!ui::Application::hasDisplay()) return "no display (the Xvfb run covers this)";
    QtTestApplication();
    std::string why;
    if (!ui::Application::canShowOpenGLWidgets(&why)) return why;
    return {};
}

// Names the program's executable: the build tree once the default catalogues are built there,
// else the sources' resources. Runs the main loop on the virtual clock. Answers whether the
// catalogues are built.
inline bool UseProgramBundle()
{
    const bool built = std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat");
    app::SetExecutablePath(built ? ZENITHARA_BINARY_DIR "/zenithara" : ZENITHARA_SOURCE_DIR "/resources/zenithara");
    fnd::RunLoop::main().useVirtualClock();
    return built;
}

struct ChartWindow {
    ~ChartWindow()
    {
        delegate.reset();
        window.reset();
    }

    // Shows the main window at the size with the chart widget as its central widget, or inside
    // the widget that wrap makes around it; returns once the window is exposed and the chart's
    // OpenGL context has started (a fatal failure otherwise).
    void open(int width, int height, const std::function<QWidget*(ui::GLWidget*)>& wrap = {})
    {
        window = std::make_unique<ui::MainWindow>();
        chart = new ui::GLWidget;
        window->setCentralWidget(wrap ? wrap(chart) : chart);
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return chart->isValid(); }, 5000));
    }

    // Launches the delegate (made here unless the test made it first) into the open window with
    // the options, and connects it to the window and its chart.
    void launch(const app::LaunchOptions& options)
    {
        if (!delegate)
            delegate = std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(),
                                                                   fnd::UserDefaults::standard());
        delegate->launch(chart->window(), options);
        delegate->connectWindow(*window, *chart);
    }
    // The same with the command-line arguments that follow the program's name.
    void launch(std::initializer_list<const char*> arguments)
    {
        std::vector<const char*> argv{"zenithara"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        app::LaunchOptions options;
        std::string why;
        ASSERT_TRUE(app::LaunchOptions::Parse(int(argv.size()), argv.data(), &options, &why)) << why;
        launch(options);
    }

    std::unique_ptr<ui::MainWindow> window;
    ui::GLWidget* chart = nullptr;  // owned by the window
    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
};

}  // namespace appfixture
