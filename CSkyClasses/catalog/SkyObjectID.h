// The value by which every part of the system refers to one catalogue object: its place (file
// code, region, record index) and enough identity (one catalogue number, one name, the type
// code) to find it again after the catalogue files change. Only the place identifies; the
// identity serves re-validation and display when the object cannot be loaded.
#pragma once

#include <cstdint>

// Catalogue file codes.
enum SkyDataFileCode : uint16_t {
    kSolarSystemFile = 1,
    kStarsFile = 2,
    kGAIAStarsFile = 3,
    kDeepSkyFile = 4,
    kConstellationsFile = 5,
    kTychoStarsFile = 6,
    kDoubleStarsFile = 7,
    kGAIAExtensionFile = 8,
    kGalaxyExtensionFile = 9,
    kUserObjectFile = 100,
};

struct SkyObjectID {
    uint16_t file;
    uint32_t region;
    uint16_t index;
    int64_t catalogNumber;
    char name[32];
    uint8_t type;
};

// Sets the empty value (file, region and index all ones); returns id.
SkyObjectID* ClearSkyObjectID(SkyObjectID* id);
// True for null, or when the file, region or index holds its empty value.
bool IsSkyObjectIDEmpty(const SkyObjectID* id);
// True when both exist and have the same place; names, numbers and types are not compared.
bool SkyObjectIDsEqual(const SkyObjectID* a, const SkyObjectID* b);
SkyObjectID* MakeSunSkyObjectID(SkyObjectID* id);
SkyObjectID* MakeEarthSkyObjectID(SkyObjectID* id);
SkyObjectID* MakeMoonSkyObjectID(SkyObjectID* id);
bool IsSolarSystemObjectID(const SkyObjectID* id);
