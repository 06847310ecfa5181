// A table of whole frames over the default sky data (skipped when it has not been built): night
// and day, twilight, a total solar eclipse, a view from orbit, the grids, dense labels, deep sky,
// planets close up and the colour styles, each drawn twice on a chart of its own (the second frame with the
// sky unchanged, so that what a frame keeps for the next is drawn too) and saved as PNG files.
//
// With ZENITHARA_FRAME_PICTURES set to a folder, a picture missing there is written there and a
// picture present there must be the same file byte for byte: run once on a tree to keep its
// pictures, then on a changed tree to show that the change draws the very same pixels.
#include "DefaultSky.h"
#include "DrawingFixture.h"
#include "FrameImage.h"
#include "GImage.h"
#include "MissingPeer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using defaultsky::kDeg;

constexpr int kWidthChartFramePictures = 640, kHeightChartFramePictures = 480;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FramePictures : public drawing::ChartDrawing {
protected:
    void SetUp() override
    {
        ChartDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!sky_.ok()) SKIP_MISSING_PEER() << "the default sky data has not been built";
    }
    // A new chart over the default sky, looking at Orion.
    void newChart()
    {
        chart = std::make_unique<drawing::ExposedChart>(sky_.database(), defaultsky::ImageFolder().c_str());
        setViewport(kWidthChartFramePictures, kHeightChartFramePictures);
        const std::string shaders = chartgl::SourceShaderFolder();
        chart->sunRenderer().setShaderPath(shaders);
        chart->shadowRenderer().setShaderPath(shaders);
        sky_.lookAtOrion(chart.get(), kWidthChartFramePictures, kHeightChartFramePictures, 40);
    }
    void TearDown() override
    {
        ChartDrawing::TearDown();
        chart.reset();  // before the database it reads
    }

    // A body of the solar-system catalogue by its name.
    SkyObjectID body(const char* name) const
    {
        CSkyDataFile* file = sky_.database()->getSolarSystemFile();
        CSkyDataRegion* root = file->root();
        if (!root->isLoaded()) file->loadRegion(root);
        for (uint32_t i = 0; i < root->objectCount(); i++) {
            char text[64];
            if (std::string(root->object(i)->getName(text, sizeof text)) == name) {
                SkyObjectID id;
                sky_.database()->makeSkyObjectID(&id, kSolarSystemFile, 0, uint16_t(i), root->object(i));
                return id;
            }
        }
        ADD_FAILURE() << "no body " << name;
        return {};
    }

    // A ground view from 40 degrees north looking at an azimuth and altitude (degrees).
    void groundView(double jd, double azimuth, double altitude, double fov)
    {
        chart->setLocation(0.0, 40 * kDeg, 100);
        chart->setJulianDate(jd);
        chart->setDisplayCoordSystem(kCoordHorizon);
        chart->setProjection(kProjectionStereographic);
        chart->setFieldOfView(fov * kDeg);
        chart->setDisplayCenter(kCoordHorizon, azimuth * kDeg, altitude * kDeg, 0);
        chart->changeDocument([&](ChartDocument& d) { d.showHorizon = 1; });
        chart->changeDocument([&](ChartDocument& d) { d.showMilkyWay = 1; });
    }
    // Centres the view on a body (in the current display system) at a field of view (degrees).
    void centreOnBody(const char* name, double fov)
    {
        const SkyObjectID id = body(name);
        chart->setSelectedObject(&id);
        CSkyObject* object = chart->selectedObject();
        ASSERT_NE(object, nullptr) << name;
        chart->editableMechanics().computeSolarSystemObject(object);
        double p[3];
        object->getPosition(p);
        const Vector3 j2000 = {p[0], p[1], p[2]};
        chart->setFieldOfView(fov * kDeg);
        chart->setDisplayCenterVector(&j2000);
    }

    // Draws the frame into a picture and saves it; compares it with or keeps it in the folder of
    // kept pictures when there is one.
    void drawAndKeep(const std::string& name)
    {
        drawing::Offscreen target(kWidthChartFramePictures, kHeightChartFramePictures);
        ASSERT_TRUE(target.complete());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        chart->drawSkyChart();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
        const pgl::Frame frame = target.read();
        ASSERT_FALSE(frame.empty());
        size_t differing = 0;
        for (size_t i = 4; i < frame.rgba.size(); i++) differing += frame.rgba[i] != frame.rgba[i % 4];
        EXPECT_GT(differing, 0u) << name << ": an empty picture";

        const std::string path = drawing::SavePicture(frame, name);
        const char* kept = getenv("ZENITHARA_FRAME_PICTURES");
        if (!kept || !*kept) return;
        const std::string reference = std::string(kept) + "/" + name + ".png";
        if (!std::filesystem::exists(reference)) {
            std::filesystem::copy_file(path, reference);
            return;
        }
        EXPECT_TRUE(ReadFile(path) == ReadFile(reference)) << name << " differs from " << reference;
    }

    struct Scene {
        const char* name;
        std::function<void()> set;
    };
    void run(const std::vector<Scene>& scenes)
    {
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(scene.name);
            newChart();
            scene.set();
            drawAndKeep(std::string(scene.name) + "-1");
            drawAndKeep(std::string(scene.name) + "-2");
        }
    }

    defaultsky::DefaultSky sky_;
};

TEST_F(FramePictures, SkyFromTheGround)
{
    run({
        {"night-orion", [] {}},
        {"night-south", [&] { groundView(2461056.4167, 180, 35, 100); }},
        {"day-south",
         [&] {
             groundView(2461056.0, 180, 25, 100);
             chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 1; });
         }},
        {"twilight-west",
         [&] {
             groundView(2461055.73, 250, 10, 90);
             chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 1; });
             chart->changeDocument([&](ChartDocument& d) { d.showPlanetOrbits = 1; });
         }},
        {"eclipse-2024",
         [&] {
             chart->setLocation(-96.797 * kDeg, 32.777 * kDeg, 140);
             chart->setJulianDate(2460409.2795);  // 2024 April 8, 18:42:29 UT, in totality
             chart->setDisplayCoordSystem(kCoordHorizon);
             chart->changeDocument([&](ChartDocument& d) { d.showHorizon = 1; });
             chart->changeDocument([&](ChartDocument& d) { d.showDaylight = 1; });
             centreOnBody("Sun", 3);
         }},
    });
}

TEST_F(FramePictures, MarksLabelsAndDeepSky)
{
    run({
        {"grids",
         [&] {
             chart->changeDocument([&](ChartDocument& k) {
                 chart->setFieldOfView(90 * kDeg);
                 k.showGrid = 1;
                 k.gridEcliptic = 1;
                 k.gridGalactic = 1;
                 k.showCelestialEquator = k.showCelestialEquatorTicks = 1;
                 k.showEcliptic = k.showEclipticTicks = 1;
                 k.showGalacticEquator = 1;
                 k.showCelestialPoles = k.showEclipticPoles = k.showGalacticPoles = 1;
                 k.showEquinoxMarkers = k.showSolsticeMarkers = 1;
             });
         }},
        {"labels",
         [&] {
             chart->changeDocument([&](ChartDocument& k) {
                 chart->setFieldOfView(100 * kDeg);
                 k.starNameDensity = 1.0f;
                 k.showConstellationsModern = 1;
                 k.showAsterisms = k.showAsterismNames = 1;
                 k.showMilkyWay = 1;
                 k.showPlanetNames = 1;
             });
         }},
        {"deep-sky-andromeda",
         [&] {
             chart->setDisplayCenter(kCoordEquatorial, 10.7 * kDeg, 41.3 * kDeg, 0);
             chart->setFieldOfView(6 * kDeg);
             chart->setDeepSkyMagLimit(14);
             chart->setStarMagLimit(11);
             chart->changeDocument([&](ChartDocument& d) { d.showDeepSkyImages = 1; });
         }},
        {"hr-diagram",
         [&] {
             chart->changeDocument([&](ChartDocument& k) {
                 k.showHRDiagram = 1;
                 k.hrDiagramRegionLabels = 1;
             });
             chart->setHRDiagramRect(false, 0.55f, 0.05f, 0.42f, 0.5f);
         }},
    });
}

TEST_F(FramePictures, SolarSystemAndStyles)
{
    run({
        {"jupiter-close",
         [&] {
             chart->setJulianDate(2461056.4167);
             centreOnBody("Jupiter", 0.03);
         }},
        {"saturn-close",
         [&] {
             chart->setJulianDate(2461056.4167);
             centreOnBody("Saturn", 0.03);
         }},
        {"moon-close",
         [&] {
             chart->setJulianDate(2461060.2);
             chart->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaceFeatures = 1; });
             centreOnBody("Moon", 1);
         }},
        {"orbit-earth",
         [&] {
             const SkyObjectID earth = body("Earth");
             chart->editableMechanics().setHomeObjectID(&earth);
             chart->editableMechanics().setHomeOffset(0, 0, 3e-4);
             chart->setJulianDate(2461056.4167);
             chart->setDisplayCoordSystem(kCoordEquatorial);
             centreOnBody("Earth", 30);
             chart->setSelectedObjectLocked(true);
         }},
        {"night-vision", [&] { chart->setColorStyle(3); }},
        {"inverted-grey", [&] { chart->setColorStyle(2); }},
    });
}

}  // namespace
