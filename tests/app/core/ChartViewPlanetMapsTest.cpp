// A larger surface map decoded in the background reaches the window: the decoder's redraw
// request unpauses the view's display link from the decoder's thread, and the next refresh of the
// loop (on its virtual clock) draws a frame that uploads the map on the drawing thread. The image
// folder lacks the size the disc asks for, as the default sky data did: the next larger map must
// be the one decoded, or nothing ever arrives.
#include "AppCoreFixture.h"

#include "ChartSolarSystem.h"
#include "CPlanetTextureLoader.h"
#include "GImage.h"
#include "TestChart.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using appfixture::ChartViewFixture;
using appfixture::kDegree;

constexpr int kMoon = 10;

void WriteMap(const std::string& path, int w, uint8_t red)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    GImage* image = GImageNew(w, w / 2, 32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < w / 2; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = image->pixels + size_t(y) * image->rowBytes + 4 * x;
            p[0] = red, p[1] = 90, p[2] = 90, p[3] = 255;
        }
    ASSERT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
}

// The file names of the body's loaded maps.
std::vector<std::string> LoadedMaps(CSkyObject* body)
{
    std::vector<std::string> names;
    if (BodyRenderRecord* record = TestChart::bodyRecord(body))
        for (const PlanetTextureSlot& slot : record->slots)
            if (slot.fileName[0] && TextureIsLoaded(&slot.texture)) names.push_back(slot.fileName);
    return names;
}

std::atomic<int> gWakesFromOtherThreads{0};
void CountWake(void*)
{
    if (!fnd::RunLoop::isMainThread()) ++gWakesFromOtherThreads;
}

TEST_F(ChartViewFixture, AMapDecodedInTheBackgroundIsDrawnByTheNextFrame)
{
    const std::string folder = testing::TempDir() + "chart-view-maps";
    std::filesystem::remove_all(folder);
    WriteMap(folder + "/SolarSystem/p128/Moon.jpg", 128, 120);
    WriteMap(folder + "/SolarSystem/p512/Moon.jpg", 512, 240);
    std::ofstream(folder + "/SolarSystem/Index.txt") << "p128/Moon.jpg\np512/Moon.jpg\n";
    ClearPlanetTextureIndex();
    ASSERT_EQ(ReadPlanetTextureIndex((folder + "/SolarSystem/Index.txt").c_str()), 2);
    chart()->setImageDirectory(folder.c_str());
    chart()->changeDocument([&](ChartDocument& d) { d.showHorizon = 0; });
    chart()->changeDocument([&](ChartDocument& d) { d.showDaylight = 0; });
    chart()->changeDocument([&](ChartDocument& d) { d.showPlanetSurfaces = 1; });
    app::SetCurrentChartView(view.get());
    struct Restore {
        ~Restore()
        {
            fnd::RunLoop::main().setWakeHandler(nullptr, nullptr);
            app::SetCurrentChartView(nullptr);
            ClearPlanetTextureIndex();
        }
    } restore;

    fnd::RunLoop& loop = fnd::RunLoop::main();
    CPlanet* moon = AsPlanet(sky.database()->getSolarSystemFile()->root()->object(kMoon));
    ASSERT_NE(moon, nullptr);
    // A frame needs a selection; the Moon is selected, not locked at the centre.
    const SkyObjectID moonID = sky.bodyID(kMoon);
    chart()->setSelectedObject(&moonID);
    // Centred on the Moon with its disc the given number of pixels in radius.
    auto lookAtMoon = [&](double pixels) {
        double fov = 10 * kDegree;
        for (int k = 0; k < 3; k++) {
            chart()->editableMechanics().computeSolarSystemObject(moon);
            const Vector3 d = BodyDirection(moon);
            chart()->setFieldOfView(fov);
            chart()->setDisplayCenterVector(&d);
            fov *= chart()->mechanics().screenRadius(&d, moon->getAngularRadius()) / pixels;
        }
        view->setNeedsDisplay();
        loop.runFor(1.0 / 60);
    };

    // A small disc (drawn at the Moon's least, 12 pixels): the smaller map is read at once.
    lookAtMoon(1);
    ASSERT_EQ(LoadedMaps(moon), std::vector<std::string>{"p128/Moon.jpg"});

    // A larger disc wants a 256-pixel map, which this folder lacks: the next larger one is read by
    // the decoder while the small map stands in.
    gWakesFromOtherThreads = 0;
    loop.setWakeHandler(CountWake, nullptr);
    lookAtMoon(32);
    EXPECT_EQ(LoadedMaps(moon), std::vector<std::string>{"p128/Moon.jpg"});
    // The decoder's redraw request is its last step; the bound only limits a failure.
    PlanetTextureLoad& load = PlanetTextureLoader();
    const bool requested = loop.runUntil([&] { return gWakesFromOtherThreads > 0; }, 20);
    ASSERT_TRUE(requested) << "the decoder asked for a frame";
    ASSERT_EQ(load.state.load(), PlanetTextureLoad::kFinished);

    // The next refresh draws the frame that takes the decoded map.
    const int frames = view->frameCount();
    loop.runFor(1.0 / 60);
    EXPECT_EQ(view->frameCount(), frames + 1);
    const std::vector<std::string> loaded = LoadedMaps(moon);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "p512/Moon.jpg"), loaded.end());
    EXPECT_EQ(load.state.load(), PlanetTextureLoad::kIdle) << "the hand-over was taken";

    std::filesystem::remove_all(folder);
}

}  // namespace
