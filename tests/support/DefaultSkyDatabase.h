// The default sky data that the build writes into its SkyData folder, with every catalogue open.
// The including test target defines ZENITHARA_BUILD_DIR.
#pragma once

#include "CSkyDatabase.h"

#include <filesystem>
#include <memory>
#include <string>

inline std::string DefaultSkyDataFolder() { return std::string(ZENITHARA_BUILD_DIR) + "/SkyData"; }

// The database over the built catalogues; null when they have not been built or one does not open.
inline std::unique_ptr<CSkyDatabase> OpenDefaultSkyDatabase()
{
    const std::string folder = DefaultSkyDataFolder();
    if (!std::filesystem::exists(folder + "/Constellations.skydat")) return nullptr;
    auto database = std::make_unique<CSkyDatabase>(folder.c_str());
    const bool ok = database->openSolarSystemFile("SolarSystem.skydat", true) &&
                    database->openStarsFile("Stars.skydat") && database->openTychoStarsFile("TychoStars.skydat") &&
                    database->openDeepSkyDataFile("DeepSky.skydat") &&
                    database->openConstellationsFile("Constellations.skydat");
    return ok ? std::move(database) : nullptr;
}
