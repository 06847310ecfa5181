// Low-precision positions (about an arcminute) of the Sun, Moon and planets for searches that
// evaluate many dates: the series of van Flandern and Pulkkinen (ApJS 41, 391, 1979) and the
// Astronomical Almanac's low-precision Sun. Every routine takes a Julian date in dynamical time,
// works in the mean ecliptic and equinox of the date, keeps no state and cannot fail.
#pragma once

#include <cstdint>

struct Vector3;

// One series term: coefficient (arcseconds for longitude and latitude, 1e-5 AU for radius, 1e-5
// Earth radii for the Moon's distance) times T^power times sin (function 1) or cos (any other
// value) of the sum of multiplier_j * argument_j.
struct LowPrecisionTerm {
    float coefficient;
    uint8_t power;
    int8_t function;
    int8_t multipliers[8];
};

// Sum of terms first..last inclusive at the eight argument values and T (Julian centuries from
// 1900); 0 when last < first.
double SumLowPrecisionTerms(const double arguments[8], const LowPrecisionTerm* terms, int first, int last, double T);

// Longitudes may be negative (they lie in (-2 pi, 2 pi)); latitudes in radians; distances in AU
// except the Moon's, in Earth radii.
void LowPrecisionSun(double jd, double* lon, double* lat, double* distance);
void LowPrecisionEarth(double jd, double* lon, double* lat, double* radius);
void LowPrecisionMoon(double jd, double* lon, double* lat, double* distance);
void LowPrecisionMercury(double jd, double* lon, double* lat, double* radius);
void LowPrecisionVenus(double jd, double* lon, double* lat, double* radius);
void LowPrecisionMars(double jd, double* lon, double* lat, double* radius);
void LowPrecisionJupiter(double jd, double* lon, double* lat, double* radius);
void LowPrecisionSaturn(double jd, double* lon, double* lat, double* radius);
void LowPrecisionUranus(double jd, double* lon, double* lat, double* radius);
void LowPrecisionNeptune(double jd, double* lon, double* lat, double* radius);
void LowPrecisionPluto(double jd, double* lon, double* lat, double* radius);

// The Astronomical Almanac's low-precision Sun: geocentric longitude (radians, [0, 2 pi)),
// latitude (0) and distance (AU); a null output is skipped.
void LowPrecisionSunPosition(double jd, double* lon, double* lat, double* distance);

// The first date in [start, end] (Julian dates, dynamical time) at which the low-precision Sun
// reaches the ecliptic longitude target (radians), to about 0.01 degree; +infinity when the
// window holds none.
double NextSolarLongitudeDate(double target, double start, double end);

// Rectangular equatorial vector of the date, of length distance, for an ecliptic direction, with
// the almanac's low-precision obliquity. Returns the z component.
double EclipticToEquatorialVector(double jd, double lon, double lat, double distance, Vector3* out);
