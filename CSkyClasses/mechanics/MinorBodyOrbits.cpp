// Two-body orbits: Kepler's equation and elements to state.
#include "MinorBodyOrbits.h"

#include <cmath>

namespace {

constexpr double kKeplerTolerance = 1e-9;
constexpr int kKeplerIterations = 1000;

double SolveEllipticEccentricAnomaly(double M, double e)
{
    M = NormalizeAngle2Pi(M);
    double E = M;
    for (int k = 0; k < kKeplerIterations; k++) {
        double f = E - e * sin(E) - M;
        double d = f / (1.0 - e * cos(E));
        // A bounded step keeps Newton's method from overshooting near e = 1.
        if (d > 0.5) d = 0.5;
        if (d < -0.5) d = -0.5;
        E -= d;
        if (fabs(E) >= 1e8 || fabs(f) <= kKeplerTolerance) break;
    }
    return E;
}

} // namespace

double PericentreDistance(double gm, double n, double e)
{
    if (n <= 0.0) return 0.0;
    const double third = 0.3333333333333333;
    if (e == 1.0) return pow(9.0 * gm / (2.0 * n * n), third);
    double a = pow(gm / (n * n), third);
    return e < 1.0 ? (1.0 - e) * a : (e - 1.0) * a;
}

void SolveKepler(double* trueAnomaly, double* radius, double M, double e, double q)
{
    e = fabs(e);
    double nu = 0.0, r = 0.0;
    if (q == 0.0) {
        *trueAnomaly = 0.0;
        *radius = 0.0;
        return;
    }
    if (e < 1.0) {
        double E = SolveEllipticEccentricAnomaly(M, e);
        nu = NormalizeAngle2Pi(2.0 * atan(sqrt((1.0 + e) / (1.0 - e)) * tan(E / 2.0)));
        r = (1.0 + e) * q / (1.0 + e * cos(nu));
    } else if (e == 1.0) {
        // Barker's equation M = 3w + w^3 by Newton's method.
        double w = M, next = M;
        for (int k = 0; k < kKeplerIterations; k++) {
            next = (2.0 * w * w * w + M) / (3.0 * (w * w + 1.0));
            if (fabs(3.0 * next + w * w * w - M) <= kKeplerTolerance) break;
            w = next;
        }
        nu = 2.0 * atan(next);
        r = (1.0 + w * w) * q;
    } else {
        double F = asinh(M / e);
        for (int k = 0; k < kKeplerIterations; k++) {
            double f = M + F - e * sinh(F);
            F -= f / (1.0 - e * cosh(F));
            if (fabs(f) <= kKeplerTolerance) break;
        }
        nu = 2.0 * atan(sqrt((e + 1.0) / (e - 1.0)) * tanh(F / 2.0));
        r = (1.0 + e) * q / (1.0 + e * cos(nu));
    }
    *trueAnomaly = nu;
    *radius = r;
}

void KeplerPosition(double* x, double* y, double* z, double q, double e, double i, double w, double node,
                    double M)
{
    double nu, r;
    SolveKepler(&nu, &r, M, e, q);
    double u = nu + w;
    double cu = cos(u), su = sin(u), cn = cos(node), sn = sin(node), ci = cos(i);
    *x = r * (cu * cn - ci * su * sn);
    *y = r * (cu * sn + ci * su * cn);
    *z = r * sin(i) * su;
}

void KeplerPosition(Vector3* position, double q, double e, double i, double w, double node, double M)
{
    KeplerPosition(&position->x, &position->y, &position->z, q, e, i, w, node, M);
}

void KeplerState(double* x, double* y, double* z, double* vx, double* vy, double* vz, double* gm, double q,
                 double e, double i, double w, double node, double M, double n)
{
    double nu, r;
    SolveKepler(&nu, &r, M, e, q);
    double mu;
    if (e < 1.0)
        mu = pow(q / (1.0 - e), 3.0) * n * n;
    else if (e == 1.0)
        mu = 2.0 * q * q * q * n * n / 9.0;
    else
        mu = pow(q / (e - 1.0), 3.0) * n * n;
    *gm = mu;

    double u = nu + w;
    double cu = cos(u), su = sin(u), cn = cos(node), sn = sin(node), ci = cos(i), si = sin(i);
    *x = r * (cu * cn - ci * su * sn);
    *y = r * (cu * sn + ci * su * cn);
    *z = r * si * su;

    double p = (1.0 + e) * q;
    double h = sqrt(p * mu);
    double radial = r > 0.0 ? h * e * sin(nu) / p / r : 0.0;
    double transverse = r > 0.0 ? h / r : 0.0;
    *vx = transverse * (-su * cn - ci * cu * sn) + radial * *x;
    *vy = transverse * (-su * sn + ci * cu * cn) + radial * *y;
    *vz = transverse * si * cu + radial * *z;
}

void KeplerState(Vector3* position, Vector3* velocity, double* gm, double q, double e, double i, double w,
                 double node, double M, double n)
{
    KeplerState(&position->x, &position->y, &position->z, &velocity->x, &velocity->y, &velocity->z, gm, q, e, i,
                w, node, M, n);
}
