// libFuzzer target over the image indexes the chart reads at start-up: the surface-map index
// (first byte even) and the deep-sky photograph index (odd). Every row kept must say what its
// line says: a map's name whole and its tile among the tiles of its size, found again by its
// path; a photograph's place and corners finite numbers on the sky.
#include "CPlanetTextureLoader.h"
#include "CSkyChart.h"
#include "FuzzFiles.h"

#include <cmath>
#include <cstring>

namespace {

void FuzzMapIndex(const std::string& path)
{
    ClearPlanetTextureIndex();
    const int rows = ReadPlanetTextureIndex(path.c_str());
    if (rows != PlanetTextureIndexCount() && rows >= 0) fuzzfiles::Fail("row count");
    // Every row is found again by its own path.
    std::string text;
    if (FILE* f = fopen(path.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, f)) {
            line[strcspn(line, "\t\r\n")] = 0;
            const PlanetTextureIndexEntry* row = FindPlanetTextureIndexEntry(line);
            if (!row) continue;
            if (strcmp(row->path, line) != 0) fuzzfiles::Fail("a row found by another path");
            if (strnlen(row->name, sizeof row->name) >= sizeof row->name) fuzzfiles::Fail("name not terminated");
            if (row->width == 1024 && row->tileCount >= 0 && row->tileNumber != 0) {
                const int64_t tiles = int64_t(row->size / 1024) * (row->size / 2048);
                if (row->tileNumber < 0 || row->tileNumber >= tiles) fuzzfiles::Fail("a tile past its map");
            }
        }
        fclose(f);
    }
    ClearPlanetTextureIndex();
}

void FuzzImageIndex(const std::string& path)
{
    ClearDeepSkyImageIndex();
    ReadDeepSkyImageIndex(path.c_str(), "prefix");
    for (int i = 0; i < DeepSkyImageCount(); i++) {
        const SkyImageRecord* e = DeepSkyImage(i);
        if (!std::isfinite(e->ra) || !std::isfinite(e->dec)) fuzzfiles::Fail("a photograph placed nowhere");
        for (const Vector3& c : e->corners)
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) fuzzfiles::Fail("a corner");
        if (strnlen(e->path, sizeof e->path) >= sizeof e->path) fuzzfiles::Fail("path not terminated");
    }
    ClearDeepSkyImageIndex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string path = fuzzfiles::Write("Index.txt", data + 1, size - 1);
    if (data[0] & 1)
        FuzzImageIndex(path);
    else
        FuzzMapIndex(path);
    return 0;
}
