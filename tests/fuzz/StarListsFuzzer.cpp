// libFuzzer target over the plate solver's star lists: the input after its first byte is a
// camera's list of float pixel pairs, solved against a small sky of the matcher's own catalogue
// files (StarListSky.h); the first byte sets the prior (bit 0: used; bits 1-7: its offset). A
// solve that succeeds must give a place on the sky.
#include "FuzzFiles.h"
#include "StarListSky.h"
#include "StarMatch.h"

#include <cmath>
#include <cstring>

namespace {

bool LoadSky()
{
    const auto stars = starlists::Sky();
    const std::string quadPath = fuzzfiles::Folder() + "/quads.apm", starPath = fuzzfiles::Folder() + "/stars.apm";
    if (!starmatchfiles::Write(stars, starlists::Quads(stars), quadPath, starPath)) return false;
    FILE* quads = std::fopen(quadPath.c_str(), "rb");
    FILE* starFile = std::fopen(starPath.c_str(), "rb");
    if (!quads || !starFile) return false;
    std::fseek(quads, 0, SEEK_END);
    std::fseek(starFile, 0, SEEK_END);
    const long quadBytes = std::ftell(quads), starBytes = std::ftell(starFile);
    StarMatchLoadQuads(quads, 0, quadBytes);
    StarMatchLoadStars(starFile, 0, starBytes);
    return gStarMatch.quadCount > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = LoadSky();
    if (!loaded) fuzzfiles::Fail("the sky did not load");
    if (size == 0) return 0;
    const size_t pairs = std::min<size_t>((size - 1) / 8, kStarMatchMaxDetected);
    for (size_t k = 0; k < pairs; k++) {
        std::memcpy(&gStarMatch.detected[k].x, data + 1 + 8 * k, 4);
        std::memcpy(&gStarMatch.detected[k].y, data + 5 + 8 * k, 4);
    }
    gStarMatch.detectedCount = int32_t(pairs);
    gStarMatch.usePrior = data[0] & 1;
    gStarMatch.priorRA = starlists::kCenterRA + (data[0] >> 1) * 0.01;
    gStarMatch.priorDec = starlists::kCenterDec;
    gStarMatch.referenceX = 640;
    gStarMatch.referenceY = 360;
    if (StarMatchSolve() == 1) {
        if (!std::isfinite(gStarMatch.resultRA) || !std::isfinite(gStarMatch.resultDec) ||
            std::fabs(gStarMatch.resultDec) > M_PI_2 + 1e-9)
            fuzzfiles::Fail("a solve that succeeded gives no place on the sky");
        double x, y;
        StarMatchSkyToPixel(&x, &y, gStarMatch.resultRA, gStarMatch.resultDec);
    }
    return 0;
}
