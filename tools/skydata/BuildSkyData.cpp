// Writes the catalogue files of the SkyData folder from the tables that the extraction scripts
// made:  skydata_build <table folder> <SkyData folder> [catalogue ...]
// Catalogues: stars, faint, deepsky, constellations, solarsystem (all when none is named).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SkyDataBuild.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <table folder> <SkyData folder> [catalogue ...]\n", argv[0]);
        return 2;
    }
    const std::string tables = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
    std::vector<std::string> wanted(argv + 3, argv + argc);
    auto want = [&](const char* name) {
        if (wanted.empty()) return true;
        for (const std::string& w : wanted)
            if (w == name) return true;
        return false;
    };
    bool ok = true;
    if (want("stars"))
        ok = BuildStarCatalogue(tables + "stars.tsv", out + "DoubleStarDiscoverers.txt", out + "Stars.skydat") && ok;
    if (want("faint")) ok = BuildFaintStarCatalogue(tables + "faint.tsv", out + "TychoStars.skydat") && ok;
    if (want("deepsky")) ok = BuildDeepSkyCatalogue(tables + "deepsky.tsv", out + "DeepSky.skydat") && ok;
    if (want("constellations"))
        ok = BuildConstellationCatalogue(tables + "constellations.tsv", out + "Constellations.skydat") && ok;
    if (want("solarsystem"))
        ok = BuildSolarSystemCatalogue(tables + "solarsystem.tsv", tables + "features.tsv",
                                       out + "SolarSystem.skydat") &&
             ok;
    return ok ? 0 : 1;
}
