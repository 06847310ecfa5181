// The chart view's own controls over the GL frame: the selection marker repainted on its overlay
// where a frame's drawing pass left the selection (set here as a pass would), the info button
// beside the selection's label (faded
// out while the chart moves, back when it rests, its press reaching the chart screen), and each
// window's own GL programs (a second chart window in the process draws, and the first keeps
// drawing after the second has gone).
#include "AppCoreFixture.h"

#include "Frame.h"
#include "OverlayCompositor.h"
#include "SkyMath.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using appfixture::ChartViewFixture;

// Sum of red, green and blue in a square of the frame around (x, y).
int Brightness(const pgl::Frame& frame, int x, int y, int half)
{
    int sum = 0;
    for (int j = y - half; j <= y + half; j++)
        for (int i = x - half; i <= x + half; i++)
            if (const uint8_t* p = frame.pixel(i, j)) sum += p[0] + p[1] + p[2];
    return sum;
}

class ChartViewControls : public ChartViewFixture {
protected:
    // Mars selected and centred with the chart at rest, one frame drawn.
    void selectMarsAtRest()
    {
        const SkyObjectID mars = sky.bodyID(4);
        chart()->setSelectedObject(&mars);
        view->startPanToSelectedObject(false);
        fnd::RunLoop::main().runFor(1);
        view->drawImmediately();
        ASSERT_FALSE(view->isMoving());
    }
    // Where a drawing pass leaves the selection's marker and label (pixels).
    void markSelection(float x, float y, float radius, const float (&label)[4])
    {
        chart()->setSelectedScreenPlace(x, y, radius);
        std::copy(label, label + 4, chart()->painter().labels.selectedRect);
    }
    pgl::Frame frame()
    {
        EXPECT_TRUE(window->surface().makeCurrent());
        return pgl::ReadFrame(window->surface());
    }
    // The chart view's subviews composed over a black framebuffer, as a frame composes them.
    pgl::Frame composed()
    {
        EXPECT_TRUE(window->surface().makeCurrent());
        glViewport(0, 0, 400, 300);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        overlay.compose(*view, 400, 300, 1.0);
        return pgl::ReadFrame(window->surface());
    }
    void TearDown() override
    {
        if (window && window->surface().makeCurrent()) overlay.releaseGL();
        ChartViewFixture::TearDown();
    }
    ui::OverlayCompositor overlay;
};

TEST_F(ChartViewControls, TheMarkerIsPaintedWhereTheFrameLeftTheSelection)
{
    selectMarsAtRest();
    const float x = 150, y = 120, r = 4;
    markSelection(x, y, r, {-1, -1, -1, -1});
    view->selectionView().setHidden(false);
    const pgl::Frame marked = composed();

    // The reticle's ticks run from s + r to 2 s + r beside the object (s: half the symbol).
    const float s = chart()->screen().symbolSize / 2, mid = 1.5f * s + r;
    for (auto [dx, dy] : {std::pair{mid, 0.0f}, {-mid, 0.0f}, {0.0f, mid}, {0.0f, -mid}}) {
        const int px = int(std::lround(x + dx)), py = int(std::lround(y + dy));
        EXPECT_GT(Brightness(marked, px, py, 1), 100) << "no tick at " << px << "," << py;
    }
    EXPECT_EQ(Brightness(marked, int(x), int(y), 1), 0) << "the object itself is left to the chart";
    EXPECT_EQ(Brightness(marked, 30, 30, 3), 0);

    // Without the pulse (alpha 0), or without a marker drawn by the frame, nothing is painted.
    view->stopPulseTimer();
    view->selectionView().setHidden(false);
    EXPECT_EQ(Brightness(composed(), int(x + mid), int(y), 1), 0);
    view->startPulseTimer();
    markSelection(x, y, -1, {-1, -1, -1, -1});
    EXPECT_EQ(Brightness(composed(), int(x + mid), int(y), 1), 0);
}

TEST_F(ChartViewControls, TheInfoButtonSitsBesideTheLabelFadesWhileMovingAndOpensTheInfo)
{
    selectMarsAtRest();
    const float label[4] = {180, 100, 40, 14};
    markSelection(200, 150, 3, label);
    view->positionOnscreenInfoButton();
    ui::Button& button = view->onScreenInfoButton();
    EXPECT_EQ(button.frame(), (ui::Rect{180 + 40 + 6, 100 + 5 + 7 - 11, 22, 22}));
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.alpha(), 1);
    // Drawn over the frame: the white ring of its image, beside the marker (the picture is kept
    // in build/test-output/chart-controls.png).
    view->selectionView().setHidden(false);
    const pgl::Frame picture = composed();
    EXPECT_GT(Brightness(picture, 226 + 11, 101 + 2, 1), 300);
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
    app::WriteFramePNG(picture, ZENITHARA_BINARY_DIR "/test-output/chart-controls.png", nullptr);

    // Dragging the sky fades it out; once the fingers lift it fades back in.
    drag({{100, 250}, {110, 250}, {130, 250}, {130, 250}}, false);
    fnd::RunLoop::main().runFor(0.35);
    EXPECT_EQ(button.alpha(), 0);
    window->touchUp(1, {130, 250});
    fnd::RunLoop::main().runFor(0.5 + 0.6);
    EXPECT_FALSE(view->isMoving());
    EXPECT_EQ(button.alpha(), 1);

    // A press on it reaches the chart screen and neither selects nor drags.
    markSelection(200, 150, 3, label);
    view->positionOnscreenInfoButton();
    const ui::Rect f = button.frame();
    const double lon = chart()->mechanics().getDisplayCenterLon();
    window->touchDown(1, {f.x + 11, f.y + 11});
    window->touchUp(1, {f.x + 12, f.y + 11});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(controller->infoRequests(), 1);
    EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);
    const SkyObjectID mars = sky.bodyID(4);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));

    // Without a label it waits off screen; switched off by the user it stays hidden.
    markSelection(200, 150, 3, {-1, -1, -1, -1});
    view->positionOnscreenInfoButton();
    EXPECT_EQ(button.frame().x, -1000);
    fnd::UserDefaults::standard().setBool("DisplayOnscreenInfoButton", false);
    view->positionOnscreenInfoButton();
    EXPECT_TRUE(button.isHidden());
    fnd::UserDefaults::standard().setBool("DisplayOnscreenInfoButton", true);
}

TEST_F(ChartViewControls, EachWindowDrawsWithItsOwnGLPrograms)
{
    // The Sun in the middle of the view: a bright disc in every window that can draw.
    const SkyObjectID sun = sky.bodyID(0);
    chart()->setSelectedObject(&sun);
    view->startPanToSelectedObject(false);
    view->drawImmediately();
    EXPECT_GT(Brightness(frame(), 200, 150, 1), 600);

    {
        auto second = ui::Window::createHeadless(400, 300);
        ASSERT_NE(second, nullptr);
        app::ChartView other(sky.database(), &second->surface(), 1.0);
        second->setRootView(&other);
        other.chart()->setDisplayCoordSystem(0);
        other.chart()->setSelectedObject(&sun);
        other.startPanToSelectedObject(false);
        other.drawImmediately();
        ASSERT_TRUE(second->surface().makeCurrent());
        EXPECT_GT(Brightness(pgl::ReadFrame(second->surface()), 200, 150, 1), 600) << "the second window draws";
        second->setRootView(nullptr);
    }
    // The first window's programs outlive the second window's.
    chart()->setSkyChanged(true);
    view->drawImmediately();
    EXPECT_GT(Brightness(frame(), 200, 150, 1), 600);
}

}  // namespace
