// Phenomena of the planets' moons: eclipses in the planet's shadow, occultations behind it,
// transits across it and shadow transits, found minute by minute from the low-precision planet
// series and the satellite theories, and the transits of Jupiter's Great Red Spot.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "EventsFinder.h"

class CSkyMechanics;

struct JovianEvent {
    // UT, a whole minute.
    double julianDate;
    // 1 Io to 4 Callisto; 0 the Great Red Spot; -1 several shadows at once.
    int32_t moon;
    // 1 eclipse, 2 occultation, 4 transit, 8 shadow transit, 16 Great Red Spot transit; +128 for
    // the end of a phenomenon.
    uint32_t kind;
};

enum : uint32_t {
    kJovianEclipse = 1,
    kJovianOccultation = 2,
    kJovianTransit = 4,
    kJovianShadowTransit = 8,
    kJovianRedSpotTransit = 16,
    kJovianEnd = 128,
};

// Phenomena of Jupiter's Galilean moons and the Great Red Spot between start and end: the kinds
// whose bits flags has begin, and with 128 also end. grsLongitude is System II (radians), or -1
// for the drift model. Returns the number of records written (none with null records).
int FindJovianMoonEvents(uint32_t flags, JovianEvent* records, int maximumCount, double start, double end,
                         double grsLongitude);

// The Great Red Spot transits as events of type 0.
int FindJovianSkyEvents(CSkyMechanics* chart, bool geographic, std::vector<SkyEvent>* events, int limit, double start,
                        double end);

// Phenomena of the moons of the planets in moonSystems (4 to 9) whose kinds are in moonKinds, as
// events of type 8 with begin and end. state keeps each moon's phenomena of the last step by body
// number. Returns the list's size.
int FindPlanetMoonEvents(CSkyMechanics* chart, uint64_t moonKinds, const std::vector<int32_t>& moonSystems,
                         bool geographic, std::vector<SkyEvent>* events, int limit, std::map<int, uint32_t>* state,
                         bool fillOpenEnds, double start, double end);

// Heliocentric ecliptic place (mean ecliptic of date) of body 0 to 9 or 301 (geocentric for the
// Moon) from the low-precision series; other numbers write nothing.
void LowPrecisionBodyPosition(int body, double* longitude, double* latitude, double* radius, double jd);
