// The chart's ephemeris files: the DE century file and the 20-year SPK file of the date, and the
// hooks through which the solar-system sources ask them.
#include "CSkyMechanics.h"

#include "Calendars.h"
#include "EngineStrings.h"
#include "JPLEphemeris.h"
#include "SPKEphemeris.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Finds the ephemeris file that covers a Julian date, opens it and answers state queries from it.
// Each loader turns the date into a year, rejects years outside its range, keeps a file that
// already fits and otherwise builds the name from the start of the period. The state functions
// read only what is loaded and never open a file, so a loader has to run first. The DE handle is a
// member here, while the SPK reader tracks its own current path.
constexpr double kDEFirstYear = 1550.0, kDELastYear = 2550.0;
constexpr double kSPKFirstYear = 1900.0, kSPKLastYear = 2120.0;

double SecondsPastJ2000(double jd) { return (jd - kJ2000) * 86400.0; }

}  // namespace

bool CSkyMechanics::loadDE440ForDate(double t)
{
    const double y = JulianDateToYear(t);
    if (!jplFolder_[0] || y < kDEFirstYear || y > kDELastYear) return false;
    if (deEphemeris_) {
        if (JPLEphemerisConstant(deEphemeris_, 0) < t && t < JPLEphemerisConstant(deEphemeris_, 8)) return true;
        closeEphemerisFile();
    }
    char name[32], path[2 * kFolderSize];
    // Centuries count from 1550: for year 1987.5, floor(437.5 / 100) = 4, which gives
    // DE440.1950.eph.
    snprintf(name, sizeof name, "DE440.%04d.eph",
             static_cast<int>(kDEFirstYear + 100.0 * floor((y - kDEFirstYear) / 100.0)));
    SafeStrCopy(path, jplFolder_, sizeof path);
    SafeStrCat(path, name, sizeof path);
    deEphemeris_ = OpenJPLEphemeris(path, nullptr, nullptr);
    if (deEphemeris_) forgetPlanetStates();
    return deEphemeris_ != nullptr;
}

void CSkyMechanics::closeEphemerisFile()
{
    // This test has to come before the handle is cleared, because a null handle means there is
    // nothing to forget.
    if (deEphemeris_) forgetPlanetStates();
    CloseJPLEphemeris(deEphemeris_);
    deEphemeris_ = nullptr;
}

bool CSkyMechanics::deState(int target, int centre, double t, Vector3* pos, Vector3* vel)
{
    if (!deEphemeris_) return false;
    double out[6];
    // On failure pos and vel keep the caller's values.
    if (JPLEphemerisState(deEphemeris_, target, centre, out, vel != nullptr, t) != 0) return false;
    *pos = {out[0], out[1], out[2]};
    if (vel) *vel = {out[3], out[4], out[5]};
    return true;
}

bool CSkyMechanics::loadSPKForDate(double t)
{
    const double y = JulianDateToYear(t);
    if (!spkFolder_[0] || y < kSPKFirstYear || y > kSPKLastYear) return false;
    char name[32], path[2 * kFolderSize];
    // Blocks start at multiples of 20: 1987.5 / 20 = 99.375, so the file is 1980.bsp.
    snprintf(name, sizeof name, "%04ld.bsp", static_cast<long>(floor(y / 20.0) * 20.0));
    SafeStrCopy(path, spkFolder_, sizeof path);
    SafeStrCat(path, name, sizeof path);
    if (strcmp(path, SPKCurrentPath()) == 0) return true;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    const int result = SPKLoad(path, f, 0);
    fclose(f);
    return result == 0;
}

bool CSkyMechanics::spkState(int target, int centre, double t, Vector3* pos, Vector3* vel)
{
    const double s = SecondsPastJ2000(t);
    if (vel)
        return de408_calculate_position_and_velocity(target, centre, &pos->x, &pos->y, &pos->z, &vel->x, &vel->y,
                                                     &vel->z, s) == 0;
    return SPKPosition(target, centre, &pos->x, &pos->y, &pos->z, s) == 0;
}
