// A chart view on a headless window over the small solar-system catalogue, with the main run
// loop on its virtual clock (unless a test that talks to a server asks for the real one) and the
// source tree's resources serving as the bundle.
#pragma once

#include "AppBridge.h"
#include "ChartFixtures.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace appfixture {

constexpr double kDegree = 0.017453292519943295;

class ChartViewFixture : public ::testing::Test {
protected:
    ChartViewFixture() = default;
    // Tests whose peers answer in real time (the object server) keep the main loop's real clock.
    explicit ChartViewFixture(bool virtualClock) : realClock(!virtualClock) {}

    void SetUp() override
    {
        if (!realClock) fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        window = ui::Window::createHeadless(400, 300);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        ASSERT_TRUE(sky.ok());
        view = std::make_unique<app::ChartView>(sky.database(), &window->surface(), 1.0);
        controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard());
        // The chart keeps its date unless a test turns real time on.
        controller->setRealTime(false);
        window->setRootView(view.get());
        chart()->setDisplayCoordSystem(0);
        controller->setDisplayFOV(60);
        controller->setDisplayCenterLon_lat(1.0, 0.3);
    }
    void TearDown() override
    {
        if (window) window->setRootView(nullptr);
        controller.reset();
        view.reset();
        fnd::RunLoop::main().runFor(1);
    }
    CSkyChart* chart() const { return view->chart(); }
    double fovDegrees() const { return chart()->mechanics().getDisplayFOV() / kDegree; }
    // The sky direction under a point of the view.
    std::pair<double, double> skyAt(ui::Point p) const
    {
        double lon = 0, lat = 0;
        EXPECT_TRUE(chart()->mechanics().screenToLonLat(&lon, &lat, p.x, p.y));
        return {lon, lat};
    }
    // A drag through the points, one refresh apart, ending with the finger at rest.
    void drag(std::initializer_list<ui::Point> points, bool lift = true)
    {
        auto it = points.begin();
        window->touchDown(1, *it);
        ui::Point last = *it;
        for (++it; it != points.end(); ++it) {
            fnd::RunLoop::main().runFor(1.0 / 60);
            window->touchMove(1, *it);
            last = *it;
        }
        if (lift) window->touchUp(1, last);
    }

    // Set by a test whose peers answer in real time (the object server).
    bool realClock = false;
    chartfixtures::SkyFolder sky;
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
};

}  // namespace appfixture
