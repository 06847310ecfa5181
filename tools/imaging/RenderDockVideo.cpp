// Writes the phone dock's recorded night video: the camera frames of Cygnus seen through the dock
// (DockFrames.h: faint stars, noise, a Moon glow, the mirror's reflection) at the default site and
// date, each frame with noise of its own, encoded losslessly by ffmpeg. Usage:
// dock_video <output folder> [frames] [frames per second]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DockFrames.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [frames] [frames per second]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    const double rate = argc > 3 ? std::atof(argv[3]) : 10;
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) {
        std::fprintf(stderr, "dock_video: the default sky data is not built\n");
        return 1;
    }
    std::filesystem::create_directories(folder);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; i++) {
        starfield::FieldPlan plan =
            dockframes::DockPlan(305 * M_PI / 180, 40 * M_PI / 180, 20 * M_PI / 180, 50 * M_PI / 180);
        plan.seed = unsigned(i + 1);
        frames.push_back(dockframes::CameraFrame(dockframes::RenderUpright(plan, catalog)));
    }
    const std::string path = folder + "/DockNight.avi";
    if (!dockframes::EncodeVideo(frames, rate, path)) {
        std::fprintf(stderr, "dock_video: ffmpeg could not write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
