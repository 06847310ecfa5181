// The Moon's geocentric place (truncated ELP-2000/82 of Meeus, Astronomical Algorithms, with
// the fundamental arguments of the book's first edition), its mean orbital elements and the
// instants of its phases. Every routine takes a Julian date in dynamical time and keeps no state.
// Failure: +infinity (a phase code or date out of range); see README.md.
#pragma once

#include "SkyConstants.h"
// Fundamental arguments at T Julian centuries from J2000: node, elongation, Sun's and Moon's
// mean anomalies, argument of latitude (radians, [0, 2 pi)) and the eccentricity factor E.
void MoonFundamentalArguments(double T, double* node, double* elongation, double* sunAnomaly, double* moonAnomaly,
                              double* argLatitude, double* eccentricityFactor);

// Geocentric longitude (radians, [0, 2 pi)) and latitude (radians), mean ecliptic and equinox of
// the date without nutation, and distance in Earth radii of 6378.14 km. With derivatives, also
// their first (radians and Earth radii per day) and then their second derivatives in time (per day
// squared), from the series' own terms.
void StandardMoonPosition(double jd, double* lon, double* lat, double* distance, double derivatives[6] = nullptr);

// Mean elements, mean ecliptic and equinox of the date: a (AU), e, i, longitude of perigee,
// ascending node, mean anomaly (radians, angles in [0, 2 pi)) and mean motion (radians per day).
void MoonMeanElements(double jd, double* a, double* e, double* i, double* perigee, double* node, double* meanAnomaly,
                      double* meanMotion);

// Phase codes.
enum MoonPhase { kNewMoon = 0, kFirstQuarter = 1, kFullMoon = 2, kLastQuarter = 3 };

// Dynamical-time Julian date of the first phase of the given kind whose mean instant is not
// earlier than jd. The corrected instant can precede jd by up to about half a day. Returns +inf
// for a phase code outside 0 to 3 or a date that is not finite.
double MoonPhaseTime(int phase, double jd);
