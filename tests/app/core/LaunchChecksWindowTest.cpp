// The checks of a program with a window under a real window system (ctest runs this under Xvfb):
// from the second launch of a version on, the announcement of the news host (a loopback server
// named by the "AnnouncementHost" setting) is fetched after launch and shown, and fetched again on
// each return to the foreground. Skips without a display.
#include "AnnouncementChecker.h"
#include "AppBridge.h"
#include "GLWidget.h"
#include "KVAlertController.h"
#include "LaunchOptions.h"
#include "LoopbackHTTPServer.h"
#include "MainWindow.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>

namespace {

// Runs the main loop and Qt's events until the condition holds; false after ten seconds.
template <typename Condition>
bool WaitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
        fnd::RunLoop::main().runOnce(0.01);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// The texts of the alerts on screen: title and message.
std::vector<std::string> AlertTexts()
{
    std::vector<std::string> texts;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(window); alert && alert->isVisible())
            texts.push_back(alert->text().toStdString() + "\n" + alert->informativeText().toStdString());
    return texts;
}

std::vector<std::string> Requested(appfixture::LoopbackServer& server)
{
    std::lock_guard<std::mutex> lock(server.mutex);
    return server.paths;
}

bool AlertShows(const std::string& text)
{
    for (const std::string& shown : AlertTexts())
        if (shown.find(text) != std::string::npos) return true;
    return false;
}

TEST(LaunchChecksWindow, AnnouncementFetchedAfterLaunchAndOnReturn)
{
    if (!ui::Application::hasDisplay()) GTEST_SKIP() << "no display (the Xvfb run covers this)";
    appfixture::QtTestApplication();
    std::string why;
    if (!ui::Application::canShowOpenGLWidgets(&why)) GTEST_SKIP() << why;
    const bool built = std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat");
    app::SetExecutablePath(built ? ZENITHARA_BINARY_DIR "/zenithara" : ZENITHARA_SOURCE_DIR "/resources/zenithara");
    fnd::RunLoop::main().useVirtualClock();

    appfixture::LoopbackServer server;
    server.serve(200, "New catalogues\nDownload them now.\n");
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setString(app::AnnouncementChecker::kHostKey, server.base());
    defaults.removeObjectForKey(app::AnnouncementChecker::kLastAnnouncementKey);
    // The launch below is the second of this version.
    defaults.setInteger(std::string("LaunchCount-") + app::ZenitharaAppDelegate::kShortVersion, 1);

    auto window = std::make_unique<ui::MainWindow>();
    auto* chart = new ui::GLWidget;
    window->setCentralWidget(chart);
    window->resize(640, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isValid(); }, 5000));
    {
        app::ZenitharaAppDelegate delegate;
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z"};
        app::LaunchOptions options;
        ASSERT_TRUE(app::LaunchOptions::Parse(3, argv, &options, &why)) << why;
        delegate.launch(chart->window(), options);
        delegate.connectWindow(*window, *chart);
        EXPECT_TRUE(Requested(server).empty()) << "the check waits for the deferred start-up tasks";

        ASSERT_TRUE(WaitFor([] { return AlertShows("Download them now."); }));
        // The title shows as written, never as markup.
        EXPECT_TRUE(AlertShows("<b>New catalogues</b>"));
        EXPECT_EQ(Requested(server), std::vector<std::string>{app::AnnouncementChecker::kPath});
        EXPECT_EQ(defaults.stringForKey(app::AnnouncementChecker::kLastAnnouncementKey),
                  "New catalogues\nDownload them now.\n");

        // A return to the foreground checks again; a changed file is shown again.
        server.serve(200, "New catalogues\nDownload them today.\n");
        delegate.applicationDidEnterBackground();
        delegate.applicationWillEnterForeground();
        ASSERT_TRUE(WaitFor([] { return AlertShows("Download them today."); }));
        EXPECT_EQ(Requested(server).size(), 2u);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<kit::KVAlertController*>(top)) top->close();
    }
    defaults.removeObjectForKey(app::AnnouncementChecker::kHostKey);
}

}  // namespace
