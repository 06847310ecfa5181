// The chart screen over the application core's chart view fixture (a headless surface over the
// small solar-system catalogue, the main run loop on its virtual clock). Widgets run on Qt's offscreen
// platform, where an OpenGL widget cannot exist, so a plain widget stands in for the chart
// widget; the chart itself draws on the headless surface. The user defaults the screen reads are
// cleared first, as on a first launch.
#pragma once

#include "AppCoreFixture.h"
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "KVLabel.h"
#include "KVRoundedButton.h"
#include "KVThemeStyle.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "StatusBar.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>

#include <memory>

namespace chartscreen {

using appfixture::kDegree;

inline void ClearScreenDefaults()
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    for (const char* key : {"ToolbarOrdering2", "QuickQVHelpShownV7Lite", "QuickQVHelpShown", "DisplayZoomButtons",
                            "DisplayLocationAndDate", "DisplayCompassAndARButtons"})
        defaults.removeObjectForKey(key);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
}

class ChartScreenFixture : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        // The screen drawn as the program draws it: the theme's palette and style sheet.
        kit::KVThemeStyle::install(appfixture::QtTestApplication());
        ClearScreenDefaults();
        // The hints would cover the screen in every test: tests that need them clear the key.
        fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
        delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        appfixture::ChartViewFixture::SetUp();
        if (!window) return;
        delegate->setChartViewController(controller.get());
        chart()->setDisplayCoordSystem(1);
        chartWidget = new QLabel;
        screen = std::make_unique<app::ChartScreen>(controller.get(), chartWidget, fnd::UserDefaults::standard());
    }
    void TearDown() override
    {
        screen.reset();
        appfixture::ChartViewFixture::TearDown();
        delegate.reset();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    }
    // Shows the screen at a size (a narrow one stands for a phone, a wide one for a tablet).
    void showAt(int width, int height)
    {
        screen->resize(width, height);
        screen->show();
        fnd::RunLoop::main().runFor(0.1);
        // The layouts and scroll areas settle on posted events, as the program's event loop
        // delivers them (no timer of the toolkit runs here).
        QCoreApplication::sendPostedEvents();
    }

    // Draws a chart frame and lays it, scaled, into the stand-in chart widget, so that a picture
    // of the screen shows the chart under its widgets; the frame, for its pixels.
    pgl::Frame showChartFrame()
    {
        view->drawImmediately(true);
        EXPECT_TRUE(window->surface().makeCurrent());
        pgl::Frame frame = pgl::ReadFrame(window->surface());
        chartWidget->setPixmap(QPixmap::fromImage(
            QImage(frame.rgba.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888).copy()));
        chartWidget->setScaledContents(true);
        return frame;
    }

    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
    QLabel* chartWidget = nullptr;
    std::unique_ptr<app::ChartScreen> screen;
};

}  // namespace chartscreen
