// The chart's kept image: a frame whose chart draws what the kept image shows is that image with
// the subviews composed over it, and after any change of what the chart shows the frame is the
// one a full redraw makes, byte for byte. The changes are made through the chart's setters
// without asking the view for a frame: the chart's revision tells the view. The check that runs
// the chart's passes before each kept image is shown finds no change the revision missed. An
// idle view draws nothing; with real time on, it draws once a second.
#include "AppCoreFixture.h"

#include "ChartSolarSystem.h"
#include "CPlanet.h"
#include "Frame.h"
#include "FrameFingerprint.h"

#include <functional>
#include <vector>

namespace {

using appfixture::ChartViewFixture;
using appfixture::kDegree;

constexpr int kMoon = 10;

class KeptImageFixture : public ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        if (!window) return;
        // The chart at rest, a little away from the Moon.
        view->stopZoom();
        view->setVerifiesKeptImage(true);
        chart()->setJulianDate(2461390.5);
        moon = AsPlanet(sky.database()->getSolarSystemFile()->root()->object(kMoon));
        ASSERT_NE(moon, nullptr);
        lookAtMoon(40 * kDegree, 5 * kDegree);
    }
    // Centres the chart near the Moon, as a caller that moves the chart without the view would.
    void lookAtMoon(double fov, double offset)
    {
        chart()->editableMechanics().computeSolarSystemObject(moon);
        Vector3 d = BodyDirection(moon);
        double lon, lat, radius;
        CartesianToSpherical(&d, &lon, &lat, &radius);
        chart()->setFieldOfView(fov);
        chart()->setDisplayCenterLonLat(lon + offset, lat);
    }
    void TearDown() override
    {
        if (view) EXPECT_EQ(view->unannouncedChanges(), 0) << "a kept image was shown for a changed chart";
        ChartViewFixture::TearDown();
    }
    std::vector<uint8_t> frame()
    {
        view->drawImmediately(true);
        return pgl::ReadFrame(window->surface()).rgba;
    }
    // The frame as a full redraw of the chart draws it.
    std::vector<uint8_t> redrawnFrame()
    {
        view->setKeepsChartImage(false);
        std::vector<uint8_t> pixels = frame();
        view->setKeepsChartImage(true);
        return pixels;
    }

    CPlanet* moon = nullptr;
};

TEST_F(KeptImageFixture, AfterEveryChangeTheFrameIsTheRedrawnFrame)
{
    const SkyObjectID moonID = sky.bodyID(kMoon);
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"time", [&] { chart()->setJulianDate(chart()->mechanics().julianDate() + 0.3); }},
        {"centre", [&] { lookAtMoon(40 * kDegree, 2 * kDegree); }},
        {"field", [&] { lookAtMoon(8 * kDegree, 2 * kDegree); }},
        {"grid on", [&] { chart()->changeDocument([](ChartDocument& d) { d.showGrid = true; }); }},
        {"labels larger", [&] { chart()->changeStyle([](ChartStyle& s) { s.planetLabelFontSize *= 2; }); }},
        {"planet names off", [&] { chart()->changeDocument([](ChartDocument& d) { d.showPlanetNames = false; }); }},
        {"selection", [&] { chart()->setSelectedObject(&moonID); }},
        {"night vision", [&] { chart()->setColorStyle(int(ChartColorStyle::kRed)); }},
        {"full colour", [&] { chart()->setColorStyle(int(ChartColorStyle::kFullColor)); }},
        {"view resized",
         [&] {
             window->setBounds({0, 0, 200, 150}, 2.0);
         }},
        {"view restored",
         [&] {
             window->setBounds({0, 0, 400, 300}, 1.0);
         }},
    };
    std::vector<uint8_t> before = frame();
    // At rest the kept image is shown.
    const int drawn = view->chartFramesDrawn();
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(view->chartFramesDrawn(), drawn);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int drawnBefore = view->chartFramesDrawn();
        const int unannounced = view->unannouncedChanges();
        change.apply();
        const std::vector<uint8_t> shown = frame();
        EXPECT_GT(view->chartFramesDrawn(), drawnBefore) << "the change was seen";
        const std::vector<uint8_t> redrawn = redrawnFrame();
        EXPECT_NE(redrawn, before) << "the change shows";
        EXPECT_TRUE(shown == redrawn) << "the frame shown is the redrawn frame";
        // Kept again, the image is shown while nothing changes.
        frame();
        const int drawnAfter = view->chartFramesDrawn();
        EXPECT_TRUE(frame() == redrawn);
        EXPECT_EQ(view->chartFramesDrawn(), drawnAfter);
        EXPECT_EQ(view->unannouncedChanges(), unannounced) << "a kept image was shown for a changed chart";
        before = redrawn;
    }
}

TEST_F(KeptImageFixture, OnlyAnUnchangedChartIsNotDrawnAgain)
{
    const std::vector<uint8_t> first = frame();
    const int drawn = view->chartFramesDrawn();
    // Subviews changing (the selection marker's pulse) and frames asked for directly.
    for (int i = 0; i < 3; i++) {
        view->selectionView().setNeedsDisplay();
        fnd::RunLoop::main().runFor(1.0 / 30);
        EXPECT_TRUE(frame() == first);
    }
    EXPECT_EQ(view->chartFramesDrawn(), drawn);

    // A texture or buffer loaded or replaced anywhere in the chart: the chart is drawn again.
    FrameFingerprint::noteContentChange();
    EXPECT_TRUE(frame() == first);
    EXPECT_EQ(view->chartFramesDrawn(), drawn + 1);
    // So is a chart the view was told changed; moving, its image is not even kept.
    view->setNeedsDisplay();
    frame();
    EXPECT_EQ(view->chartFramesDrawn(), drawn + 2);
    view->startZoom(0);
    for (int i = 0; i < 2; i++) {
        view->setNeedsDisplay();
        frame();
        frame();
    }
    EXPECT_EQ(view->chartFramesDrawn(), drawn + 6);
    view->stopZoom();
}

// On the loop's clock: at rest, with real time off, the view asks for no frame in 30 s and runs no
// timer; with real time on, the clock's tick (the one timer) moves the chart's time once a second,
// and a tick draws a frame only once the sky has moved half a pixel since it was drawn, which
// here takes longer than the ten seconds watched (ChartViewRenderLoopTest has the rule).
TEST_F(KeptImageFixture, AnIdleViewDrawsNothingAndRealTimeMovesTheClockAloneAtAWideField)
{
    controller->setRealTime(false);
    frame();
    fnd::RunLoop::main().runFor(1);
    const int frames = view->frameCount(), drawn = view->chartFramesDrawn();
    const uint64_t revision = chart()->revision().value();
    fnd::RunLoop::main().runFor(30);
    EXPECT_EQ(view->frameCount(), frames) << "no frame while idle";
    EXPECT_EQ(view->chartFramesDrawn(), drawn);
    EXPECT_EQ(chart()->revision().value(), revision);
    EXPECT_EQ(fnd::RunLoop::main().scheduledTimerCount(), 0u) << "no timer runs while idle";

    controller->setRealTime(true);
    fnd::RunLoop::main().runFor(1.5);
    const int started = view->frameCount();
    const uint64_t times = chart()->revision().of(ChartRevision::kTime);
    fnd::RunLoop::main().runFor(10);
    EXPECT_EQ(chart()->revision().of(ChartRevision::kTime), times + 10);
    EXPECT_EQ(view->frameCount(), started);
    EXPECT_EQ(fnd::RunLoop::main().scheduledTimerCount(), 1u) << "the real-time clock alone";
    controller->setRealTime(false);
}

}  // namespace
