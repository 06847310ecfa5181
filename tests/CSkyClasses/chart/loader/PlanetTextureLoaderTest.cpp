// The decoder thread and the main thread share one hand-over record: the main thread starts one
// decode at a time, takes only a finished image, and the thread asks for a redraw as its last
// step. Run under ThreadSanitizer (make test-threads) this shows the hand-over race-free.
#include "CPlanetTextureLoader.h"
#include "GImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

std::atomic<int> gRedraws{0};

// The chart view's side of the bridge: counts the frames asked for.
void RequestChartRedraw() { ++gRedraws; }

namespace {

// The pictures of this test process, in a folder that goes with it (cases run side by side).
std::filesystem::path LoaderFolder()
{
    return std::filesystem::temp_directory_path() / ("zenithara-loader-tests-" + std::to_string(getpid()));
}

struct LoaderFolderRemoval {
    ~LoaderFolderRemoval()
    {
        std::error_code ignored;
        std::filesystem::remove_all(LoaderFolder(), ignored);
    }
} loaderFolderRemoval;

std::string WriteMap(const std::string& name, int w, int h)
{
    const auto folder = LoaderFolder();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    GImage* image = GImageNew(w, h, 32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = image->pixels + size_t(y) * image->rowBytes + 4 * x;
            p[0] = 200, p[1] = uint8_t(x), p[2] = uint8_t(y), p[3] = 255;
        }
    EXPECT_EQ(GImageWriteFile(image, path.c_str()), 1);
    GImageFree(image);
    return path;
}

// Polls like the frames would, and takes the image once it is published.
GImage* TakeWhenFinished(PlanetTextureLoad& load)
{
    for (int i = 0; i < 1000; i++) {
        if (load.state.load(std::memory_order_acquire) == PlanetTextureLoad::kFinished) {
            GImage* image = load.image;
            load.image = nullptr;
            load.state.store(PlanetTextureLoad::kIdle, std::memory_order_release);
            return image;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the decoder never finished";
    return nullptr;
}

TEST(PlanetTextureLoader, DecodesScalesAndHandsOverOneMapAtATime)
{
    const std::string jpeg = WriteMap("map.jpg", 512, 256);
    const std::string png = WriteMap("map.png", 300, 150);
    PlanetTextureLoad& load = PlanetTextureLoader();
    for (int round = 0; round < 20; round++) {
        const int redraws = gRedraws.load();
        const bool usePNG = round % 2 == 1;
        const std::string& path = usePNG ? png : jpeg;
        ASSERT_TRUE(StartPlanetTextureLoader(fopen(path.c_str(), "rb"), path.c_str(), 512, 128));
        // A second start while one runs is refused, and closes the file it was given.
        EXPECT_FALSE(StartPlanetTextureLoader(fopen(path.c_str(), "rb"), path.c_str(), 512, 128));
        GImage* image = TakeWhenFinished(load);
        ASSERT_NE(image, nullptr) << round;
        // Scaled to 128 on the longer side, the other side in proportion.
        EXPECT_EQ(image->width, 128);
        EXPECT_EQ(image->height, 64);
        EXPECT_NEAR(image->pixels[0], 200, 8);
        GImageFree(image);
        for (int i = 0; i < 200 && gRedraws.load() == redraws; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(gRedraws.load(), redraws + 1);
    }
}

TEST(PlanetTextureLoader, AnUndecodableFilePublishesNoImage)
{
    const auto path = (LoaderFolder() / "broken.jpg").string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    fputs("not a picture", f);
    fclose(f);
    ASSERT_TRUE(StartPlanetTextureLoader(fopen(path.c_str(), "rb"), path.c_str(), 64, 0));
    EXPECT_EQ(TakeWhenFinished(PlanetTextureLoader()), nullptr);
}

}  // namespace
