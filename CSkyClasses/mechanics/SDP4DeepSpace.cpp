// The deep-space routine of SDP4: lunar and solar secular and periodic perturbations, and the
// geopotential resonances of 12-hour and synchronous (24-hour) orbits integrated from the epoch.
// Constants are those of Spacetrack Report No. 3.
#include "SDP4DeepSpaceSteps.h"
#include "SGP4.h"
#include "SkyConstants.h"
#include "SpacetrackMath.h"

#include <cmath>

namespace {

using spacetrack::Actan;
using spacetrack::AngleSinCos;
using spacetrack::Fmod2p;
using spacetrack::SinCosNear;

using sdp4deep::kThdt;
using sdp4deep::kZel;
using sdp4deep::kZes;
using sdp4deep::kZnl;
using sdp4deep::kZns;
using sdp4deep::ResonanceRates;

// Solar and lunar perturbation strengths (their mean motions and eccentricities are with the steps).
constexpr double kC1ss = 2.9864797e-6, kC1l = 4.7968065e-7;
// The Sun's orbit in the equatorial frame.
constexpr double kZcosis = 0.91744867, kZsinis = 0.39785416, kZsings = -0.98088458, kZcosgs = 0.1945905;
// Geopotential resonance coefficients.
constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
// Phase angles in radians, subtracted from the resonant angle in the half-day branch of
// ResonanceRates.
constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330, kG54 = 4.4108898;
constexpr double kRoot22 = 1.7891679e-6, kRoot32 = 3.7393792e-7, kRoot44 = 7.3636953e-9;
constexpr double kRoot52 = 1.1428639e-7, kRoot54 = 2.1765803e-9;

// Orientation of one perturbing body (Sun or Moon) and its strength.
struct PerturberGeometry {
    // Cosine and sine pairs of the perturber's argument of perigee, inclination and node; zcosh
    // and zsinh are not hyperbolic functions. The node is measured as the satellite's node minus
    // the perturber's. The fields are filled by position, so their order matters.
    double zcosg, zsing, zcosi, zsini, zcosh, zsinh, cc, zn, ze;
};

// Secular rates and periodic coefficients caused by one perturbing body.
struct PerturberTerms {
    // Secular rates; each carries the perturber's mean motion zn. sh has not yet been divided by
    // the sine of the inclination, which Initialise does.
    double se, si, sl, sgh, sh;
    double ee2, e3, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4, xh2, xh3;
};

// Projects the perturber's orbit axes onto the satellite's orbit, builds quadratic forms from the
// projections and scales them into rates and coefficients. Initialise calls it once for the Sun
// and once for the Moon.
PerturberTerms LunarSolarTerms(const PerturberGeometry& g, const SDP4DeepSpaceArgs* in, double eq, double xnq,
                               double xqncl)
{
    const double cosiq = in->cosio, siniq = in->sinio, eqsq = in->eosq;
    const double cosomo = in->cosg, sinomo = in->sing;
    // a1, a7, a8 are the perturber's perigee direction and a3, a9, a10 the direction 90 degrees
    // further along its orbit, in equatorial axes with x at the satellite's node.
    double a1 = g.zcosg * g.zcosh + g.zsing * g.zcosi * g.zsinh;
    double a3 = -g.zsing * g.zcosh + g.zcosg * g.zcosi * g.zsinh;
    double a7 = -g.zcosg * g.zsinh + g.zsing * g.zcosi * g.zcosh;
    double a8 = g.zsing * g.zsini;
    double a9 = g.zsing * g.zsinh + g.zcosg * g.zcosi * g.zcosh;
    double a10 = g.zcosg * g.zsini;
    // Tilting by the satellite's inclination leaves a2 and a4 in its orbital plane, and a5 and a6
    // along the orbit normal.
    double a2 = cosiq * a7 + siniq * a8;
    double a4 = cosiq * a9 + siniq * a10;
    double a5 = -siniq * a7 + cosiq * a8;
    double a6 = -siniq * a9 + cosiq * a10;

    // A further turn by the argument of perigee: x1 and x2 lie along the satellite's perigee, x3
    // and x4 at right angles to it in the plane.
    double x1 = a1 * cosomo + a2 * sinomo;
    double x2 = a3 * cosomo + a4 * sinomo;
    double x3 = -a1 * sinomo + a2 * cosomo;
    double x4 = -a3 * sinomo + a4 * cosomo;
    double x5 = a5 * sinomo;
    double x6 = a6 * sinomo;
    double x7 = a5 * cosomo;
    double x8 = a6 * cosomo;

    double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * eqsq;
    double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * eqsq;
    double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * eqsq;
    double z11 = -6.0 * a1 * a5 + eqsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    double z12 = -6.0 * (a1 * a6 + a3 * a5) + eqsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    double z13 = -6.0 * a3 * a6 + eqsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    double z21 = 6.0 * a2 * a5 + eqsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    double z22 = 6.0 * (a4 * a5 + a2 * a6) + eqsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    double z23 = 6.0 * a4 * a6 + eqsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // The three forms are rescaled in place. This must stay ahead of sl, xl2 and xl3 below, which
    // expect the final values.
    z1 = z1 + z1 + in->betao2 * z31;
    z2 = z2 + z2 + in->betao2 * z32;
    z3 = z3 + z3 + in->betao2 * z33;

    double s3 = g.cc / xnq;
    double s2 = -0.5 * s3 / in->betao;
    double s4 = s3 * in->betao;
    // Proportional to the satellite's eccentricity, so a circular orbit has no secular or periodic
    // change of eccentricity from this perturber.
    double s1 = -15.0 * eq * s4;
    double s5 = x1 * x3 + x2 * x4;
    double s6 = x2 * x3 + x1 * x4;
    double s7 = x2 * x4 - x1 * x3;

    PerturberTerms t{};
    t.se = s1 * g.zn * s5;
    t.si = s2 * g.zn * (z11 + z13);
    t.sl = -g.zn * s3 * (z1 + z3 - 14.0 - 6.0 * eqsq);
    t.sgh = s4 * g.zn * (z31 + z33 - 6.0);
    // Initialise divides this by the sine of the inclination, which would magnify it without limit
    // near the equator, so it is dropped for shallow orbits.
    t.sh = xqncl < kSpacetrackShallowInclination ? 0.0 : -g.zn * s2 * (z21 + z23);
    t.ee2 = 2.0 * s1 * s6;
    t.e3 = 2.0 * s1 * s7;
    t.xi2 = 2.0 * s2 * z12;
    t.xi3 = 2.0 * s2 * (z13 - z11);
    t.xl2 = -2.0 * s3 * z2;
    t.xl3 = -2.0 * s3 * (z3 - z1);
    // This and xgh4 scale with the perturber's own eccentricity and would vanish if its orbit were
    // a circle.
    t.xl4 = -2.0 * s3 * (-21.0 - 9.0 * eqsq) * g.ze;
    t.xgh2 = 2.0 * s4 * z32;
    t.xgh3 = 2.0 * s4 * (z33 - z31);
    t.xgh4 = -18.0 * s4 * g.ze;
    t.xh2 = -2.0 * s2 * z22;
    t.xh3 = -2.0 * s2 * (z23 - z21);
    return t;
}

// Resonance coefficients of 12-hour orbits of high eccentricity.
void InitialiseHalfDayResonance(SDP4DeepSpaceBlock* b, const SDP4DeepSpaceArgs* in, double xnodeo)
{
    const double eq = b->eq, eqsq = in->eosq, eoc = eq * eqsq;
    const double siniq = in->sinio, cosiq = in->cosio, cosq2 = in->theta2;
    // The g values depend on eccentricity alone and are piecewise polynomial fits. This one is a
    // single line, equal to -0.306 at e = 0.64. The caller admits only eccentricities of 0.5 or
    // more.
    double g201 = -0.306 - (eq - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g533, g521, g532;
    if (eq <= 0.65) {
        g211 = 3.616 - 13.247 * eq + 16.290 * eqsq;
        g310 = -19.302 + 117.390 * eq - 228.419 * eqsq + 156.591 * eoc;
        g322 = -18.9068 + 109.7927 * eq - 214.6334 * eqsq + 146.5816 * eoc;
        g410 = -41.122 + 242.694 * eq - 471.094 * eqsq + 313.953 * eoc;
        g422 = -146.407 + 841.880 * eq - 1629.014 * eqsq + 1083.435 * eoc;
        g520 = -532.114 + 3017.977 * eq - 5740.0 * eqsq + 3708.276 * eoc;
    } else {
        g211 = -72.099 + 331.819 * eq - 508.738 * eqsq + 266.724 * eoc;
        g310 = -346.844 + 1582.851 * eq - 2415.925 * eqsq + 1246.113 * eoc;
        g322 = -342.585 + 1554.908 * eq - 2366.899 * eqsq + 1215.972 * eoc;
        g410 = -1052.797 + 4758.686 * eq - 7193.992 * eqsq + 3651.957 * eoc;
        g422 = -3581.69 + 16178.11 * eq - 24462.77 * eqsq + 12422.52 * eoc;
        // The breakpoints differ between functions. At e = 0.7 the upper fits above apply, g520
        // takes this middle one (about 43.6), and the next test already selects its upper branch.
        if (eq <= 0.715)
            g520 = 1464.74 - 4664.75 * eq + 3763.64 * eqsq;
        else
            g520 = -5149.66 + 29936.92 * eq - 54087.36 * eqsq + 31324.56 * eoc;
    }
    if (eq < 0.7) {
        g533 = -919.2277 + 4988.61 * eq - 9064.77 * eqsq + 5542.21 * eoc;
        g521 = -822.71072 + 4568.6173 * eq - 8491.4146 * eqsq + 5337.524 * eoc;
        g532 = -853.666 + 4690.25 * eq - 8624.77 * eqsq + 5341.4 * eoc;
    } else {
        g533 = -37995.78 + 161616.52 * eq - 229838.2 * eqsq + 109377.94 * eoc;
        g521 = -51752.104 + 218913.95 * eq - 309468.16 * eqsq + 146349.42 * eoc;
        g532 = -40023.88 + 170470.89 * eq - 242699.48 * eqsq + 115605.82 * eoc;
    }
    double sini2 = siniq * siniq;
    // The f values depend on the inclination alone.
    double f220 = 0.75 * (1.0 + 2.0 * cosiq + cosq2);
    double f221 = 1.5 * sini2;
    double f321 = 1.875 * siniq * (1.0 - 2.0 * cosiq - 3.0 * cosq2);
    double f322 = -1.875 * siniq * (1.0 + 2.0 * cosiq - 3.0 * cosq2);
    double f441 = 35.0 * sini2 * f220;
    double f442 = 39.3750 * sini2 * sini2;
    double f522 =
        9.84375 * siniq * (sini2 * (1.0 - 2.0 * cosiq - 5.0 * cosq2) + 0.33333333 * (-2.0 + 4.0 * cosiq + 6.0 * cosq2));
    double f523 = siniq * (4.92187512 * sini2 * (-2.0 - 4.0 * cosiq + 10.0 * cosq2) +
                           6.56250012 * (1.0 + 2.0 * cosiq - 3.0 * cosq2));
    double f542 = 29.53125 * siniq * (2.0 - 8.0 * cosiq + cosq2 * (-12.0 + 8.0 * cosiq + 10.0 * cosq2));
    double f543 = 29.53125 * siniq * (-2.0 - 8.0 * cosiq + cosq2 * (12.0 + 8.0 * cosiq - 10.0 * cosq2));

    double xno2 = b->xnq * b->xnq;
    double ainv2 = b->aqnv * b->aqnv;
    // temp1 gains one more factor of the inverse semi-major axis before each following group, so
    // the d2, d3, d4 and d5 coefficients carry its 2nd to 5th power. The groups cannot be
    // reordered.
    double temp1 = 3.0 * xno2 * ainv2;
    double temp = temp1 * kRoot22;
    b->d2201 = temp * f220 * g201;
    b->d2211 = temp * f221 * g211;
    temp1 *= b->aqnv;
    temp = temp1 * kRoot32;
    b->d3210 = temp * f321 * g310;
    b->d3222 = temp * f322 * g322;
    temp1 *= b->aqnv;
    // The factor 2 goes with the terms whose sine in ResonanceRates contains twice the resonant
    // longitude; d5421 and d5433 get it as well.
    temp = 2.0 * temp1 * kRoot44;
    b->d4410 = temp * f441 * g410;
    b->d4422 = temp * f442 * g422;
    temp1 *= b->aqnv;
    temp = temp1 * kRoot52;
    b->d5220 = temp * f522 * g520;
    b->d5232 = temp * f523 * g532;
    temp = 2.0 * temp1 * kRoot54;
    b->d5421 = temp * f542 * g521;
    b->d5433 = temp * f543 * g533;
    // The resonant angle of a half-day orbit: mean anomaly plus twice the node minus twice the
    // sidereal angle. The rate bfact in Initialise is built from the same combination.
    b->xlamo = b->xmao + xnodeo + xnodeo - b->thgr - b->thgr;
}

// Resonance coefficients of synchronous orbits.
void InitialiseSynchronousResonance(SDP4DeepSpaceBlock* b, const SDP4DeepSpaceArgs* in, double xnodeo, double omegao)
{
    const double eqsq = in->eosq, siniq = in->sinio, cosiq = in->cosio;
    double g200 = 1.0 + eqsq * (-2.5 + 0.8125 * eqsq);
    double g310 = 1.0 + 2.0 * eqsq;
    double g300 = 1.0 + eqsq * (-6.0 + 6.60937 * eqsq);
    // For an equatorial orbit, with cosine 1 and sine 0, f220 is 3, f311 is -1.5 and f330 is 1.875
    // * 8 = 15.
    double f220 = 0.75 * (1.0 + cosiq) * (1.0 + cosiq);
    double f311 = 0.9375 * siniq * siniq * (1.0 + 3.0 * cosiq) - 0.75 * (1.0 + cosiq);
    double f330 = 1.0 + cosiq;
    f330 = 1.875 * f330 * f330 * f330;
    // The local del1 is only the common factor; the block's own del1 is formed from it last.
    double del1 = 3.0 * b->xnq * b->xnq * b->aqnv * b->aqnv;
    // The factors 2 here and 3 in the next line match the multiples of the longitude in
    // ResonanceRates.
    b->del2 = 2.0 * del1 * f220 * g200 * kQ22;
    b->del3 = 3.0 * del1 * f330 * g300 * kQ33 * b->aqnv;
    b->del1 = del1 * f311 * g310 * kQ31 * b->aqnv;
    b->fasx2 = 0.13130908;
    b->fasx4 = 2.8843198;
    b->fasx6 = 0.37448087;
    // For a synchronous orbit the angle includes the argument of perigee, so ResonanceRates need
    // not advance the perigee separately in that case.
    b->xlamo = b->xmao + xnodeo + omegao - b->thgr;
}

ZENITHARA_NOT_INLINE void Initialise(SDP4DeepSpaceBlock* b, const SatelliteElements* el, const SDP4DeepSpaceArgs* in)
{
    // Also writes ds50, from which the lunar and solar positions below are computed, so it has to
    // come first.
    b->thgr = SDP4ThetaG(el->epoch, &b->ds50);
    b->eq = el->eccentricity;
    b->xnq = in->xnodp;
    b->aqnv = 1.0 / in->aodp;
    b->xqncl = el->inclination;
    b->xmao = el->meanAnomaly;
    b->omegaq = el->argumentOfPerigee;
    b->omgdt = in->omgdot;
    b->siniq = in->sinio;
    b->siniqInverse = 1.0 / in->sinio;
    b->cosiq = in->cosio;
    b->sinq = std::sin(el->ascendingNode);
    b->cosq = std::cos(el->ascendingNode);

    // The Moon's orbit at the epoch.
    double day = b->ds50 + 18261.5;
    double xnodce = 4.5236020 - 9.2422029e-4 * day;
    double stem = std::sin(xnodce), ctem = std::cos(xnodce);
    // The cosine stays between about 0.878 and 0.949, so zsinil lies between 0.314 and 0.479 and
    // the divisions by it are well defined.
    double zcosil = 0.91375164 - 0.03568096 * ctem;
    double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    double zsinhl = 0.089683511 * stem / zsinil;
    // The positive root is the right one: the sine above never exceeds about 0.29 in size, so the
    // node on the equator stays close to zero.
    double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    double c = 4.7199672 + 0.22997150 * day;
    double gam = 5.8351514 + 0.0019443680 * day;
    b->zmol = Fmod2p(c - gam);
    double zx = 0.39785416 * stem / zsinil;
    double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    // Reuses zx, now for the Moon's argument of perigee measured from the equator instead of the
    // ecliptic.
    zx = gam + Actan(zx, zy) - xnodce;
    double zcosgl = std::cos(zx), zsingl = std::sin(zx);
    b->zmos = Fmod2p(6.2565837 + 0.017201977 * day);

    // The Sun's node is the zero of right ascension, so the node difference is simply the
    // satellite's own node.
    PerturberGeometry sun{kZcosgs, kZsings, kZcosis, kZsinis, b->cosq, b->sinq, kC1ss, kZns, kZes};
    PerturberTerms s = LunarSolarTerms(sun, in, b->eq, b->xnq, b->xqncl);
    b->sse = s.se;
    b->ssi = s.si;
    b->ssl = s.sl;
    b->ssh = s.sh / b->siniq;
    // Uses ssh just after the division by the sine, so the two lines must keep this order.
    b->ssg = s.sgh - b->cosiq * b->ssh;
    b->se2 = s.ee2;
    b->si2 = s.xi2;
    b->sl2 = s.xl2;
    b->sgh2 = s.xgh2;
    b->sh2 = s.xh2;
    b->se3 = s.e3;
    b->si3 = s.xi3;
    b->sl3 = s.xl3;
    b->sgh3 = s.xgh3;
    b->sh3 = s.xh3;
    b->sl4 = s.xl4;
    b->sgh4 = s.xgh4;

    // Cosine and sine of the satellite's node minus the Moon's, by the subtraction formulas.
    PerturberGeometry moon{
        zcosgl, zsingl, zcosil, zsinil, zcoshl * b->cosq + zsinhl * b->sinq, b->sinq * zcoshl - b->cosq * zsinhl,
        kC1l,   kZnl,   kZel};
    PerturberTerms l = LunarSolarTerms(moon, in, b->eq, b->xnq, b->xqncl);
    b->sse += l.se;
    b->ssi += l.si;
    b->ssl += l.sl;
    // Takes l.sh directly, because b->ssh still holds the solar part alone at this point. Secular
    // rates of both bodies are summed, while the periodic coefficients stay in separate fields.
    b->ssg += l.sgh - b->cosiq / b->siniq * l.sh;
    b->ssh += l.sh / b->siniq;
    b->ee2 = l.ee2;
    b->e3 = l.e3;
    b->xi2 = l.xi2;
    b->xi3 = l.xi3;
    b->xl2 = l.xl2;
    b->xl3 = l.xl3;
    b->xl4 = l.xl4;
    b->xgh2 = l.xgh2;
    b->xgh3 = l.xgh3;
    b->xgh4 = l.xgh4;
    b->xh2 = l.xh2;
    b->xh3 = l.xh3;

    // Geopotential resonances: synchronous orbits, and 12-hour orbits of eccentricity 0.5 or more.
    b->resonant = 0;
    b->synchronous = 0;
    double bfact;
    if (b->xnq < kSpacetrackResonanceHigh && b->xnq > kSpacetrackResonanceLow) {
        b->resonant = 1;
        b->synchronous = 1;
        InitialiseSynchronousResonance(b, in, el->ascendingNode, el->argumentOfPerigee);
        bfact = in->xmdot + (b->omgdt + in->xnodot) - kThdt + b->ssl + b->ssg + b->ssh;
    } else {
        // In radians per minute these limits are periods of about 12.7 and 11.3 hours. Leaving
        // here keeps both flags at 0 and does not set the integrator fields below.
        if (b->xnq < 8.26e-3 || b->xnq > 9.24e-3 || b->eq < 0.5) return;
        b->resonant = 1;
        InitialiseHalfDayResonance(b, in, el->ascendingNode);
        bfact = in->xmdot + in->xnodot + in->xnodot - kThdt - kThdt + b->ssl + b->ssh + b->ssh;
    }
    // Subtracting the starting mean motion lets ResonanceRates add the current one back: at the
    // epoch xni equals xnq and the longitude rate is exactly bfact.
    b->xfact = bfact - b->xnq;
    // The integrator starts at the epoch. Longitude, mean motion and time must all be set before
    // the call below, which reads them.
    b->xli = b->xlamo;
    b->xni = b->xnq;
    b->atime = 0.0;
    ResonanceRates(b, &b->xldot, &b->xndot, &b->xnddt);
}

}  // namespace

// Rates of the resonant mean motion and longitude at the integrator's current point.
ZENITHARA_NOT_INLINE void sdp4deep::ResonanceRates(const SDP4DeepSpaceBlock* b, double* xldot, double* xndot,
                                                   double* xnddt)
{
    const double xli = b->xli;
    // In both branches xnddt is first the derivative of xndot by longitude. Multiplying by xldot
    // at the end turns it into a time derivative, so xldot has to be written before that.
    if (b->synchronous) {
        *xndot = b->del1 * std::sin(xli - b->fasx2) + b->del2 * std::sin(2.0 * (xli - b->fasx4)) +
                 b->del3 * std::sin(3.0 * (xli - b->fasx6));
        *xnddt = b->del1 * std::cos(xli - b->fasx2) + 2.0 * b->del2 * std::cos(2.0 * (xli - b->fasx4)) +
                 3.0 * b->del3 * std::cos(3.0 * (xli - b->fasx6));
    } else {
        // The perigee is carried to the integrator's own time, atime, not to the time asked for by
        // the caller.
        double xomi = b->omegaq + b->omgdt * b->atime;
        double x2omi = xomi + xomi;
        double x2li = xli + xli;
        *xndot = b->d2201 * std::sin(x2omi + xli - kG22) + b->d2211 * std::sin(xli - kG22) +
                 b->d3210 * std::sin(xomi + xli - kG32) + b->d3222 * std::sin(-xomi + xli - kG32) +
                 b->d4410 * std::sin(x2omi + x2li - kG44) + b->d4422 * std::sin(x2li - kG44) +
                 b->d5220 * std::sin(xomi + xli - kG52) + b->d5232 * std::sin(-xomi + xli - kG52) +
                 b->d5421 * std::sin(xomi + x2li - kG54) + b->d5433 * std::sin(-xomi + x2li - kG54);
        *xnddt = b->d2201 * std::cos(x2omi + xli - kG22) + b->d2211 * std::cos(xli - kG22) +
                 b->d3210 * std::cos(xomi + xli - kG32) + b->d3222 * std::cos(-xomi + xli - kG32) +
                 b->d5220 * std::cos(xomi + xli - kG52) + b->d5232 * std::cos(-xomi + xli - kG52) +
                 2.0 * (b->d4410 * std::cos(x2omi + x2li - kG44) + b->d4422 * std::cos(x2li - kG44) +
                        b->d5421 * std::cos(xomi + x2li - kG54) + b->d5433 * std::cos(-xomi + x2li - kG54));
    }
    *xldot = b->xni + b->xfact;
    *xnddt *= *xldot;
}

// The initialise entry fills the block from the elements and must run before the other two are
// given that block. An unknown entry does nothing.
ZENITHARA_FMA_CLONES void SDP4DeepSpace(int entry, const SatelliteElements* elements, SDP4DeepSpaceBlock* block,
                                        SDP4DeepSpaceArgs* args)
{
    switch (entry) {
    case kDeepSpaceInitialise: Initialise(block, elements, args); break;
    case kDeepSpaceSecular: sdp4deep::Secular(block, elements, args); break;
    case kDeepSpacePeriodic: sdp4deep::Periodic(block, args); break;
    default: break;
    }
}
