// Earth satellites from mean element sets: the SGP4 (near-Earth) and SDP4 (deep-space) models of
// Spacetrack Report No. 3 (December 1980), transcribed with the report's own constants, iteration
// rules and deep-space routine, plus the secular-rate mean elements used far from the epoch.
//
// Units: positions in Earth radii, velocities in Earth radii per minute, in the true-equator,
// mean-equinox frame of the elements; times in minutes since the element epoch.
// Failure: NaN (the model breaks down: decayed or unbound orbit); see README.md.
#pragma once

#include <cstdint>

// One satellite's element set. The orbital fields are what the models read; the rest identifies
// the satellite.
struct SatelliteElements {
    char name[64];
    char designator[16];  // international designator, "YYNNNP"
    int32_t catalogueNumber;
    double epoch;  // Julian date (UT) of the elements; below 99366 read as YYDDD.DDDDDDDD
    double meanMotion;  // radians per minute
    double eccentricity;
    double inclination;  // radians
    double ascendingNode;  // radians
    double argumentOfPerigee;  // radians
    double meanAnomaly;  // radians
    double bstar;  // drag term, per Earth radius
    double meanMotionDot;  // first derivative of the mean motion / 2 (not used by the models)
    double meanMotionDotDot;  // second derivative / 6 (not used by the models)
};

// The model states below keep the report's variable names, so that the code reads against it.

// Initialisation quantities that SGP4 and SDP4 share.
struct SGP4CommonTerms {
    double aodp, xnodp, cosio, sinio, x3thm1, x1mth2, x7thm1;
    double c1, c4, xmdot, omgdot, xnodot, xnodcf, t2cof, xlcof, aycof;
    // kept for the near-Earth drag terms and the deep-space initialisation
    double eosq, betao, betao2, theta2, tsi, s4, eta, etasq, eeta, coef, coef1;
};

// Where the satellite was first found below the surface, as far as times since the epoch were
// searched. reaching: 1 once reachFrom holds the first time its revolution could reach below the
// surface. found: 1 once at holds the first time below it, 2 when none came within the revolutions
// searched; before that, no time up to clearUntil was below.
struct SatelliteDecayScan {
    int32_t reaching, found;
    double reachFrom, at, clearUntil;
};

// Initialisation quantities of SGP4; zero-fill (initialised = 0) whenever the elements change.
struct SGP4State {
    int32_t initialised;
    int32_t simplified;  // perigee below 220 km: higher-order drag terms dropped
    SGP4CommonTerms common;
    double c5, d2, d3, d4, delmo, sinmo, omgcof, xmcof, t3cof, t4cof, t5cof;
    SatelliteDecayScan decay;
};

// The deep-space block: lunar-solar and resonance quantities fixed at initialisation, and the
// resonance integrator's last point. A later time further from the epoch on the same side goes on
// from that point, any other starts again from the epoch; the steps are the same either way, so
// no result depends on the times asked before.
struct SDP4DeepSpaceBlock {
    int32_t resonant, synchronous;
    double thgr, ds50, xnq, xqncl, omegaq, aqnv, xmao, eq;
    double sinq, cosq, siniq, cosiq, omgdt;
    double siniqInverse;  // 1 / siniq: the periodics divide by it at every time
    double zmol, zmos;
    double sse, ssi, ssl, ssg, ssh;
    double se2, si2, sl2, sgh2, sh2, se3, si3, sl3, sgh3, sh3, sl4, sgh4;
    double ee2, e3, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4, xh2, xh3;
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;
    double del1, del2, del3, fasx2, fasx4, fasx6;
    double xlamo, xfact, xli, xni, atime;
    double xldot, xndot, xnddt;  // the integrator's rates at its point (xli, xni, atime)
};

// Initialisation quantities of SDP4; zero-fill (initialised = 0) whenever the elements change.
struct SDP4State {
    int32_t initialised;
    SGP4CommonTerms common;
    SDP4DeepSpaceBlock deep;
    double axnodp;  // (XKE / xnodp)^(2/3): the semi-major axis before drag while the mean motion is xnodp
    SatelliteDecayScan decay;
};

// Arguments exchanged with the deep-space routine. Entry 1 reads the first group; entries 2 and 3
// update the second group in place.
struct SDP4DeepSpaceArgs {
    double eosq, sinio, cosio, betao, aodp, theta2, sing, cosg, betao2, xmdot, omgdot, xnodot, xnodp;
    double xll, omgasm, xnodes, em, xinc, xn, t;
};

enum SDP4DeepSpaceEntry {
    kDeepSpaceInitialise = 1,
    kDeepSpaceSecular = 2,
    kDeepSpacePeriodic = 3,
};

// The models check no elements: an eccentricity of 1 or more gives non-finite values. A satellite
// gives NaN position and velocity from the first instant after the epoch that it is below one
// Earth radius (a decayed orbit), and at every later time.
void SGP4Propagate(const SatelliteElements* elements, double position[3], double velocity[3], SGP4State* state,
                   double minutesSinceEpoch);
void SDP4Propagate(const SatelliteElements* elements, double position[3], double velocity[3], SDP4State* state,
                   double minutesSinceEpoch);
void SDP4DeepSpace(int entry, const SatelliteElements* elements, SDP4DeepSpaceBlock* block, SDP4DeepSpaceArgs* args);

// Greenwich sidereal angle at the element epoch (radians in [0, 2 pi)); optionally the days since
// 1950 January 0.0 that it was computed from.
double SDP4ThetaG(double epoch, double* daysSince1950 = nullptr);

// True when the orbital period recovered from the elements is 225 minutes or more.
bool SGP4IsDeepSpace(const SatelliteElements* elements);

// Mean elements at the given time with first-order J2 secular rates (semi-major axis in Earth
// radii, angles in radians, mean motion in radians per minute).
void SatelliteSecularElements(const SatelliteElements* elements, double* semiMajorAxis, double* eccentricity,
                              double* inclination, double* argumentOfPerigee, double* ascendingNode,
                              double* meanAnomaly, double* meanMotion, double minutesSinceEpoch);

// The element epoch as a Julian date: a Julian date as it is, or the two-line form's year and day
// YYDDD.DDDDDDDD (below 99366; years below 57 are 20YY) turned into one.
double SatelliteEpochJulianDate(double epoch);

// Minutes since the element epoch (either form). Element epochs are Universal Time, so the time
// since epoch is taken on that scale; the second form first turns a dynamical-time date into UT
// with the delta T (days) of the caller's clock.
double SatelliteMinutesSinceEpoch(double jdUT, double epoch);
double SatelliteMinutesSinceEpochFromDynamical(double jdTT, double deltaT, double epoch);
