// The table of the Sun, the planets and their moons: names, physical data and mean orbital
// elements, looked up by body number (0 the Sun, 1 to 9 Mercury to Pluto, 301 the Moon, 401 and
// 402 the moons of Mars, 501 onward Jupiter's, 601 Saturn's, 701 Uranus's, 801 Neptune's, 901
// Pluto's). Values not known for a body are +infinity.
// Failure: -1 (no record index), false (nothing copied), +infinity (a value not known); see README.md.
#pragma once

#include <cstdint>

struct SolarSystemBodyRecord {
    const char* names[6];  // English, Spanish, French, German, Italian; provisional designation
    const char* romanNumeral;  // IAU numeral within the planet's system, empty when none
    int32_t id;  // body number
    int16_t primary;  // 0 the Sun, 3 the Earth, 4 to 9 a planet
    int16_t discoveryYear;  // 0 when known since antiquity
    float mass;  // Earth masses
    float radius;  // km; equatorial for the planets
    float density;  // g/cm^3
    float absoluteMagnitude;
    float albedo;  // geometric
    double rotationRate;  // prime meridian, degrees per day
    double epoch;  // Julian date (dynamical time) of the elements
    double semiMajorAxis;  // AU for the Sun's planets, km for moons
    float e, i, w, node, M;  // degrees at the epoch
    double n;  // mean motion, degrees per day
    float wRate, nodeRate;  // degrees per Julian year
    float poleRA, poleDec;  // J2000 pole of the plane of i, w and node, degrees
};

constexpr int kSolarSystemBodyCount = 188;
// Body numbers 0 to 905 have an entry in the body-number index.
constexpr int kSolarSystemBodyIndexSize = 906;

extern const SolarSystemBodyRecord kSolarSystemBodies[kSolarSystemBodyCount];

// Fills index[0 .. kSolarSystemBodyIndexSize - 1] with the record index of every body number,
// -1 where no record exists.
void FillSolarSystemBodyIndex(int32_t* index);

// Record index of a body number, or -1.
int SolarSystemBodyRecordIndex(int number);

// Copies the record of a body number; false, with nothing written, when there is none.
bool GetSolarSystemBodyRecord(int number, SolarSystemBodyRecord* record);

// The English name, translated into the engine language when localize is set; null when the
// number has no record.
const char* SolarSystemBodyName(int number, bool localize);

// Flattening of the Earth, Mars and the giant planets; 0 for every other number.
double PlanetFlattening(int number);
