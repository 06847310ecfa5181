// Two-body orbits: Kepler's equation for elliptic, parabolic and hyperbolic orbits and the
// conversion of orbital elements to position and velocity. Elements are q (pericentre distance,
// AU), e, i, argument of pericentre w, ascending node, mean anomaly M (radians) and mean motion n
// (radians per day); for a parabola M = 3w + w^3 with w = tan(nu / 2). Positions come out in the
// frame the elements refer to. Stateless; nothing allocates.
#pragma once

#include "SkyMath.h"

// The Sun's GM (Gaussian constant squared), AU^3 / day^2.
constexpr double kSunGM = 0.00029591220828559115;

// Pericentre distance from GM, mean motion and eccentricity; 0 when n <= 0.
double PericentreDistance(double gm, double n, double e);

// True anomaly and radius for mean anomaly M of an orbit (e, q). Uses |e|.
void SolveKepler(double* trueAnomaly, double* radius, double M, double e, double q);

void KeplerPosition(double* x, double* y, double* z, double q, double e, double i, double w, double node,
                    double M);
void KeplerPosition(Vector3* position, double q, double e, double i, double w, double node, double M);

// Position, velocity and the GM that (q, e, n) imply.
void KeplerState(double* x, double* y, double* z, double* vx, double* vy, double* vz, double* gm, double q,
                 double e, double i, double w, double node, double M, double n);
void KeplerState(Vector3* position, Vector3* velocity, double* gm, double q, double e, double i, double w,
                 double node, double M, double n);
