/*
 * Builds, clears and compares object IDs. The functions that set an ID go through one helper that
 * writes all its fields, so nothing of an earlier value remains, and that hands a null pointer
 * back untouched.
 */
#include "SkyObjectID.h"

#include "EngineStrings.h"

namespace {

SkyObjectID* Fill(SkyObjectID* id, uint16_t file, uint32_t region, uint16_t index, int64_t number, const char* name,
                  uint8_t type)
{
    if (!id) return id;
    id->file = file;
    id->region = region;
    id->index = index;
    id->catalogNumber = number;
    SafeStrCopy(id->name, name, sizeof id->name);
    id->type = type;
    return id;
}

}  // namespace

SkyObjectID* ClearSkyObjectID(SkyObjectID* id) { return Fill(id, UINT16_MAX, UINT32_MAX, UINT16_MAX, 0, "", 0); }

bool IsSkyObjectIDEmpty(const SkyObjectID* id)
{
    return !id || id->file == UINT16_MAX || id->region == UINT32_MAX || id->index == UINT16_MAX;
}

bool SkyObjectIDsEqual(const SkyObjectID* a, const SkyObjectID* b)
{
    // Two cleared IDs are equal, while null equals nothing, not even null.
    return a && b && a->file == b->file && a->region == b->region && a->index == b->index;
}

SkyObjectID* MakeSunSkyObjectID(SkyObjectID* id) { return Fill(id, kSolarSystemFile, 0, 0, 0, "Sun", 30); }
SkyObjectID* MakeEarthSkyObjectID(SkyObjectID* id) { return Fill(id, kSolarSystemFile, 0, 3, 3, "Earth", 30); }
// Record index and catalogue number are separate: both are 3 for the Earth, but 10 and 301 here.
SkyObjectID* MakeMoonSkyObjectID(SkyObjectID* id) { return Fill(id, kSolarSystemFile, 0, 10, 301, "Moon", 31); }

bool IsSolarSystemObjectID(const SkyObjectID* id) { return id && id->file == kSolarSystemFile; }
