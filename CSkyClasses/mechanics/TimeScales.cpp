// Clock readers, epoch conversions, delta T and mean sidereal time.
#include "Calendars.h"
#include "SkyMath.h"

#include <cmath>
#include <iterator>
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

// Delta T in seconds, 1620 to 2015 in steps of five years: to 1995 every fifth year of Meeus,
// Astronomical Algorithms (2nd ed.), table 10.A (after Stephenson & Morrison 1984); 2000 to 2015
// the observed values of the IERS.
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
};
constexpr int kDeltaTTableEndYear = kDeltaTFirstYear + kDeltaTStepYears * (std::size(kDeltaTTable) - 1);

// From 2015 on, TT - UT1 as measured on the first of January of each year (the U.S. Naval
// Observatory's deltat.data; 2015 to 2022 agree to 0.1 ms with TT - UTC - (UT1 - UTC) of the IERS
// EOP 14 C04 series, with TT - UTC = 69.184 s since 2017).
constexpr int kMeasuredFirstYear = 2015;
constexpr float kMeasuredDeltaT[] = {
    67.6439, 68.1024, 68.5927, 68.9676, 69.2202, 69.3612,  // 2015
    69.3594, 69.2945, 69.2039, 69.1752, 69.1377, 69.1099,  // 2021
};
constexpr int kMeasuredLastYear = kMeasuredFirstYear + std::size(kMeasuredDeltaT) - 1;
static_assert(kDeltaTTableEndYear == kMeasuredFirstYear, "the measured values continue the table");

// Beyond the measured values the long-term formulas take over; the difference at the last
// measured instant fades out over this many years, so that delta T has no step there.
constexpr double kFadeYears = 100.0;

// Delta T of the long-term formulas, with t in centuries from 2000 (Meeus, chapter 10):
//   0  before 948 a parabola about 1820 (after Stephenson 1997); from 948 Stephenson &
//      Morrison (1984).
//   1  Stephenson & Houlden (1986).
//   2  Chapront, Chapront-Touze & Francou (1997), with Meeus's correction after 2000.
double DeltaTFormula(int formula, double y)
{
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

}  // namespace

double DeltaT(int formula, double jd)
{
    const double y = JulianDateToYear(jd);
    if (y >= kDeltaTFirstYear && y < kDeltaTTableEndYear) {
        int i = static_cast<int>((y - kDeltaTFirstYear) / kDeltaTStepYears);
        double f = (y - (kDeltaTFirstYear + kDeltaTStepYears * i)) / kDeltaTStepYears;
        return kDeltaTTable[i] * (1.0 - f) + kDeltaTTable[i + 1] * f;
    }
    if (y >= kMeasuredFirstYear && y < kMeasuredLastYear) {
        int i = static_cast<int>(y - kMeasuredFirstYear);
        double f = y - (kMeasuredFirstYear + i);
        return kMeasuredDeltaT[i] * (1.0 - f) + kMeasuredDeltaT[i + 1] * f;
    }
    const bool knownFormula = formula >= 0 && formula <= 2;
    if (knownFormula && y >= kMeasuredLastYear && y < kMeasuredLastYear + kFadeYears) {
        const double step = kMeasuredDeltaT[std::size(kMeasuredDeltaT) - 1] - DeltaTFormula(formula, kMeasuredLastYear);
        return DeltaTFormula(formula, y) + step * (1.0 - (y - kMeasuredLastYear) / kFadeYears);
    }
    return DeltaTFormula(formula, y);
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
