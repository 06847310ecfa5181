// Astrometric reductions: precession (IAU 1976 and a long-term model), obliquity, nutation, the
// Earth's velocity and aberration, observer places on an oblate body, the horizon transformation,
// refraction and the constant frame matrices. Angles are radians, times Julian dates; all
// functions are stateless and allocate nothing.
#pragma once

#include "SkyMath.h"

// IAU 1976 equatorial precession angles from epoch 1 to epoch 2 (Lieske et al. 1977). Any output
// may be null.
void PrecessionAnglesIAU1976(double* zeta, double* z, double* theta, double jd1, double jd2);

// Mean obliquity of the ecliptic (IAU 1980 polynomial).
double MeanObliquity(double jd);

// Nutation in longitude and obliquity from the four largest terms of the IAU 1980 series
// (about 0.5" in longitude and 0.1" in obliquity).
void NutationShort(double* dpsi, double* deps, double jd);

// The equation of the equinoxes at a date: the nutation in longitude projected on the true
// equator (apparent minus mean sidereal time), from the nutation above and the long-term mean
// obliquity.
double EquationOfEquinoxes(double jd);

// Barycentric velocity of the Earth, equatorial J2000, AU per day, from the leading nine terms of
// the Ron-Vondrak series. Returns vz.
double EarthVelocity(double* vx, double* vy, double* vz, double jd);

// Relativistic aberration of the direction u by an observer moving with velocity beta (fraction of
// the speed of light). The output may be u itself. Returns the Doppler factor.
double ApplyAberration(const Vector3* u, const Vector3* beta, Vector3* out);

// Velocity of a place on a body of equatorial radius R and flattening f rotating at rate omega
// (units of R per unit of time of omega).
void ObserverRotationVelocity(double* vx, double* vy, double* vz, double lon, double lat, double height, double radius,
                              double flattening, double rate);

// Geodetic place (lon, lat, height) to body-centred rectangular coordinates, and back.
void GeodeticToCartesian(double* x, double* y, double* z, double lon, double lat, double height, double radius,
                         double flattening);
void CartesianToGeodetic(double* lon, double* lat, double* height, double x, double y, double z, double radius,
                         double flattening);

// Azimuth (from north through east) and altitude of (ra, dec) of date for an observer at east
// longitude lon and latitude lat at the Universal Time jd.
void EquatorialToHorizontal(double* azimuth, double* altitude, double ra, double dec, double lon, double lat,
                            double jd);

// Atmospheric refraction in radians. Mode 1: altitude is the true (airless) altitude; any other
// mode: altitude is the apparent altitude. Pressure in millibars, temperature in degrees Celsius.
double Refraction(int mode, double altitude, double pressure, double temperature);

// IAU 1976 precession from epoch 1 to epoch 2, followed by nutation at epoch 2 when asked.
void PrecessionNutationMatrixIAU1976(Matrix3* m, bool nutation, double jd1, double jd2);

// Equator to ecliptic (direction > 0) or back, for the obliquity eps.
void ObliquityRotation(Matrix3* m, int direction, double eps);

// Equatorial frame of the epoch to galactic (direction > 0) or back.
void GalacticMatrix(Matrix3* m, int direction, double jd);

// Equatorial frame of date to horizon (direction >= 1) or back. The horizon frame has x toward
// north, y toward east and z toward the zenith.
void HorizonMatrix(Matrix3* m, int direction, double localSiderealTime, double lat);

// Long-term precession from the mean equator of epoch 1 to the equator of epoch 2, with nutation
// at epoch 2 when asked.
void PrecessionMatrix(Matrix3* m, bool nutation, double jd1, double jd2);

// The four long-term precession quantities (any output may be null): chi, precession of the
// ecliptic along the equator; omega, inclination of the mean equator of date to the J2000
// ecliptic; psi, luni-solar precession; eps, mean obliquity of date.
void LongTermPrecessionAngles(double* chi, double* omega, double* psi, double* eps, double jd);

// Saturn's equatorial plane to the B1950 equator.
void SaturnEquatorMatrix(Matrix3* m);

// The long-term precession table: spans of 80 Julian centuries from T = -5000 centuries, ten
// Chebyshev terms each, quantities chi, omega, psi, eps in degrees.
constexpr int kLongTermPrecessionSpans = 125;
constexpr int kLongTermPrecessionTerms = 10;
extern const double kLongTermPrecessionTable[kLongTermPrecessionSpans][kLongTermPrecessionTerms][4];
