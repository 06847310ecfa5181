// Surface maps: the index of shipped maps, the names bodies' maps are filed under, and the
// requests that load a map at once, stand a smaller one in while the decoder reads a larger one,
// and give up when a body's 32 slots are full. Maps are small JPEGs written for the test.
#include "ChartSolarSystem.h"
#include "CPlanetTextureLoader.h"
#include "DrawingFixture.h"
#include "GImage.h"
#include "TestBridge.h"
#include "TestChart.h"

#include <chrono>
#include <thread>

namespace {

// Writes a w x h map of one colour.
void WriteMap(const std::string& path, int w, int h, uint8_t red)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    GImage* image = GImageNew(w, h, 32);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = image->pixels + size_t(y) * image->rowBytes + 4 * x;
            p[0] = red, p[1] = 40, p[2] = 40, p[3] = 255;
        }
    ASSERT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
}

TEST(PlanetTextureIndex, RowsSayWhatTheirPathsName)
{
    const std::string folder = chartgl::ScratchFolder("planet-index");
    chartgl::WriteTextFile(folder + "/Index.txt",
                           "p8192/Earth/Earth-12.jpg\n"
                           "p1024/Mars.jpg\tcomment\n"
                           "p2048/Mars/Mars-Hess.jpg\r\n"
                           "abc\n"
                           "Moon.jpg\n"
                           "p4096/Moon/Moon-3.jpg\n"
                           "p2048/Mars/" +
                               std::string(130, 'v') + ".jpg\n" +  // folder too long: not kept
                               // A name longer than the field: cut, it would name another body.
                               "p1024/" + std::string(31, 'N') + "Extra.jpg\n" +
                               // Past the last tile of the size (32 tiles of 8192; 2 of 2048).
                               "p8192/Earth/Earth-32.jpg\n"
                               "p2048/Earth/Earth-2.jpg\n"
                               "p8192/Earth/Earth-99999999999999999999.jpg\n"
                               "p99999999999999999999/Earth.jpg\n");
    ClearPlanetTextureIndex();
    ASSERT_EQ(ReadPlanetTextureIndex((folder + "/Index.txt").c_str()), 4);
    EXPECT_EQ(ReadPlanetTextureIndex((folder + "/Index.txt").c_str()), -1) << "read once";

    const PlanetTextureIndexEntry* mars = FindPlanetTextureIndexEntry("p1024/Mars.jpg");
    ASSERT_NE(mars, nullptr);
    EXPECT_STREQ(mars->name, "Mars");
    EXPECT_EQ(mars->width, 1024);
    EXPECT_EQ(mars->height, 512);
    EXPECT_EQ(mars->tileCount, 0);

    // Tile 12 of the 8192 Earth map: eight tiles a row, so row 1, column 4.
    const PlanetTextureIndexEntry* tile = FindPlanetTextureIndexEntry("p8192/Earth/Earth-12.jpg");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->tileNumber, 12);
    EXPECT_EQ(tile->tileCount, 32);
    EXPECT_EQ(tile->width, 1024);
    EXPECT_EQ(tile->tileNumber / (tile->size / 1024), 1);
    EXPECT_EQ(tile->tileNumber % (tile->size / 1024), 4);

    const PlanetTextureIndexEntry* variant = FindPlanetTextureIndexEntry("p2048/Mars/Mars-Hess.jpg");
    ASSERT_NE(variant, nullptr);
    EXPECT_STREQ(variant->folder, "Mars/Mars-Hess");
    EXPECT_EQ(variant->tileCount, 0);
    EXPECT_EQ(variant->height, 1024);

    EXPECT_EQ(FindPlanetTextureIndexEntry("p1024/Venus.jpg"), nullptr);
    EXPECT_EQ(FindPlanetTextureIndexEntry("Moon.jpg"), nullptr);
    ClearPlanetTextureIndex();
    EXPECT_EQ(ReadPlanetTextureIndex((folder + "/missing.txt").c_str()), -1);
}

class PlanetMaps : public drawing::ChartDrawing {
protected:
    CPlanet* body(int index) const { return AsPlanet(sky.database()->getSolarSystemFile()->root()->object(index)); }
    std::string name(int index, bool night = false)
    {
        char n[256], f[256];
        chart->planetTextureName(body(index), n, sizeof n, f, sizeof f, night);
        return n;
    }
};

TEST_F(PlanetMaps, TextureNamesFollowTheDisplaySwitches)
{
    EXPECT_EQ(name(5), "Jupiter");
    EXPECT_EQ(name(3), "Earth");
    EXPECT_EQ(name(3, true), "Earth-Night");
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 0; });
    EXPECT_EQ(name(3), "Earth-Surface");
    EXPECT_EQ(name(2), "Venus-Surface");
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetAtmospheres = 1; });
    EXPECT_EQ(name(2), "Venus");
    chart->changeDocument([&](ChartDocument& d) { d.usePlanetShader = 1; });
    EXPECT_EQ(name(2), "Venus-Surface");
    chart->changeDocument([&](ChartDocument& d) { d.marsStyle = 2; });
    EXPECT_EQ(name(4), "Mars-Lowell");
    chart->changeDocument([&](ChartDocument& d) { d.marsStyle = 9; });
    EXPECT_EQ(name(4), "Mars");
    // A name of the body's own wins; its folder is the part after the first "/".
    body(4)->setTextureName("Mars/Viking");
    char n[256], f[256];
    chart->planetTextureName(body(4), n, sizeof n, f, sizeof f, false);
    EXPECT_STREQ(n, "Mars/Viking");
    EXPECT_STREQ(f, "Viking");
    body(4)->setTextureName(nullptr);
}

// A first request reads the small map at once; a larger one comes through the decoder while the
// small one stands in, and the frame after the redraw request gets it.
TEST_F(PlanetMaps, LargerMapsArriveThroughTheDecoder)
{
    const std::string folder = chartgl::ScratchFolder("planet-maps");
    WriteMap(folder + "/SolarSystem/p64/Mars.jpg", 64, 32, 200);
    WriteMap(folder + "/SolarSystem/p256/Mars.jpg", 256, 128, 250);
    chartgl::WriteTextFile(folder + "/SolarSystem/Index.txt", "p64/Mars.jpg\np256/Mars.jpg\n");
    ClearPlanetTextureIndex();
    ASSERT_EQ(ReadPlanetTextureIndex((folder + "/SolarSystem/Index.txt").c_str()), 2);
    chart->setImageDirectory(folder.c_str());
    CPlanet* mars = body(4);
    ASSERT_TRUE(chart->prepareBodyRenderRecord(mars));
    EXPECT_EQ(chart->largestMapSize(mars), 256);

    const TextureData* small = chart->getPlanetTexture(mars, 64, false, 0, 0, false);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 64u);

    const int redraws = testbridge::RedrawRequests();
    const TextureData* standIn = chart->getPlanetTexture(mars, 256, false, 0, 0, false);
    EXPECT_EQ(standIn, small) << "the small map stands in";
    PlanetTextureLoad& load = PlanetTextureLoader();
    // The redraw request is the decoder's last step, after it published the image.
    for (int i = 0; i < 500 && testbridge::RedrawRequests() == redraws; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(load.state.load(), PlanetTextureLoad::kFinished);
    EXPECT_EQ(testbridge::RedrawRequests(), redraws + 1);

    const TextureData* large = chart->getPlanetTexture(mars, 256, false, 0, 0, false);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->width, 256u);
    EXPECT_EQ(load.state.load(), PlanetTextureLoad::kIdle);
    // Loaded once, it is found in its slot.
    EXPECT_EQ(chart->getPlanetTexture(mars, 256, false, 0, 0, false), large);

    // With every slot taken a new request gets nothing.
    BodyRenderRecord* record = TestChart::bodyRecord(mars);
    for (PlanetTextureSlot& slot : record->slots)
        if (!slot.fileName[0]) snprintf(slot.fileName, sizeof slot.fileName, "p64/Other.jpg");
    EXPECT_EQ(chart->getPlanetTexture(mars, 128, false, 0, 0, false), nullptr);
    for (PlanetTextureSlot& slot : record->slots)
        if (strcmp(slot.fileName, "p64/Other.jpg") == 0) slot = {};

    // Once the body is no longer drawn, its maps go.
    chart->releaseBody(mars);
    EXPECT_EQ(TestChart::bodyRecord(mars), nullptr);
    ClearPlanetTextureIndex();
}

TEST_F(PlanetMaps, SlotsOfAnotherStyleAreNotCurrent)
{
    CPlanet* mars = body(4);
    EXPECT_TRUE(chart->isCurrentTextureName(mars, "p1024/Mars.jpg"));
    chart->changeDocument([&](ChartDocument& d) { d.marsStyle = 1; });
    EXPECT_FALSE(chart->isCurrentTextureName(mars, "p1024/Mars.jpg"));
    EXPECT_TRUE(chart->isCurrentTextureName(mars, "p1024/Mars-Hess.jpg"));
    EXPECT_TRUE(chart->isCurrentTextureName(body(3), "p2048/Earth-Night.jpg"));
    chart->changeDocument([&](ChartDocument& d) { d.showPlanetPhases = 0; });
    EXPECT_FALSE(chart->isCurrentTextureName(body(3), "p2048/Earth-Night.jpg"));
}

}  // namespace
