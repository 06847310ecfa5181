// The events finder's searches of planetary events (oppositions, greatest elongations,
// conjunctions with the Sun, transits across it), Moon phases, and equinoxes and solstices. Each
// appends SkyEvents while the list is below its limit and returns the number it added; instants
// are Julian dates (UT).
#pragma once

#include <cstdint>
#include <vector>

#include "EventsFinder.h"

class CSkyMechanics;

// One year's equinoxes and solstices (UT Julian dates, to the minute).
struct SeasonInstants {
    int64_t year;
    double marchEquinox, juneSolstice, septemberEquinox, decemberSolstice;
};

constexpr int kFirstSeasonYear = 1900;
constexpr int kLastSeasonYear = 2100;
extern const SeasonInstants kSeasonTable[kLastSeasonYear - kFirstSeasonYear + 1];

// The row of a year from 1900 to 2100; false, nothing written, for any other year.
bool GetSeasonInstants(int64_t year, SeasonInstants* row);

int FindPlanetaryEvents(CSkyMechanics* chart, uint64_t kinds, const std::vector<int32_t>& planets, bool geographic,
                        std::vector<SkyEvent>* events, int limit, double start, double end);
int FindMoonPhaseEvents(uint64_t kinds, std::vector<SkyEvent>* events, int limit, double start, double end);
int FindSeasonEvents(uint64_t kinds, std::vector<SkyEvent>* events, int limit, double start, double end);
// The maxima of the meteor showers of the constellation catalogue between start and end (half a
// day of margin on each side), each at the shower's best local hour on the day of its maximum when
// it has one; without geographic, only showers whose radiant stands above -6 degrees then.
int FindMeteorShowerEvents(CSkyMechanics* chart, bool geographic, std::vector<SkyEvent>* events, int limit,
                           double start, double end);
