// The engine's clocks inside Qt's event loop, on the real clock: while Qt is in exec(), the chart
// view's 1 s real-time tick follows the present, a timer at the selection marker's 15 Hz ticks,
// work posted from another thread runs, and a frame asked for from another thread (as the
// planet-map loader does through the engine bridge) is drawn by the display link.
#include "AppBridge.h"
#include "ChartFixtures.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "EngineBridge.h"
#include "MissingPeer.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <gtest/gtest.h>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

double NowJulianDate() { return fnd::RunLoop::main().date() / 86400.0 + 2440587.5; }

TEST(QtHost, TheEnginesClocksTickInsideQtsEventLoop)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    if (loop.usesVirtualClock()) SKIP_MISSING_PEER() << "needs the real clock (run on its own)";
    ui::Application& qt = appfixture::QtTestApplication();
    chartfixtures::SkyFolder sky;
    ASSERT_TRUE(sky.ok());
    app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
    auto window = ui::Window::createHeadless(160, 120);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    app::ChartView view(sky.database(), &window->surface(), 1.0);
    app::ChartViewController controller(&view, app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    window->setRootView(&view);
    app::SetCurrentChartView(&view);
    // An hour behind: the first tick brings the chart to the present.
    controller.setRealTime(false);
    view.chart()->setJulianDate(NowJulianDate() - 1.0 / 24);
    controller.setRealTime(true);

    int marker = 0;
    auto pulse = fnd::Timer::scheduledTimer(1.0 / 15, true, [&](fnd::Timer&) { ++marker; });
    std::atomic<bool> posted{false};
    int framesBeforeRequest = -1, framesAfterRequest = -1;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        loop.post([&] {
            posted = true;
            framesBeforeRequest = view.frameCount();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        RequestChartRedraw();
        // Well before the next 1 s tick, which draws a frame too.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        loop.post([&] { framesAfterRequest = view.frameCount(); });
    });
    QTimer::singleShot(1600, &qt, [&] { qt.quit(); });
    qt.exec();
    worker.join();
    pulse->invalidate();

    EXPECT_NEAR(view.chart()->mechanics().julianDate(), NowJulianDate(), 2.0 / 86400)
        << "the 1 s tick follows the present";
    EXPECT_GT(controller.timeChanges(), 0);
    EXPECT_GE(marker, 10) << "15 Hz for 1.6 s";
    EXPECT_TRUE(posted);
    EXPECT_GE(framesBeforeRequest, 0);
    EXPECT_GT(framesAfterRequest, framesBeforeRequest) << "the frame asked for from the other thread";

    app::SetCurrentChartView(nullptr);
    window->setRootView(nullptr);
}

}  // namespace
