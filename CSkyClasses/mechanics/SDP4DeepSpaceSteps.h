// The deep-space routine's steps taken at every time: the secular terms with the resonance
// integrator, and the lunar-solar periodics. Inline, so that the propagation takes them into its
// own build, with its arguments in registers; SDP4DeepSpace (SGP4.h) is the same steps behind one
// entry point. Constants are those of Spacetrack Report No. 3.
#pragma once

#include "SGP4.h"
#include "SpacetrackMath.h"

#include <cmath>

namespace sdp4deep {

using spacetrack::Actan;
using spacetrack::AngleSinCos;
using spacetrack::SinCosNear;

// Solar and lunar mean motions and eccentricities.
constexpr double kZns = 1.19459e-5, kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4, kZel = 0.05490;
constexpr double kThdt = 4.3752691e-3;  // Earth's rotation, radians per minute
constexpr double kStep = 720.0;  // integrator step, minutes
constexpr double kStep2 = 259200.0;  // kStep^2 / 2

// Rates of the resonant mean motion and longitude at the integrator's current point (out of
// line: one build for every caller, and rare, once per integrator step).
void ResonanceRates(const SDP4DeepSpaceBlock* b, double* xldot, double* xndot, double* xnddt);

inline void Secular(SDP4DeepSpaceBlock* b, const SatelliteElements* el, SDP4DeepSpaceArgs* io)
{
    const double t = io->t;
    io->xll += b->ssl * t;
    io->omgasm += b->ssg * t;
    io->xnodes += b->ssh * t;
    io->em = el->eccentricity + b->sse * t;
    io->xinc = el->inclination + b->ssi * t;
    if (io->xinc < 0.0) {
        io->xinc = -io->xinc;
        io->xnodes += spacetrack::kPi;
        io->omgasm -= spacetrack::kPi;
    }
    if (!b->resonant) return;

    // The integrator walks from the epoch in 720-minute steps towards t, then closes with a Taylor
    // step from the last point. The block keeps the last walk's end; a time further on the same
    // side goes on from there, any other starts again from the epoch. The steps are the same either
    // way, so a place does not depend on the times asked before.
    const double delt = t > 0.0 ? kStep : -kStep;
    const bool onTheWay = b->atime == 0.0 || ((b->atime > 0.0) == (delt > 0.0) &&
                                              (delt > 0.0 ? t - (b->atime - delt) : (b->atime - delt) - t) >= kStep);
    if (!onTheWay) {
        b->atime = 0.0;
        b->xni = b->xnq;
        b->xli = b->xlamo;
        ResonanceRates(b, &b->xldot, &b->xndot, &b->xnddt);
    }
    while (std::fabs(t - b->atime) >= kStep) {
        b->xli += b->xldot * delt + b->xndot * kStep2;
        b->xni += b->xndot * delt + b->xnddt * kStep2;
        b->atime += delt;
        ResonanceRates(b, &b->xldot, &b->xndot, &b->xnddt);
    }
    double ft = t - b->atime;
    io->xn = b->xni + b->xndot * ft + b->xnddt * ft * ft * 0.5;
    double xl = b->xli + b->xldot * ft + b->xndot * ft * ft * 0.5;
    double temp = -io->xnodes + b->thgr + t * kThdt;
    io->xll = b->synchronous ? xl - io->omgasm + temp : xl + temp + temp;
}

// The cosine and the sine of the turn 2 ze sin zm from the square w of sin zm: cos = C(w) and
// sin = sin zm S(w), the series of the cosine and the sine with the powers of 2 ze taken into
// their coefficients (to the 10th and 9th powers of the turn, which is below 0.11 for the Moon:
// the terms left out are below 1e-18).
struct TurnSeries {
    double c[6], s[5];
};
constexpr TurnSeries MakeTurnSeries(double ze)
{
    TurnSeries t{};
    const double k = 2.0 * ze;
    double power = 1.0, factorial = 1.0;  // k^n and n!
    for (int n = 0; n <= 10; n++) {
        if (n > 0) power *= k, factorial *= n;
        const double sign = (n / 2) % 2 ? -1.0 : 1.0;
        if (n % 2 == 0)
            t.c[n / 2] = sign * power / factorial;
        else
            t.s[n / 2] = sign * power / factorial;
    }
    return t;
}
constexpr TurnSeries kSunTurn = MakeTurnSeries(kZes), kMoonTurn = MakeTurnSeries(kZel);

// Lunar-solar periodics of one body at mean anomaly zm.
inline void BodyPeriodics(const AngleSinCos& zm, const TurnSeries& turn, double e2, double e3, double i2, double i3,
                          double l2, double l3, double l4, double gh2, double gh3, double gh4, double h2, double h3,
                          double out[5])
{
    // zf is zm turned by 2 ze sin zm. The turn's cosine and sine are polynomials in sin^2 zm, so
    // that zf's sine and cosine wait for no sum and no series of the turn itself:
    // sin zf = sin zm (C + cos zm S), cos zf = cos zm C - sin^2 zm S.
    const double w = zm.sin * zm.sin, w2 = w * w, w4 = w2 * w2;
    const double* c = turn.c;
    const double* q = turn.s;
    const double cosTurn = ((c[0] + w * c[1]) + w2 * (c[2] + w * c[3])) + w4 * (c[4] + w * c[5]);
    const double sinTurnBySin = ((q[0] + w * q[1]) + w2 * (q[2] + w * q[3])) + w4 * q[4];
    const double sinzf = zm.sin * (cosTurn + zm.cos * sinTurnBySin);
    const double coszf = zm.cos * cosTurn - w * sinTurnBySin;
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * coszf;
    out[0] = e2 * f2 + e3 * f3;
    out[1] = i2 * f2 + i3 * f3;
    out[2] = l2 * f2 + l3 * f3 + l4 * sinzf;
    out[3] = gh2 * f2 + gh3 * f3 + gh4 * sinzf;
    out[4] = h2 * f2 + h3 * f3;
}

// What the periodics moved the perigee and xll + omgasm by, where each move is one sum (above the
// low inclinations, whose form works the node and the perigee out anew): a caller turns those
// angles' sines and cosines by them without waiting for the sums with the angles.
struct PeriodicMoves {
    bool known = false;
    double omega = 0.0, capu = 0.0;
};

inline void Periodic(SDP4DeepSpaceBlock* b, SDP4DeepSpaceArgs* io, PeriodicMoves* moves = nullptr)
{
    const double t = io->t;
    // The Sun's and the Moon's mean anomalies, the node and the inclination, all at once.
    const double angles[4] = {b->zmos + kZns * t, b->zmol + kZnl * t, io->xnodes, io->xinc};
    double sines[4], cosines[4];
    spacetrack::FourSinCos(angles, sines, cosines);
    const AngleSinCos inclination{angles[3], sines[3], cosines[3]};
    const double sinis = inclination.sin, cosis = inclination.cos;
    // The periodics at t, every time: reusing them for nearby times would make a place depend on
    // the times asked before.
    double sol[5], lun[5];
    BodyPeriodics({angles[0], sines[0], cosines[0]}, kSunTurn, b->se2, b->se3, b->si2, b->si3, b->sl2, b->sl3, b->sl4,
                  b->sgh2, b->sgh3, b->sgh4, b->sh2, b->sh3, sol);
    BodyPeriodics({angles[1], sines[1], cosines[1]}, kMoonTurn, b->ee2, b->e3, b->xi2, b->xi3, b->xl2, b->xl3, b->xl4,
                  b->xgh2, b->xgh3, b->xgh4, b->xh2, b->xh3, lun);
    const double pe = sol[0] + lun[0], pinc = sol[1] + lun[1], pl = sol[2] + lun[2];
    double pgh = sol[3] + lun[3], ph = sol[4] + lun[4];
    io->xinc += pinc;
    io->em += pe;
    if (b->xqncl >= 0.2) {
        // ph / sin i moves the node, and the perigee less cos i times that.
        pgh -= (b->cosiq * b->siniqInverse) * ph;
        ph *= b->siniqInverse;
        io->omgasm += pgh;
        io->xnodes += ph;
        io->xll += pl;
        if (moves) *moves = {true, pgh, pl + pgh};
        return;
    }
    // Low inclination: apply the periodics to the node and perigee with Lyddane's modification.
    double sinok = sines[2], cosok = cosines[2];
    double alfdp = sinis * sinok + (ph * cosok + pinc * cosis * sinok);
    double betdp = sinis * cosok + (-ph * sinok + pinc * cosis * cosok);
    double xls = io->xll + io->omgasm + cosis * io->xnodes;
    double dls = pl + pgh - pinc * io->xnodes * sinis;
    xls += dls;
    io->xnodes = spacetrack::ActanNear({io->xnodes, sinok, cosok}, alfdp, betdp);
    io->xll += pl;
    double sinik, cosik;
    SinCosNear(inclination, io->xinc, &sinik, &cosik);
    io->omgasm = xls - io->xll - cosik * io->xnodes;
}

}  // namespace sdp4deep
