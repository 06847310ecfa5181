// Fixed tables of objects worth showing: the best objects by level, the highlights of the
// phone-dock edition, the places to aim at for a few large nebulae, the best variable and double
// stars, and the satellite radio records (none are supplied). Lookups that return the first match
// depend on the order of the rows, which is part of the data.
// Failure: false (index outside the table, row untouched), 0 (nothing found); see README.md.
#pragma once

#include <cstdint>

struct BestObjectRow {
    int32_t group;  // 0 in every row
    int32_t level;  // 1 (best) to 3
    int32_t type;  // sky-object type code
    int64_t number;  // packed catalogue number: stars file for star types, deep-sky file otherwise
    const char* name;
};

struct HighlightRow {
    int32_t group;  // 1 or 2: the viewability code of the tonight rows
    int32_t mask;  // edition mask, 1 or 2
    int32_t type;
    int64_t number;  // for the Moon and planets the body number; a comet row (number 1) stands for any bright comet
    const char* name;
};

struct NamedNebulaRow {
    double ra, dec;  // J2000, radians: where to aim rather than the catalogue place
    int32_t type;
    int64_t number;
    const char* name;
};

struct VariableStarRow {
    int64_t number;
    const char* name;
};

struct DoubleStarRow {
    int64_t primary;
    int64_t secondary;
    const char* name;
};

struct SatelliteRadioRecord {
    int32_t satellite;  // the key: the satellite's number
    const char* description;
    const char* uplink;
    const char* downlink;
    const char* beacon;
    const char* mode;
    const char* callSign;
    const char* status;
};

constexpr int kBestObjectCount = 192;
constexpr int kLumisightHighlightCount = 102;
constexpr int kNamedNebulaCount = 8;
constexpr int kBestVariableStarCount = 114;
constexpr int kBestDoubleStarCount = 147;

// Each copies row index into *row and returns true, or returns false outside the table.
bool BestObjectEntry(int index, BestObjectRow* row);
bool LumisightHighlightEntry(int index, HighlightRow* row);
int LumisightHighlightCount();
// The group of the first highlight row whose number equals one of the n numbers, else 0.
int LumisightHighlightGroupOf(const int64_t* numbers, int n);
int GetNamedNebulaCount();
bool GetNamedNebulaPosition(int index, NamedNebulaRow* row);
bool BestVariableStarEntry(int index, VariableStarRow* row);
bool BestDoubleStarEntry(int index, DoubleStarRow* row);
// The records of a satellite (consecutive in the sorted table), at most maximum; how many.
int FindSatelliteRadioRecords(int32_t satellite, SatelliteRadioRecord* out, int maximum);
// Installs a sorted table of radio records (borrowed); the program supplies none by default.
void SetSatelliteRadioRecords(const SatelliteRadioRecord* records, int count);
