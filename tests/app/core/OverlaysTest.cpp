// The overlays of the launched program on a headless window: the busy overlay's counted
// requests (also from another thread), its input lock and that it is not drawn, the screen dimmer darkening the whole
// frame by the brightness setting, the image viewer's picture (fitted, red in night vision,
// dimmed with the screen full screen); the guess whether the network is a telescope's own.
#include "AppBridge.h"
#include "AppTheme.h"
#include "AstroImageView.h"
#include "ChartView.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "Frame.h"
#include "GLWidget.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <filesystem>
#include <thread>

namespace {

class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        window = ui::Window::createHeadless(160, 120);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        const char* argv[] = {"zenithara", "--headless", "--time", "2026-12-21T10:18Z", "--lat", "60.17", "--lon",
                              "24.94",     "--fov",      "60"};
        app::LaunchOptions options;
        std::string error;
        ASSERT_TRUE(app::LaunchOptions::Parse(10, argv, &options, &error)) << error;
        delegate.launch(*window, options);
        fnd::RunLoop::main().runFor(1);
    }
    void TearDown() override
    {
        if (window) window->setRootView(nullptr);
    }
    pgl::Frame frame(const char* name)
    {
        std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
        std::string error;
        EXPECT_TRUE(app::WriteSnapshot(*window, *delegate.chartView(),
                                       std::string(ZENITHARA_BINARY_DIR "/test-output/") + name, &error))
            << error;
        if (!window->surface().makeCurrent()) return {};
        return pgl::ReadFrame(window->surface());
    }
    std::unique_ptr<ui::Window> window;
    // A main window for the overlays that need one; it outlives the delegate connected to it.
    std::unique_ptr<ui::MainWindow> mainWindow;
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
};

TEST_F(OverlaysTest, BusyOverlayCountsRequestsAndLocksInput)
{
    delegate.showActivity(true);
    std::thread other([this] { delegate.showActivity(true, false); });
    other.join();
    EXPECT_EQ(delegate.activityCount(), 0);  // nothing changes before the main loop runs
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.activityCount(), 2);
    ASSERT_NE(delegate.activityView(), nullptr);
    EXPECT_TRUE(delegate.activityView()->userInteractionEnabled());
    EXPECT_FALSE(delegate.chartView()->userInteractionEnabled());
    // It shows nothing: the frame composes nothing over the chart for it.
    frame("busy.png");
    EXPECT_EQ(delegate.chartView()->lastOverlayRect().width, 0);

    delegate.hideActivity();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_NE(delegate.activityView(), nullptr);
    delegate.hideActivity();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.activityView(), nullptr);
    EXPECT_TRUE(delegate.chartView()->userInteractionEnabled());
    // An unbalanced hide is clamped at 0.
    delegate.hideActivity();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.activityCount(), 0);

    // A request taken back removes the overlay 0.2 s later.
    delegate.showActivity(true);
    delegate.showActivity(false);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.activityCount(), 1);
    fnd::RunLoop::main().runFor(0.25);
    EXPECT_EQ(delegate.activityCount(), 0);
    EXPECT_EQ(delegate.activityView(), nullptr);
}

TEST_F(OverlaysTest, ScreenDimmerDarkensTheWholeFrame)
{
    // The daylight sky: a bright frame to dim.
    delegate.chartView()->chart()->changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
    const pgl::Frame bright = frame("dimmer-off.png");
    delegate.setScreenBrightness(0.3f);
    delegate.useScreenDimmer(true);
    ASSERT_NE(delegate.screenDimmerView(), nullptr);
    EXPECT_NEAR(delegate.screenDimmerView()->alpha(), 0.7, 1e-6);
    const pgl::Frame dim = frame("dimmer-0.3.png");
    ASSERT_FALSE(bright.empty());
    ASSERT_EQ(dim.width, bright.width);
    int compared = 0;
    for (int y = 0; y < bright.height; y += 7)
        for (int x = 0; x < bright.width; x += 7)
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(dim.pixel(x, y)[c], 0.3 * bright.pixel(x, y)[c], 2.5) << x << "," << y;
                compared++;
            }
    EXPECT_GT(compared, 100);
    delegate.useScreenDimmer(false);
    EXPECT_EQ(delegate.screenDimmerView(), nullptr);
    const pgl::Frame again = frame("dimmer-removed.png");
    ASSERT_EQ(again.rgba.size(), bright.rgba.size());
    for (size_t i = 0; i < again.rgba.size(); i += 97) EXPECT_NEAR(again.rgba[i], bright.rgba[i], 1) << i;
}

TEST_F(OverlaysTest, ImageViewerFitsThePictureAndDimsItWithTheScreen)
{
    appfixture::QtTestApplication();
    mainWindow = std::make_unique<ui::MainWindow>();
    mainWindow->resize(400, 300);
    auto* chart = new ui::GLWidget;
    mainWindow->setCentralWidget(chart);
    delegate.connectWindow(*mainWindow, *chart);
    // A 2:1 picture, red on the left and blue on the right, fitted into 400 x 300: black bands
    // of 50 points above and below.
    QImage picture(200, 100, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 100, 100, Qt::red);
        painter.fillRect(100, 0, 100, 100, Qt::blue);
    }
    const auto shown = [&](bool fullScreen) {
        delegate.showImage(picture, nullptr, fullScreen);
        kit::AstroImageView* viewer = fullScreen ? delegate.astroImageView() : delegate.altImageView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->opacity() >= 1.0; }, 10000)) << "the fade in ends";
        return ui::ScreenPicture::grab(*viewer).convertToFormat(QImage::Format_RGB32);
    };
    struct Probe {
        int x, y;
        QRgb day;
    };
    const Probe probes[] = {
        {100, 150, qRgb(255, 0, 0)}, {300, 150, qRgb(0, 0, 255)}, {200, 20, qRgb(0, 0, 0)}, {200, 280, qRgb(0, 0, 0)}};
    QImage seen = shown(true);
    ASSERT_EQ(seen.size(), QSize(400, 300));
    for (const Probe& p : probes) EXPECT_EQ(seen.pixel(p.x, p.y), p.day) << p.x << "," << p.y;

    // With the screen dimmed to 40 % the full-screen picture is as dim as the chart; the viewer
    // over the chart lies above the chart's dimmer and is not dimmed again.
    delegate.setScreenBrightness(0.4f);
    delegate.useScreenDimmer(true);
    seen = shown(true);
    EXPECT_NEAR(qRed(seen.pixel(100, 150)), 0.4 * 255, 3);
    EXPECT_NEAR(qBlue(seen.pixel(300, 150)), 0.4 * 255, 3);
    delegate.setScreenBrightness(0.8f);
    EXPECT_NEAR(qRed(ui::ScreenPicture::grab(*delegate.astroImageView()).pixel(100, 150)), 0.8 * 255, 3)
        << "the cover follows the brightness";
    seen = shown(false);
    EXPECT_EQ(seen.pixel(100, 150), qRgb(255, 0, 0));
    delegate.useScreenDimmer(false);
    seen = shown(true);
    EXPECT_EQ(seen.pixel(100, 150), qRgb(255, 0, 0)) << "the cover goes with the dimmer";

    // Night vision: the picture in red, its brightness kept, on black.
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    seen = shown(true);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(seen));
    EXPECT_GT(qRed(seen.pixel(100, 150)), 40);
}

TEST_F(OverlaysTest, TelescopeNetworkGuess)
{
    CTelescope& scope = *delegate.telescope();
    bool connecting = false;
    delegate.setConnectingScopeQuery([&connecting] { return connecting; });
    struct Case {
        bool open, connecting;
        uint32_t address;
        uint16_t port;
        const char* url;
        bool expected;
    };
    // Port 65535, address 0 and no URL is a telescope with no network place at all.
    for (const Case& c : {Case{false, false, 0x0100007f, 4030, "", false}, Case{true, false, 0, 65535, "", false},
                          Case{true, false, 0, 65535, "tcp://bridge.local", true},
                          Case{false, true, 0x0100007f, 65535, "", true}, Case{true, false, 0, 11880, "", true}}) {
        scope.connected = c.open;
        connecting = c.connecting;
        scope.ipAddress.s_addr = c.address;
        scope.port = c.port;
        scope.url = c.url;
        EXPECT_EQ(delegate.isPossiblyATelescopeNetworkConnection(), c.expected)
            << c.open << c.connecting << " " << c.address << ":" << c.port << " " << c.url;
    }
    scope.connected = false;
}

}  // namespace
