// Clock readers, epoch conversions, delta T and mean sidereal time.
#include "Calendars.h"
#include "SkyMath.h"

#include <cmath>
#include <sys/time.h>

double CurrentJulianDate()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return 2440587.5 + (now.tv_sec + now.tv_usec / 1e6) / kSecondsPerDay;
}

int WeekdayOfJulianDate(double jd, double zoneOffset)
{
    // The remainder is taken in floating point: a date no integer holds has a weekday too.
    const double day = std::fmod(std::floor(jd + zoneOffset + 1.5), 7.0);
    if (!std::isfinite(day)) return 0;
    return static_cast<int>(day < 0 ? day + 7 : day);
}

double JulianYearToJD(double year) { return kJ2000 + (year - 2000.0) * 365.25; }
double BesselianYearToJD(double year) { return 2415020.31352 + (year - 1900.0) * 365.242198781; }
double JulianDateToYear(double jd) { return 2000.0 + (jd - kJ2000) / 365.25; }

namespace {

// Delta T in seconds, 1620 to 2025 in steps of five years: to 1995 every fifth year of Meeus,
// Astronomical Algorithms (2nd ed.), table 10.A (after Stephenson & Morrison 1984); 2000 to 2015
// the observed values of the IERS; 2020 and 2025 the predictions the table was made with.
constexpr int kDeltaTFirstYear = 1620;
constexpr int kDeltaTStepYears = 5;
constexpr float kDeltaTTable[] = {
    124,   102,   85,    72,    62,    54,    48,    43,    37,    32,  // 1620
    26,    21,    16,    12,    10,    9,     9,     9,     10,    10,  // 1670
    11,    11,    11,    12,    12,    13,    13,    14,    15,    16,  // 1720
    16,    17,    17,    17,    17,    16,    13.7,  12.6,  12.5,  12.5,  // 1770
    12.0,  10.2,  7.5,   5.8,   5.7,   6.3,   7.1,   7.6,   7.88,  6.02,  // 1820
    1.61,  -3.24, -5.40, -5.79, -5.87, -6.47, -2.77, 3.86,  10.46, 17.20,  // 1870
    21.16, 23.62, 24.02, 23.93, 24.33, 26.77, 29.16, 29.15, 33.15, 35.73,  // 1920
    40.18, 45.48, 50.54, 54.34, 56.86, 60.78, 63.83, 64.69, 66.07, 67.64,  // 1970
    70.0,  73.0,  // 2020
};

}  // namespace

double DeltaT(int formula, double jd)
{
    double y = JulianDateToYear(jd);
    if (y >= 1620.0 && y < 2025.0) {
        int i = static_cast<int>((y - kDeltaTFirstYear) / kDeltaTStepYears);
        double f = (y - (kDeltaTFirstYear + kDeltaTStepYears * i)) / kDeltaTStepYears;
        return kDeltaTTable[i] * (1.0 - f) + kDeltaTTable[i + 1] * f;
    }
    // Outside the table, with t in centuries from 2000 (Meeus, chapter 10):
    //   0  before 948 a parabola about 1820 (after Stephenson 1997); from 948 Stephenson &
    //      Morrison (1984). It takes over at 2025.0 some 4 s below the table's last value; that
    //      step is kept on purpose.
    //   1  Stephenson & Houlden (1986).
    //   2  Chapront, Chapront-Touze & Francou (1997), with Meeus's correction after 2000.
    double t = (y - 2000.0) / 100.0;
    switch (formula) {
    case 0: {
        if (y < 948.0) {
            double u = (y - 1820.0) / 100.0;
            return 31.0 * u * u;
        }
        return 50.6 + 67.5 * t + 22.5 * t * t;
    }
    case 1: {
        if (y < 948.0) {
            double s = (y - 948.0) / 100.0;
            return 1830.0 - 405.0 * s + 46.5 * s * s;
        }
        double u = (y - 1850.0) / 100.0;
        return 22.5 * u * u;
    }
    case 2: {
        if (y < 948.0) return 2177.0 + 497.0 * t + 44.1 * t * t;
        double dt = 102.0 + 102.0 * t + 25.3 * t * t;
        if (y >= 2000.0) dt += 0.37 * (y - 2100.0);
        return dt;
    }
    default: return 0.0;
    }
}

double GreenwichSiderealTime(double jdUT)
{
    double midnight = floor(jdUT - 0.5) + 0.5;
    double t = (midnight - kJ2000) / 36525.0;
    double tc = t < -100.0 ? -100.0 : (t > 100.0 ? 100.0 : t);
    double g = (24110.54841 + 8640184.812866 * t + 0.093104 * tc * tc - 6.2e-6 * tc * tc * tc) / kSecondsPerDay;
    return NormalizeAngle2Pi(((jdUT - midnight) * 1.00273790934 + g - floor(g)) * kTwoPi);
}

double LocalSiderealTime(double jdUT, double eastLongitude)
{
    return NormalizeAngle2Pi(GreenwichSiderealTime(jdUT) + eastLongitude);
}
