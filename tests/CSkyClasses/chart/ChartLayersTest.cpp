// The chart's layers: a layer drawn with the pen computes in update() (projection, colours, label
// measuring and placement) without drawing anything, and its draw() then draws exactly the
// picture its pass draws when run at once.
#include "ChartLayers.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "MissingPeer.h"
#include "TestChart.h"

#include <cstring>
#include <functional>

namespace {

using defaultsky::kDeg;
// The viewport and the offscreen target both take this size, so pixel (128, 128) is the middle of
// the view in either.
constexpr int kSize = 256;

// The using declarations make these passes public here, so the scene and at-once lambdas can call
// them directly on the chart.
struct LayerChart : drawing::ExposedChart {
    using ExposedChart::ExposedChart;
    using TestChart::centerOnObject;
    using TestChart::drawGridsAndReferenceLines;
    using TestChart::drawHilitedObjects;
    using TestChart::drawMeasurement;
    using TestChart::drawMilkyWayOutline;
    using TestChart::drawObjectPath;
};

// Matches the whole name exactly and returns the chart's own layer, not a copy. An unknown name
// gives null, which the test asserts on, so a renamed layer fails instead of being passed over.
ChartLayers::Layer* FindLayer(TestChart& chart, const char* name)
{
    ChartLayers& layers = chart.layers();
    for (int i = 0; i < layers.count(); i++)
        if (strcmp(layers.at(i).name(), name) == 0) return &layers.at(i);
    return nullptr;
}

// Alpha is left out: the test clears to opaque black, so an untouched pixel still has a non-zero
// fourth byte.
bool AllBlack(const pgl::Frame& frame)
{
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        if (frame.rgba[i] || frame.rgba[i + 1] || frame.rgba[i + 2]) return false;
    return true;
}

int LitPixels(const pgl::Frame& frame)
{
    int lit = 0;
    // The || chain is evaluated before the +=, so a pixel adds 0 or 1 however bright it is: (0, 3,
    // 200) counts once.
    for (size_t i = 0; i < frame.rgba.size(); i += 4) lit += frame.rgba[i] || frame.rgba[i + 1] || frame.rgba[i + 2];
    return lit;
}

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the shader program and the chart's drawing need a current context.
        if (!chartgl::MakeCurrent()) SKIP_MISSING_PEER() << "no OpenGL ES context";
        ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), false), 0u);
        ASSERT_TRUE(sky.ok());
        chart = std::make_unique<LayerChart>(sky.database(), "");
        chart->setViewport(0, 0, kSize, kSize, 0, 0, 0, 0);
        chart->setLocation(-3.5 * kDeg, 42.0 * kDeg, 700);
        chart->setDrawHook(&drawing::DrawLog::Record, &log);
    }
    // Also runs after a skipped or failed SetUp, when chart is still null. The hook has to go here
    // because members are destroyed in reverse order: log goes before chart, which would otherwise
    // keep a pointer to a dead log.
    void TearDown() override
    {
        if (chart) chart->setDrawHook(nullptr, nullptr);
    }

    chartfixtures::SkyFolder sky;
    std::unique_ptr<LayerChart> chart;
    drawing::DrawLog log;
};

TEST_F(Layers, PenLayersComputeInUpdateAndDrawThePassPictureInDraw)
{
    // Each case names a layer, sets up what makes it visible, and calls the pass whose picture the
    // layer must reproduce.
    struct Case {
        const char* layer;
        std::function<void(LayerChart&)> scene;
        std::function<void(LayerChart&)> atOnce;
    } cases[] = {
        {"drawGridsAndReferenceLines",
         [](LayerChart& c) {
             c.changeDocument([&](ChartDocument& d) { d.showGrid = true; });
             c.changeDocument([&](ChartDocument& d) { d.gridEquatorial = true; });
         },
         [](LayerChart& c) { c.drawGridsAndReferenceLines(); }},
        {"draw milky way",
         [](LayerChart& c) {
             c.changeDocument([&](ChartDocument& d) { d.showMilkyWay = true; });
             c.changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 1; });
         },
         [](LayerChart& c) { c.drawMilkyWayOutline(); }},
        {"drawObjectPath",
         [](LayerChart& c) {
             SkyObjectID sun;
             MakeSunSkyObjectID(&sun);
             c.setSelectedObject(&sun);
             c.changeDocument([&](ChartDocument& d) { d.showSelectedObjectPath = true; });
         },
         [](LayerChart& c) { c.drawObjectPath(c.selectedObject(), c.selectedObjectPath(), true); }},
        {"drawHilitedObjects true",
         [](LayerChart& c) {
             SkyObjectID sun;
             MakeSunSkyObjectID(&sun);
             c.setHighlightedObjects(&sun, 1);
             c.changeDocument([&](ChartDocument& d) { d.showHighlightedObjectCircles = true; });
             c.changeDocument([&](ChartDocument& d) { d.showHighlightedObjectLabels = true; });
         },
         [](LayerChart& c) { c.drawHilitedObjects(true); }},
        {"drawMeasurement",
         [](LayerChart& c) {
             SkyObjectID sun;
             MakeSunSkyObjectID(&sun);
             c.setSelectedObject(&sun);
             // The target below is pixel (188, 168), about 72 pixels from the centre, which leaves
             // a line long enough to be compared.
             c.setMeasureMode(true);
             // The Sun stands at the centre.
             c.setMeasureTargetAt(kSize / 2 + 60, kSize / 2 + 40);
         },
         [](LayerChart& c) { c.drawMeasurement(); }},
    };
    // The cases share one chart and no scene is undone, so settings pile up from case to case. The
    // comparison still holds, since both pictures of a case are drawn from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        ChartLayers::Layer* layer = FindLayer(*chart, c.layer);
        ASSERT_NE(layer, nullptr);
        // The sky over Spain centred on the Sun, with the scene's layer turned on; a frame computes
        // what the layers before it give it (magnitude limits, sky colour).
        drawing::Offscreen target(kSize, kSize);
        // The date is set before centring because the Sun's place depends on it.
        chart->setJulianDate(2461264.5);
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart->centerOnObject(&sun);
        chart->setFieldOfView(60 * kDeg);
        chart->drawSkyChart();
        c.scene(*chart);
        chart->drawSkyChart();
        const ChartLayers::Frame frame;
        ASSERT_TRUE(layer->shown(*chart, frame));

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The full frame above left its own label rectangles and logged draws, which would be
        // counted with the pass's.
        chart->clearLabelRects();
        log.draws.clear();
        c.atOnce(*chart);
        const pgl::Frame atOnce = target.read();
        const int labelsAtOnce = chart->labelRectCount();
        const size_t drawsAtOnce = log.draws.size();
        // Without this, a pass that drew nothing would match an equally empty layer and the case
        // would prove nothing.
        EXPECT_GT(LitPixels(atOnce), 50);

        // Reuses the clear colour set above. The first picture has already been read back, so the
        // target can be wiped.
        glClear(GL_COLOR_BUFFER_BIT);
        chart->clearLabelRects();
        log.draws.clear();
        layer->update(*chart, chart->painter(), frame);
        // Computed, labels measured and placed, nothing drawn.
        EXPECT_TRUE(log.draws.empty());
        EXPECT_TRUE(AllBlack(target.read()));
        EXPECT_EQ(chart->labelRectCount(), labelsAtOnce);
        layer->draw(*chart, chart->painter(), frame);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(log.draws.size(), drawsAtOnce);
        // The same count as after update(): draw() must not place the labels a second time.
        EXPECT_EQ(chart->labelRectCount(), labelsAtOnce);
        const pgl::Frame layered = target.read();
        // Byte for byte, alpha included, with no tolerance.
        EXPECT_TRUE(layered.rgba == atOnce.rgba);
        drawing::SavePicture(layered, std::string("layer-") + c.layer);
    }
}

}  // namespace
