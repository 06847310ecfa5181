// The frame without a GL context: which passes run, in which order, under which conditions, and
// what the frame resets and skips when nothing changed.
#include "ChartFixtures.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "TestBridge.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kDegCSkyChartFrame = 0.01745329251993889;

// A chart whose frame steps are recorded, with a telescope and eclipses the test controls.
class RecordingChart : public TestChart {
public:
    explicit RecordingChart(CSkyDatabase* database) : TestChart(database, "")
    {
        setFrameHook(
            [](void* context, const char* step) {
                auto* chart = static_cast<RecordingChart*>(context);
                chart->steps.push_back(step);
                if (chart->onStep) chart->onStep(step);
            },
            this);
    }
    std::vector<std::string> frame()
    {
        steps.clear();
        drawSkyChart();
        return steps;
    }
    bool ran(const std::string& step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
    // Position of a step in the last frame, -1 when it did not run.
    int at(const std::string& step) const
    {
        auto found = std::find(steps.begin(), steps.end(), step);
        return found == steps.end() ? -1 : int(found - steps.begin());
    }
    void placeObserverFromSun(double parsecs)
    {
        MechanicsFields::observerPosition(editableMechanics()) = {parsecs * kAUPerParsec, 0, 0};
    }
    ObjectPathCache& selectedPath() { return *selectedObjectPath(); }
    void setLabelRectCount(int count) { painter().labels.rectCount = count; }

    std::vector<std::string> steps;
    // Called after each step is recorded: a test changes the chart while a frame draws.
    std::function<void(const std::string&)> onStep;
    bool open = false, slewing = false;
    int protocol = 0;
    int eclipsesFound = 0;
    int searches = 0;

protected:
    bool telescopeIsOpen() const override { return open; }
    bool telescopeIsSlewing() const override { return slewing; }
    int telescopeProtocol() const override { return protocol; }
    int findEclipses(int kind, double from, double, int, std::vector<ChartEclipse>* out) override
    {
        searches++;
        for (int i = 0; i < eclipsesFound; i++) out->push_back({kind, from + 1});
        return eclipsesFound;
    }
    double eclipseObscurationAt(double) override { return 0.4; }
};

class Frame : public ::testing::Test {
protected:
    Frame() : chart(sky.database())
    {
        chart.setViewport(40, 0, 1064, 768, 0, 0, 0, 0);
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart.setSelectedObject(&sun);
    }
    ~Frame() override { testbridge::SetCameraFrame(0, 0, 0, nullptr); }

    chartfixtures::SkyFolder sky;
    RecordingChart chart;
};

TEST_F(Frame, FirstFrameRunsEveryStepInOrder)
{
    ASSERT_TRUE(sky.ok());
    chart.changeDocument([&](ChartDocument& d) { d.horizonStyle = 2; });
    chart.changeDocument([&](ChartDocument& d) { d.showMilkyWay = false; });
    const std::vector<std::string> expected = {
        "eclipseSearch", "reloadTextures", "updateOrbitModeViewpoint", "drawSkyBackground",
        // Horizon style 2 puts the ground under the grids.
        "drawHorizonPanorama", "drawGridsAndReferenceLines", "drawConstellations", "drawAsterisms", "drawDeepSkyImages",
        "drawHilitedObjects false", "drawDeepSkyObjects", "drawStars", "drawSolarSystem", "drawHilitedObjects true",
        "drawReferenceLine horizon", "drawCardinalPoints", "drawTelescopeTargetCircle", "drawCameraBackground"};
    EXPECT_EQ(chart.frame(), expected);
    EXPECT_FALSE(chart.skyChanged());
    EXPECT_FALSE(chart.reloadTextures());
    EXPECT_TRUE(chart.glObjectsExist());
}

TEST_F(Frame, NothingChangedSkipsTheRecomputations)
{
    chart.changeDocument([&](ChartDocument& d) { d.showSelectedObjectPath = 1; });
    chart.frame();
    EXPECT_TRUE(chart.ran("computeObjectPath"));
    EXPECT_TRUE(chart.ran("reloadTextures"));

    auto second = chart.frame();
    for (const char* skipped : {"eclipseSearch", "reloadTextures", "updateOrbitModeViewpoint", "computeObjectPath"})
        EXPECT_FALSE(chart.ran(skipped)) << skipped;
    EXPECT_TRUE(chart.ran("drawObjectPath"));  // the cached path is still drawn
    EXPECT_TRUE(chart.ran("drawStars"));

    // A new time recomputes, within a day no new eclipse search; a colour style change reloads.
    chart.setJulianDate(chart.mechanics().julianDate() + 0.5);
    chart.setColorStyle(3);
    chart.frame();
    EXPECT_TRUE(chart.ran("updateOrbitModeViewpoint"));
    EXPECT_TRUE(chart.ran("computeObjectPath"));
    EXPECT_TRUE(chart.ran("reloadTextures"));
    EXPECT_FALSE(chart.ran("eclipseSearch"));
    chart.setJulianDate(chart.mechanics().julianDate() + 1.5);
    chart.frame();
    EXPECT_TRUE(chart.ran("eclipseSearch"));
}

TEST_F(Frame, LayersReadTheStateAsTheFrameBegan)
{
    ASSERT_TRUE(sky.ok());
    chart.changeDocument([](ChartDocument& d) { d.horizonStyle = 2; });
    chart.frame();
    const uint64_t taken = chart.frameInputs().taken;
    EXPECT_EQ(chart.frameInputs().document.horizonStyle, 2);

    // Frames and reads with nothing changed copy nothing; a change is copied once.
    chart.frame();
    chart.frame();
    EXPECT_EQ(chart.frameInputs().taken, taken);
    chart.changeStyle([](ChartStyle& s) { s.planetLabelFontSize = 21; });
    chart.screen().symbolSize = 20;
    chart.frame();
    chart.frame();
    EXPECT_EQ(chart.frameInputs().taken, taken + 1);
    EXPECT_EQ(chart.frameInputs().style.planetLabelFontSize, 21);
    EXPECT_EQ(chart.frameInputs().screen.symbolSize, 20);

    // A change made while a frame draws (here once its background is drawn) is not seen by that
    // frame's later layers: the ground stays under the grids with its line on top. The next frame
    // draws it: the panorama over the sky and no line.
    uint64_t takenDuringFrame = 0;
    chart.onStep = [&](const std::string& step) {
        if (step != "drawSkyBackground") return;
        chart.changeDocument([](ChartDocument& d) { d.horizonStyle = 4; });
        takenDuringFrame = chart.frameInputs().taken;
        EXPECT_EQ(chart.frameInputs().document.horizonStyle, 2);
    };
    chart.frame();
    chart.onStep = nullptr;
    EXPECT_EQ(takenDuringFrame, taken + 1);
    EXPECT_EQ(chart.document().horizonStyle, 4);
    ASSERT_TRUE(chart.ran("drawHorizonPanorama"));
    EXPECT_LT(chart.at("drawHorizonPanorama"), chart.at("drawGridsAndReferenceLines"));
    EXPECT_TRUE(chart.ran("drawReferenceLine horizon"));

    chart.frame();
    EXPECT_GT(chart.at("drawHorizonPanorama"), chart.at("drawGridsAndReferenceLines"));
    EXPECT_FALSE(chart.ran("drawReferenceLine horizon"));
    EXPECT_EQ(chart.frameInputs().taken, taken + 2);
}

TEST_F(Frame, WithoutCataloguesNothingIsDrawn)
{
    TestChart empty(nullptr, "");
    std::vector<std::string> steps;
    empty.setFrameHook([](void* c, const char* s) { static_cast<std::vector<std::string>*>(c)->push_back(s); }, &steps);
    empty.drawSkyChart();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(empty.skyChanged());
    EXPECT_TRUE(empty.reloadTextures());
    EXPECT_FALSE(empty.glObjectsExist());
}

TEST_F(Frame, TheSkyIsDrawnWithNothingSelected)
{
    ASSERT_TRUE(sky.ok());
    // A selection whose object is not in the catalogues: the sky is drawn all the same, and the
    // passes that follow the selection (its path, its pointer, the measurement from it, a locked
    // centre) pass over it.
    SkyObjectID missing;
    ClearSkyObjectID(&missing);
    missing.file = 4000;
    missing.region = missing.index = 0;
    chart.setSelectedObject(&missing);
    ASSERT_EQ(chart.selectedObject(), nullptr);
    chart.setSelectedObjectLocked(true);
    chart.changeDocument([&](ChartDocument& d) { d.showSelectedObjectPath = 1; });
    chart.screen().showSelectionPointer = true;
    chart.setMeasureMode(true);
    chart.frame();
    for (const char* step : {"drawSkyBackground", "drawStars", "drawSolarSystem", "drawCardinalPoints"})
        EXPECT_TRUE(chart.ran(step)) << step;
    EXPECT_FALSE(chart.ran("centerOnObject"));
    EXPECT_TRUE(chart.glObjectsExist());
}

TEST_F(Frame, FrameResetsSelectionPlacementAndHighlightPaths)
{
    chart.setSelectedScreenPlace(10, chart.selectedScreenY(), chart.selectedScreenRadius());
    const float labelRect[4] = {0, 0, 5, 5};
    std::copy(labelRect, labelRect + 4, chart.painter().labels.selectedRect);
    chart.setHighlightPathsDirty(true);
    chart.setLabelRectCount(7);
    // No reference marks and no horizon, so that the frame places no label of its own.
    chart.changeDocument([&](ChartDocument& d) { d.showZenith = 0; });
    chart.changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    chart.frame();
    EXPECT_EQ(chart.selectedScreenX(), -1);
    EXPECT_EQ(chart.painter().labels.selectedRect[2], -1);
    EXPECT_EQ(chart.highlightPathsDirty(), 0);
    EXPECT_EQ(chart.labelRectCount(), 0);
    // The strip left of the viewport is filled in opaque black.
    EXPECT_EQ(chart.currentColor()[3], 1.0f);
    EXPECT_EQ(chart.currentColor()[0], 0.0f);
}

TEST_F(Frame, ProjectionPutsViewPixelsOnTheClipSquare)
{
    chart.frame();
    const double* m = chart.frameProjection().m;
    // Column-major: a view pixel (x, y, 0, 1) lands at (m0 x + m4 y + m12, m1 x + m5 y + m13).
    auto clip = [m](double x, double y) {
        return std::pair<double, double>(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
    };
    auto origin = clip(0, 0), corner = clip(1064, 768), middle = clip(532, 384);
    EXPECT_NEAR(origin.first, -1, 1e-12);
    EXPECT_NEAR(origin.second, 1, 1e-12);
    EXPECT_NEAR(corner.first, 1, 1e-12);
    EXPECT_NEAR(corner.second, -1, 1e-12);
    EXPECT_NEAR(middle.first, 0, 1e-12);
    EXPECT_NEAR(middle.second, 0, 1e-12);
}

struct HorizonCase {
    int style;
    bool before, panorama, line;  // panorama under the grids; panorama and line over the planets
};

TEST_F(Frame, HorizonStylesPlaceTheGroundAndTheLine)
{
    const HorizonCase cases[] = {
        {0, false, false, true}, {1, false, false, true}, {2, true, false, true},
        {3, false, true, true},  {4, false, true, false}, {6, false, true, false},
    };
    for (const HorizonCase& c : cases) {
        SCOPED_TRACE(c.style);
        chart.changeDocument([&](ChartDocument& d) { d.horizonStyle = c.style; });
        chart.frame();
        const int grids = chart.at("drawGridsAndReferenceLines");
        const int panorama = chart.at("drawHorizonPanorama");
        EXPECT_EQ(panorama >= 0 && panorama < grids, c.before);
        EXPECT_EQ(panorama > chart.at("drawSolarSystem"), c.panorama);
        EXPECT_EQ(chart.ran("drawReferenceLine horizon"), c.line);
    }
    // Editing the horizon altitude shows the line even with style 4 and the horizon off.
    chart.changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    chart.screen().horizonElevationEditing = true;
    chart.frame();
    EXPECT_TRUE(chart.ran("drawReferenceLine horizon"));
    EXPECT_FALSE(chart.ran("drawHorizonPanorama"));
    // Out in space (10 km up counts as away from the surface) there is no horizon.
    chart.changeDocument([&](ChartDocument& d) { d.showHorizon = 1; });
    chart.setLocation(0, 0, 10000);
    chart.frame();
    EXPECT_FALSE(chart.ran("drawReferenceLine horizon"));
    EXPECT_FALSE(chart.ran("drawCardinalPoints"));
}

TEST_F(Frame, MilkyWayAndParticleGalaxyByDistance)
{
    chart.changeDocument([&](ChartDocument& d) { d.showMilkyWay = 1; });
    chart.changeDocument([&](ChartDocument& d) { d.milkyWayParticleGalaxy = 1; });
    struct {
        double parsecs;
        bool image, particles;
    } cases[] = {{0, true, false}, {1500, true, true}, {2500, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parsecs);
        chart.placeObserverFromSun(c.parsecs);
        chart.frame();
        EXPECT_EQ(chart.ran("drawMilkyWayImage"), c.image);
        EXPECT_EQ(chart.ran("drawParticleGalaxy"), c.particles);
    }
    chart.changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 1; });
    chart.placeObserverFromSun(0);
    chart.frame();
    EXPECT_TRUE(chart.ran("drawMilkyWayOutline"));
    EXPECT_FALSE(chart.ran("drawMilkyWayImage"));
}

TEST_F(Frame, GraphModeNeedsARectangle)
{
    chart.setGraphMode(true);
    chart.setGraphRect(10, 10, 300, 0);
    chart.frame();
    EXPECT_FALSE(chart.ran("drawAltitudeGraph"));
    EXPECT_TRUE(chart.ran("drawStars"));
    chart.setGraphRect(10, 10, 300, 200);
    chart.frame();
    EXPECT_TRUE(chart.ran("drawAltitudeGraph"));
    EXPECT_FALSE(chart.ran("drawStars"));
    EXPECT_TRUE(chart.ran("drawCameraBackground"));  // in both content modes
}

TEST_F(Frame, CameraFrameNarrowsTheFieldAndReplacesTheGround)
{
    // A 16 x 9 frame has the proportions of 1920 x 1080.
    static const std::vector<unsigned char> pixels(16 * 9 * 4, 128);
    testbridge::SetCameraFrame(60, 16, 9, pixels.data());
    chart.changeDocument([&](ChartDocument& d) { d.showMilkyWay = 1; });
    chart.changeDocument([&](ChartDocument& d) { d.horizonStyle = 2; });
    const float ground[3] = {0.2f, 0.3f, 0.1f};
    std::copy(ground, ground + 3, chart.style().horizonColor);
    chart.frame();
    EXPECT_NEAR(chart.mechanics().getDisplayFOV(), 33.75 * kDegCSkyChartFrame, 1e-7);  // the frame's ratio is a float
    EXPECT_FALSE(chart.ran("drawMilkyWayImage"));
    // No early ground; over the planets the ground and then the line; the camera image last.
    EXPECT_GT(chart.at("drawHorizonPanorama"), chart.at("drawSolarSystem"));
    EXPECT_GT(chart.at("drawReferenceLine horizon"), chart.at("drawHorizonPanorama"));
    EXPECT_GT(chart.at("drawCameraBackground"), chart.at("drawTelescopeTargetCircle"));
    EXPECT_EQ(chart.document().horizonStyle, 2);
    EXPECT_EQ(chart.style().horizonColor[0], 0.2f);
    EXPECT_EQ(chart.document().showHorizonGlow, 1);

    // A camera field with no frame size leaves the chart's field as it was.
    testbridge::SetCameraFrame(60, 0, 0, nullptr);
    chart.setFieldOfView(20 * kDegCSkyChartFrame);
    chart.frame();
    EXPECT_NEAR(chart.mechanics().getDisplayFOV(), 20 * kDegCSkyChartFrame, 1e-12);
}

TEST_F(Frame, ColourStyleFilters)
{
    const struct {
        int style;
        bool invert, night;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        chart.setColorStyle(c.style);
        chart.frame();
        EXPECT_EQ(chart.ran("invertChartColors"), c.invert);
        EXPECT_EQ(chart.ran("applyNightVisionFilter"), c.night);
        if (c.invert && c.night) {
            EXPECT_LT(chart.at("invertChartColors"), chart.at("applyNightVisionFilter"));
        }
    }
}

TEST_F(Frame, ColourStyleReloadsTexturesOnlyAcrossFullColour)
{
    chart.frame();
    const struct {
        int from, to;
        bool reload;
    } cases[] = {{0, 3, true}, {3, 4, false}, {4, 0, true}, {0, 0, false}};
    for (const auto& c : cases) {
        chart.setColorStyle(c.from);
        chart.frame();
        chart.setColorStyle(c.to);
        EXPECT_EQ(chart.reloadTextures(), c.reload) << c.from << " -> " << c.to;
    }
}

TEST_F(Frame, SelectionPointerAndMeasurement)
{
    chart.screen().showSelectionPointer = true;
    chart.frame();  // the chart is in motion after construction
    EXPECT_FALSE(chart.ran("drawSelectionPointer"));
    chart.screen().chartInMotion = false;
    chart.setMeasureMode(true);
    chart.frame();
    EXPECT_TRUE(chart.ran("drawSelectionPointer"));
    EXPECT_TRUE(chart.ran("drawMeasurement"));
    // On the phone dock the guide arrow replaces the pointer.
    CTelescope scope;
    chart.setTelescope(&scope);
    chart.protocol = 93;
    chart.frame();
    EXPECT_TRUE(chart.ran("drawScopeGuideArrow"));
    EXPECT_FALSE(chart.ran("drawSelectionPointer"));
    chart.setTelescope(nullptr);
}

TEST_F(Frame, TelescopeMarkerAndSkyImage)
{
    CTelescope scope;
    chart.frame();
    EXPECT_FALSE(chart.ran("drawTelescopeMarker"));  // no telescope
    chart.setTelescope(&scope);
    chart.frame();
    EXPECT_FALSE(chart.ran("drawTelescopeMarker"));  // not connected
    chart.open = true;
    chart.screen().showTelescopeTargetArrow = true;
    chart.frame();
    EXPECT_TRUE(chart.ran("drawTelescopeMarker"));
    EXPECT_GT(chart.at("drawTelescopeTargetArrow"), chart.at("drawTelescopeTargetCircle"));

    // Drawn while disconnected, the marker stands at the display centre, in J2000.
    chart.open = false;
    chart.screen().scopeDrawWhenDisconnected = true;
    chart.setDisplayCenterLonLatSystem(kCoordFundamental, 1.25, 0.5);
    chart.frame();
    EXPECT_TRUE(chart.ran("drawTelescopeMarker"));
    EXPECT_NEAR(chart.telescopeState().ra, 1.25, 1e-12);
    EXPECT_NEAR(chart.telescopeState().dec, 0.5, 1e-12);
    chart.setTelescope(nullptr);
}

TEST_F(Frame, LockedSelectionIsCentredBeforeTheBackground)
{
    chart.frame();
    EXPECT_FALSE(chart.ran("drawMeteors"));  // only for a meteor shower
    EXPECT_FALSE(chart.ran("centerOnObject"));
    chart.setSelectedObjectLocked(true);
    chart.frame();
    EXPECT_LT(chart.at("centerOnObject"), chart.at("drawSkyBackground"));
}

TEST_F(Frame, ListedEclipsesAreSearchedAgainEveryFrame)
{
    chart.eclipsesFound = 1;
    chart.frame();
    EXPECT_EQ(chart.searches, 1);
    EXPECT_EQ(chart.eclipseObscuration(), 0.4);
    EXPECT_EQ(chart.solarEclipses().size(), 1u);
    EXPECT_EQ(chart.eclipseSearchJD(), chart.mechanics().julianDate());
    chart.frame();
    EXPECT_EQ(chart.searches, 2);
    chart.eclipsesFound = 0;
    chart.frame();
    chart.frame();
    EXPECT_EQ(chart.searches, 3);  // nothing listed any more: no search within the day
    EXPECT_EQ(chart.eclipseObscuration(), 0.0);
}

}  // namespace
