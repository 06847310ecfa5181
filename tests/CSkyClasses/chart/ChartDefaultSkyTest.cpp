// A whole frame over the default sky data (skipped when it has not been built): the Orion field
// with its named stars, Messier 42, Orion's figure and boundary and their labels. Checked by what
// the picture must show; the picture is written for a person to look at.
#include "CConstellation.h"
#include "Constellations.h"
#include "CStar.h"
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "MissingPeer.h"
#include "TestChart.h"

#include <cstdio>

namespace {

using defaultsky::kDeg;

class DefaultSkyFrame : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!sky_.ok()) SKIP_MISSING_PEER() << "the default sky data has not been built";
        chart = std::make_unique<drawing::ExposedChart>(sky_.database(), defaultsky::ImageFolder().c_str());
        setViewport(kWidth, kHeight);
        sky_.lookAtOrion(chart.get(), kWidth, kHeight, 40);
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();  // before the database it reads
    }
    pgl::Frame draw(const char* name)
    {
        drawing::Offscreen target(kWidth, kHeight);
        EXPECT_TRUE(target.complete());
        chart->drawSkyChart();
        pgl::Frame frame = target.read();
        GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
        const std::string path = chartgl::ScratchFolder("default-sky") + "/" + name;
        EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
        GImageFree(image);
        printf("default sky: %s\n", path.c_str());
        return frame;
    }
    bool place(const Vector3& v, float* x, float* y) const
    {
        return chart->mechanics().project(&v, x, y) && chart->mechanics().isOnScreen(*x, *y);
    }
    static Vector3 direction(CSkyObject* object)
    {
        double p[3];
        object->getPosition(p);
        return {p[0], p[1], p[2]};
    }
    // Brightest channel sum within half pixels of (x, y).
    static int brightest(const pgl::Frame& frame, float x, float y, int half)
    {
        int best = 0;
        for (int j = int(y) - half; j <= int(y) + half; j++)
            for (int i = int(x) - half; i <= int(x) + half; i++)
                if (const uint8_t* p = frame.pixel(i, j)) best = std::max(best, p[0] + p[1] + p[2]);
        return best;
    }

    static constexpr int kWidth = 1024, kHeight = 768;
    defaultsky::DefaultSky sky_;
};

// The chart with its star pass's source switchable: the regions' star arrays or the walk over
// their objects.
struct SwitchableStarsChart : drawing::ExposedChart {
    using drawing::ExposedChart::ExposedChart;
    void setStarArrays(bool on) { layers().stars.state.useArrays = on; }
};

// The star pass from the regions' star arrays draws the very pixels of the walk over the objects,
// frame after frame: two charts over two databases of the same data, one placing its stars from
// the arrays and one walking the objects, are shown the Orion field, the same field in 2150 with
// double stars and their orbits, and a wide stereographic sky around the celestial pole out to
// the projection's edge, two frames each (the first after each change of date and view).
TEST_F(DefaultSkyFrame, StarArraysDrawThePixelsOfTheObjectWalk)
{
    defaultsky::DefaultSky second;
    ASSERT_TRUE(second.ok());
    SwitchableStarsChart walk(second.database(), defaultsky::ImageFolder().c_str());
    walk.setStarArrays(false);
    second.lookAtOrion(&walk, kWidth, kHeight, 40);
    struct Scene {
        const char* name;
        double jd;
        int projection;
        double lon, lat, fov;  // degrees
        float limit;
        bool doubleStars;
    };
    const Scene scenes[] = {
        {"orion", 2461056.4167, kProjectionStereographic, 83.8, 1.0, 40, 9, false},
        {"orion-2150", 2506497.5, kProjectionGnomonic, 83.8, 1.0, 40, 8, true},
        {"pole", 2461056.4167, kProjectionStereographic, 30, 88, 160, 7, false},
    };
    for (const Scene& scene : scenes)
        for (int frame = 0; frame < 2; frame++) {
            SCOPED_TRACE(std::string(scene.name) + (frame ? ", second frame" : ", first frame"));
            pgl::Frame frames[2];
            for (int arrays : {1, 0}) {
                TestChart* c = arrays ? chart.get() : &walk;
                if (frame == 0) {
                    c->setJulianDate(scene.jd);
                    c->setProjection(scene.projection);
                    c->setFieldOfView(scene.fov * kDeg);
                    c->setDisplayCenter(kCoordEquatorial, scene.lon * kDeg, scene.lat * kDeg, 0);
                    c->setStarMagLimit(scene.limit);
                    c->changeDocument([&](ChartDocument& d) { d.showDoubleStars = scene.doubleStars; });
                }
                c->setSkyChanged(true);
                drawing::Offscreen target(kWidth, kHeight);
                ASSERT_TRUE(target.complete());
                c->drawSkyChart();
                frames[arrays] = target.read();
                ASSERT_FALSE(frames[arrays].empty());
                if (arrays) {
                    EXPECT_GT(c->starsDrawn(), 500u);
                }
            }
            ASSERT_EQ(frames[0].rgba.size(), frames[1].rgba.size());
            size_t differing = 0;
            for (size_t i = 0; i < frames[0].rgba.size(); i++) differing += frames[0].rgba[i] != frames[1].rgba[i];
            EXPECT_EQ(differing, 0u) << "bytes";
            if (frame == 1) {
                GImage* image = GImageFromRGBAFrame(kWidth, kHeight, frames[1].rgba.data());
                const std::string path = chartgl::ScratchFolder("default-sky") + "/" + scene.name + "-arrays.png";
                EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
                GImageFree(image);
                printf("default sky: %s\n", path.c_str());
            }
        }
}

TEST_F(DefaultSkyFrame, OrionFieldShowsItsStarsNebulaFigureAndBoundary)
{
    const pgl::Frame frame = draw("orion.png");
    ASSERT_FALSE(frame.empty());

    // Betelgeuse (HR 2061) and Rigel (HR 1713): the brightest pixel near each lies on its place.
    for (int hr : {2061, 1713}) {
        CStar* star = sky_.database()->getStarByHRNumber(hr);
        ASSERT_NE(star, nullptr) << hr;
        chart->editableMechanics().computeStar(star);
        float x, y;
        ASSERT_TRUE(place(direction(star), &x, &y)) << hr;
        // A bright star's core is saturated: the middle of the brightest pixels, looked for no
        // farther than the core reaches, where no white label text can tie with it.
        int best = -1, ties = 0;
        double sx = 0, sy = 0;
        for (int j = int(y) - 3; j <= int(y) + 3; j++)
            for (int i = int(x) - 3; i <= int(x) + 3; i++) {
                const uint8_t* p = frame.pixel(i, j);
                const int v = p ? p[0] + p[1] + p[2] : -1;
                if (v > best) best = v, sx = sy = 0, ties = 0;
                if (v == best) sx += i, sy += j, ties++;
            }
        const double bx = sx / ties, by = sy / ties;
        EXPECT_GT(best, 600) << hr;
        EXPECT_LE(std::fabs(bx + 0.5f - x), 1.5f) << hr;
        EXPECT_LE(std::fabs(by + 0.5f - y), 1.5f) << hr;
    }

    // Messier 42, selected: its square outline runs through the point one radius east of it.
    CSkyObject* m42 = chart->selectedObject();
    ASSERT_NE(m42, nullptr);
    float mx, my, mr;
    ASSERT_TRUE(chart->deepSkyScreenGeometry(m42, &mx, &my, &mr));
    EXPECT_GT(brightest(frame, mx - mr, my + mr / 2, 1) + brightest(frame, mx + mr, my + mr / 2, 1), 100);

    // The figure: the middle of its first stroke; the boundary: the middle of an edge.
    int orion = -1;
    for (int i = 0; i < kConstellationCount; i++)
        if (std::string(GetConstellationAbbreviation(i)) == "Ori") orion = i;
    const int16_t* figure = GetConstellationFigure(orion);
    ASSERT_LT(figure[0], 0);
    ASSERT_GT(figure[1], 0);
    Vector3 ends[2];
    for (int k = 0; k < 2; k++) {
        CStar* star = sky_.database()->getStarByHRNumber(std::abs(figure[k]));
        ASSERT_NE(star, nullptr);
        chart->editableMechanics().computeStar(star);
        ends[k] = direction(star);
    }
    Vector3 middle = {(ends[0].x + ends[1].x) / 2, (ends[0].y + ends[1].y) / 2, (ends[0].z + ends[1].z) / 2};
    VectorNormalize(&middle);
    float fx, fy;
    ASSERT_TRUE(place(middle, &fx, &fy));
    EXPECT_GT(brightest(frame, fx, fy, 1), 60) << "figure line";

    CConstellation* c = chart->constellationByNumber(orion + 1);
    ASSERT_NE(c, nullptr);
    int edgesSeen = 0, edgesOnScreen = 0;
    for (int i = 0; i + 1 < c->getPointCount(); i++) {
        double a[3], b[3];
        c->getPoint(i, a);
        c->getPoint(i + 1, b);
        float ax, ay, bx, by;
        if (!place({a[0], a[1], a[2]}, &ax, &ay) || !place({b[0], b[1], b[2]}, &bx, &by)) continue;
        if (std::hypot(bx - ax, by - ay) < 20) continue;
        edgesOnScreen++;
        edgesSeen += brightest(frame, (ax + bx) / 2, (ay + by) / 2, 1) > 60;
    }
    ASSERT_GT(edgesOnScreen, 2);
    EXPECT_GE(edgesSeen, edgesOnScreen - 1) << "boundary edges (one may lie under a label)";
}

TEST_F(DefaultSkyFrame, HRDiagramPlotsTheStarsOfTheChart)
{
    chart->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyX = 0; });  // B-V
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramPropertyY = 0; });  // absolute magnitude
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramRegionLabels = 1; });
    chart->changeDocument([&](ChartDocument& d) { d.hrDiagramLuminosityClass = 8; });
    chart->setHRStarScale(0.55f);
    chart->setHRDiagramRect(false, 0.55f, 0.05f, 0.42f, 0.5f);
    ASSERT_TRUE(chart->hasHRDiagramRect());
    const pgl::Frame frame = draw("hr-diagram.png");
    float l, t, w, h;
    chart->getHRDiagramRect(true, &l, &t, &w, &h);
    EXPECT_TRUE(chart->isPointInHRDiagram(l, t));
    EXPECT_FALSE(chart->isPointInHRDiagram(l + w, t)) << "the right edge is outside";

    // Betelgeuse (B-V 1.85, absolute magnitude about -5.5) is plotted where its values map.
    CStar* betelgeuse = sky_.database()->getStarByHRNumber(2061);
    ASSERT_NE(betelgeuse, nullptr);
    float x, y;
    ASSERT_TRUE(chart->hrStarPoint(betelgeuse, &x, &y));
    EXPECT_GT(brightest(frame, x, y, 1), 300);
    float ex, ey;
    chart->mapToHRDiagram(betelgeuse->getColorIndex(), betelgeuse->getAbsoluteMagnitude(), &ex, &ey);
    EXPECT_FLOAT_EQ(x, ex);

    // Plenty of stars inside the plot area.
    int lit = 0;
    for (int j = int(t) + 2; j < int(t + h) - 32; j++)
        for (int i = int(l) + 36; i < int(l + w) - 2; i++)
            if (const uint8_t* p = frame.pixel(i, j); p && p[0] + p[1] + p[2] > 150) lit++;
    EXPECT_GT(lit, 200);
}

}  // namespace
