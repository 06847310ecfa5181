// Writes the seeds of the star-lists fuzz target into a folder: the camera's star lists of the
// target's sky (StarListSky.h) at three pointings and turns, with and without a prior, each
// behind the byte that sets the prior. Usage: star-list-seeds <folder>.
#include "StarListSky.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const auto stars = starlists::Sky();
    struct View {
        const char* name;
        double dRA, dDec, angle;
        size_t count;
        uint8_t prior;
    } views[] = {{"centre", 0, 0, 0, 20, 0}, {"turned", 0.01, -0.005, 0.6, 12, 1}, {"edge", -0.02, 0.015, 2.5, 8, 0}};
    for (const View& v : views) {
        const auto list =
            starlists::View(stars, starlists::kCenterRA + v.dRA, starlists::kCenterDec + v.dDec, v.angle, v.count);
        FILE* f = std::fopen((std::string(argv[1]) + "/" + v.name + ".stars").c_str(), "wb");
        if (!f) return 1;
        std::fputc(v.prior, f);
        std::fwrite(list.data(), sizeof(float), list.size(), f);
        if (std::fclose(f) != 0) return 1;
    }
    return 0;
}
