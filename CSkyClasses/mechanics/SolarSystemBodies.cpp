// Lookups in the body table.
#include "SolarSystemBodies.h"

#include "EngineBridge.h"

namespace {

// Body numbers resolve through a direct-mapped index built once from the record table, so a lookup
// costs a range check and an array read; the record and name lookups share it, while flattening
// comes from its own switch.
struct BodyIndex {
    int32_t entries[kSolarSystemBodyIndexSize];
    BodyIndex() { FillSolarSystemBodyIndex(entries); }
};

// Built on first use; function-local statics are initialised once whichever thread comes first.
const BodyIndex& Index()
{
    static const BodyIndex index;
    return index;
}

}  // namespace

void FillSolarSystemBodyIndex(int32_t* index)
{
    for (int k = 0; k < kSolarSystemBodyIndexSize; k++) index[k] = -1;
    for (int r = 0; r < kSolarSystemBodyCount; r++) {
        const int id = kSolarSystemBodies[r].id;
        // Should two rows share an id, the later one wins; a row whose id lies outside the index
        // cannot be found by number.
        if (id >= 0 && id < kSolarSystemBodyIndexSize) index[id] = r;
    }
}

int SolarSystemBodyRecordIndex(int number)
{
    if (number < 0 || number >= kSolarSystemBodyIndexSize) return -1;
    return Index().entries[number];
}

bool GetSolarSystemBodyRecord(int number, SolarSystemBodyRecord* record)
{
    const int r = SolarSystemBodyRecordIndex(number);
    // A null record also gives false, even for a known number.
    if (r < 0 || !record) return false;
    *record = kSolarSystemBodies[r];
    return true;
}

const char* SolarSystemBodyName(int number, bool localize)
{
    const int r = SolarSystemBodyRecordIndex(number);
    if (r < 0) return nullptr;
    const char* name = kSolarSystemBodies[r].names[0];
    return localize ? LocalizeEngineString(name) : name;
}

double PlanetFlattening(int number)
{
    // With 5, the polar radius is 1 - 0.0648744, about 0.935 of the equatorial.
    switch (number) {
    case 3: return 0.0033528131778969143;
    case 4: return 0.0064763;
    case 5: return 0.0648744;
    case 6: return 0.0979624;
    case 7: return 0.0229273;
    case 8: return 0.0171;
    default: return 0.0;
    }
}
