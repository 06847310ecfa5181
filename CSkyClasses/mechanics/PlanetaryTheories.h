// Heliocentric places of the major planets and Pluto from analytic theories, and the mean
// orbital elements of the nine planets. Every routine takes a Julian date in dynamical time,
// uses it as TDB, keeps no state and allocates nothing.
// Failure: false, outputs untouched (a body without a theory); see README.md.
#pragma once

// Planet numbers: 1 Mercury, 2 Venus, 3 Earth, 4 Mars, 5 Jupiter, 6 Saturn, 7 Uranus, 8 Neptune, 9 Pluto.

// Abridged VSOP87D: heliocentric longitude L (radians, [0, 2 pi)), latitude B (radians) and
// radius R (AU) of planet 1 to 8, referred to the mean ecliptic and equinox of the date.
// Beyond +-10 millennia from J2000 the powers of t stay at the limit and only the longitude
// keeps moving, at its rate at the limit. Returns false (outputs untouched) for other planets.
bool AbridgedPlanetSeries(int planet, double jd, double* L, double* B, double* R);

// The series of one planet at one dynamical date together with their first four derivatives in
// time, from which the planet's place at a nearby date follows (PlanetSeriesNear) without a cosine
// per term: what the light-time step of a frame needs near the chart's date.
struct PlanetSeriesExpansion {
    int planet = 0;
    double jd = 0.0;
    double millennia = 0.0;  // jd in Julian millennia from J2000
    double derivatives[3][6][5] = {};
    // For each coordinate, the sum over the powers k of S_k(t) t^k as a polynomial in the step from
    // jd (millennia) to the fourth power: its Taylor coefficients there.
    double taylor[3][5] = {};
};
// Fills the expansion of planet 1 to 8 at jd and gives L, B, R there as AbridgedPlanetSeries does
// (to rounding). False (nothing written) for other planets and beyond +-10 millennia.
bool ExpandPlanetSeries(int planet, double jd, PlanetSeriesExpansion* expansion, double* L, double* B, double* R);
// Whether an expansion of the planet's series at date from gives them at date to within 1e-16 of
// each sum (the bound of Taylor's remainder), both dates within +-10 millennia.
bool PlanetSeriesReaches(int planet, double from, double to);
// The date at which to expand planet 1 to 8's series for a chart at jd: the nearest of a grid of
// dates fixed for each planet (jd itself for other planets), so that the frames of a running clock
// share one expansion, and the dates asked for depend on jd alone. Close enough that the chart's
// date and its light-time dates are in reach, except several millennia away, where the reach
// shrinks.
double PlanetSeriesAnchor(int planet, double jd);
// L, B, R at jd from the expansion; call only where PlanetSeriesReaches. With rates, also their
// rates of change there (radians and AU per day).
void PlanetSeriesNear(const PlanetSeriesExpansion& expansion, double jd, double* L, double* B, double* R,
                      double rates[3] = nullptr);

// The raw sum of one series of the abridged VSOP87D: coordinate 0 L, 1 B, 2 R; power 0 to 5;
// t in Julian millennia from J2000. 0 for a series the theory does not have.
double SumPlanetSeries(int planet, int coordinate, int power, double t);

// Pluto from Meeus's 43-term series: heliocentric longitude (radians, [0, 2 pi)), latitude
// (radians) and radius (AU), J2000 ecliptic and equinox. Meant for 1885 to 2099. With
// derivatives, also their first (radians and AU per day) and then their second derivatives in
// time (per day squared), from the series' own terms.
void PlutoSeriesPosition(double jd, double* lon, double* lat, double* radius, double derivatives[6] = nullptr);

// Pluto's series is used strictly inside this window of dynamical Julian dates.
constexpr double kPlutoSeriesFirstJD = 2409542.5;
constexpr double kPlutoSeriesLastJD = 2488069.5;
bool PlutoSeriesCovers(double jd);

// Mean orbital elements of planet 1 to 9, J2000 ecliptic and equinox: semi-major axis (AU),
// eccentricity, inclination, argument of perihelion, ascending node, mean anomaly (radians)
// and mean motion (radians per day). False, with nothing written, for any other number.
bool PlanetMeanElements(int planet, double jd, double* a, double* e, double* i, double* argPerihelion, double* node,
                        double* meanAnomaly, double* meanMotion);
