// Two-body orbits: Kepler's equation and elements to state.
#include "MinorBodyOrbits.h"
#include "ReducedSinCos.h"
#include "SkyConstants.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kKeplerTolerance = 1e-9;
constexpr int kKeplerIterations = 1000;

// Kepler's equation E - e sin E = M by Newton's method; sine and cosine, when asked for, receive
// sin E and cos E at the E returned.
double SolveEllipticEccentricAnomaly(double M, double e, double* sineOut = nullptr, double* cosineOut = nullptr)
{
    M = NormalizeAngle2Pi(M);
    double E = M, sine, cosine;
    reducedsincos::SinCos(E, &sine, &cosine);
    // The sine and cosine of E - d: by the sum formulas for a small step (its own sine and cosine
    // from their series, whose omitted terms are below 1e-17 under 0.05 radian), else afresh.
    auto step = [&](double d) {
        if (fabs(d) < 0.05) {
            const double d2 = d * d;
            const double sd = d * (1.0 - d2 * (1.0 / 6.0 - d2 * (1.0 / 120.0 - d2 * (1.0 / 5040.0))));
            const double cd = 1.0 - d2 * (0.5 - d2 * (1.0 / 24.0 - d2 * (1.0 / 720.0 - d2 * (1.0 / 40320.0))));
            const double next = sine * cd - cosine * sd;
            cosine = cosine * cd + sine * sd;
            sine = next;
        } else {
            reducedsincos::SinCos(E, &sine, &cosine);
        }
    };
    for (int k = 0; k < kKeplerIterations; k++) {
        double f = E - e * sine - M;
        double d = f / (1.0 - e * cosine);
        // A bounded step keeps Newton's method from overshooting near e = 1.
        if (d > 0.5) d = 0.5;
        if (d < -0.5) d = -0.5;
        E -= d;
        step(d);
        if (fabs(E) >= 1e8 || fabs(f) <= kKeplerTolerance) break;
    }
    // Also when the iteration ran out (a mean anomaly that is no number never converges): the
    // caller then gets the sine and cosine of the E it gets, not values it never set.
    if (sineOut) {
        *sineOut = sine;
        *cosineOut = cosine;
    }
    return E;
}

// Orbits of planets and moons: below this eccentricity the state follows from sin E and cos E
// directly (the true anomaly's cosine (cos E - e) / (1 - e cos E) loses nothing to cancellation),
// with no tangent, arctangent or further sine of anomalies.
constexpr double kDirectAnomalyEccentricity = 0.5;

}  // namespace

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

void KeplerPosition(double* x, double* y, double* z, double q, double e, double i, double w, double node, double M)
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

void KeplerState(double* x, double* y, double* z, double* vx, double* vy, double* vz, double* gm, double q, double e,
                 double i, double w, double node, double M, double n)
{
    double mu;
    // The cube by multiplication: the same to rounding, and the library's pow costs many times more.
    const double a = e < 1.0 ? q / (1.0 - e) : q / (e - 1.0);
    if (e == 1.0)
        mu = 2.0 * q * q * q * n * n / 9.0;
    else
        mu = a * a * a * n * n;
    *gm = mu;

    // The radius and the true anomaly's sine and cosine, and the argument of latitude u = nu + w.
    double r, sinNu, cu, su;
    if (e >= 0.0 && e < kDirectAnomalyEccentricity && q > 0.0) {
        double sinE, cosE;
        SolveEllipticEccentricAnomaly(M, e, &sinE, &cosE);
        const double den = 1.0 - e * cosE;
        double cosNu = (cosE - e) / den;
        sinNu = sqrt((1.0 - e) * (1.0 + e)) * sinE / den;
        // SolveKepler takes a true anomaly in (-pi, 0) into [0, 2 pi) by adding the engine's own
        // turn kTwoPi, which falls short of 2 pi by some 1.6e-12; the same small turn keeps these
        // states what they have always been.
        if (sinE < 0.0) {
            const double shortfall = kTwoPi - 2.0 * kPiFull;
            const double c = cosNu;
            cosNu = c - shortfall * sinNu;
            sinNu = sinNu + shortfall * c;
        }
        r = (1.0 + e) * q / (1.0 + e * cosNu);
        double sw, cw;
        reducedsincos::SinCos(w, &sw, &cw);
        cu = cosNu * cw - sinNu * sw;
        su = sinNu * cw + cosNu * sw;
    } else {
        double nu;
        SolveKepler(&nu, &r, M, e, q);
        sinNu = sin(nu);
        const double u = nu + w;
        cu = cos(u);
        su = sin(u);
    }
    double sn, cn, si, ci;
    reducedsincos::SinCos(node, &sn, &cn);
    reducedsincos::SinCos(i, &si, &ci);
    *x = r * (cu * cn - ci * su * sn);
    *y = r * (cu * sn + ci * su * cn);
    *z = r * si * su;

    double p = (1.0 + e) * q;
    double h = sqrt(p * mu);
    double radial = r > 0.0 ? h * e * sinNu / p / r : 0.0;
    double transverse = r > 0.0 ? h / r : 0.0;
    *vx = transverse * (-su * cn - ci * cu * sn) + radial * *x;
    *vy = transverse * (-su * sn + ci * cu * cn) + radial * *y;
    *vz = transverse * si * cu + radial * *z;
}

void KeplerState(Vector3* position, Vector3* velocity, double* gm, double q, double e, double i, double w, double node,
                 double M, double n)
{
    KeplerState(&position->x, &position->y, &position->z, &velocity->x, &velocity->y, &velocity->z, gm, q, e, i, w,
                node, M, n);
}

void StateToElements(double* q, double* e, double* i, double* w, double* node, double* M, double* n, double x, double y,
                     double z, double vx, double vy, double vz, double gm)
{
    const double Hx = y * vz - z * vy, Hy = z * vx - x * vz, Hz = x * vy - y * vx;
    const double H2 = Hx * Hx + Hy * Hy + Hz * Hz, H = sqrt(H2);
    const double R = sqrt(x * x + y * y + z * z);
    const double v2 = vx * vx + vy * vy + vz * vz;
    const double a = 1.0 / (2.0 / R - v2 / gm);

    double ecc = sqrt(fmax(0.0, 1.0 - H2 / (gm * a)));
    if (fabs(ecc - 1.0) < 1e-6) ecc = 1.0;
    *e = ecc;
    *q = H2 / gm / (ecc + 1.0);

    // On a circular orbit the pericentre is undefined: it is put at the body's place (nu = 0).
    double nu = 0.0;
    if (ecc > 0.0) nu = acos(fmax(-1.0, fmin(1.0, (H2 / (gm * R) - 1.0) / ecc)));
    if (x * vx + y * vy + z * vz < 0.0) nu = -nu;

    if (ecc < 1.0) {
        const double E = 2.0 * atan(sqrt((1.0 - ecc) / (1.0 + ecc)) * tan(nu / 2.0));
        *M = E - ecc * sin(E);
        *n = sqrt(gm / (a * a * a));
    } else if (ecc == 1.0) {
        const double t = tan(nu / 2.0);
        *M = t * t * t + 3.0 * t;
        *n = 3.0 * sqrt(gm / (2.0 * *q * *q * *q));
    } else {
        const double F = 2.0 * atanh(tan(nu / 2.0) * sqrt((ecc - 1.0) / (ecc + 1.0)));
        *M = ecc * sinh(F) - F;
        *n = sqrt(-gm / (a * a * a));
    }

    *i = acos(Hz / H);
    double u;
    if (Hx == 0.0 && Hy == 0.0) {
        // An orbit in the reference plane has no node: the node is put at 0 and the argument of
        // latitude is the longitude, counted backwards on a retrograde orbit.
        *node = 0.0;
        u = Atan2Positive(Hz > 0.0 ? y : -y, x);
    } else {
        // z stands for (-x Hx - y Hy) / Hz, its equal since the position is normal to H; it stays
        // finite on a polar orbit.
        *node = Atan2Positive(Hx, -Hy);
        u = Atan2Positive(z, (y * Hx - x * Hy) / H);
    }
    double arg = u - nu;
    if (arg < 0.0)
        arg += kTwoPi;
    else if (arg >= kTwoPi)
        arg -= kTwoPi;
    *w = arg;
}

void StateToElements(double* q, double* e, double* i, double* w, double* node, double* M, double* n,
                     const Vector3* position, const Vector3* velocity, double gm)
{
    StateToElements(q, e, i, w, node, M, n, position->x, position->y, position->z, velocity->x, velocity->y,
                    velocity->z, gm);
}

void HermiteInterpolate(double* value, double* rate, double p0, double p1, double v0, double v1, double s, double h)
{
    const double x = s / h;
    const double A = 2.0 * p0 + h * v0 - 2.0 * p1 + h * v1;
    const double B = -3.0 * p0 - 2.0 * h * v0 + 3.0 * p1 - h * v1;
    if (value) *value = p0 + h * v0 * x + B * x * x + A * x * x * x;
    if (rate) *rate = (h * v0 + 2.0 * B * x + 3.0 * A * x * x) / h;
}
