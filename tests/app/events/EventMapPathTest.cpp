// Where a sky event's map is looked up: the map the build made is reached through the bundle
// lookup, and only a name of letters, digits and underscores is put into a path.
#include "EventMapPath.h"
#include "Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(EventMapPath, OnlyPlainNamesReachTheBuiltMaps)
{
    const std::string built = events::EventMapFilePath("TSE_2024_04_08");
    EXPECT_TRUE(std::filesystem::is_regular_file(built)) << built;
    EXPECT_EQ(built, fnd::Paths::bundleFilePath("SkyData/KMLFiles/TSE_2024_04_08/TSE_2024_04_08.kml"));
    const std::string refused[] = {
        "",         ".",        "..",         "../TSE_2024_04_08",     "TSE/2024", "TSE\\2024", "TSE.2024",
        "TSE-2024", "TSE 2024", "TS\xc3\x89", std::string("TSE\0x", 5)};
    for (const std::string& name : refused) EXPECT_EQ(events::EventMapFilePath(name), "") << name;
}

}  // namespace
