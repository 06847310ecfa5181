// Labels in crowded scenes over the default sky data (skipped when it has not been built):
// Messier 42 with the Trapezium and the Sword at a field of 4 degrees, Jupiter with its four large
// moons, and the full Moon with its named features. No two labels of a frame overlap, the selected
// nebula's label is placed before the star labels can take its place, and a planet's label starts
// at the upper right of its disc, as star and deep-sky labels do. The pictures (full colour and
// night vision) are written for a person to look at.
#include "ChartSolarSystem.h"
#include "CPlanetTextureLoader.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "MissingPeer.h"

#include <cmath>
#include <cstdio>

namespace {

using defaultsky::kDeg;

constexpr int kJupiterChartLabelScenes = 5, kMoonChartLabelScenes = 10;

class LabelScenes : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!sky_.ok()) SKIP_MISSING_PEER() << "the default sky data has not been built";
        ClearPlanetTextureIndex();
        ReadPlanetTextureIndex((defaultsky::ImageFolder() + "/SolarSystem/Index.txt").c_str());
        chart = std::make_unique<drawing::ExposedChart>(sky_.database(), defaultsky::ImageFolder().c_str());
        setViewport(kWidth, kHeight);
        sky_.lookAtOrion(chart.get(), kWidth, kHeight, 4);
        chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = 1; });
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();  // before the database it reads
        ClearPlanetTextureIndex();
    }
    CPlanet* body(int index) const { return AsPlanet(sky_.database()->getSolarSystemFile()->root()->object(index)); }
    void centreOn(int index, double fovDegrees)
    {
        CPlanet* b = body(index);
        chart->editableMechanics().computeSolarSystemObject(b);
        const Vector3 d = BodyDirection(b);
        chart->setFieldOfView(fovDegrees * kDeg);
        chart->setDisplayCenterVector(&d);
    }
    // Draws the frame in full colour and in night vision, writes both pictures, and leaves the
    // label rectangles of the full-colour frame.
    void draw(const std::string& name)
    {
        for (int style : {3, 0}) {
            drawing::Offscreen target(kWidth, kHeight);
            EXPECT_TRUE(target.complete());
            chart->setColorStyle(style);
            chart->setSkyChanged(true);
            chart->drawSkyChart();
            const pgl::Frame frame = target.read();
            GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
            const std::string file = name + (style ? "-night.png" : ".png");
            const std::string path = chartgl::ScratchFolder("label-scenes-" + file) + "/" + file;
            EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
            GImageFree(image);
            printf("label scenes: %s\n", path.c_str());
        }
    }
    // Every pair of the frame's label rectangles is apart.
    void expectNoLabelsOverlap() const
    {
        const float* r = chart->labelRects();
        const int n = chart->labelRectCount();
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) {
                const float* a = r + 4 * i;
                const float* b = r + 4 * j;
                EXPECT_FALSE(std::fabs(a[0] - b[0]) < a[2] + b[2] && std::fabs(a[1] - b[1]) < a[3] + b[3])
                    << "labels " << i << " and " << j;
            }
    }

    static constexpr int kWidth = 1024, kHeight = 768;
    defaultsky::DefaultSky sky_;
};

// Messier 42, selected, among the Trapezium, the Sword's stars and the small nebulae beside it.
// The deep-sky pass labels the selection before any star is drawn, so its label lies where its
// first free place is: the upper right of the circle just outside its symbol.
TEST_F(LabelScenes, SelectedNebulaKeepsItsPlaceAmongStarLabels)
{
    chart->setDisplayCenter(kCoordEquatorial, 83.82 * kDeg, -5.39 * kDeg, 0);
    draw("m42");
    expectNoLabelsOverlap();
    CSkyObject* m42 = chart->selectedObject();
    ASSERT_NE(m42, nullptr);
    float x, y, r;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(m42, &x, &y, &r));
    const float e = 0.7071f * (chart->screen().symbolSize / 2 + r);
    const float* box = chart->painter().labels.selectedRect;
    EXPECT_NEAR(box[0], x + e, 1);
    EXPECT_NEAR(box[1] + box[3], y - e, 1);
    EXPECT_GT(chart->labelRectCount(), 10) << "the stars and nebulae around it are labelled too";
}

// 2026 January 15: Jupiter with Io close beside its disc and the other three moons strung out
// to one side. Each label is placed around its body from the upper right; Jupiter's own label
// finds that place free. (Io's label, drawn first as Io is the farther, lies partly under
// Jupiter's disc: labels keep clear of other labels only.)
TEST_F(LabelScenes, PlanetAndMoonLabelsStartAtTheUpperRightOfTheirDiscs)
{
    chart->changeDocument([&](ChartDocument& d) { d.showGrid = 0; });
    centreOn(kJupiterChartLabelScenes, 0.4);
    draw("jupiter");
    expectNoLabelsOverlap();
    CPlanet* jupiter = body(kJupiterChartLabelScenes);
    const Vector3 d = BodyDirection(jupiter);
    float x, y;
    ASSERT_TRUE(chart->mechanics().project(&d, &x, &y));
    // Jupiter's label: the rectangle of its name's width nearest the disc.
    chart->setLabelFont("Arial", chart->style().planetLabelFontSize);
    const float width = chart->measureText("Jupiter", 0);
    const float* r = chart->labelRects();
    float left = 0, bottom = 0, best = INFINITY;
    for (int i = 0; i < chart->labelRectCount(); i++, r += 4) {
        const float l = r[0] - r[2], b = r[1] + r[3];
        if (std::fabs(2 * r[2] - width) < 0.5f && std::hypot(l - x, b - y) < best)
            best = std::hypot(l - x, b - y), left = l, bottom = b;
    }
    ASSERT_LT(best, 50);
    // On the diagonal through the upper right, beyond half a symbol from the centre.
    EXPECT_NEAR(left - x, y - bottom, 1);
    EXPECT_GT(left - x, 0.7071f * chart->screen().symbolSize / 2);
}

// The full Moon at a field of 0.8 degrees: dozens of feature names over the disc, none over
// another.
TEST_F(LabelScenes, MoonFeatureNamesDoNotOverlap)
{
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaceFeatures = 1; });
    chart->setJulianDate(2461043.92);  // 2026 January 3, full Moon
    centreOn(kMoonChartLabelScenes, 0.8);
    draw("moon");
    EXPECT_GT(chart->labelRectCount(), 20);
    expectNoLabelsOverlap();
}

}  // namespace
