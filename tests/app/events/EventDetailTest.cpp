// The event detail screen over the program's main chart under a real window system (ctest runs
// it under Xvfb): the start and end boxes, the playback control and the time-step menu by the
// event's length, the preview chart's place, sky and selection, stepping its time, and "View in
// SkyChart" moving the main chart to the event. Pictures by day and in night vision go to
// build/pictures/event-detail/. Skips without a display.
#include "AppBridge.h"
#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EventDetailViewController.h"
#include "GLWidget.h"
#include "KVLabel.h"
#include "KVNavigationController.h"
#include "KVRoundedButton.h"
#include "KVSegmentedControl.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <filesystem>

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kMinute = 1.0 / 1440;
// 2026-12-14 22:00 UT.
constexpr double kEvening = 2461389.4166666665;

class EventDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ui::Application::hasDisplay()) GTEST_SKIP() << "no display (the Xvfb run covers this)";
        appfixture::QtTestApplication();
        std::string why;
        if (!ui::Application::canShowOpenGLWidgets(&why)) GTEST_SKIP() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            GTEST_SKIP() << "no built catalogues";
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        fnd::RunLoop::main().useVirtualClock();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        window = std::make_unique<ui::MainWindow>();
        chart = new ui::GLWidget;
        window->setCentralWidget(chart);
        window->resize(800, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isValid(); }, 5000));
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35"};
        app::LaunchOptions options;
        ASSERT_TRUE(app::LaunchOptions::Parse(7, argv, &options, &why)) << why;
        delegate = std::make_unique<app::ZenitharaAppDelegate>();
        delegate->launch(chart->window(), options);
        delegate->connectWindow(*window, *chart);
        delegate->setEventOpener([this](const SkyEvent& event, QWidget* parent) {
            screen = events::EventDetailViewController::showEvent_parent(event, parent);
        });
        ASSERT_EQ(delegate->skyData()->searchByText("Mars", &mars, 1), 1);
    }
    void TearDown() override
    {
        delete screen.data();
        delegate.reset();
        window.reset();
    }
    // Opens the event through the delegate and waits for the preview chart.
    events::EventDetailViewController& open(const SkyEvent& event)
    {
        delete screen.data();
        delegate->showEvent_parent(event, window.get());
        EXPECT_TRUE(screen);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->chartViewController() != nullptr; }, 5000));
        return *screen;
    }
    SkyEvent lasting(double minutes) const
    {
        SkyEvent event;
        event.type = kEventPlanetary;
        event.description = "Mars near the Moon";
        event.jdStart = kEvening;
        event.jdEnd = kEvening + minutes * kMinute;
        event.jdMax = kEvening + minutes / 2 * kMinute;
        event.skyObjectIds = {mars};
        return event;
    }
    CSkyChart& mainSky() { return *delegate->chartViewController()->pSkyChart(); }

    std::unique_ptr<ui::MainWindow> window;
    ui::GLWidget* chart = nullptr;
    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
    QPointer<events::EventDetailViewController> screen;
    SkyObjectID mars{};
};

TEST_F(EventDetail, TheTimeStepMenuFollowsTheEventsLength)
{
    const struct {
        double minutes;
        QStringList titles;
        bool playback;
    } cases[] = {{20, {"1 Second", "10 Seconds", "1 Minute"}, true},
                 {12 * 60, {"1 Second", "10 Seconds", "1 Hour", "1 Minute"}, true},
                 {0, {}, false}};
    for (const auto& c : cases) {
        events::EventDetailViewController& page = open(lasting(c.minutes));
        EXPECT_EQ(page.timeStepTitles(), c.titles) << c.minutes;
        EXPECT_EQ(page.playbackControls()->isVisibleTo(&page), c.playback) << c.minutes;
        EXPECT_EQ(page.timeStepSizeButton()->isVisibleTo(&page), c.playback) << c.minutes;
        EXPECT_EQ(page.currentDateTimeLabel()->isVisibleTo(&page), c.playback) << c.minutes;
        if (!c.playback) continue;
        // Every preview starts at ten seconds a tick.
        EXPECT_EQ(page.timeStepSizeButton()->text(), "10 Seconds");
        EXPECT_EQ(page.chartViewController()->currentTimeFlowIndex(), 5);
        EXPECT_EQ(page.chartViewController()->currentTimeFlowMultiplier(), 10.0f);
    }
    // A point event shows the same instant in both boxes.
    events::EventDetailViewController& point = open(lasting(0));
    EXPECT_EQ(point.startDateLabel()->text(), point.endDateLabel()->text());
    EXPECT_EQ(point.startTimeLabel()->text(), point.endTimeLabel()->text());
    EXPECT_EQ(point.startLabel()->text(), "Start Time (Local)");
    EXPECT_EQ(point.endLabel()->text(), "End Time (Local)");
}

TEST_F(EventDetail, ThePreviewReplaysTheEventWhereItHappens)
{
    const double mainLatitude = mainSky().latitude();
    events::EventDetailViewController& page = open(lasting(20));
    app::ChartViewController* preview = page.chartViewController();
    CSkyChart& sky = *preview->pSkyChart();
    EXPECT_NE(&sky, &mainSky());
    EXPECT_TRUE(preview->viewSettingsMode());
    EXPECT_EQ(app::ChartViewController::currentController(), delegate->chartViewController());
    EXPECT_DOUBLE_EQ(sky.julianDate(), kEvening + 10 * kMinute) << "opens at the maximum";
    EXPECT_FALSE(preview->realTime());
    // Mars selected and centred from the Earth's surface, never travelled to.
    EXPECT_TRUE(SkyObjectIDsEqual(&sky.selectedObjectID(), &mars));
    EXPECT_TRUE(IsSkyObjectIDEmpty(&sky.homeObjectID()));
    EXPECT_FALSE(preview->orbitMode());
    EXPECT_NEAR(sky.latitude(), mainLatitude, 1e-9) << "no place of its own: the main chart's";
    EXPECT_FALSE(sky.document().showHorizon);
    EXPECT_FALSE(sky.document().showDaylight);
    EXPECT_FALSE(page.currentDateTimeLabel()->text().isEmpty());

    // Stepping forward moves ten seconds and clears the control; stop stays selected.
    page.timeFlowValueChanged(events::EventDetailViewController::kStepForward);
    EXPECT_NEAR((sky.julianDate() - (kEvening + 10 * kMinute)) * 86400, 10, 1e-3);
    EXPECT_EQ(page.playbackControls()->selectedSegmentIndex(), -1);
    page.timeFlowValueChanged(events::EventDetailViewController::kStop);

    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        fnd::RunLoop::main().runFor(0.2);
        preview->chartView()->drawImmediately(true);
        QCoreApplication::processEvents();
        QWidget& shown = *page.window();
        const QImage picture = ui::ScreenPicture::grab(shown);
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(
            shown, std::string(ZENITHARA_BINARY_DIR "/pictures/event-detail/") + (night ? "night.png" : "day.png"),
            &error))
            << error;
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    // A total solar eclipse with a place of maximum: daylight, the observer there, no end known.
    SkyEvent eclipse;
    eclipse.type = kEventEclipse;
    eclipse.subType = 0x10;
    eclipse.title = "Total Solar Eclipse";
    eclipse.jdStart = kEvening;
    eclipse.jdMax = kEvening + 60 * kMinute;
    eclipse.lonMax = -20 * kDegree;
    eclipse.latMax = 65 * kDegree;
    events::EventDetailViewController& solar = open(eclipse);
    EXPECT_EQ(solar.windowTitle(), "Total Solar Eclipse");
    EXPECT_TRUE(solar.chartViewController()->pSkyChart()->document().showDaylight);
    EXPECT_NEAR(solar.chartViewController()->pSkyChart()->latitude(), 65 * kDegree, 1e-9);
    EXPECT_EQ(solar.endDateLabel()->text(), "-");
    EXPECT_EQ(solar.endTimeLabel()->text(), "-");
    EXPECT_NEAR(mainSky().latitude(), mainLatitude, 1e-9) << "the main chart stays home";
}

TEST_F(EventDetail, ViewInSkyChartMovesTheMainChartToTheEvent)
{
    delegate->chartViewController()->settings()->setRealTime(true);
    events::EventDetailViewController& page = open(lasting(20));
    QPointer<QWidget> stack = page.window();
    page.viewInSkyChartButton()->click();
    EXPECT_DOUBLE_EQ(mainSky().julianDate(), kEvening + 10 * kMinute);
    EXPECT_FALSE(delegate->chartViewController()->realTime());
    EXPECT_TRUE(SkyObjectIDsEqual(&mainSky().selectedObjectID(), &mars));
    EXPECT_TRUE(IsSkyObjectIDEmpty(&mainSky().homeObjectID()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stack.isNull(); }, 5000)) << "the screen closes";
}

}  // namespace
