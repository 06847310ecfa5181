// libFuzzer target over the catalogue reader: each input is written out as a single-file
// catalogue and as the parts of a folder-form catalogue, then every reading path runs over it.
#include "CatalogFixtures.h"
#include "TemporaryPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string gFolder;

bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = testpaths::MakeTemporaryFolder("skydat-fuzz");
    if (gFolder.empty()) return 1;
    std::atexit([] { std::filesystem::remove_all(gFolder); });
    mkdir((gFolder + "/folder.skydat").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half of the inputs go through the object classes' own record readers, half through the
    // fixture records, which reach the container's deeper paths more often.
    SetSkyRecordCodec(size % 2 ? nullptr : &fixtures::kFixtureCodec);
    const std::string single = gFolder + "/input.skydat";
    if (WriteInput(single, data, size)) fixtures::ExerciseCatalogue(single.c_str());
    // The same bytes as the parts of a folder: header and tree, the index section, region 0.
    const std::string folder = gFolder + "/folder.skydat/";
    if (WriteInput(folder + "Header", data, size) && WriteInput(folder + "Indices", data + size / 2, size - size / 2) &&
        WriteInput(folder + "Region 0", data + size / 3, size - size / 3) &&
        WriteInput(folder + "Index 0", data + size / 4, size - size / 4))
        fixtures::ExerciseCatalogue(folder.c_str());
    return 0;
}
