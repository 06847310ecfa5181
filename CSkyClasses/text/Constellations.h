// The 88 constellations: names and abbreviations, stick figures, the zodiac and the test of which
// constellation holds a direction (IAU boundaries for the equinox B1875.0).
// Failure: 0 (no constellation); see README.md.
#pragma once

#include <cstdint>

struct Vector3;

// Rows 0 to 87 are the IAU constellations in alphabetical order of their Latin names (number =
// index + 1); row 88 is "Serpens Cauda", the tail half of Serpens (row 75 stands for the whole).
constexpr int kConstellationRowCount = 89;
constexpr int kConstellationCount = 88;
constexpr int kConstellationFigureLength = 35;
constexpr int kConstellationFigureAltLength = 57;

// The Latin name, translated when the engine language is not English; null above index 88.
const char* GetConstellationName(int index);
const char* GetConstellationAbbreviation(int index);
// The Latin genitive ("Andromedae"), never translated; null above index 88.
const char* GetConstellationGenitive(int index);

// Stick figures: signed HR numbers, -n starts a line at HR n, +n draws to HR n, 0 ends the row.
// Null above index 87. An alternative row whose first entry is 0 has no figure.
const int16_t* GetConstellationFigure(int index);
const int16_t* GetConstellationFigureAlt(int index);

bool IsZodiacConstellation(int index);

// Constellation number 1 to 88 of a J2000 unit vector, or 0 when no boundary row holds it.
int GetConstellationAtPosition(const Vector3* direction);
// The boundary scan itself, for a right ascension (hours, 0 to 24) and declination (degrees)
// referred to the equinox B1875.0: the first row whose lower declination lies strictly below and
// whose right-ascension range holds the position (both ends included).
int ConstellationFromB1875(double raHours, double decDegrees);
int ConstellationBoundaryRowCount();
