// Two-body orbits: Kepler's equation for elliptic, parabolic and hyperbolic orbits and the
// conversion of orbital elements to position and velocity and back (the numerical integration of
// an orbit, which needs the ephemeris files and the object, is in MinorBodyIntegration.h).
// Elements are q (pericentre distance, AU), e, i, argument of pericentre w, ascending node, mean
// anomaly M (radians) and mean motion n (radians per day); for a parabola M = 3w + w^3 with
// w = tan(nu / 2). Positions come out in the frame the elements refer to. The functions are
// stateless and allocate nothing.
#pragma once

#include "SkyMath.h"

// The Sun's GM (Gaussian constant squared), AU^3 / day^2.
constexpr double kSunGM = 0.00029591220828559115;

// Pericentre distance from GM, mean motion and eccentricity; 0 when n <= 0.
double PericentreDistance(double gm, double n, double e);

// True anomaly and radius for mean anomaly M of an orbit (e, q). Uses |e|.
void SolveKepler(double* trueAnomaly, double* radius, double M, double e, double q);

void KeplerPosition(double* x, double* y, double* z, double q, double e, double i, double w, double node, double M);
void KeplerPosition(Vector3* position, double q, double e, double i, double w, double node, double M);

// Position, velocity and the GM that (q, e, n) imply.
void KeplerState(double* x, double* y, double* z, double* vx, double* vy, double* vz, double* gm, double q, double e,
                 double i, double w, double node, double M, double n);
void KeplerState(Vector3* position, Vector3* velocity, double* gm, double q, double e, double i, double w, double node,
                 double M, double n);

// The osculating elements (q, e, i, w, node, M, n) of a position and velocity for the attracting
// GM, in the frame of the vectors. An eccentricity within 1e-6 of 1 is taken as a parabola.
void StateToElements(double* q, double* e, double* i, double* w, double* node, double* M, double* n, double x, double y,
                     double z, double vx, double vy, double vz, double gm);
void StateToElements(double* q, double* e, double* i, double* w, double* node, double* M, double* n,
                     const Vector3* position, const Vector3* velocity, double gm);

// The cubic Hermite value (and rate, when asked) at s days after the first of two points h days
// apart, from the values p0, p1 and rates v0, v1 at the points.
void HermiteInterpolate(double* value, double* rate, double p0, double p1, double v0, double v1, double s, double h);
