// Rotation models of the Sun, planets and moons as constant tables: each body's pole and prime
// meridian are a constant, a secular term and periodic terms in a handful of fundamental
// arguments. Values are those of the IAU/IAG/COSPAR working group reports (mostly 1991).
#include "RotationModels.h"
#include "ReducedSinCos.h"

#include "Calendars.h"

#include <cmath>

namespace {

// Fundamental arguments (degrees): c0 + c1 * (d or T) + c2 * d^2.
enum Argument : uint8_t {
    // The enumerators index kArguments and the work arrays in Evaluate, so their order must match
    // the rows of that table one for one. kArgumentCount has to stay last because it sizes them
    // all.
    kN,
    kM1,
    kM2,
    kM3,
    kJ1,
    kJ3,
    kJ4,
    kJ5,
    kJ6,
    kJ7,
    kJ8,
    kS3,
    kS4,
    kS5,
    kS6,
    kS7,
    kU11,
    kU12,
    kU13,
    kU14,
    kU15,
    kU16,
    kN7,
    kE1,
    kE2,
    kE3,
    kE4,
    kE5,
    kArgumentCount
};

// The quadratic coefficient multiplies days squared even when perCentury is set; among the rows
// below only M2 has one.
struct ArgumentDefinition {
    double c0, c1, c2;
    bool perCentury;  // c1 multiplies T rather than d
};

// Rows are matched to enumerators by position alone. The compiler rejects a surplus row, but a
// missing one would leave the last entries zero without any message.
constexpr ArgumentDefinition kArguments[kArgumentCount] = {
    {357.85, 52.316, 0, true},  // N (Neptune)
    {169.51, -0.435764, 0, false},  // M1
    {192.93, 1128.40967, 6.644e-10, false},  // M2
    {53.47, -0.018151, 0, false},  // M3
    {73.32, 91472.9, 0, true},  // J1
    {283.9, 4850.7, 0, true},  // J3
    {355.8, 1191.3, 0, true},  // J4
    {119.9, 262.1, 0, true},  // J5
    {229.8, 64.3, 0, true},  // J6
    {352.25, 2382.6, 0, true},  // J7
    {113.35, 6070.0, 0, true},  // J8
    {177.4, -36505.5, 0, true},  // S3
    {300.0, -7225.9, 0, true},  // S4
    {316.45, 506.2, 0, true},  // S5
    {345.2, -1016.3, 0, true},  // S6
    {29.8, -52.1, 0, true},  // S7
    {102.23, -2024.22, 0, true},  // U11
    {316.41, 2863.96, 0, true},  // U12
    {304.01, -51.94, 0, true},  // U13
    {308.71, -93.17, 0, true},  // U14
    {340.82, -75.32, 0, true},  // U15
    {259.14, -504.81, 0, true},  // U16
    {177.85, 52.316, 0, true},  // N7
    {125.045, -0.052992, 0, false},  // E1
    {249.39, -0.105948, 0, false},  // E2
    {196.694, -13.012, 0, false},  // E3
    {176.63, 13.340716, 0, false},  // E4
    {358.219, -0.9856, 0, false},  // E5
};

// Evaluate tests for kRA and kDec and sends everything else to the meridian.
enum Target : uint8_t { kRA, kDec, kW };

// amplitude (degrees) times sin (or cos) of multiple * argument, added to one of the three angles.
struct PeriodicTerm {
    Target target;
    Argument argument;
    // Must be at least 1: Evaluate uses 0 to mark an argument whose sine and cosine have not been
    // computed yet.
    uint8_t multiple;
    bool cosine;
    double amplitude;
};

// A view of a static array that owns nothing. The {} in the body tables gives a null pointer with
// a count of 0, so the loop in Evaluate is not entered.
struct TermRun {
    const PeriodicTerm* terms;
    size_t count;
};

// The count comes from the array's type, so adding or removing a term in a list needs no second
// edit.
template <size_t N>
constexpr TermRun Run(const PeriodicTerm (&terms)[N])
{
    return {terms, N};
}

struct BodyRotation {
    int body;
    double ra0, raT, dec0, decT, w0, wd, wd2;  // degrees, per century, per day, per day^2
    // Stored in its own right and not derived from wd, so the two must be changed together. For
    // the Sun, 14.1844 degrees per day times pi / 180 gives 0.2475645.
    double rate;  // radians per day
    bool eastward;  // W is returned negated
    TermRun periodic;
};

// The multiple comes last and defaults to 1: S(kRA, kJ1, 0.01, 2) adds 0.01 sin(2 J1) degrees to
// the right ascension.
constexpr PeriodicTerm S(Target t, Argument a, double amp, uint8_t k = 1) { return {t, a, k, false, amp}; }
constexpr PeriodicTerm C(Target t, Argument a, double amp, uint8_t k = 1) { return {t, a, k, true, amp}; }

// Periodic terms, one run per body.
constexpr PeriodicTerm kNeptuneTerms[] = {
    S(kRA, kN, 0.70),
    C(kDec, kN, -0.51),
    S(kW, kN, -0.48),
};
// Thirteen terms share five arguments, all at multiple 1, so Evaluate computes just five sine and
// cosine pairs for the Moon.
constexpr PeriodicTerm kMoonTerms[] = {
    S(kRA, kE1, -3.878), S(kRA, kE2, -0.12),   S(kRA, kE3, 0.07),   S(kRA, kE4, -0.017), C(kDec, kE1, 1.543),
    C(kDec, kE2, 0.024), C(kDec, kE3, -0.028), C(kDec, kE4, 0.007), S(kW, kE1, 3.558),   S(kW, kE2, 0.121),
    S(kW, kE3, -0.064),  S(kW, kE4, 0.016),    S(kW, kE5, 0.025),
};
constexpr PeriodicTerm kPhobosTerms[] = {
    S(kRA, kM1, 1.79),
    C(kDec, kM1, -1.08),
    S(kW, kM1, -1.42),
    S(kW, kM2, -0.78),
};
constexpr PeriodicTerm kDeimosTerms[] = {
    S(kRA, kM3, 2.98),
    C(kDec, kM3, -1.78),
    S(kW, kM3, -2.58),
    C(kW, kM3, 0.19),
};
constexpr PeriodicTerm kIoTerms[] = {
    S(kRA, kJ3, 0.094),  S(kRA, kJ4, 0.024), C(kDec, kJ3, 0.040),
    C(kDec, kJ4, 0.011), S(kW, kJ3, -0.085), S(kW, kJ4, -0.022),
};
constexpr PeriodicTerm kEuropaTerms[] = {
    S(kRA, kJ4, 1.086),  S(kRA, kJ5, 0.060),  S(kRA, kJ6, 0.015),  S(kRA, kJ7, 0.009),
    C(kDec, kJ4, 0.468), C(kDec, kJ5, 0.026), C(kDec, kJ6, 0.007), C(kDec, kJ7, 0.002),
    S(kW, kJ4, -0.980),  S(kW, kJ5, -0.054),  S(kW, kJ6, -0.014),  S(kW, kJ7, -0.008),
};
constexpr PeriodicTerm kGanymedeTerms[] = {
    S(kRA, kJ4, -0.037), S(kRA, kJ5, 0.431), S(kRA, kJ6, 0.091), C(kDec, kJ4, -0.016), C(kDec, kJ5, 0.186),
    C(kDec, kJ6, 0.039), S(kW, kJ4, 0.033),  S(kW, kJ5, -0.389), S(kW, kJ6, -0.082),
};
constexpr PeriodicTerm kCallistoTerms[] = {
    S(kRA, kJ5, -0.068),  S(kRA, kJ6, 0.590), S(kRA, kJ8, 0.010), C(kDec, kJ5, -0.029), C(kDec, kJ6, 0.254),
    C(kDec, kJ8, -0.004), S(kW, kJ5, 0.061),  S(kW, kJ6, -0.533), S(kW, kJ8, -0.009),
};
// Evaluate remembers one multiple per argument, so the sequence 1, 2, 1, 1, 2 of J1 costs four
// evaluations; only the fourth term reuses the pair before it.
constexpr PeriodicTerm kAmaltheaTerms[] = {
    S(kRA, kJ1, -0.84), S(kRA, kJ1, 0.01, 2), C(kDec, kJ1, -0.36), S(kW, kJ1, 0.76), S(kW, kJ1, -0.01, 2),
};
constexpr PeriodicTerm kMimasTerms[] = {
    S(kRA, kS3, 13.56),
    C(kDec, kS3, -1.53),
    S(kW, kS3, -13.48),
    S(kW, kS5, -44.85),
};
constexpr PeriodicTerm kTethysTerms[] = {
    S(kRA, kS4, 9.66),
    C(kDec, kS4, -1.09),
    S(kW, kS4, -9.60),
    S(kW, kS5, 2.23),
};
constexpr PeriodicTerm kRheaTerms[] = {
    S(kRA, kS6, 3.10),
    C(kDec, kS6, -0.35),
    S(kW, kS6, -3.08),
};
constexpr PeriodicTerm kTitanTerms[] = {
    S(kRA, kS7, 2.66),
    C(kDec, kS7, -0.30),
    S(kW, kS7, -2.64),
};
constexpr PeriodicTerm kArielTerms[] = {
    S(kRA, kU13, 0.29),
    C(kDec, kU13, 0.28),
    S(kW, kU12, 0.05),
    S(kW, kU13, 0.08),
};
constexpr PeriodicTerm kUmbrielTerms[] = {
    S(kRA, kU14, 0.21),
    C(kDec, kU14, 0.20),
    S(kW, kU12, -0.09),
    S(kW, kU14, 0.06),
};
constexpr PeriodicTerm kTitaniaTerms[] = {
    S(kRA, kU15, 0.29),
    C(kDec, kU15, 0.28),
    S(kW, kU15, 0.08),
};
constexpr PeriodicTerm kOberonTerms[] = {
    S(kRA, kU16, 0.16),
    C(kDec, kU16, 0.16),
    S(kW, kU16, 0.04),
};
// In this order each term changes the remembered multiple of its argument, so all eight are
// evaluated afresh. Order affects the work done, not the result beyond rounding.
constexpr PeriodicTerm kMirandaTerms[] = {
    S(kRA, kU11, 4.41), S(kRA, kU11, -0.04, 2), C(kDec, kU11, 4.25), C(kDec, kU11, -0.02, 2),
    S(kW, kU12, -1.27), S(kW, kU12, 0.15, 2),   S(kW, kU11, 1.15),   S(kW, kU11, -0.09, 2),
};
constexpr PeriodicTerm kTritonTerms[] = {
    S(kRA, kN7, -32.35, 1), S(kRA, kN7, -6.28, 2), S(kRA, kN7, -2.08, 3), S(kRA, kN7, -0.74, 4), S(kRA, kN7, -0.28, 5),
    S(kRA, kN7, -0.11, 6),  S(kRA, kN7, -0.07, 7), S(kRA, kN7, -0.02, 8), S(kRA, kN7, -0.01, 9), C(kDec, kN7, 22.55, 1),
    C(kDec, kN7, 2.10, 2),  C(kDec, kN7, 0.55, 3), C(kDec, kN7, 0.16, 4), C(kDec, kN7, 0.05, 5), C(kDec, kN7, 0.02, 6),
    C(kDec, kN7, 0.01, 7),  S(kW, kN7, 22.25, 1),  S(kW, kN7, 6.73, 2),   S(kW, kN7, 2.05, 3),   S(kW, kN7, 0.74, 4),
    S(kW, kN7, 0.28, 5),    S(kW, kN7, 0.11, 6),   S(kW, kN7, 0.05, 7),   S(kW, kN7, 0.02, 8),   S(kW, kN7, 0.01, 9),
};

// Sun and planets; Jupiter and Saturn in System III (their other meridians follow below).
constexpr BodyRotation kPlanets[] = {
    {0, 286.13, 0, 63.87, 0, 84.10, 14.1844, 0, 0.24756448241982118, true, {}},
    {1, 281.01, -0.033, 61.45, -0.005, 329.71, 6.1385025, 0, 0.10713707976687618, false, {}},
    {2, 272.78, 0, 67.21, 0, 159.91, -1.4814205, 0, -0.02585566533153413, true, {}},
    {3, 0, -0.641, 90, -0.557, 190.21, 360.9856123, 0, 6.30038748696115, true, {}},
    {4, 317.681, -0.108, 52.886, -0.061, 176.868, 350.891983, 0, 6.124220422200423, false, {}},
    {5, 268.05, -0.009, 64.49, 0.003, 284.95, 870.536, 0, 15.19371945713752, false, {}},
    {6, 40.66, -0.036, 83.52, -0.004, 38.9, 810.7939024, 0, 14.151023151969982, false, {}},
    {7, 257.43, 0, -15.10, 0, 203.81, -501.1600928, 0, -8.74689369895812, false, {}},
    {8, 299.36, 0, 43.46, 0, 253.18, 536.3128492, 0, 9.360425039289472, false, Run(kNeptuneTerms)},
    {9, 132.993, 0, -6.163, 0, 237.305, 56.3625225, 0, 0.9837115923541373, false, {}},
};

// Replaces the meridian part of a kPlanets row; the pole and the periodic terms of that row stay
// in force.
struct Meridian {
    double w0, wd, rate;
};
constexpr Meridian kJupiterSystemI = {67.1, 877.9, 15.32224550325435};
constexpr Meridian kJupiterSystemII = {43.3, 870.27, 15.189076881327217};
constexpr Meridian kSaturnSystemI = {227.2037, 844.3, 14.735814874584403};

// Kept out of kMoons and reached through MoonRotationModel alone, so the number 301 here is not
// used for any lookup.
constexpr BodyRotation kMoon = {
    301, 270, 0, 66.534, 0, 38.314, 13.1763581, 0, 0.2299708322667662, true, Run(kMoonTerms)};

// Searched by number, so the row order is free. 607 has no row because SatelliteRotationModel
// sends it to HyperionRotation before the search.
constexpr BodyRotation kMoons[] = {
    {401, 317.68, -0.108, 52.90, -0.061, 35.06, 1128.844585, 6.644e-10, 19.70205475155402, false, Run(kPhobosTerms)},
    {402, 316.65, -0.108, 53.52, -0.061, 79.41, 285.161897, 3.9e-11, 4.977014003881684, false, Run(kDeimosTerms)},
    {501, 268.05, -0.009, 64.50, 0.003, 200.39, 203.4889538, 0, 3.5515522352477302, false, Run(kIoTerms)},
    {502, 268.08, -0.009, 64.51, 0.003, 35.72, 101.3747235, 0, 1.7693227033734231, false, Run(kEuropaTerms)},
    {503, 268.20, -0.009, 64.57, 0.003, 43.14, 50.3176081, 0, 0.8782079330729465, false, Run(kGanymedeTerms)},
    {504, 268.72, -0.009, 64.83, 0.003, 259.67, 21.5710715, 0, 0.3764862208580169, false, Run(kCallistoTerms)},
    {505, 268.05, -0.009, 64.49, 0.003, 231.67, 722.631456, 0, 12.612298185677348, false, Run(kAmaltheaTerms)},
    {601, 40.66, -0.036, 83.52, -0.004, 337.46, 381.994555, 0, 6.667062709438884, false, Run(kMimasTerms)},
    {602, 40.66, -0.036, 83.52, -0.004, 2.82, 262.7318996, 0, 4.585536698038015, false, {}},
    {603, 40.66, -0.036, 83.52, -0.004, 10.45, 190.6979085, 0, 3.328306379991041, false, Run(kTethysTerms)},
    {604, 40.66, -0.036, 83.52, -0.004, 357.00, 131.5349316, 0, 2.2957176378049535, false, {}},
    {605, 40.38, -0.036, 83.55, -0.004, 235.16, 79.6900478, 0, 1.3908537151813125, false, Run(kRheaTerms)},
    {606, 36.41, -0.036, 83.94, -0.004, 189.64, 22.5769768, 0, 0.39404258030627387, false, Run(kTitanTerms)},
    {608, 318.16, -3.949, 75.03, -1.143, 350.20, 4.5379572, 0, 0.07920229445456282, false, {}},
    {609, 355.16, 0, 68.70, -1.143, 304.70, 930.833872, 0, 16.246115855483353, false, {}},
    {701, 257.43, 0, -15.10, 0, 156.22, -142.8356681, 0, -2.4929526976302037, false, Run(kArielTerms)},
    {702, 257.43, 0, -15.10, 0, 108.05, -86.8688923, 0, -1.516148188194967, false, Run(kUmbrielTerms)},
    {703, 257.43, 0, -15.10, 0, 77.74, -41.3514316, 0, -0.7217186318330446, false, Run(kTitaniaTerms)},
    {704, 257.43, 0, -15.10, 0, 6.77, -26.7394932, 0, -0.4666921966545168, false, Run(kOberonTerms)},
    {705, 257.43, 0, -15.08, 0, 30.70, -254.6906892, 0, -4.4451911007124405, false, Run(kMirandaTerms)},
    {801, 299.36, 0, 41.17, 0, 296.53, -61.2572637, 0, 1.069140942327134, false, Run(kTritonTerms)},
    {901, 132.993, 0, -6.163, 0, 57.305, 56.3625225, 0, 0.9837115923541373, false, {}},
};

// Pole and w0 are in degrees, wd in degrees per day and rate in radians per day. The pole is
// fixed: there are no secular or periodic terms.
struct MinorBodyRotation {
    int32_t number;
    double ra, dec, w0, wd, rate;
};

// Row 134340 repeats the values of planet 9 in kPlanets, so a change to one of them belongs in the
// other too.
constexpr MinorBodyRotation kMinorBodies[] = {
    {1, 291, 59, 170.9, 952.1532, 16.618208323395876},
    {2, 33, -3, 38, 1105.8036, 19.299913700401493},
    {4, 309.031, 42.235, 285.39, 1617.3329428, 28.22778495282199},
    {21, 52, 12, 94, 1057.7515, 18.46124634290414},
    {243, 168.76, -2.88, 265.95, 1864.628007, 32.54389804704166},
    {433, 11.35, 17.22, 326.07, 1639.38864745, 28.61272961781182},
    {511, 297, 5, 268.1, 1684.4193549, 29.398663727316457},
    {951, 9.47, 26.7, 83.67, 1226.911485, 21.413645043777617},
    {25143, 90.53, -66.3, 0, 712.143, 12.429240095026842},
    {134340, 132.993, -6.163, 237.305, 56.3625225, 0.9837115923541373},
};

// Adds the secular part and then the periodic terms in degrees, and converts to radians only at
// the end. All four outputs are written unconditionally, so none may be null.
void Evaluate(const BodyRotation& b, double jd, double* poleRA, double* poleDec, double* w, double* rate)
{
    double d = jd - kJ2000;
    double t = d / kDaysPerCentury;
    // The pole angles are not wrapped afterwards. The Earth's right ascension, 0 - 0.641 t, is
    // negative for dates after J2000.
    double ra = b.ra0 + b.raT * t;
    double dec = b.dec0 + b.decT * t;
    // Despite its name this is the angle W itself in degrees, not the daily rate b.wd.
    double wd = b.w0 + b.wd * d + b.wd2 * d * d;
    // The sine and cosine of each argument's last multiple: the pole's right ascension and
    // declination and the meridian mostly take the same arguments.
    uint8_t multipleOf[kArgumentCount] = {};
    // Left uninitialised: an entry holds a value only once multipleOf for that argument is
    // nonzero.
    double sines[kArgumentCount], cosines[kArgumentCount];
    for (size_t i = 0; i < b.periodic.count; i++) {
        const PeriodicTerm& p = b.periodic.terms[i];
        // A new argument and a changed multiple both end up here, since the table starts at 0 and
        // multiples start at 1.
        if (multipleOf[p.argument] != p.multiple) {
            const ArgumentDefinition& a = kArguments[p.argument];
            // The multiple scales the whole argument, constant included, and c2 takes days
            // whichever unit c1 uses.
            double arg = (a.c0 + a.c1 * (a.perCentury ? t : d) + a.c2 * d * d) * kDegToRad * p.multiple;
            reducedsincos::SinCos(arg, &sines[p.argument], &cosines[p.argument]);
            multipleOf[p.argument] = p.multiple;
        }
        // For Neptune at J2000, N is 357.85 degrees with sine -0.0375, so the first term moves the
        // right ascension from 299.36 by 0.70 * -0.0375 to about 299.334 degrees.
        double value = p.amplitude * (p.cosine ? cosines[p.argument] : sines[p.argument]);
        (p.target == kRA ? ra : p.target == kDec ? dec : wd) += value;
    }
    *poleRA = ra * kDegToRad;
    *poleDec = dec * kDegToRad;
    // Wrapping comes before the sign change, so an eastward body gets a value from -2 pi up to 0.
    // Its magnitude is still W, which is what BodyFrameMatrix recovers.
    double meridian = NormalizeAngle2Pi(wd * kDegToRad);
    *w = b.eastward ? -meridian : meridian;
    *rate = b.rate;
}

// Hyperion tumbles: its orientation is a fixed pseudo-random sum of sines.
void HyperionRotation(double jd, double* poleRA, double* poleDec, double* w, double* rate)
{
    // Frequency and phase are both in cycles, because the sum multiplies them by 2 pi together.
    // The unit of time is the x below.
    struct Wave {
        double amplitude, frequency, phase;
    };
    // x counts intervals of 21.276 days from JD 2447892.5, so a frequency of 1.672 means 1.672
    // cycles in each such interval.
    auto sum = [x = (jd - 2447892.5) / 21.276](const Wave(&waves)[5]) {
        double s = 0.0;
        for (const Wave& wave : waves) s += wave.amplitude * std::sin(kTwoPi * (wave.frequency * x + wave.phase));
        return s;
    };
    // A changed amplitude needs a new divisor below: 0.881 + 0.884 + 0.308 + 0.203 + 0.181 =
    // 2.457. The divisor keeps the scaled sum within -1 to 1, hence the angle within one turn
    // either way.
    constexpr Wave kAlpha[5] = {
        {0.881, 1.672, 0.756}, {0.884, 0.482, 0.726}, {0.308, 0.75, 0.6}, {0.203, 0.906, 0.344}, {0.181, 1.587, 0.161}};
    // The scaled sum spans at most -pi to pi, and the halving afterwards brings the declination
    // within a quarter turn of the equator.
    constexpr Wave kDelta[5] = {
        {0.64, 1.706, 0.063}, {0.432, 0.999, 0.71}, {0.26, 0.375, 0.413}, {0.213, 0.714, 0.756}, {0.132, 0.923, 0.712}};
    // These waves move only W. The rate written at the end is a constant and does not follow their
    // slope.
    constexpr Wave kMeridian[5] = {
        {0.71, 1.933, 0.431}, {0.681, 0.87, 0.806}, {0.596, 0.91, 0.486}, {0.431, 1.756, 0.296}, {0.428, 0.656, 0.105}};
    // Each sum is scaled by the total of its amplitudes (2.457, 1.677, 2.846).
    *poleRA = NormalizeAngle2Pi(kTwoPi * sum(kAlpha) / 2.457);
    *poleDec = NormalizeAnglePi(kPi * sum(kDelta) / 1.677) / 2.0;
    *w = NormalizeAngle2Pi(kTwoPi * sum(kMeridian) / 2.846);
    *rate = 0.29530915791332235;
}

}  // namespace

bool PlanetRotationModel(int body, int system, double* poleRA, double* poleDec, double* w, double* rate, double jd)
{
    // The number indexes kPlanets directly, so this check guards the array and the rows must stay
    // in order from 0 to 9.
    if (body < 0 || body > 9) return false;
    // A copy, because the table is constant and the meridian may be replaced below.
    BodyRotation b = kPlanets[body];
    const Meridian* m = nullptr;
    if (body == 5 && system == kRotationSystemI) m = &kJupiterSystemI;
    if (body == 5 && system == kRotationSystemII) m = &kJupiterSystemII;
    // Saturn has no System II entry here: asking for it leaves the pointer null and gives System
    // III. For bodies other than 5 and 6 the system is ignored.
    if (body == 6 && system == kRotationSystemI) m = &kSaturnSystemI;
    if (m) {
        b.w0 = m->w0;
        b.wd = m->wd;
        b.rate = m->rate;
    }
    Evaluate(b, jd, poleRA, poleDec, w, rate);
    return true;
}

void MoonRotationModel(double* poleRA, double* poleDec, double* w, double* rate, double jd)
{
    Evaluate(kMoon, jd, poleRA, poleDec, w, rate);
}

bool SatelliteRotationModel(int moon, double* poleRA, double* poleDec, double* w, double* rate, double jd)
{
    if (moon == 607) {
        HyperionRotation(jd, poleRA, poleDec, w, rate);
        return true;
    }
    for (const BodyRotation& b : kMoons) {
        if (b.body == moon) {
            Evaluate(b, jd, poleRA, poleDec, w, rate);
            return true;
        }
    }
    // Any number without a row ends here, 301 included.
    return false;
}

// W is reduced to one turn and never negated here, so PlanetographicLonLat reverses the longitude
// for these bodies whenever W is not zero.
bool MinorBodyRotationModel(int32_t number, double* poleRA, double* poleDec, double* w, double* rate, double jd)
{
    for (const MinorBodyRotation& b : kMinorBodies) {
        if (b.number == number) {
            *poleRA = b.ra * kDegToRad;
            *poleDec = b.dec * kDegToRad;
            *w = NormalizeAngle2Pi((b.w0 + b.wd * (jd - kJ2000)) * kDegToRad);
            *rate = b.rate;
            return true;
        }
    }
    return false;
}

namespace {

// The rotation about z by a1, then about x by a2, then about z by a3, each as RotationMatrix turns
// (rows a and b of the axis become c a - s b and s a + c b), its elements formed as RotationMatrix
// forms them from the identity, without the products with its zeros.
void RotationZXZ(Matrix3* m, double a1, double a2, double a3)
{
    double s1, c1, s2, c2, s3, c3;
    reducedsincos::SinCos(a1, &s1, &c1);
    reducedsincos::SinCos(a2, &s2, &c2);
    reducedsincos::SinCos(a3, &s3, &c3);
    // The first two elements of the middle row after the turn about x. The third is -s2, which is
    // written directly into the products below.
    const double r10 = c2 * s1, r11 = c2 * c1;
    m->m[0][0] = c3 * c1 + -s3 * r10;
    m->m[0][1] = c3 * -s1 + -s3 * r11;
    m->m[0][2] = -s3 * -s2;
    m->m[1][0] = s3 * c1 + c3 * r10;
    m->m[1][1] = s3 * -s1 + c3 * r11;
    m->m[1][2] = c3 * -s2;
    // The last turn about z leaves this row alone. With the angles of direction 1 it becomes (cos
    // dec cos ra, cos dec sin ra, sin dec), the pole itself.
    m->m[2][0] = s2 * s1;
    m->m[2][1] = s2 * c1;
    m->m[2][2] = c2;
}

}  // namespace

void BodyFrameMatrix(Matrix3* m, int direction, double poleRA, double poleDec, double w)
{
    // The body's equator crosses the J2000 equator a quarter turn past the pole's right ascension.
    // Turning to that node first lets a single turn about x tilt one equator into the other.
    double node = poleRA + kHalfPi;
    double tilt = kHalfPi - poleDec;
    // Bodies with eastward longitudes carry W negated, but the matrix needs the true rotation
    // angle.
    double spin = std::fabs(w);
    // The inverse takes the same three turns with opposite signs in reverse order. A direction of
    // 0 also gives the inverse.
    if (direction >= 1)
        RotationZXZ(m, -node, -tilt, -spin);
    else
        RotationZXZ(m, spin, tilt, node);
}

double PlanetographicLonLat(const Vector3* v, double* longitude, double* latitude, double* poleAngle, double poleRA,
                            double poleDec, double w)
{
    Matrix3 m;
    BodyFrameMatrix(&m, 1, poleRA, poleDec, w);
    // v points from the observer to the body, so the sub-observer point lies along the opposite
    // direction.
    Vector3 u = {-v->x, -v->y, -v->z};
    MatrixTransform(&m, &u);
    // Measured in the right-handed body frame. With a positive W the longitude is then reversed,
    // so 90 degrees becomes 270.
    double lon = 0.0, lat = 0.0;
    CartesianToSpherical(&u, &lon, &lat, nullptr);
    // Longitudes run against the rotation, except for bodies whose W is given negative.
    if (w > 0.0) lon = kTwoPi - lon;
    *longitude = lon;
    *latitude = lat;
    // The third row of the J2000-to-body matrix is the body's z axis in J2000 coordinates, so the
    // pole need not be rebuilt from its angles.
    Vector3 pole = {m[2][0], m[2][1], m[2][2]};
    *poleAngle = PositionAngle(v, &pole);
    return *poleAngle;
}

bool RaySpheroidIntersection(const Vector3* p, const Vector3* d, const Vector3* c, double a, double f, double* t,
                             Vector3* hit)
{
    double polar = (1.0 - f) * a;
    double c2 = polar * polar, a2 = a * a;
    Vector3 h;
    // Working from the centre puts the spheroid at the origin, where its equation has no linear
    // terms of its own.
    VectorSubtract(p, c, &h);
    // Coefficients of (x^2 + y^2) / a^2 + z^2 / c^2 = 1 multiplied through by a^2 c^2. qb is half
    // the usual linear coefficient, so the discriminant needs no factor 4. d need not be a unit
    // vector; t is in units of its length.
    double qa = c2 * (d->x * d->x + d->y * d->y) + a2 * d->z * d->z;
    double qb = c2 * (d->x * h.x + d->y * h.y) + a2 * d->z * h.z;
    double qk = c2 * (h.x * h.x + h.y * h.y - a2) + a2 * h.z * h.z;
    double discriminant = qb * qb - qa * qk;
    // A miss leaves t and hit untouched. A discriminant of exactly 0 is a grazing ray and counts
    // as a hit.
    if (discriminant < 0.0) return false;
    *t = -(qb + std::sqrt(discriminant)) / qa;
    // With a = 1, f = 0, centre at the origin, p = (-3, 0, 0) and d = (1, 0, 0): qa = 1, qb = -3,
    // qk = 8, so t = 2 and the hit is (-1, 0, 0), the near side.
    VectorScaleAdd(d, p, hit, *t);
    return true;
}
