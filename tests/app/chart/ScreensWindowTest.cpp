// The program's screens opened one after the other over its chart in a window under a real window
// system (ctest runs this under Xvfb), by day and in night vision, each shown and painted while a
// handler listens for the toolkit's painter warnings: a painter started inside another's paint is
// a fault, and none may be heard. Skips without a display.
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CoachMarksView.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "InfoScreens.h"
#include "PainterWarnings.h"
#include "RunLoop.h"
#include "SettingsViewController.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lets the screens open, animate and paint: the loop's virtual clock and the toolkit's events,
// then a paint of every window on show.
void PaintAll()
{
    for (int i = 0; i < 3; ++i) {
        fnd::RunLoop::main().runFor(0.4);
        QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) top->repaint();
    QCoreApplication::processEvents();
}

bool AWindowBesides(QWidget* main)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && !top->isHidden() && top->isWindow() && top->windowType() != Qt::ToolTip)
            return true;
    return false;
}

void CloseWindowsBut(QWidget* main)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible()) top->close();
    QCoreApplication::processEvents();
}

TEST(ScreensWindow, EveryScreenPaintsWithoutPainterWarnings)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) GTEST_SKIP() << why;
    appfixture::UseProgramBundle();
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(program.open(1024, 700, [&screen](ui::GLWidget* chart) {
        screen = new app::ChartScreen(nullptr, chart);
        return screen;
    }));
    ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2026-12-16T21:00Z", "--lat", "48.85", "--lon", "2.35"}));
    app::ChartViewController* controller = program.delegate->chartViewController();
    screen->setController(controller);
    QWidget* main = program.window.get();
    SkyObjectID moon;
    program.delegate->skyData()->fillSkyObjectID(&moon, kSolarSystemFile, 0, 10, 0, "", 0);
    controller->pSkyChart()->setSelectedObject(&moon);
    ASSERT_NE(controller->pSkyChart()->selectedObject(), nullptr);

    painterwarnings::PainterWarnings warnings;
    warnings.heard().clear();
    QPointer<app::CoachMarksView> hints;
    struct Screen {
        const char* name;
        bool ownWindow;
        std::function<void()> open;
    };
    const Screen screens[] = {
        {"the chart", false, [] {}},
        {"the first-run hints", false, [&] { hints = screen->showCoachMarks(); }},
        {"the main menu", false, [&] { screen->showMainMenu(); }},
        {"the selection menu", false, [&] { screen->showSelectionMenu(); }},
        {"the time panel", false, [&] { screen->showTimePanel(); }},
        {"search", true, [&] { info::ShowSearch(main); }},
        {"object information", true, [&] { info::ShowObjectInfo(main, moon); }},
        {"the galaxy view", true, [&] { info::ShowGalaxyView(main, false); }},
        {"settings, every page", false,
         [&] {
             settings::SettingsViewController* root = settings::SettingsViewController::showSettings(main);
             for (int s = 0; s < root->numberOfSections(); ++s)
                 for (int r = 0; r < root->numberOfRowsInSection(s); ++r) {
                     root->selectRow(s, r);
                     PaintAll();
                 }
             root->doneTouched();
         }},
    };
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        for (const Screen& shown : screens) {
            SCOPED_TRACE(shown.name);
            shown.open();
            PaintAll();
            if (shown.ownWindow) {
                EXPECT_TRUE(AWindowBesides(main)) << "the screen opened";
            }
            EXPECT_TRUE(warnings.heard().empty()) << warnings.heard().size() << " like " << warnings.heard().front();
            warnings.heard().clear();
            delete hints;
            screen->hideMenus();
            CloseWindowsBut(main);
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    program.delegate.reset();
}

}  // namespace
