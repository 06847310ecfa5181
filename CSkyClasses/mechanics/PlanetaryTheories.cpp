#include "PlanetaryTheories.h"

#include "AngleMultiples.h"
#include "Calendars.h"
#include "CosineSeries.h"
#include "SkyMath.h"
#include "TheoryTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kDaysPerMillennium = 365250.0;
constexpr double kPolynomialLimit = 10.0;  // millennia for the series, centuries for the elements

// Every series of every planet packed for the vector sums, once, in one block, with each planet's
// largest bound on a fifth derivative.
struct PackedPlanetSeries {
    std::vector<double> values;
    PackedSeries series[8][3][6];
    double fifthDerivativeBound[8] = {};
    double anchorStep[8] = {}, inverseAnchorStep[8] = {};  // days, per day
    // How far an expansion reaches while both dates lie within a millennium of J2000, where
    // PlanetSeriesReaches's scale is 1: its limit on |h| there, a millionth short of it.
    double reachNearJ2000Days[8] = {};
};

// The error allowed to Taylor's remainder in each sum: under the rounding of the sums themselves.
constexpr double kExpansionTolerance = 1e-16;

// The spacing of the dates at which a planet's series are expanded: a power of two of a day (so
// that every anchor is an exact double), at most a day and at most a quarter of the expansion's
// reach about the present millennia. The chart's date then lies within an eighth of the reach of
// its anchor, which leaves the rest for the light time (Mercury: a reach of some 20 minutes, anchors
// 2.8 minutes apart, light time up to 12 minutes).
double AnchorStep(double fifthDerivativeBound)
{
    const double reachDays = pow(kExpansionTolerance * 120.0 / fifthDerivativeBound, 0.2) * 365250.0;
    double step = 1.0;
    while (step > reachDays / 4.0) step *= 0.5;
    return step;
}

// The terms of the tables summed: all of Mercury's, Venus's and the Earth's (the Earth's place is
// in every place seen from it); of the planets beyond the Earth, which have three quarters of the
// terms, those whose amplitude times 0.5^power (their size five centuries from J2000) reaches 1e-7
// (radian, or AU for the radius). The terms left out move such a planet by at most 0.03" seen from
// the Earth between 1800 and 2200, far below the abridged theory's own error, and are a fifth of
// all terms.
constexpr int kEarth = 3;
constexpr double kSmallestTerm = 1e-7;

std::vector<SeriesTerm> SummedTerms(int planet, int power, const SeriesRef& series)
{
    std::vector<SeriesTerm> kept;
    for (int k = 0; k < series.count; k++)
        if (planet <= kEarth || fabs(series.terms[k].a) * pow(0.5, power) >= kSmallestTerm)
            kept.push_back(series.terms[k]);
    return kept;
}

const PackedPlanetSeries& Packed()
{
    static const PackedPlanetSeries packed = [] {
        PackedPlanetSeries p;
        std::vector<SeriesTerm> terms[8][3][6];
        size_t total = 0;
        for (int planet = 0; planet < 8; planet++)
            for (int coordinate = 0; coordinate < 3; coordinate++)
                for (int power = 0; power < 6; power++) {
                    std::vector<SeriesTerm>& kept = terms[planet][coordinate][power];
                    kept = SummedTerms(planet + 1, power, kAbridgedVsop87D[planet].series[coordinate][power]);
                    total += 3 * size_t(PackedSeriesLength(int(kept.size())));
                }
        p.values.resize(total);
        double* next = p.values.data();
        for (int planet = 0; planet < 8; planet++)
            for (int coordinate = 0; coordinate < 3; coordinate++)
                for (int power = 0; power < 6; power++) {
                    const std::vector<SeriesTerm>& series = terms[planet][coordinate][power];
                    const int count = int(series.size()), length = PackedSeriesLength(count);
                    p.series[planet][coordinate][power] =
                        PackSeries(series.data(), count, next, next + length, next + 2 * length);
                    next += 3 * length;
                    p.fifthDerivativeBound[planet] = std::max(
                        p.fifthDerivativeBound[planet], FifthDerivativeBound(p.series[planet][coordinate][power]));
                }
        for (int planet = 0; planet < 8; planet++) {
            p.anchorStep[planet] = AnchorStep(p.fifthDerivativeBound[planet]);
            p.inverseAnchorStep[planet] = 1.0 / p.anchorStep[planet];
            p.reachNearJ2000Days[planet] = pow(kExpansionTolerance * 120.0 / p.fifthDerivativeBound[planet], 0.2) *
                                           kDaysPerMillennium * (1.0 - 1e-6);
        }
        return p;
    }();
    return packed;
}

// Sum over powers: series k summed at t, multiplied by tc^k.
double SumCoordinate(const PackedSeries (&series)[6], double t, double tc)
{
    double total = 0.0;
    double power = 1.0;
    for (int k = 0; k < 6; ++k) {
        if (series[k].count > 0) total += SumPackedSeries(series[k], t) * power;
        power *= tc;
    }
    return total;
}

}  // namespace

double SumPlanetSeries(int planet, int coordinate, int power, double t)
{
    if (planet < 1 || planet > 8 || coordinate < 0 || coordinate > 2 || power < 0 || power > 5) return 0.0;
    return SumPackedSeries(Packed().series[planet - 1][coordinate][power], t);
}

bool AbridgedPlanetSeries(int planet, double jd, double* L, double* B, double* R)
{
    if (planet < 1 || planet > 8) return false;
    const auto& set = Packed().series[planet - 1];
    double t = (jd - kJ2000) / kDaysPerMillennium;
    double tc = std::clamp(t, -kPolynomialLimit, kPolynomialLimit);
    double lon = SumCoordinate(set[0], t, tc);
    if (t != tc) lon += SumPackedSeries(set[0][1], tc) * (t - tc);
    if (L) *L = NormalizeAngle2Pi(lon);
    if (B) *B = SumCoordinate(set[1], t, tc);
    if (R) *R = SumCoordinate(set[2], t, tc);
    return true;
}

namespace {

double MillenniaFromJ2000(double jd) { return (jd - kJ2000) / kDaysPerMillennium; }

}  // namespace

bool ExpandPlanetSeries(int planet, double jd, PlanetSeriesExpansion* expansion, double* L, double* B, double* R)
{
    const double t = MillenniaFromJ2000(jd);
    if (planet < 1 || planet > 8 || !(fabs(t) < kPolynomialLimit)) return false;
    const auto& set = Packed().series[planet - 1];
    expansion->planet = planet;
    expansion->jd = jd;
    expansion->millennia = t;
    for (int coordinate = 0; coordinate < 3; coordinate++)
        for (int power = 0; power < 6; power++) {
            double* d = expansion->derivatives[coordinate][power];
            if (set[coordinate][power].count > 0)
                SumPackedSeriesDerivatives(set[coordinate][power], t, d);
            else
                std::fill(d, d + 5, 0.0);
        }
    // Each coordinate's sum over the powers, S_0 + t (S_1 + t (S_2 + ...)), in Taylor polynomials
    // of the step h from the date (to the fourth power): multiplying such a polynomial by
    // t = t0 + h shifts it up one power and adds it times t0. The fifth-power terms left out carry
    // the series' own remainder, and are below it (a factor of some k / C for the slowest terms).
    // (Five named sums rather than an array, which the compiler would keep in memory.)
    for (int coordinate = 0; coordinate < 3; coordinate++) {
        double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
        for (int k = 5; k >= 0; k--) {
            p4 = p4 * t + p3;
            p3 = p3 * t + p2;
            p2 = p2 * t + p1;
            p1 = p1 * t + p0;
            p0 *= t;
            const double* d = expansion->derivatives[coordinate][k];
            p0 += d[0];
            p1 += d[1];
            p2 += d[2] * 0.5;
            p3 += d[3] * (1.0 / 6.0);
            p4 += d[4] * (1.0 / 24.0);
        }
        // The sum itself as the series are summed at a date (each S_k(t) t^k in turn, t^k by
        // repeated products), so that the expansion gives the series' own value at its date.
        double total = 0.0, tk = 1.0;
        for (int k = 0; k < 6; k++) {
            if (set[coordinate][k].count > 0) total += expansion->derivatives[coordinate][k][0] * tk;
            tk *= t;
        }
        double* taylor = expansion->taylor[coordinate];
        taylor[0] = total;
        taylor[1] = p1;
        taylor[2] = p2;
        taylor[3] = p3;
        taylor[4] = p4;
    }
    if (L || B || R) PlanetSeriesNear(*expansion, jd, L, B, R);
    return true;
}

bool PlanetSeriesReaches(int planet, double from, double to)
{
    if (planet < 1 || planet > 8) return false;
    // Within a millennium of J2000 the reach is a fixed span of days: what is well inside it is
    // reached without the bound's arithmetic below, which gives the same answer there.
    constexpr double kNearJ2000Days = kDaysPerMillennium * (1.0 - 1e-6);
    if (fabs(to - from) < Packed().reachNearJ2000Days[planet - 1] && fabs(to - kJ2000) < kNearJ2000Days &&
        fabs(from - kJ2000) < kNearJ2000Days)
        return true;
    const double t = MillenniaFromJ2000(to), t0 = MillenniaFromJ2000(from), h = t - t0;
    if (!(fabs(t) < kPolynomialLimit) || !(fabs(t0) < kPolynomialLimit)) return false;
    // A sum multiplied by t^5 carries its remainder the same way.
    const double scale = std::max(1.0, fabs(t)), h5 = h * h * h * h * h;
    const double remainder = Packed().fifthDerivativeBound[planet - 1] * fabs(h5) / 120.0;
    return remainder * (scale * scale) * (scale * scale) * scale <= kExpansionTolerance;
}

double PlanetSeriesAnchor(int planet, double jd)
{
    if (planet < 1 || planet > 8 || !std::isfinite(jd)) return jd;
    // The step is a power of two: multiplying by its inverse is the division, exactly.
    const PackedPlanetSeries& p = Packed();
    return std::round(jd * p.inverseAnchorStep[planet - 1]) * p.anchorStep[planet - 1];
}

void PlanetSeriesNear(const PlanetSeriesExpansion& expansion, double jd, double* L, double* B, double* R,
                      double rates[3])
{
    // Each coordinate's sum and its rate from its Taylor polynomial; per millennium, then per day.
    const double h = MillenniaFromJ2000(jd) - expansion.millennia;
    double coordinates[3];
    for (int coordinate = 0; coordinate < 3; coordinate++) {
        const double* c = expansion.taylor[coordinate];
        coordinates[coordinate] = c[0] + h * (c[1] + h * (c[2] + h * (c[3] + h * c[4])));
        if (rates) {
            const double rate = c[1] + h * (2.0 * c[2] + h * (3.0 * c[3] + h * (4.0 * c[4])));
            rates[coordinate] = rate / kDaysPerMillennium;
        }
    }
    if (L) *L = NormalizeAngle2Pi(coordinates[0]);
    if (B) *B = coordinates[1];
    if (R) *R = coordinates[2];
}

bool PlutoSeriesCovers(double jd) { return jd > kPlutoSeriesFirstJD && jd < kPlutoSeriesLastJD; }

void PlutoSeriesPosition(double jd, double* lon, double* lat, double* radius, double derivatives[6])
{
    double T = (jd - kJ2000) / kDaysPerCentury;
    double J = 34.35 + 3034.9057 * T;
    double S = 50.08 + 1222.1138 * T;
    double P = 238.96 + 144.96 * T;
    // Each term's argument i J + j S + k P by angle addition from the multiples of J, S and P
    // (i 0 to 3, j -1 to 2, k -6 to 6): three sines and cosines for the 43 terms.
    const AngleMultiples<3> mJ(J * kDegToRad);
    const AngleMultiples<2> mS(S * kDegToRad);
    const AngleMultiples<6> mP(P * kDegToRad);
    double sumL = 0.0, sumB = 0.0, sumR = 0.0;
    // With derivatives, each term's rate: its argument's rate (degrees a century) times the term
    // turned a quarter turn; and its second derivative, minus the term times that rate squared.
    double rateL = 0.0, rateB = 0.0, rateR = 0.0, secondL = 0.0, secondB = 0.0, secondR = 0.0;
    for (const PlutoTerm& term : kPlutoTerms) {
        const double cj = mJ.c[3 + term.i], sj = mJ.s[3 + term.i];
        const double cs = mS.c[2 + term.j], ss = mS.s[2 + term.j];
        const double cp = mP.c[6 + term.k], sp = mP.s[6 + term.k];
        const double cjs = cj * cs - sj * ss, sjs = sj * cs + cj * ss;
        const double c = cjs * cp - sjs * sp, s = sjs * cp + cjs * sp;
        sumL += term.lonA * s + term.lonB * c;
        sumB += term.latA * s + term.latB * c;
        sumR += term.radA * s + term.radB * c;
        if (derivatives) {
            const double argument = term.i * 3034.9057 + term.j * 1222.1138 + term.k * 144.96;
            rateL += argument * (term.lonA * c - term.lonB * s);
            rateB += argument * (term.latA * c - term.latB * s);
            rateR += argument * (term.radA * c - term.radB * s);
            const double square = argument * argument;
            secondL -= square * (term.lonA * s + term.lonB * c);
            secondB -= square * (term.latA * s + term.latB * c);
            secondR -= square * (term.radA * s + term.radB * c);
        }
    }
    double l = 238.958116 + 144.96 * T + sumL * 1e-6;
    double b = -3.908239 + sumB * 1e-6;
    double r = 40.7241346 + sumR * 1e-7;
    if (lon) *lon = NormalizeAngle2Pi(l * kDegToRad);
    if (lat) *lat = b * kDegToRad;
    if (radius) *radius = r;
    if (derivatives) {
        // The arguments' rates are in degrees a century: k turns degrees into radians and one
        // power of the century into days.
        constexpr double k = kDegToRad / kDaysPerCentury, k2 = k * k;
        derivatives[0] = (144.96 + rateL * 1e-6 * kDegToRad) * k;
        derivatives[1] = rateB * 1e-6 * kDegToRad * k;
        derivatives[2] = rateR * 1e-7 * k;
        derivatives[3] = secondL * 1e-6 * kDegToRad * k2;
        derivatives[4] = secondB * 1e-6 * kDegToRad * k2;
        derivatives[5] = secondR * 1e-7 * k2;
    }
}

namespace {

// Cubic polynomials in T (degrees or AU), J2000 ecliptic: Meeus, Astronomical Algorithms,
// table 31.B; Pluto from Standish's Keplerian elements for approximate positions.
struct MeanElementSet {
    double a[4], e[4], i[4], node[4], perihelion[4], longitude[4];
    double meanMotion;  // radians per day
};

constexpr MeanElementSet kMeanElements[9] = {
    {{0.38709831, 0, 0, 0},
     {0.20563175, 0.000020407, -0.0000000283, -0.00000000018},
     {7.004986, -0.0059516, 0.0000008, 0.000000043},
     {48.330893, -0.1254227, -0.00008833, -0.0000002},
     {77.456119, 0.1588643, -0.00001342, -0.000000007},
     {252.250906, 149472.6746358, -0.00000536, 0.000000002},
     0.07142471023822503},
    {{0.72332982, 0, 0, 0},
     {0.00677192, -0.000047765, 0.0000000981, 0.00000000046},
     {3.394662, 0.0010037, -0.00000088, -0.000000007},
     {76.67992, -0.2780134, -0.00014257, -0.000000164},
     {131.563703, 0.0048746, -0.00138467, -0.000005695},
     {181.979801, 58517.815676, 0.00000165, -0.000000002},
     0.02796244954259476},
    {{1.000001018, 0, 0, 0},
     {0.01670863, -0.000042037, -0.0000001267, 0.00000000014},
     {0, 0.0130548, -0.00000931, -0.000000034},
     {174.873176, -0.2410908, 0.00004262, 0.000000001},
     {102.937348, 0.3225654, 0.00014799, -0.000000039},
     {100.466457, 35999.3728565, -0.00000568, -0.000000001},
     0.01720197002539468},
    {{1.523679342, 0, 0, 0},
     {0.09340065, 0.000090484, -0.0000000806, -0.00000000025},
     {1.849726, -0.0081477, -0.00002255, -0.000000029},
     {49.558093, -0.295025, -0.00064048, -0.000001964},
     {336.060234, 0.4439016, -0.00017313, 0.000000518},
     {355.433, 19140.2993039, 0.00000262, -0.000000003},
     0.009145886245740576},
    {{5.202603209, 0.0000001913, 0, 0},
     {0.04849793, 0.000163225, -0.0000004714, -0.00000000201},
     {1.303267, -0.0019877, 0.0000332, 0.000000097},
     {100.464407, 0.1767232, 0.000907, -0.000007272},
     {14.331207, 0.2155209, 0.00072211, -0.000004485},
     {34.351519, 3034.9056606, -0.00008501, 0.000000016},
     0.0014501118334170652},
    {{9.554909192, -0.000002139, 0.000000004, 0},
     {0.05554814, -0.000346641, -0.0000006436, 0.0000000034},
     {2.488879, 0.0025514, -0.00004906, 0.000000017},
     {113.665503, -0.2566722, -0.00018399, 0.00000048},
     {93.057237, 0.5665415, 0.0005285, 0.000004912},
     {50.077444, 1222.1138488, 0.00021004, -0.000000046},
     0.0005837104033196599},
    {{19.218446062, -0.0000000372, 0.00000000098, 0},
     {0.04638122, -0.000027293, 0.0000000789, 0.00000000024},
     {0.773197, -0.0016869, 0.00000349, 0.000000016},
     {74.005957, 0.0741431, 0.00040539, 0.000000119},
     {173.005291, 0.0893212, -0.0000947, 0.000000414},
     {314.055005, 428.4669983, -0.00000486, 0.000000006},
     0.00020469817679502335},
    {{30.110386869, -0.0000001663, 0.00000000069, 0},
     {0.00945575, 0.000006033, 0, -0.00000000005},
     {1.769953, 0.0002256, 0.0000023, 0},
     {131.784057, -0.0061651, -0.00000219, -0.000000078},
     {48.120276, 0.0291866, 0.0000761, 0},
     {304.348665, 218.4862002, 0.00000059, -0.000000002},
     0.00010438861495942692},
    {{39.48168677, -0.00076912, 0, 0},
     {0.24880766, 0.00006465, 0, 0},
     {17.14175, 11.07 / 3600.0, 0, 0},
     {110.30347, -37.33 / 3600.0, 0, 0},
     {224.06676, -132.25 / 3600.0, 0, 0},
     {238.92881, 522747.9 / 3600.0, 0, 0},
     6.940436695428949e-5},
};

// Whole polynomial at the clamped time.
double Cubic(const double (&c)[4], double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

// Constant and rate at the true time, square and cube at the clamped time.
double AngleCubic(const double (&c)[4], double T, double Tc) { return c[0] + c[1] * T + Tc * Tc * (c[2] + c[3] * Tc); }

}  // namespace

bool PlanetMeanElements(int planet, double jd, double* a, double* e, double* i, double* argPerihelion, double* node,
                        double* meanAnomaly, double* meanMotion)
{
    if (planet < 1 || planet > 9) return false;
    const MeanElementSet& set = kMeanElements[planet - 1];
    double T = (jd - kJ2000) / kDaysPerCentury;
    double Tc = std::clamp(T, -kPolynomialLimit, kPolynomialLimit);
    double nodeAngle = NormalizeAngle2Pi(AngleCubic(set.node, T, Tc) * kDegToRad);
    double perihelion = NormalizeAngle2Pi(AngleCubic(set.perihelion, T, Tc) * kDegToRad);
    double longitude = NormalizeAngle2Pi(AngleCubic(set.longitude, T, Tc) * kDegToRad);
    if (a) *a = Cubic(set.a, Tc);
    if (e) *e = Cubic(set.e, Tc);
    if (i) *i = Cubic(set.i, Tc) * kDegToRad;
    if (argPerihelion) *argPerihelion = NormalizeAngle2Pi(perihelion - nodeAngle);
    if (node) *node = nodeAngle;
    if (meanAnomaly) *meanAnomaly = NormalizeAngle2Pi(longitude - perihelion);
    if (meanMotion) *meanMotion = set.meanMotion;
    return true;
}
