#include "LunarTheory.h"
#include "ReducedSinCos.h"

#include "AngleMultiples.h"
#include "Calendars.h"
#include "SkyMath.h"
#include "TheoryTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double DegreesToReducedRadians(double degrees) { return NormalizeAngle2Pi(NormalizeDegrees360(degrees) * kDegToRad); }

struct Rotation {
    double c, s;
};

Rotation Combine(Rotation a, double c, double s) { return {a.c * c - a.s * s, a.s * c + a.c * s}; }

}  // namespace

void MoonFundamentalArguments(double T, double* node, double* elongation, double* sunAnomaly, double* moonAnomaly,
                              double* argLatitude, double* eccentricityFactor)
{
    double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    if (node)
        *node =
            DegreesToReducedRadians(125.044555 - 1934.1361849 * T + 0.0020762 * T2 + T3 / 467410.0 - T4 / 60616000.0);
    if (elongation)
        *elongation =
            DegreesToReducedRadians(297.8502042 + 445267.1115168 * T - 0.00163 * T2 + T3 / 545868.0 - T4 / 113065000.0);
    if (sunAnomaly)
        *sunAnomaly = DegreesToReducedRadians(357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000.0);
    if (moonAnomaly)
        *moonAnomaly =
            DegreesToReducedRadians(134.9634114 + 477198.8676313 * T + 0.008997 * T2 + T3 / 69699.0 - T4 / 14712000.0);
    if (argLatitude)
        *argLatitude = DegreesToReducedRadians(93.2720993 + 483202.0175273 * T - 0.0034029 * T2 - T3 / 3526000.0 +
                                               T4 / 863310000.0);
    if (eccentricityFactor) *eccentricityFactor = 1.0 - 0.002516 * T - 0.0000074 * T2;
}

void StandardMoonPosition(double jd, double* lon, double* lat, double* distance, double derivatives[6])
{
    double T = (jd - kJ2000) / kDaysPerCentury;
    double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double Lp =
        DegreesToReducedRadians(218.3164591 + 481267.88134236 * T - 0.0013268 * T2 + T3 / 538841.0 - T4 / 65194000.0);
    double node, D, M, Mp, F, E;
    MoonFundamentalArguments(T, &node, &D, &M, &Mp, &F, &E);

    // Every row argument is built from these multiples by angle addition.
    const AngleMultiples<4> mD(D), mMp(Mp), mF(F);
    const AngleMultiples<2> mM(M);
    const double eFactor[3] = {1.0, E, E * E};

    double sumL = 0.0, sumR = 0.0, sumB = 0.0;
    // With derivatives, each row's rate: its argument's rate (radians per day) times the row turned
    // a quarter turn, plus the eccentricity factor's own slow change; and its second derivative,
    // minus the row times the square of that rate. The slow changes of the arguments' rates and of
    // the eccentricity factor add below 1e-12 radian a day squared to those and are left out.
    double rateL = 0.0, rateR = 0.0, rateB = 0.0, secondL = 0.0, secondR = 0.0, secondB = 0.0;
    double dD = 0.0, dM = 0.0, dMp = 0.0, dF = 0.0, dLp = 0.0;
    double eFactorRate[3] = {0.0, 0.0, 0.0};
    const bool rates = derivatives != nullptr;
    if (rates) {
        constexpr double k = kDegToRad / kDaysPerCentury;  // degrees a century to radians a day
        dLp = (481267.88134236 - 2.0 * 0.0013268 * T + 3.0 * T2 / 538841.0 - 4.0 * T3 / 65194000.0) * k;
        dD = (445267.1115168 - 2.0 * 0.00163 * T + 3.0 * T2 / 545868.0 - 4.0 * T3 / 113065000.0) * k;
        dM = (35999.0502909 - 2.0 * 0.0001536 * T + 3.0 * T2 / 24490000.0) * k;
        dMp = (477198.8676313 + 2.0 * 0.008997 * T + 3.0 * T2 / 69699.0 - 4.0 * T3 / 14712000.0) * k;
        dF = (483202.0175273 - 2.0 * 0.0034029 * T - 3.0 * T2 / 3526000.0 + 4.0 * T3 / 863310000.0) * k;
        const double dE = (-0.002516 - 2.0 * 0.0000074 * T) / kDaysPerCentury;
        eFactorRate[1] = dE;
        eFactorRate[2] = 2.0 * E * dE;
    }
    // The rows' argument rates are sums of these multiples of the arguments' rates.
    double rD[9] = {}, rM[5] = {}, rMp[9] = {}, rF[9] = {};
    if (rates) {
        for (int n = -4; n <= 4; n++) {
            rD[4 + n] = n * dD;
            rMp[4 + n] = n * dMp;
            rF[4 + n] = n * dF;
        }
        for (int n = -2; n <= 2; n++) rM[2 + n] = n * dM;
    }
    // The multiples of D turned by those of M, which begin every row's argument, once each.
    Rotation dm[9][5];
    for (int d = 0; d < 9; d++)
        for (int m = 0; m < 5; m++) dm[d][m] = Combine(Rotation{mD.c[d], mD.s[d]}, mM.c[m], mM.s[m]);
    for (const LunarTermLR& row : kLunarTermsLR) {
        Rotation r = dm[4 + row.d][2 + row.m];
        r = Combine(r, mMp.c[4 + row.mp], mMp.s[4 + row.mp]);
        r = Combine(r, mF.c[4 + row.f], mF.s[4 + row.f]);
        double scale = eFactor[std::abs(row.m)];
        sumL += row.sigmaL * scale * r.s;
        sumR += row.sigmaR * scale * r.c;
        if (rates) {
            const double argument = rD[4 + row.d] + rM[2 + row.m] + rMp[4 + row.mp] + rF[4 + row.f];
            const double scaleRate = eFactorRate[std::abs(row.m)];
            rateL += row.sigmaL * (scale * argument * r.c + scaleRate * r.s);
            rateR += row.sigmaR * (scaleRate * r.c - scale * argument * r.s);
            secondL -= row.sigmaL * scale * argument * argument * r.s;
            secondR -= row.sigmaR * scale * argument * argument * r.c;
        }
    }
    for (const LunarTermB& row : kLunarTermsB) {
        Rotation r = dm[4 + row.d][2 + row.m];
        r = Combine(r, mMp.c[4 + row.mp], mMp.s[4 + row.mp]);
        r = Combine(r, mF.c[4 + row.f], mF.s[4 + row.f]);
        sumB += row.sigmaB * eFactor[std::abs(row.m)] * r.s;
        if (rates) {
            const double argument = rD[4 + row.d] + rM[2 + row.m] + rMp[4 + row.mp] + rF[4 + row.f];
            rateB += row.sigmaB * (eFactor[std::abs(row.m)] * argument * r.c + eFactorRate[std::abs(row.m)] * r.s);
            secondB -= row.sigmaB * eFactor[std::abs(row.m)] * argument * argument * r.s;
        }
    }

    // Action of Venus (A1), Jupiter (A2) and the flattening of the Earth (A3).
    double A1 = DegreesToReducedRadians(119.75 + 131.849 * T);
    double A2 = DegreesToReducedRadians(53.09 + 479264.29 * T);
    double A3 = DegreesToReducedRadians(313.45 + 481266.484 * T);
    using reducedsincos::Cosine;
    using reducedsincos::Sine;
    sumL += 3958.0 * Sine(A1) + 1962.0 * Sine(Lp - F) + 318.0 * Sine(A2);
    sumB += -2235.0 * Sine(Lp) + 382.0 * Sine(A3) + 350.0 * Sine(A1) * Cosine(F) + 127.0 * Sine(Lp - Mp) -
            115.0 * Sine(Lp + Mp);

    if (lon) *lon = NormalizeAngle2Pi(Lp + sumL * 1e-6 * kDegToRad);
    if (lat) *lat = sumB * 1e-6 * kDegToRad;
    if (distance) *distance = (385000.56 + sumR / 1000.0) / kEarthRadiusKm;
    if (rates) {
        constexpr double k = kDegToRad / kDaysPerCentury;
        const double dA1 = 131.849 * k, dA2 = 479264.29 * k, dA3 = 481266.484 * k;
        const double dLF = dLp - dF, dLM = dLp - dMp, dLMp = dLp + dMp;
        rateL += 3958.0 * dA1 * Cosine(A1) + 1962.0 * dLF * Cosine(Lp - F) + 318.0 * dA2 * Cosine(A2);
        secondL -= 3958.0 * dA1 * dA1 * Sine(A1) + 1962.0 * dLF * dLF * Sine(Lp - F) + 318.0 * dA2 * dA2 * Sine(A2);
        rateB += -2235.0 * dLp * Cosine(Lp) + 382.0 * dA3 * Cosine(A3) +
                 350.0 * (dA1 * Cosine(A1) * Cosine(F) - dF * Sine(A1) * Sine(F)) + 127.0 * dLM * Cosine(Lp - Mp) -
                 115.0 * dLMp * Cosine(Lp + Mp);
        secondB -= -2235.0 * dLp * dLp * Sine(Lp) + 382.0 * dA3 * dA3 * Sine(A3) +
                   350.0 * ((dA1 * dA1 + dF * dF) * Sine(A1) * Cosine(F) + 2.0 * dA1 * dF * Cosine(A1) * Sine(F)) +
                   127.0 * dLM * dLM * Sine(Lp - Mp) - 115.0 * dLMp * dLMp * Sine(Lp + Mp);
        // The mean longitude's own second derivative, degrees a century squared to radians a day squared.
        const double d2Lp = (-2.0 * 0.0013268 + 6.0 * T / 538841.0 - 12.0 * T2 / 65194000.0) * k / kDaysPerCentury;
        derivatives[0] = dLp + rateL * 1e-6 * kDegToRad;
        derivatives[1] = rateB * 1e-6 * kDegToRad;
        derivatives[2] = rateR / 1000.0 / kEarthRadiusKm;
        derivatives[3] = d2Lp + secondL * 1e-6 * kDegToRad;
        derivatives[4] = secondB * 1e-6 * kDegToRad;
        derivatives[5] = secondR / 1000.0 / kEarthRadiusKm;
    }
}

void MoonMeanElements(double jd, double* a, double* e, double* i, double* perigee, double* node, double* meanAnomaly,
                      double* meanMotion)
{
    double T = (jd - kJ2000) / kDaysPerCentury;
    double Tc = std::clamp(T, -10.0, 10.0);
    double Tc2 = Tc * Tc, Tc3 = Tc2 * Tc, Tc4 = Tc3 * Tc;
    if (a) *a = 0.00257;
    if (e) *e = 0.0549;
    if (i) *i = 0.08980410151892347;
    if (perigee)
        *perigee =
            DegreesToReducedRadians(83.3532465 + 4069.0137287 * T - 0.01032 * Tc2 - Tc3 / 80053.0 + Tc4 / 18999000.0);
    if (node)
        *node = DegreesToReducedRadians(125.0445479 - 1934.1362891 * T + 0.0020754 * Tc2 + Tc3 / 467441.0 -
                                        Tc4 / 60616000.0);
    if (meanAnomaly)
        *meanAnomaly = DegreesToReducedRadians(134.9633964 + 477198.8675055 * T + 0.0087414 * Tc2 + Tc3 / 69699.0 -
                                               Tc4 / 14712000.0);
    if (meanMotion) *meanMotion = 0.22802714373051475;
}

namespace {

// Periodic corrections of the phases (Meeus, Astronomical Algorithms, chapter on the phases of
// the Moon): multiples of M, M', F, power of E, and the coefficients in days for new moon, full
// moon and the quarters. The 3M' row is -0.00042 for new and full moon alike, as printed.
struct PhaseTerm {
    signed char m, mp, f, ePower;
    double newMoon, fullMoon, quarter;
};

constexpr PhaseTerm kPhaseTerms[25] = {
    {0, 1, 0, 0, -0.40720, -0.40614, -0.62801},
    {1, 0, 0, 1, 0.17241, 0.17302, 0.17172},
    {0, 2, 0, 0, 0.01608, 0.01614, 0.00862},
    {0, 0, 2, 0, 0.01039, 0.01043, 0.00804},
    {-1, 1, 0, 1, 0.00739, 0.00734, 0.00454},
    {1, 1, 0, 1, -0.00514, -0.00515, -0.01183},
    {2, 0, 0, 2, 0.00208, 0.00209, 0.00204},
    {0, 1, -2, 0, -0.00111, -0.00111, -0.00180},
    {0, 1, 2, 0, -0.00057, -0.00057, -0.00070},
    {1, 2, 0, 1, 0.00056, 0.00056, 0.00027},
    {0, 3, 0, 0, -0.00042, -0.00042, -0.00040},
    {1, 0, 2, 1, 0.00042, 0.00042, 0.00032},
    {1, 0, -2, 1, 0.00038, 0.00038, 0.00032},
    {-1, 2, 0, 1, -0.00024, -0.00024, -0.00034},
    {2, 1, 0, 0, -0.00007, -0.00007, -0.00028},
    {0, 2, -2, 0, 0.00004, 0.00004, 0.00002},
    {3, 0, 0, 0, 0.00004, 0.00004, 0.00003},
    {1, 1, -2, 0, 0.00003, 0.00003, 0.00003},
    {0, 2, 2, 0, 0.00003, 0.00003, 0.00004},
    {1, 1, 2, 0, -0.00003, -0.00003, -0.00004},
    {-1, 1, 2, 1, 0.00003, 0.00003, 0.00002},
    {-1, 1, -2, 0, -0.00002, -0.00002, -0.00005},
    {1, 3, 0, 0, -0.00002, -0.00002, -0.00002},
    {0, 4, 0, 0, 0.00002, 0.00002, 0},
    {-2, 1, 0, 0, 0, 0, 0.00004},
};

// Planetary arguments A1 to A14: constant and rate per lunation (degrees), coefficient (days).
struct PlanetaryPhaseTerm {
    double constant, rate, coefficient;
};

constexpr PlanetaryPhaseTerm kPlanetaryPhaseTerms[14] = {
    {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060},  {154.84, 7.30686, 0.000056},  {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

double MeanPhase(double k, double T)
{
    double T2 = T * T;
    return 2451550.09765 + 29.530588853 * k + 0.0001337 * T2 - 0.00000015 * T2 * T + 0.00000000073 * T2 * T2;
}

}  // namespace

double MoonPhaseTime(int phase, double jd)
{
    constexpr double kUnknown = std::numeric_limits<double>::infinity();
    if (phase < kNewMoon || phase > kLastQuarter || !std::isfinite(jd)) return kUnknown;

    // Step forward a quarter lunation at a time until the mean phase is not before jd; the lunation
    // number comes from the year of the search date, so a few steps always suffice.
    double k = 0.0, T = 0.0, jde = -kUnknown;
    double search = jd;
    for (int step = 0; step < 64 && !(jde >= jd); ++step) {
        double year = JulianDateToYear(search);
        k = floor((year - 2000.0) * 12.3685) + phase / 4.0;
        T = k / 1236.85;
        jde = MeanPhase(k, T);
        search += 7.38264725;
    }

    double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double M = DegreesToReducedRadians(2.5534 + 29.10535669 * k - 0.0000218 * T2 - 0.00000011 * T3);
    double Mp =
        DegreesToReducedRadians(201.5643 + 385.81693528 * k + 0.0107438 * T2 + 0.00001239 * T3 - 0.000000058 * T4);
    double F =
        DegreesToReducedRadians(160.7108 + 390.67050274 * k - 0.0016341 * T2 - 0.00000227 * T3 + 0.000000011 * T4);
    double node = DegreesToReducedRadians(124.7746 - 1.5637558 * k + 0.0020691 * T2 + 0.00000215 * T3);
    double E = 1.0 - 0.002516 * T - 0.0000074 * T2;

    double sum = 0.0;
    for (const PhaseTerm& term : kPhaseTerms) {
        double coefficient = phase == kNewMoon ? term.newMoon : phase == kFullMoon ? term.fullMoon : term.quarter;
        if (coefficient == 0.0) continue;
        double factor = term.ePower == 0 ? 1.0 : term.ePower == 1 ? E : E * E;
        sum += coefficient * factor * sin(term.m * M + term.mp * Mp + term.f * F);
    }
    jde += sum - 0.00017 * sin(node);

    if (phase == kFirstQuarter || phase == kLastQuarter) {
        double W = 0.00306 - 0.00038 * E * cos(M) + 0.00026 * cos(Mp) - 0.00002 * cos(Mp - M) + 0.00002 * cos(Mp + M) +
                   0.00002 * cos(2.0 * F);
        jde += phase == kFirstQuarter ? W : -W;
    }

    double A1 = (299.77 + 0.107408 * k - 0.009173 * T2) * kDegToRad;
    jde += kPlanetaryPhaseTerms[0].coefficient * sin(A1);
    for (int n = 1; n < 14; ++n) {
        const PlanetaryPhaseTerm& term = kPlanetaryPhaseTerms[n];
        jde += term.coefficient * sin((term.constant + term.rate * k) * kDegToRad);
    }
    return jde;
}
