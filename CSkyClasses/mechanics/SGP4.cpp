// SGP4 and SDP4 with the constants of Spacetrack Report No. 3. The report's low-precision pi,
// two thirds and the rest are kept on purpose: its published test cases come out of them.
#include "SGP4.h"

#include "Calendars.h"
#include "SDP4DeepSpaceSteps.h"
#include "SkyConstants.h"
#include "SpacetrackMath.h"

#include <cmath>
#include <limits>

namespace {

using spacetrack::Actan;
using spacetrack::Fmod2p;

constexpr double kXke = 0.0743669161;  // sqrt(GM) in Earth radii^1.5 per minute
constexpr double kCk2 = 5.413080e-4;  // J2 / 2
constexpr double kCk4 = 0.62098875e-6;  // -3 J4 / 8
constexpr double kA3ovk2 = 0.004690139440023056;  // -J3 / CK2
constexpr double kXkmper = kWGS72EarthRadiusKm;  // km per Earth radius
constexpr double kQoms2t = 1.880279159015271e-9;  // ((120 - 78) / XKMPER)^4
constexpr double kS = 1.0122292801892716;  // 1 + 78 / XKMPER
constexpr double kE6a = 1.0e-6;  // Kepler iteration tolerance
constexpr int kKeplerIterations = 10;
constexpr double kTwoThirds = 0.66666667;
constexpr double kSimplifiedPerigee = 1.034492841559484;  // 1 + 220 km, in Earth radii
constexpr double kDeepSpacePeriod = 0.15625;  // 225 minutes, in days

// The original mean motion and semi-major axis recovered from the element set's Kozai values.
struct RecoveredMotion {
    double cosio, theta2, x3thm1, eosq, betao2, betao, aodp, xnodp;
};

RecoveredMotion RecoverMeanMotion(const SatelliteElements* el, double twoThirds)
{
    RecoveredMotion r{};
    double a1 = std::pow(kXke / el->meanMotion, twoThirds);
    r.cosio = std::cos(el->inclination);
    r.theta2 = r.cosio * r.cosio;
    r.x3thm1 = 3.0 * r.theta2 - 1.0;
    r.eosq = el->eccentricity * el->eccentricity;
    r.betao2 = 1.0 - r.eosq;
    r.betao = std::sqrt(r.betao2);
    double del1 = 1.5 * kCk2 * r.x3thm1 / (a1 * a1 * r.betao * r.betao2);
    double ao = a1 * (1.0 - del1 * (0.333333335 + del1 * (1.0 + 1.654320987654321 * del1)));
    double delo = 1.5 * kCk2 * r.x3thm1 / (ao * ao * r.betao * r.betao2);
    r.xnodp = el->meanMotion / (1.0 + delo);
    r.aodp = ao / (1.0 - delo);
    return r;
}

// Initialisation shared by both models: drag coefficients and secular gravity rates.
void InitialiseCommon(const SatelliteElements* el, SGP4CommonTerms* c)
{
    RecoveredMotion r = RecoverMeanMotion(el, kTwoThirds);
    double eo = el->eccentricity;
    c->aodp = r.aodp;
    c->xnodp = r.xnodp;
    c->cosio = r.cosio;
    c->theta2 = r.theta2;
    c->x3thm1 = r.x3thm1;
    c->eosq = r.eosq;
    c->betao2 = r.betao2;
    c->betao = r.betao;

    // A perigee below 156 km lowers the atmosphere's reference height s.
    double s4 = kS;
    double qoms24 = kQoms2t;
    double perigee = (c->aodp * (1.0 - eo) - 1.0) * kXkmper;
    if (perigee < 156.0) {
        s4 = perigee > 98.0 ? perigee - 78.0 : 20.0;
        qoms24 = std::pow((120.0 - s4) / kXkmper, 4);
        s4 = s4 / kXkmper + 1.0;
    }
    c->s4 = s4;
    double pinvsq = 1.0 / (c->aodp * c->aodp * c->betao2 * c->betao2);
    c->tsi = 1.0 / (c->aodp - s4);
    c->eta = c->aodp * eo * c->tsi;
    c->etasq = c->eta * c->eta;
    c->eeta = eo * c->eta;
    double psisq = std::fabs(1.0 - c->etasq);
    c->coef = qoms24 * std::pow(c->tsi, 4);
    c->coef1 = c->coef / std::pow(psisq, 3.5);
    double c2 = c->coef1 * c->xnodp *
                (c->aodp * (1.0 + 1.5 * c->etasq + c->eeta * (4.0 + c->etasq)) +
                 0.75 * kCk2 * c->tsi / psisq * c->x3thm1 * (8.0 + 3.0 * c->etasq * (8.0 + c->etasq)));
    c->c1 = el->bstar * c2;
    c->sinio = std::sin(el->inclination);
    c->x1mth2 = 1.0 - c->theta2;
    c->c4 = 2.0 * c->xnodp * c->coef1 * c->aodp * c->betao2 *
            (c->eta * (2.0 + 0.5 * c->etasq) + eo * (0.5 + 2.0 * c->etasq) -
             2.0 * kCk2 * c->tsi / (c->aodp * psisq) *
                 (-3.0 * c->x3thm1 * (1.0 - 2.0 * c->eeta + c->etasq * (1.5 - 0.5 * c->eeta)) +
                  0.75 * c->x1mth2 * (2.0 * c->etasq - c->eeta * (1.0 + c->etasq)) *
                      std::cos(2.0 * el->argumentOfPerigee)));
    double theta4 = c->theta2 * c->theta2;
    double temp1 = 3.0 * kCk2 * pinvsq * c->xnodp;
    double temp2 = temp1 * kCk2 * pinvsq;
    double temp3 = 1.25 * kCk4 * pinvsq * pinvsq * c->xnodp;
    c->xmdot = c->xnodp + 0.5 * temp1 * c->betao * c->x3thm1 +
               0.0625 * temp2 * c->betao * (13.0 - 78.0 * c->theta2 + 137.0 * theta4);
    double x1m5th = 1.0 - 5.0 * c->theta2;
    c->omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7.0 - 114.0 * c->theta2 + 395.0 * theta4) +
                temp3 * (3.0 - 36.0 * c->theta2 + 49.0 * theta4);
    double xhdot1 = -temp1 * c->cosio;
    c->xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * c->theta2) + 2.0 * temp3 * (3.0 - 7.0 * c->theta2)) * c->cosio;
    c->xnodcf = 3.5 * c->betao2 * xhdot1 * c->c1;
    c->t2cof = 1.5 * c->c1;
    c->xlcof = 0.125 * kA3ovk2 * c->sinio * (3.0 + 5.0 * c->cosio) / (1.0 + c->cosio);
    c->aycof = 0.25 * kA3ovk2 * c->sinio;
    c->x7thm1 = 7.0 * c->theta2 - 1.0;
}

using spacetrack::AngleSinCos;
using spacetrack::SinCosNear;

// Sines and cosines known before the periodic corrections: of the secular perigee, node and
// inclination, and of the angle Kepler's iteration starts from as it stands before the long-period
// correction of the mean longitude. The corrected angles are near them.
struct NearbyAngles {
    AngleSinCos omega, node, inclination, capu;
};

// Long-period periodics, Kepler's equation, short-period periodics and the orientation vectors:
// the common end of both models.
// lowest receives the lowest radius this revolution can reach: the perigee of the current ellipse
// less the largest short-period term.
// omega comes with its sine and cosine. secularNear: near.node and near.inclination are xnode and
// xinc (the near-Earth model): the corrections turn them. capuNear: near.capu is what capu would be
// without xll, reduced to [0, 2 pi) (near the Earth, whose corrections before this leave xl - xnode
// as it was; in deep space, once turned by the periodics' move of xl - xnode). Otherwise the angles
// are worked out and only lie near them.
void FinishPropagation(const SGP4CommonTerms* c, double a, double e, const AngleSinCos& omega, double xl, double xnode,
                       double xinc, const NearbyAngles& near, bool secularNear, bool capuNear, double position[3],
                       double velocity[3], double* lowest)
{
    // a^1.5 and sqrt(a) from one square root rather than a power and a root.
    const double sqrtA = std::sqrt(a);
    double xn = kXke / (a * sqrtA);

    const double sinomg = omega.sin, cosomg = omega.cos;
    double axn = e * cosomg;
    // Beyond an eccentricity of 1 (drag run backwards far enough) the model has no orbit.
    const double betaSquared = 1.0 - e * e;
    if (!(betaSquared >= 0.0)) {
        for (int i = 0; i < 3; i++) position[i] = velocity[i] = std::numeric_limits<double>::quiet_NaN();
        *lowest = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    double temp = 1.0 / (a * betaSquared);
    double xll = temp * (c->xlcof * axn);
    double aynl = temp * c->aycof;
    double xlt = xl + xll;  // capu + xnode
    double ayn = e * sinomg + aynl;

    // Kepler's equation for the eccentric longitude by Newton's steps from capu, stopping once a
    // step is within kE6a; the result is the last angle a step was taken from (with its sine and
    // cosine and e cos E, e sin E), as the report has it. The step's sine and cosine turn that
    // angle's, and turn (e cos E, e sin E) alike: that pair is (axn, -ayn) turned by E, so the next
    // step needs no products of the new sine and cosine, and waits only for the turn.
    // capu is near.capu turned by xll: its sine and cosine need not wait for the sums and the
    // reduction of xlt - xnode, unless the turn crosses 0 or 2 pi.
    // (e cos E, e sin E) is (axn, -ayn) turned by E: turned by xll from the near angle, it takes
    // products formed while xll is on its way.
    double capu, sinepw, cosepw, ecose, esine;
    if (capuNear && std::fabs(xll) <= spacetrack::kNearAngle && near.capu.angle + xll >= 0.0 &&
        near.capu.angle + xll < spacetrack::kTwoPi) {
        capu = near.capu.angle + xll;
        const double s = near.capu.sin, co = near.capu.cos;
        const double ecos0 = axn * co + ayn * s, esin0 = axn * s - ayn * co;
        double sd, cd;
        spacetrack::SmallAngleSinCos(xll, &sd, &cd);
        sinepw = s * cd + co * sd;
        cosepw = co * cd - s * sd;
        ecose = ecos0 * cd - esin0 * sd;
        esine = esin0 * cd + ecos0 * sd;
    } else {
        capu = capuNear ? Fmod2p(near.capu.angle + xll) : Fmod2p(xlt - xnode);
        SinCosNear(near.capu, capu, &sinepw, &cosepw);
        ecose = axn * cosepw + ayn * sinepw;
        esine = axn * sinepw - ayn * cosepw;
    }
    double epw = capu;  // the angle whose sine and cosine sinepw and cosepw hold
    double inverse;  // 1 / (1 - e cos E) of the angle held, which is also a / r
    for (int i = 0;; i++) {
        inverse = 1.0 / (1.0 - ecose);
        const double step = (capu - epw + esine) * inverse;
        const double next = step + epw;
        if (std::fabs(next - epw) <= kE6a || i == kKeplerIterations - 1) break;
        // Steps up to an eighth of a turn are turned through, by the small angles' series or the
        // sine's and cosine's polynomials; further ones (the first of a very eccentric orbit) start
        // from the new angle.
        if (std::fabs(step) <= spacetrack::kEighthTurn) {
            double sd, cd;
            if (std::fabs(step) <= spacetrack::kNearAngle)
                spacetrack::SmallAngleSinCos(step, &sd, &cd);
            else
                reducedsincos::ReducedAnglePair(step, &sd, &cd);
            const double s = sinepw * cd + cosepw * sd, ec = ecose * cd - esine * sd;
            cosepw = cosepw * cd - sinepw * sd;
            esine = esine * cd + ecose * sd;
            sinepw = s;
            ecose = ec;
        } else {
            spacetrack::SinCos(next, &sinepw, &cosepw);
            ecose = axn * cosepw + ayn * sinepw;
            esine = axn * sinepw - ayn * cosepw;
        }
        epw = next;
    }

    double elsq = axn * axn + ayn * ayn;
    temp = 1.0 - elsq;
    double pl = a * temp;
    double r = a * (1.0 - ecose);
    double temp1 = inverse / a;  // 1 / r
    double rdot = kXke * sqrtA * esine * temp1;
    double rfdot = kXke * std::sqrt(pl) * temp1;
    double temp2 = inverse;  // a / r
    double betal = std::sqrt(temp);
    const double temp3 = 1.0 / (1.0 + betal);
    // cos u and sin u are (a / r) (x, y), and the double angle's (a / r)^2 (2 x y, 2 x^2) less 1:
    // the products of x and y are formed while a / r is on its way.
    const double x = cosepw - axn + ayn * esine * temp3, y = sinepw - ayn - axn * esine * temp3;
    const double temp2sq = temp2 * temp2;
    double cosu = temp2 * x;
    double sinu = temp2 * y;
    double sin2u = temp2sq * (2.0 * x * y);
    double cos2u = temp2sq * (2.0 * x * x) - 1.0;
    temp = 1.0 / pl;
    temp1 = kCk2 * temp;
    temp2 = temp1 * temp;

    double rk = r * (1.0 - 1.5 * temp2 * betal * c->x3thm1) + 0.5 * temp1 * c->x1mth2 * cos2u;
    const double dnode = 1.5 * temp2 * c->cosio * sin2u, dinc = 1.5 * temp2 * c->cosio * c->sinio * cos2u;
    double xnodek = xnode + dnode;
    double xinck = xinc + dinc;
    double rdotk = rdot - xn * temp1 * c->x1mth2 * sin2u;
    double rfdotk = rfdot + xn * temp1 * (c->x1mth2 * cos2u + 1.5 * c->x3thm1);

    // uk is the argument of latitude u = Actan(sinu, cosu) plus its short-period correction.
    double sinuk, cosuk, sinik, cosik, sinnok, cosnok;
    spacetrack::UnitActanSinCos(sinu, cosu, -0.25 * temp2 * c->x7thm1 * sin2u, &sinuk, &cosuk);
    // Turned by the short-period terms from the secular angles, or from nearby ones.
    const double inclinationTurn = secularNear ? dinc : xinck - near.inclination.angle;
    const double nodeTurn = secularNear ? dnode : xnodek - near.node.angle;
    spacetrack::SinCosTurned(near.inclination, inclinationTurn, xinck, &sinik, &cosik);
    spacetrack::SinCosTurned(near.node, nodeTurn, xnodek, &sinnok, &cosnok);
    double xmx = -sinnok * cosik;
    double xmy = cosnok * cosik;
    double ux = xmx * sinuk + cosnok * cosuk;
    double uy = xmy * sinuk + sinnok * cosuk;
    double uz = sinik * sinuk;
    double vx = xmx * cosuk - cosnok * sinuk;
    double vy = xmy * cosuk - sinnok * sinuk;
    double vz = sinik * cosuk;

    position[0] = rk * ux;
    position[1] = rk * uy;
    position[2] = rk * uz;
    velocity[0] = rdotk * ux + rfdotk * vx;
    velocity[1] = rdotk * uy + rfdotk * vy;
    velocity[2] = rdotk * uz + rfdotk * vz;

    *lowest = a * (1.0 - std::sqrt(elsq)) * (1.0 - 1.5 * temp2 * betal * std::fabs(c->x3thm1)) -
              0.5 * temp1 * std::fabs(c->x1mth2);
    // Below the surface the satellite has come down: the result is not a number, which the
    // callers take for "no position from the model".
    if (!(rk >= 1.0)) {
        for (int i = 0; i < 3; i++) position[i] = velocity[i] = std::numeric_limits<double>::quiet_NaN();
    }
}

void SetNoPlace(double position[3], double velocity[3])
{
    for (int i = 0; i < 3; i++) position[i] = velocity[i] = std::numeric_limits<double>::quiet_NaN();
}

ZENITHARA_NOT_INLINE void InitialiseSGP4(const SatelliteElements* el, SGP4State* st)
{
    SGP4CommonTerms* c = &st->common;
    InitialiseCommon(el, c);
    double eo = el->eccentricity;
    st->simplified = c->aodp * (1.0 - eo) < kSimplifiedPerigee ? 1 : 0;
    double c3 = c->coef * c->tsi * kA3ovk2 * c->xnodp * c->sinio / eo;
    st->c5 = 2.0 * c->coef1 * c->aodp * c->betao2 * (1.0 + 2.75 * (c->etasq + c->eeta) + c->eeta * c->etasq);
    st->omgcof = el->bstar * c3 * std::cos(el->argumentOfPerigee);
    st->xmcof = -kTwoThirds * c->coef * el->bstar / c->eeta;
    st->delmo = std::pow(1.0 + c->eta * std::cos(el->meanAnomaly), 3);
    st->sinmo = std::sin(el->meanAnomaly);
    if (!st->simplified) {
        double c1sq = c->c1 * c->c1;
        st->d2 = 4.0 * c->aodp * c->tsi * c1sq;
        double temp = st->d2 * c->tsi * c->c1 / 3.0;
        st->d3 = (17.0 * c->aodp + c->s4) * temp;
        st->d4 = 0.5 * temp * c->aodp * c->tsi * (221.0 * c->aodp + 31.0 * c->s4) * c->c1;
        st->t3cof = st->d2 + 2.0 * c1sq;
        st->t4cof = 0.25 * (3.0 * st->d3 + c->c1 * (12.0 * st->d2 + 10.0 * c1sq));
        st->t5cof =
            0.2 * (3.0 * st->d4 + 12.0 * c->c1 * st->d3 + 6.0 * st->d2 * st->d2 + 15.0 * c1sq * (2.0 * st->d2 + c1sq));
    }
    st->initialised = 1;
}

ZENITHARA_NOT_INLINE void InitialiseSDP4(const SatelliteElements* el, SDP4State* st)
{
    SGP4CommonTerms* c = &st->common;
    InitialiseCommon(el, c);
    SDP4DeepSpaceArgs args{};
    args.eosq = c->eosq;
    args.sinio = c->sinio;
    args.cosio = c->cosio;
    args.betao = c->betao;
    args.aodp = c->aodp;
    args.theta2 = c->theta2;
    args.sing = std::sin(el->argumentOfPerigee);
    args.cosg = std::cos(el->argumentOfPerigee);
    args.betao2 = c->betao2;
    args.xmdot = c->xmdot;
    args.omgdot = c->omgdot;
    args.xnodot = c->xnodot;
    args.xnodp = c->xnodp;
    SDP4DeepSpace(kDeepSpaceInitialise, el, &st->deep, &args);
    st->axnodp = std::pow(kXke / c->xnodp, kTwoThirds);
    st->initialised = 1;
}

// (XKE / xn)^(2/3) for the mean motion xn of a resonant orbit, which stays within a small fraction
// of xnodp: the value at xnodp times the binomial series of (1 + rho)^(2/3), rho = xnodp / xn - 1.
// The terms left out are below 1e-20 for |rho| up to kSeriesReach; further off, the power itself.
double SemiMajorAxisBeforeDrag(const SDP4State* st, double xn)
{
    if (xn == st->common.xnodp) return st->axnodp;
    constexpr double kSeriesReach = 5.0e-3;
    constexpr double k = kTwoThirds;
    constexpr double b1 = k, b2 = b1 * (k - 1.0) / 2.0, b3 = b2 * (k - 2.0) / 3.0, b4 = b3 * (k - 3.0) / 4.0;
    constexpr double b5 = b4 * (k - 4.0) / 5.0, b6 = b5 * (k - 5.0) / 6.0, b7 = b6 * (k - 6.0) / 7.0;
    constexpr double b8 = b7 * (k - 7.0) / 8.0;
    const double rho = (st->common.xnodp - xn) / xn;
    if (!(std::fabs(rho) <= kSeriesReach)) return std::pow(kXke / xn, kTwoThirds);
    const double series =
        rho * (b1 + rho * (b2 + rho * (b3 + rho * (b4 + rho * (b5 + rho * (b6 + rho * (b7 + rho * b8)))))));
    return st->axnodp + st->axnodp * series;
}

// The place from the model at tsince, and the lowest radius of its revolution (NaN with the place
// when the model has none).
void NearEarthPlace(const SatelliteElements* el, double position[3], double velocity[3], SGP4State* st, double tsince,
                    double* lowest)
{
    *lowest = std::numeric_limits<double>::quiet_NaN();
    if (!st->initialised) InitialiseSGP4(el, st);
    const SGP4CommonTerms* c = &st->common;

    // Secular gravity and atmospheric drag.
    double xmdf = el->meanAnomaly + c->xmdot * tsince;
    double omgadf = el->argumentOfPerigee + c->omgdot * tsince;
    double xnoddf = el->ascendingNode + c->xnodot * tsince;
    double tsq = tsince * tsince;
    double xnode = xnoddf + c->xnodcf * tsq;
    double tempa = 1.0 - c->c1 * tsince;
    double tempe = el->bstar * c->c4 * tsince;
    double templ = c->t2cof * tsq;
    if (!st->simplified) {
        double tcube = tsq * tsince;
        double tfour = tsince * tcube;
        tempa = tempa - st->d2 * tsq - st->d3 * tcube - st->d4 * tfour;
        templ = templ + st->t3cof * tcube + tfour * (st->t4cof + tsince * st->t5cof);
    }

    // The secular angles' sines and cosines in one go; the drag and periodic corrections then
    // turn them by small amounts.
    const double angles[4] = {xmdf, omgadf, xnode, Fmod2p(xmdf + omgadf + c->xnodp * templ)};
    double sines[4], cosines[4];
    spacetrack::SinCos(angles[0], &sines[0], &cosines[0]);
    {
        const double rest[4] = {angles[1], angles[2], angles[3], angles[3]};
        double s4[4], c4[4];
        spacetrack::FourSinCos(rest, s4, c4);
        for (int i = 1; i < 4; i++) sines[i] = s4[i - 1], cosines[i] = c4[i - 1];
    }
    NearbyAngles near{{omgadf, sines[1], cosines[1]},
                      {xnode, sines[2], cosines[2]},
                      {el->inclination, c->sinio, c->cosio},
                      {angles[3], sines[3], cosines[3]}};

    double omega = omgadf, sinomg = sines[1], cosomg = cosines[1];
    double xmp = xmdf;
    double e = el->eccentricity - tempe;
    if (!st->simplified) {
        double delomg = st->omgcof * tsince;
        const double base = 1.0 + c->eta * cosines[0];
        double delm = st->xmcof * (base * base * base - st->delmo);
        double temp = delomg + delm;
        xmp = xmdf + temp;
        omega = omgadf - temp;
        // The mean anomaly and the perigee are turned by temp either way. The eccentricity's drag
        // term bc5 (sin(xmdf + temp) - sinmo) is taken apart by the sum formula, its parts with
        // sin xmdf and cos xmdf formed while temp is on its way.
        const double bc5 = el->bstar * st->c5;
        if (std::fabs(temp) <= spacetrack::kNearAngle) {
            double z, sine, cosine;
            spacetrack::SmallAngleSeries(temp, &z, &sine, &cosine);
            const double sd = temp + temp * z * sine, cdm1 = z * cosine, cd = 1.0 + cdm1;
            const double e0 = el->eccentricity - (tempe + bc5 * (sines[0] - st->sinmo));
            e = (e0 - bc5 * cosines[0] * sd) - bc5 * sines[0] * cdm1;
            sinomg = sines[1] * cd - cosines[1] * sd;
            cosomg = cosines[1] * cd + sines[1] * sd;
        } else {
            double sinmp, cosmp;
            spacetrack::SinCos(xmp, &sinmp, &cosmp);
            e = el->eccentricity - (tempe + bc5 * (sinmp - st->sinmo));
            spacetrack::SinCos(omega, &sinomg, &cosomg);
        }
    }
    // Past the time the drag polynomial reaches zero its square would grow again: the mean
    // orbit has collapsed, and stays so.
    if (!(tempa > 0.0)) {
        for (int i = 0; i < 3; i++) position[i] = velocity[i] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    double a = c->aodp * tempa * tempa;
    double xl = xmp + omega + xnode + c->xnodp * templ;
    FinishPropagation(c, a, e, {omega, sinomg, cosomg}, xl, xnode, el->inclination, near, true, true, position,
                      velocity, lowest);
}

void DeepSpacePlace(const SatelliteElements* el, double position[3], double velocity[3], SDP4State* st, double tsince,
                    double* lowest)
{
    *lowest = std::numeric_limits<double>::quiet_NaN();
    // The resonance integrator walks to t in 720-minute steps: a time that is no number, or
    // so far off that the walk would not end (some 1900 years), has no place.
    constexpr double kLongestPropagation = 1.0e9;  // minutes
    if (!(std::fabs(tsince) <= kLongestPropagation)) {
        for (int i = 0; i < 3; i++) position[i] = velocity[i] = NAN;
        return;
    }
    if (!st->initialised) InitialiseSDP4(el, st);
    const SGP4CommonTerms* c = &st->common;

    double xmdf = el->meanAnomaly + c->xmdot * tsince;
    double omgadf = el->argumentOfPerigee + c->omgdot * tsince;
    double xnoddf = el->ascendingNode + c->xnodot * tsince;
    double tsq = tsince * tsince;
    double xnode = xnoddf + c->xnodcf * tsq;
    double tempa = 1.0 - c->c1 * tsince;
    double tempe = el->bstar * c->c4 * tsince;
    double templ = c->t2cof * tsq;

    SDP4DeepSpaceArgs args{};
    args.xll = xmdf;
    args.omgasm = omgadf;
    args.xnodes = xnode;
    args.xn = c->xnodp;
    args.t = tsince;
    sdp4deep::Secular(&st->deep, el, &args);

    if (!(tempa > 0.0)) {
        for (int i = 0; i < 3; i++) position[i] = velocity[i] = NAN;
        return;
    }
    double a = SemiMajorAxisBeforeDrag(st, args.xn) * tempa * tempa;
    args.em -= tempe;
    args.xll += c->xnodp * templ;

    // The perigee, node and inclination before the lunar-solar periodics, and the angle Kepler's
    // iteration starts from, with their sines and cosines at once; the periodics move them little.
    // At low inclination the periodics give the node anew in [0, 2 pi), hence the reduced node there.
    const double nodeNear = st->deep.xqncl < 0.2 ? Fmod2p(args.xnodes) : args.xnodes;
    const double capuBefore = args.xll + args.omgasm;
    const double angles[4] = {args.omgasm, nodeNear, Fmod2p(capuBefore), args.xinc};
    double sines[4], cosines[4];
    spacetrack::FourSinCos(angles, sines, cosines);
    NearbyAngles near{{angles[0], sines[0], cosines[0]},
                      {angles[1], sines[1], cosines[1]},
                      {angles[3], sines[3], cosines[3]},
                      {angles[2], sines[2], cosines[2]}};
    sdp4deep::PeriodicMoves moves;
    sdp4deep::Periodic(&st->deep, &args, &moves);

    double xl = args.xll + args.omgasm + args.xnodes;
    // xl - xnode before the short-period terms is xll + omgasm. Where the periodics moved it, the
    // perigee, the node and the inclination a little, their sines and cosines are turned by the
    // moves while the periodics' effect on the eccentricity is worked out. Where they moved one
    // further, all four are turned at once (up to an eighth of a turn) or worked out anew.
    const double capuMove = moves.known ? moves.capu : (args.xll + args.omgasm) - capuBefore;
    const double omegaMove = moves.known ? moves.omega : args.omgasm - near.omega.angle;
    const double nodeMove = args.xnodes - near.node.angle, inclinationMove = args.xinc - near.inclination.angle;
    // One end for the three ways, so that the propagation holds one copy of it.
    NearbyAngles at;
    bool secularNear = true;
    if (std::fabs(capuMove) <= spacetrack::kNearAngle && std::fabs(omegaMove) <= spacetrack::kNearAngle &&
        std::fabs(nodeMove) <= spacetrack::kNearAngle && std::fabs(inclinationMove) <= spacetrack::kNearAngle) {
        double sinomg, cosomg, s, co;
        spacetrack::TurnSinCos(near.omega.sin, near.omega.cos, omegaMove, &sinomg, &cosomg);
        spacetrack::TurnSinCos(near.capu.sin, near.capu.cos, capuMove, &s, &co);
        at = {{args.omgasm, sinomg, cosomg}, near.node, near.inclination, {near.capu.angle + capuMove, s, co}};
        secularNear = false;
    } else if (std::fabs(capuMove) <= spacetrack::kEighthTurn && std::fabs(omegaMove) <= spacetrack::kEighthTurn &&
               std::fabs(nodeMove) <= spacetrack::kEighthTurn &&
               std::fabs(inclinationMove) <= spacetrack::kEighthTurn) {
        // The node and the perigee of an orbit near the equator, which the periodics turn by tenths
        // of a radian: the four pairs are turned by the sine's and cosine's polynomials, without a
        // reduction.
        const double turns[4] = {omegaMove, nodeMove, capuMove, inclinationMove};
        reducedsincos::FourTurned(sines, cosines, turns, sines, cosines);
        at = {{args.omgasm, sines[0], cosines[0]},
              {args.xnodes, sines[1], cosines[1]},
              {args.xinc, sines[3], cosines[3]},
              {near.capu.angle + capuMove, sines[2], cosines[2]}};
    } else {
        // Further ones work the angles out anew.
        const double moved[4] = {args.omgasm, args.xnodes, Fmod2p(args.xll + args.omgasm), args.xinc};
        spacetrack::FourSinCos(moved, sines, cosines);
        at = {{moved[0], sines[0], cosines[0]},
              {moved[1], sines[1], cosines[1]},
              {moved[3], sines[3], cosines[3]},
              {moved[2], sines[2], cosines[2]}};
    }
    FinishPropagation(c, a, args.em, at.omega, xl, args.xnodes, args.xinc, at, secularNear, true, position, velocity,
                      lowest);
}

// Whether the satellite has been below the surface at some time in (0, t]; t lies in a revolution
// that can reach below it. The lowest radius of a revolution only falls as the drag shrinks the
// orbit, so the first dip lies after the revolution before the first one that can reach below the
// surface: a bisection finds that revolution, and steps of a 1024th of a revolution, on a grid
// fixed from the epoch, find the dip within the next few revolutions (a lowest radius that is
// only a bound may never be reached). What is found is kept in the state; it depends on the
// elements alone, so no answer depends on the times asked before.
template <typename State, void (*Place)(const SatelliteElements*, double*, double*, State*, double, double*)>
ZENITHARA_NOT_INLINE bool WentBelowSurface(const SatelliteElements* el, State* st, double t)
{
    constexpr int kStepsPerRevolution = 1024, kRevolutionsSearched = 16;
    SatelliteDecayScan& scan = st->decay;
    if (scan.found == 1) return scan.at <= t;
    if (scan.found == 2 || t <= scan.clearUntil) return false;
    const double period = spacetrack::kTwoPi / st->common.xnodp;
    const double step = period / kStepsPerRevolution;
    double lowest = 0, r[3], v[3];
    auto below = [&](double when) {
        Place(el, r, v, st, when, &lowest);
        return !std::isfinite(r[0]);
    };
    auto canReachBelow = [&](double when) { return below(when) || !(lowest >= 1.0); };
    if (!scan.reaching) {
        double clear = 0.0, reaching = t;
        if (!canReachBelow(clear))
            while (reaching - clear > step) {
                const double middle = 0.5 * (clear + reaching);
                (canReachBelow(middle) ? reaching : clear) = middle;
            }
        scan.reaching = 1;
        scan.reachFrom = std::max(0.0, clear - period);
    }
    const double from = std::max(scan.clearUntil, scan.reachFrom);
    const double last = scan.reachFrom + (kRevolutionsSearched + 1) * period;
    for (double n = std::ceil(from / step); n * step <= std::min(t, last); n++) {
        if (!below(n * step)) continue;
        double above = (n - 1) * step, down = n * step;
        for (int i = 0; i < 40 && down - above > 1e-9; i++) {
            const double middle = 0.5 * (above + down);
            (below(middle) ? down : above) = middle;
        }
        scan.found = 1;
        scan.at = down;
        return true;
    }
    if (t >= last) scan.found = 2;
    scan.clearUntil = t;
    return false;
}

// A place while the satellite is above the surface; none from the first instant it is below, and
// none at any later time, although the drag terms would go on giving places inside the Earth, or
// above it again at the next apogee.
template <typename State, void (*Place)(const SatelliteElements*, double*, double*, State*, double, double*)>
void PlaceUntilDecay(const SatelliteElements* el, double position[3], double velocity[3], State* st, double tsince)
{
    double lowest = 0;
    Place(el, position, velocity, st, tsince, &lowest);
    if (!std::isfinite(position[0]) || !(tsince > 0.0) || lowest >= 1.0) return;
    if (WentBelowSurface<State, Place>(el, st, tsince)) SetNoPlace(position, velocity);
}

}  // namespace

ZENITHARA_FMA_CLONES void SGP4Propagate(const SatelliteElements* el, double position[3], double velocity[3],
                                        SGP4State* st, double tsince)
{
    PlaceUntilDecay<SGP4State, NearEarthPlace>(el, position, velocity, st, tsince);
}

ZENITHARA_FMA_CLONES void SDP4Propagate(const SatelliteElements* el, double position[3], double velocity[3],
                                        SDP4State* st, double tsince)
{
    PlaceUntilDecay<SDP4State, DeepSpacePlace>(el, position, velocity, st, tsince);
}

double SDP4ThetaG(double epoch, double* daysSince1950)
{
    constexpr double kTwoPiTheta = kSDP4ThetaTwoPi;
    double ds50;
    // An epoch that is no number, or before any year an integer holds, has no sidereal angle.
    if (!(epoch >= -1.0e9)) {
        if (daysSince1950) *daysSince1950 = NAN;
        return NAN;
    }
    if (epoch >= 99366.0) {
        ds50 = epoch - 2433281.5;
    } else {
        int year = static_cast<int>(std::floor((epoch + 2.0e-7) / 1000.0));
        double day = epoch - year * 1000.0;
        year += year < 57 ? 2000 : 1900;
        // Gregorian leap days between 1950 and the start of the year.
        auto leapDaysBefore = [](int y) { return y / 4 - y / 100 + y / 400; };
        ds50 = 365.0 * (year - 1950) + (leapDaysBefore(year - 1) - leapDaysBefore(1949)) + day;
    }
    if (daysSince1950) *daysSince1950 = ds50;
    double theta = 1.72944494 + 6.3003880987 * ds50;
    double thetag = theta - std::trunc(theta / kTwoPiTheta) * kTwoPiTheta;
    return thetag < 0.0 ? thetag + kTwoPiTheta : thetag;
}

bool SGP4IsDeepSpace(const SatelliteElements* el)
{
    RecoveredMotion r = RecoverMeanMotion(el, kTwoThirds);
    return spacetrack::kTwoPi / r.xnodp / 1440.0 >= kDeepSpacePeriod;
}

void SatelliteSecularElements(const SatelliteElements* el, double* semiMajorAxis, double* eccentricity,
                              double* inclination, double* argumentOfPerigee, double* ascendingNode,
                              double* meanAnomaly, double* meanMotion, double t)
{
    double n = el->meanMotion;
    double e = el->eccentricity;
    double cosi = std::cos(el->inclination);
    double a1 = std::pow(kXke / n, 0.6666666666666666);
    double betao2 = 1.0 - e * e;
    double del1 = 1.5 * kCk2 * (3.0 * cosi * cosi - 1.0) / (a1 * a1 * betao2 * std::sqrt(betao2));
    double a0 = a1 * (1.0 - del1 / 3.0 - del1 * del1 - 134.0 * del1 * del1 * del1 / 81.0);
    double p2 = a0 * a0 * betao2 * betao2;
    double omega = el->argumentOfPerigee + 1.5 * kCk2 * n * (5.0 * cosi * cosi - 1.0) / p2 * t;
    double node = el->ascendingNode - 3.0 * kCk2 * n * cosi / p2 * t;
    double m = el->meanAnomaly + n * t;
    auto reduce = [](double x) { return x - std::floor(x / spacetrack::kTwoPi) * spacetrack::kTwoPi; };
    *semiMajorAxis = a0;
    *eccentricity = e;
    *inclination = el->inclination;
    *argumentOfPerigee = reduce(omega);
    *ascendingNode = reduce(node);
    *meanAnomaly = reduce(m);
    *meanMotion = n;
}

double SatelliteEpochJulianDate(double epoch)
{
    // Epochs from 99366 on are Julian dates. Below, the two-line form's year and day, which the
    // sidereal-angle routine already counts in days from 1950 January 0.0.
    constexpr double kFirstJulianDateEpoch = 99366.0;
    constexpr double k1950January0 = 2433281.5;
    if (!(epoch >= 0.0 && epoch < kFirstJulianDateEpoch)) return epoch;
    double daysSince1950 = 0.0;
    SDP4ThetaG(epoch, &daysSince1950);
    return k1950January0 + daysSince1950;
}

double SatelliteMinutesSinceEpoch(double jdUT, double epoch)
{
    return (jdUT - SatelliteEpochJulianDate(epoch)) * 1440.0;
}

double SatelliteMinutesSinceEpochFromDynamical(double jdTT, double deltaT, double epoch)
{
    return SatelliteMinutesSinceEpoch(jdTT - deltaT, epoch);
}
