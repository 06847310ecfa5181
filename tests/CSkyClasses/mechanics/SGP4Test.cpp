#include "Calendars.h"
#include "SatelliteElementSets.h"
#include "SGP4.h"
#include "SpacetrackMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The element sets and printed results of the sample test cases of Spacetrack Report No. 3
// (positions in km, velocities in km/s).
constexpr double kKmPerEarthRadius = 6378.135;

// 1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    8
// 2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  105
SatelliteElements NearEarthTestElements()
{
    return MakeSatelliteElements(80275.98708465, 72.8435, 115.9689, 0.0086731, 52.6988, 110.5714, 16.05824518,
                                 0.66816e-4);
}

// 1 11801U          80230.29629788  .01431103  00000-0  14311-1       13
// 2 11801  46.7916 230.4354 7318036  47.4722  10.4117  2.28537848    13
SatelliteElements DeepSpaceTestElements()
{
    return MakeSatelliteElements(80230.29629788, 46.7916, 230.4354, 0.7318036, 47.4722, 10.4117, 2.28537848,
                                 0.14311e-1);
}

struct PrintedState {
    double tsince;
    double r[3];
    double v[3];
};

constexpr PrintedState kSGP4Printed[] = {
    {0, {2328.97048951, -5995.22076416, 1719.97067261}, {2.91207230, -0.98341546, -7.09081703}},
    {360, {2456.10705566, -6071.93853760, 1222.89727783}, {2.67938992, -0.44829041, -7.22879231}},
    {720, {2567.56195068, -6112.50384522, 713.96397400}, {2.44024599, 0.09810869, -7.31995916}},
    {1080, {2663.09078980, -6115.48229980, 196.39640427}, {2.19611958, 0.65241995, -7.36282432}},
    {1440, {2742.55133057, -6079.67144775, -326.38095856}, {1.94850229, 1.21106251, -7.35619372}},
};

constexpr PrintedState kSDP4Printed[] = {
    {0, {7473.37066650, 428.95261765, 5828.74786377}, {5.10715413, 6.44468284, -0.18613096}},
    {360, {-3305.22537232, 32410.86328125, -24697.17675781}, {-1.30113538, -1.15131518, -0.28333528}},
    {720, {14271.28759766, 24110.46411133, -4725.76837158}, {-0.32050445, 2.67984074, -2.08405289}},
    {1080, {-9990.05883789, 22717.35522461, -23616.89062501}, {-1.01667246, -2.29026759, 0.72892364}},
    {1440, {9787.86975097, 33753.34667969, -15030.81176758}, {-1.09425966, 0.92358845, -1.52230928}},
};

// The report's run carried about seven significant digits, so its printed numbers are matched to
// 20 m and 2 cm/s; a wrong term in any of the models shows up as kilometres.
constexpr double kPrintedKm = 0.02;
constexpr double kPrintedKmPerSecond = 2e-5;

void ExpectPrinted(const PrintedState& p, const double r[3], const double v[3], double kmTolerance,
                   double kmPerSecondTolerance)
{
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(r[i] * kKmPerEarthRadius, p.r[i], kmTolerance) << "t=" << p.tsince << " axis " << i;
        EXPECT_NEAR(v[i] * kKmPerEarthRadius / 60.0, p.v[i], kmPerSecondTolerance) << "t=" << p.tsince << " axis " << i;
    }
}

TEST(SGP4, ReproducesThePrintedNearEarthTestCase)
{
    SatelliteElements el = NearEarthTestElements();
    EXPECT_FALSE(SGP4IsDeepSpace(&el));
    SGP4State state{};
    for (const PrintedState& p : kSGP4Printed) {
        double r[3], v[3];
        SGP4Propagate(&el, r, v, &state, p.tsince);
        ExpectPrinted(p, r, v, kPrintedKm, kPrintedKmPerSecond);
    }
}

TEST(SGP4, ReproducesThePrintedDeepSpaceTestCase)
{
    SatelliteElements el = DeepSpaceTestElements();
    EXPECT_TRUE(SGP4IsDeepSpace(&el));
    SDP4State state{};
    for (const PrintedState& p : kSDP4Printed) {
        double r[3], v[3];
        SDP4Propagate(&el, r, v, &state, p.tsince);
        ExpectPrinted(p, r, v, kPrintedKm, kPrintedKmPerSecond);
    }
}

}  // namespace

namespace {

// Deep-space orbits against the published verification output of the revised models (Vallado,
// Crawford, Hujsak and Kelso, "Revisiting Spacetrack Report #3", 2006). The revision changed
// details of the deep-space routine, so agreement is to kilometres at geostationary distance:
// enough to expose a wrong resonance or lunar-solar term, which grows to hundreds of kilometres.
struct DeepSpaceCase {
    const char* label;
    SatelliteElements elements;
    double tsince;
    double r[3];
    double kmTolerance;
    bool resonant;
};

TEST(SGP4, DeepSpaceOrbitsFollowThePublishedVerificationRun)
{
    // 1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814  (Molniya 1-36, 12 h)
    // 2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380
    SatelliteElements molniya =
        MakeSatelliteElements(6176.56157475, 64.5968, 349.3786, 0.7069051, 270.0229, 16.3320, 2.00813614, 0.1e-3);
    // 1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600  (Italsat 2, 24 h)
    // 2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119
    SatelliteElements italsat =
        MakeSatelliteElements(6177.04061740, 3.8536, 80.0121, 0.0026640, 311.0977, 48.3000, 1.00778054, 0.1e-3);
    // 1 14128U 83058A   06176.02844893 -.00000158  00000-0  10000-3 0  9627  (Eutelsat 1-F1, 24 h)
    // 2 14128  11.4384  35.2134 0011562  26.4582 333.5652  0.98870114 46093
    SatelliteElements eutelsat =
        MakeSatelliteElements(6176.02844893, 11.4384, 35.2134, 0.0011562, 26.4582, 333.5652, 0.98870114, 0.1e-3);
    // 1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190  (XM-3, 24 h, 0.002 deg)
    // 2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891
    SatelliteElements xm3 =
        MakeSatelliteElements(6176.46683397, 0.0019, 286.9433, 0.0000335, 13.7918, 55.6504, 1.00270176, 0.1e-3);
    // 1 23599U 95029B   06171.76535463  .00085586  12891-6  12956-2 0  2905  (Ariane rocket body,
    // 2 23599   6.9327   0.2849 5782022 274.4436  25.2425  4.47796565123555   low inclination)
    SatelliteElements ariane =
        MakeSatelliteElements(6171.76535463, 6.9327, 0.2849, 0.5782022, 274.4436, 25.2425, 4.47796565, 0.12956e-2);
    const DeepSpaceCase cases[] = {
        {"Molniya 1440", molniya, 1440, {14369.90303735, -1903.85601062, 1722.15319852}, 0.05, true},
        {"Molniya 2880", molniya, 2880, {15500.53445068, -1332.90981042, 3419.72315308}, 0.05, true},
        {"Italsat 1440", italsat, 1440, {5501.08137100, 41590.27784405, 138.32522930}, 2.0, true},
        {"Eutelsat 1440", eutelsat, 1440, {36366.59147396, 22023.54245720, -601.47121821}, 2.0, true},
        {"Eutelsat 2880", eutelsat, 2880, {37802.25393045, 19433.57330019, -1198.66634226}, 2.0, true},
        {"XM-3 1440", xm3, 1440, {42119.96263499, -1925.77567263, -0.19827433}, 2.0, true},
        {"Ariane 40", ariane, 40, {11321.71039205, 13222.84749156, 1602.40119049}, 0.05, false},
    };
    for (const DeepSpaceCase& c : cases) {
        ASSERT_TRUE(SGP4IsDeepSpace(&c.elements)) << c.label;
        SDP4State state{};
        double r[3], v[3];
        SDP4Propagate(&c.elements, r, v, &state, c.tsince);
        EXPECT_EQ(state.deep.resonant != 0, c.resonant) << c.label;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(r[i] * kKmPerEarthRadius, c.r[i], c.kmTolerance) << c.label;
    }
}

TEST(SGP4, CallsAdvanceNoState)
{
    SatelliteElements molniya =
        MakeSatelliteElements(6176.56157475, 64.5968, 349.3786, 0.7069051, 270.0229, 16.3320, 2.00813614, 0.1e-3);
    SDP4State deep{};
    double first[3], again[3], v[3], other[3];
    SDP4Propagate(&molniya, first, v, &deep, 1440);
    SDP4Propagate(&molniya, other, v, &deep, 10000);
    SDP4Propagate(&molniya, other, v, &deep, -3000);
    SDP4Propagate(&molniya, other, v, &deep, 1450);
    SDP4Propagate(&molniya, again, v, &deep, 1440);
    for (int i = 0; i < 3; i++) EXPECT_EQ(first[i], again[i]);

    SatelliteElements near = NearEarthTestElements();
    SGP4State state{};
    SGP4Propagate(&near, first, v, &state, 720);
    SGP4Propagate(&near, other, v, &state, -500);
    SGP4Propagate(&near, again, v, &state, 720);
    for (int i = 0; i < 3; i++) EXPECT_EQ(first[i], again[i]);
}

TEST(SGP4, NonFiniteTimesAndEpochsGiveNonFiniteResultsAtOnce)
{
    // A 12-hour and a 24-hour orbit: both resonant, both integrated step by step.
    const SatelliteElements orbits[] = {
        MakeSatelliteElements(6176.56157475, 64.5968, 349.3786, 0.7069051, 270.0229, 16.3320, 2.00813614, 0.1e-3),
        MakeSatelliteElements(6176.46683397, 0.0019, 286.9433, 0.0000335, 13.7918, 55.6504, 1.00270176, 0.1e-3)};
    for (const auto& orbit : orbits) {
        for (double t : {double(INFINITY), -double(INFINITY), double(NAN), 1e300}) {
            SDP4State state{};
            double r[3], v[3];
            SDP4Propagate(&orbit, r, v, &state, t);
            for (int i = 0; i < 3; i++) EXPECT_FALSE(std::isfinite(r[i]) || std::isfinite(v[i])) << t;
        }
    }
    for (double epoch : {double(NAN), double(INFINITY), -double(INFINITY), -1e300}) {
        double days = 0;
        EXPECT_TRUE(std::isnan(SDP4ThetaG(epoch, &days))) << epoch;
        EXPECT_FALSE(std::isfinite(days));
    }
}

TEST(SGP4, DeepSpaceLimitIsAPeriodOf225Minutes)
{
    // Find the Kozai mean motion whose recovered period is 225 minutes, then step either side.
    SatelliteElements el = NearEarthTestElements();
    el.eccentricity = 0.01;
    double lo = 6.2831853 / 300.0, hi = 6.2831853 / 150.0;  // radians per minute
    for (int i = 0; i < 200; i++) {
        el.meanMotion = 0.5 * (lo + hi);
        (SGP4IsDeepSpace(&el) ? lo : hi) = el.meanMotion;
    }
    el.meanMotion = lo;
    EXPECT_TRUE(SGP4IsDeepSpace(&el));
    EXPECT_NEAR(6.2831853 / el.meanMotion, 225.0, 0.5);  // Kozai and recovered periods differ slightly
    el.meanMotion = hi * (1.0 + 1e-9);
    EXPECT_FALSE(SGP4IsDeepSpace(&el));
}

TEST(SGP4, LowPerigeeDropsDragTermsAndLowersTheAtmosphere)
{
    struct Case {
        double perigeeKm;
        bool simplified;
        double sKm;  // the atmosphere's reference height above the surface
    };
    const Case cases[] = {{400, false, 78}, {200, true, 78}, {120, true, 120 - 78}, {90, true, 20}};
    for (const Case& c : cases) {
        // Circular-ish orbit whose recovered perigee is close to the requested height.
        SatelliteElements el = NearEarthTestElements();
        el.eccentricity = 0.001;
        double a = (1.0 + c.perigeeKm / kKmPerEarthRadius) / (1.0 - el.eccentricity);
        el.meanMotion = 0.0743669161 / std::pow(a, 1.5);
        SGP4State state{};
        double r[3], v[3];
        SGP4Propagate(&el, r, v, &state, 10.0);
        double perigee = (state.common.aodp * (1.0 - el.eccentricity) - 1.0) * kKmPerEarthRadius;
        ASSERT_NEAR(perigee, c.perigeeKm, 5.0);
        EXPECT_EQ(state.simplified != 0, c.simplified) << c.perigeeKm;
        double expectedS = c.perigeeKm >= 156 ? 78.0 : (c.perigeeKm > 98 ? perigee - 78.0 : 20.0);
        EXPECT_NEAR((state.common.s4 - 1.0) * kKmPerEarthRadius, expectedS, 1e-6) << c.perigeeKm;
        EXPECT_TRUE(std::isfinite(r[0])) << c.perigeeKm;
    }
}

TEST(SGP4, DecayedOrbitGivesNoPositionBelowTheSurface)
{
    // 16.35 revolutions a day with a strong drag term: the model's radius falls below the
    // Earth's within two days and is some 200 km underground after five.
    SatelliteElements el =
        MakeSatelliteElements(80275.98708465, 72.8435, 115.9689, 0.001, 52.6988, 110.5714, 16.35, 0.002);
    SGP4State state{};
    double r[3], v[3];
    int above = 0, decayed = 0;
    for (double minutes = 0; minutes <= 5 * 1440; minutes += 10) {
        SGP4Propagate(&el, r, v, &state, minutes);
        if (std::isnan(r[0])) {
            decayed++;
            for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isnan(r[i]) && std::isnan(v[i])) << minutes;
        } else {
            above++;
            EXPECT_GE(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.0) << minutes;
        }
    }
    EXPECT_GT(above, 100);
    EXPECT_GT(decayed, 100);
    SGP4Propagate(&el, r, v, &state, 5 * 1440);
    EXPECT_TRUE(std::isnan(r[0]));
}

// Once the model has the satellite down it stays down: neither the revolutions that still reach
// above the surface at apogee nor the drag polynomial growing again past its zero bring it back.
TEST(SGP4, DecayStaysDecayed)
{
    for (double bstar : {0.002, 0.02}) {
        SatelliteElements el =
            MakeSatelliteElements(80275.98708465, 72.8435, 115.9689, 0.001, 52.6988, 110.5714, 16.35, bstar);
        SGP4State state{};
        double r[3], v[3];
        double decayedAt = -1;
        for (double minutes = 0; minutes <= 30 * 1440; minutes += 10) {
            SGP4Propagate(&el, r, v, &state, minutes);
            if (std::isnan(r[0]) && decayedAt < 0) decayedAt = minutes;
            if (decayedAt >= 0) EXPECT_TRUE(std::isnan(r[0])) << bstar << ": up again at " << minutes;
        }
        EXPECT_GT(decayedAt, 0) << bstar;
    }
}

TEST(SGP4, ThetaGReadsJulianDatesAndYearDayEpochs)
{
    double ds50 = 0.0;
    // 1980 day 230.29629788 is JD 2444468.79629788 (1980 January 0.0 is JD 2444238.5).
    double fromYearDay = SDP4ThetaG(80230.29629788, &ds50);
    EXPECT_NEAR(ds50, 2444468.79629788 - 2433281.5, 1e-8);
    EXPECT_NEAR(fromYearDay, SDP4ThetaG(2444468.79629788), 1e-7);
    // Years below 57 are 20YY; 2006 January 0.0 is JD 2453735.5.
    SDP4ThetaG(6176.5, &ds50);
    EXPECT_NEAR(ds50, 2453735.5 + 176.5 - 2433281.5, 1e-8);
    // Against the IAU 1982 mean sidereal time at the epoch: the model's linear formula agrees to
    // well under a hundredth of a degree over decades.
    double jd = 2460000.25;
    double diff = std::remainder(SDP4ThetaG(jd) - GreenwichSiderealTime(jd), 6.283185307179586);
    EXPECT_LT(std::fabs(diff), 2e-4);
}

TEST(SGP4, SecularElementsAdvanceTheNodeAndPerigee)
{
    SatelliteElements el = NearEarthTestElements();
    double a, e, i, w, node, m, n;
    SatelliteSecularElements(&el, &a, &e, &i, &w, &node, &m, &n, 0.0);
    EXPECT_NEAR(a, std::pow(0.0743669161 / el.meanMotion, 2.0 / 3.0), 2e-3);  // Kozai to Brouwer: 0.1 %
    EXPECT_EQ(e, el.eccentricity);
    EXPECT_EQ(i, el.inclination);
    EXPECT_EQ(n, el.meanMotion);
    EXPECT_NEAR(m, el.meanAnomaly, 1e-12);
    // One day later: the node of a 72.8 degree orbit at 6700 km regresses about 2.4 degrees a day
    // (the SGP4 model's own secular rate agrees to a few per cent).
    SGP4State state{};
    double r[3], v[3];
    SGP4Propagate(&el, r, v, &state, 0);
    double node0 = node, w0 = w;
    SatelliteSecularElements(&el, &a, &e, &i, &w, &node, &m, &n, 1440.0);
    double nodeRate = std::remainder(node - node0, 6.2831853);
    double perigeeRate = std::remainder(w - w0, 6.2831853);
    EXPECT_NEAR(nodeRate / (state.common.xnodot * 1440.0), 1.0, 0.03);
    EXPECT_NEAR(perigeeRate / (state.common.omgdot * 1440.0), 1.0, 0.03);
    EXPECT_GE(node, 0.0);
    EXPECT_LT(node, 6.2831853);
    EXPECT_NEAR(m, std::fmod(el.meanAnomaly + el.meanMotion * 1440.0, 6.2831853), 1e-9);
}

TEST(SGP4, ElementEpochsAsJulianDatesOrYearAndDay)
{
    // The verification run's satellite 00005 has the two-line epoch 00179.78495062, which it
    // gives as JD 2451722.5 + 0.78495062 (2000 June 27, 18:50:19.7336 UTC); 1980 January 0.0 is
    // JD 2444238.5 and 2006 January 0.0 JD 2453735.5.
    const struct {
        double epoch, julianDate;
    } cases[] = {
        {179.78495062, 2451723.28495062},
        {80275.98708465, 2444514.48708465},
        {6176.56157475, 2453912.06157475},
        {2460000.5, 2460000.5},
        {99366.0, 99366.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(SatelliteEpochJulianDate(c.epoch), c.julianDate, 1e-8) << c.epoch;
        EXPECT_NEAR(SatelliteMinutesSinceEpoch(c.julianDate + 0.25, c.epoch), 360.0, 1e-5) << c.epoch;
    }
    EXPECT_EQ(SatelliteEpochJulianDate(2460000.123456789), 2460000.123456789);
}

TEST(SGP4, TimeSinceEpochIsCountedInUniversalTime)
{
    // Element epochs are UT. A dynamical-time date equal to the epoch plus delta T is the epoch
    // itself; counting from dynamical time would put a low satellite some 500 km along its orbit.
    SatelliteElements el = NearEarthTestElements();
    el.epoch = 2460000.5;
    double deltaT = DeltaT(0, el.epoch) / kSecondsPerDay;
    double jdTT = el.epoch + deltaT;
    EXPECT_NEAR(SatelliteMinutesSinceEpochFromDynamical(jdTT, deltaT, el.epoch), 0.0, 1e-6);
    EXPECT_NEAR(SatelliteMinutesSinceEpoch(el.epoch + 0.5, el.epoch), 720.0, 1e-6);

    SGP4State state{};
    double atEpoch[3], mended[3], naive[3], v[3];
    SGP4Propagate(&el, atEpoch, v, &state, 0.0);
    SGP4Propagate(&el, mended, v, &state, SatelliteMinutesSinceEpochFromDynamical(jdTT, deltaT, el.epoch));
    SGP4Propagate(&el, naive, v, &state, (jdTT - el.epoch) * 1440.0);
    double mendedKm = 0, naiveKm = 0;
    for (int i = 0; i < 3; i++) {
        mendedKm += std::pow((mended[i] - atEpoch[i]) * kKmPerEarthRadius, 2);
        naiveKm += std::pow((naive[i] - atEpoch[i]) * kKmPerEarthRadius, 2);
    }
    EXPECT_LT(std::sqrt(mendedKm), 0.01);
    EXPECT_GT(std::sqrt(naiveKm), 400.0);
}

// The propagations take most sines and cosines by turning a nearby angle's through a small
// difference, and their own reduced-angle sine and cosine for the rest; both must agree with the
// library's to rounding, in every quadrant and across the limits where they hand over to it.
TEST(SGP4, AngleShortcutsAgreeWithTheLibrary)
{
    constexpr double kHalfPi = 1.5707963267948966;
    const double angles[] = {
        0.0,   -0.0,    1e-300,     0.7853981, 0.7853982, kHalfPi, -kHalfPi, 3 * kHalfPi, 2.0 * 3.14159265358979,
        100.0, -2500.3, 123456.789, 999999.99, 1.0e6,     -3.0e7,  1.0e300};
    for (double x : angles) {
        double s, c;
        spacetrack::SinCos(x, &s, &c);
        EXPECT_NEAR(s, static_cast<double>(sinl(x)), 2.5e-16) << x;
        EXPECT_NEAR(c, static_cast<double>(cosl(x)), 2.5e-16) << x;
    }
    double s, c;
    spacetrack::SinCos(NAN, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));

    // Turning a known angle: small differences by the series, larger ones by the library.
    const spacetrack::AngleSinCos near{2.0, std::sin(2.0), std::cos(2.0)};
    for (double d : {0.0, 1e-9, -0.003, 0.1, -0.125, 0.126, 3.0}) {
        spacetrack::SinCosNear(near, 2.0 + d, &s, &c);
        EXPECT_NEAR(s, std::sin(2.0 + d), 4e-16) << d;
        EXPECT_NEAR(c, std::cos(2.0 + d), 4e-16) << d;
    }

    // The report's arctangent answers with its own pi, which puts each quadrant a few 1e-9 rad off
    // the true angle: the shortcut keeps that, on the axes too, for pairs off unit length.
    const struct {
        double sinx, cosx, turn;
    } pairs[] = {{0.6, 0.8, 0.0},      {0.6, -0.8, 0.01}, {-0.6, -0.8, -0.02}, {-0.6, 0.8, 0.0}, {1.0, 0.0, 0.0},
                 {-1.0, 0.0, 0.05},    {0.0, -1.0, 0.0},  {0.0, 1.0, -0.1},    {-0.0, 1.0, 0.0}, {0.3, 0.4, 0.0},
                 {-1e-300, -2.0, 0.0}, {0.6, -0.8, 0.5},  {0.0, 0.0, 0.001}};
    for (const auto& p : pairs) {
        spacetrack::ActanSinCos(p.sinx, p.cosx, p.turn, &s, &c);
        const double angle = spacetrack::Actan(p.sinx, p.cosx) + p.turn;
        EXPECT_NEAR(s, std::sin(angle), 4e-16) << p.sinx << " " << p.cosx << " " << p.turn;
        EXPECT_NEAR(c, std::cos(angle), 4e-16) << p.sinx << " " << p.cosx << " " << p.turn;
        // A pair of unit length is turned without scaling, to the same answer.
        if (std::fabs(std::hypot(p.sinx, p.cosx) - 1.0) > 1e-15) continue;
        spacetrack::UnitActanSinCos(p.sinx, p.cosx, p.turn, &s, &c);
        EXPECT_NEAR(s, std::sin(angle), 4e-16) << p.sinx << " " << p.cosx << " " << p.turn;
        EXPECT_NEAR(c, std::cos(angle), 4e-16) << p.sinx << " " << p.cosx << " " << p.turn;
    }

    // The reduction by the report's 2 pi lands in [0, 2 pi) also a rounding either side of a turn.
    for (double x : {0.0, 6.2831853, 6.2831853 * (1 + 1e-16), 6.2831853 * (1 - 1e-16), -6.2831853, 5 * 6.2831853,
                     -1e-17, 1234.5, -98765.4}) {
        const double r = spacetrack::Fmod2p(x);
        EXPECT_GE(r, 0.0) << x;
        EXPECT_LT(r, 6.2831853) << x;
        EXPECT_NEAR(std::remainder(r - x, 6.2831853), 0.0, 1e-15 * (10.0 + std::fabs(x))) << x;
    }
}

// The report's arctangent of a pair near a known angle, without the library's arctangent: the
// same angle as Actan's, with its low-precision pi, in every quadrant, across 0 and 2 pi, from
// known angles many turns off [0, 2 pi), on both sides of each eighth it reduces by, and on the
// axes; pairs beyond an eighth of a turn, and pairs Actan answers exactly, take Actan's way.
TEST(SGP4, ActanNearAgreesWithTheReportsArctangent)
{
    constexpr double kEighth = 0.7853981633974483;
    for (double known : {0.3, 2.0, 3.5, 5.0, 6.2, -20.0, 40.0})
        for (double d : {0.0, 1e-13, -0.03, 0.0625, -0.0626, 0.19, -0.3, 0.5, -0.7, kEighth - 1e-9, 0.8, -2.0})
            for (double length : {1.0, 4e-4}) {
                const spacetrack::AngleSinCos near{known, std::sin(known), std::cos(known)};
                const double sinx = length * std::sin(known + d), cosx = length * std::cos(known + d);
                const double expected = spacetrack::Actan(sinx, cosx);
                const double got = spacetrack::ActanNear(near, sinx, cosx);
                EXPECT_NEAR(got, expected, 4e-15) << known << " " << d << " " << length;
            }
    const spacetrack::AngleSinCos zero{0.0, 0.0, 1.0}, quarter{1.5707963, std::sin(1.5707963), std::cos(1.5707963)};
    const struct {
        spacetrack::AngleSinCos near;
        double sinx, cosx;
    } axes[] = {{zero, 0.0, 1.0},  {zero, 1e-300, 1.0}, {zero, -1e-300, 1.0}, {quarter, 1.0, 0.0},
                {zero, -0.0, 2.0}, {zero, -1e-3, 1.0},  {quarter, 0.0, 0.0},  {zero, 0.0, -1.0}};
    for (const auto& p : axes)
        EXPECT_NEAR(spacetrack::ActanNear(p.near, p.sinx, p.cosx), spacetrack::Actan(p.sinx, p.cosx), 4e-16)
            << p.sinx << " " << p.cosx;
}

// Four angles at once give each the very bits of the one-angle form: in every quadrant, on both
// sides of zero, and through the one-angle form when a lane is beyond its limit or no number.
TEST(SGP4, FourSinCosEqualsOneAtATime)
{
    const double groups[][4] = {{0.3, 2.0, -4.1, 5.9},
                                {-0.0, 1e-300, 7.85398163, -1234.56789},
                                {999999.99, -0.7853982, 3.9, 1e5},
                                {1.0, 2.0, 1.0e6, 3.0},
                                {NAN, 0.5, -0.5, 2.5},
                                {-3.0e7, 6.2831853, -6.2831853, 100.0}};
    for (const auto& x : groups) {
        double s[4], c[4];
        spacetrack::FourSinCos(x, s, c);
        for (int i = 0; i < 4; i++) {
            double s1, c1;
            spacetrack::SinCos(x[i], &s1, &c1);
            if (std::isnan(x[i])) {
                EXPECT_TRUE(std::isnan(s[i]) && std::isnan(c[i]));
                continue;
            }
            EXPECT_EQ(std::bit_cast<uint64_t>(s[i]), std::bit_cast<uint64_t>(s1)) << x[i];
            EXPECT_EQ(std::bit_cast<uint64_t>(c[i]), std::bit_cast<uint64_t>(c1)) << x[i];
        }
    }
}

// Four known pairs turned at once by angles up to an eighth of a turn agree with the library's
// sine and cosine of the sums, each lane by its own turn.
TEST(SGP4, FourTurnedAgreesWithTheSumsSinesAndCosines)
{
    constexpr double kEighth = 0.7853981633974483;
    const double known[4] = {0.3, 2.0, -4.1, 5.9};
    const double turns[][4] = {{0.0, 1e-9, -1e-9, 0.125}, {-0.126, 0.3, -0.5, 0.7}, {kEighth, -kEighth, -0.0, 0.31}};
    double s[4], c[4];
    for (int i = 0; i < 4; i++) s[i] = std::sin(known[i]), c[i] = std::cos(known[i]);
    for (const auto& d : turns) {
        double ts[4], tc[4];
        reducedsincos::FourTurned(s, c, d, ts, tc);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(ts[i], std::sin(known[i] + d[i]), 1e-15) << known[i] << " " << d[i];
            EXPECT_NEAR(tc[i], std::cos(known[i] + d[i]), 1e-15) << known[i] << " " << d[i];
        }
    }
}

// Places from the report's equations taken term by term, with the library's sine, cosine,
// arctangent and power, and the resonance integrator run from the epoch at every call (Earth
// radii and Earth radii per minute). The propagation must agree to rounding: 1e-12 of the radius
// is some 0.05 mm, where a wrong turn, a quadrant off Actan's pi or an integrator continued from
// a wrong point shows as 1e-9 and more. Each orbit's times are asked of one state in the order
// given, forwards, back and across the epoch, and every answer must equal a fresh state's.
struct DirectPlace {
    double tsince;
    double r[3];
    double v[3];
};

struct DirectOrbit {
    const char* label;
    double inclination, node, eccentricity, perigee, anomaly, revPerDay, bstar;
    std::vector<DirectPlace> places;
};

TEST(SGP4, PlacesAgreeWithTheTermByTermEvaluation)
{
    const DirectOrbit orbits[] = {
        {"low orbit",
         51.64,
         115.97,
         0.0006,
         52.7,
         110.6,
         15.5,
         3e-4,
         {{0,
           {0.27789552857307165, -1.0006407131325676, 0.23780499376935135},
           {0.047548025516956277, 0.00021317585040877039, -0.054167162703336713}},
          {733.3,
           {-0.23112544131636717, -0.79601341582044627, 0.66761480748276214},
           {0.047552123312556212, -0.042338167572080573, -0.033861084030210084}},
          {10000.5,
           {-0.51691643663989828, 0.55190193362688822, 0.74803556562451756},
           {-0.029046802931566321, -0.061140037454008658, 0.024958912858450102}},
          {-2500.25,
           {0.68091323805568515, -0.81042453611918996, -0.12720212647580031},
           {0.030193025068595333, 0.034026625481539563, -0.055848676075838898}}}},
        {"eccentric",
         63.4,
         10.0,
         0.18,
         270.0,
         30.0,
         9.5,
         1e-4,
         {{45.5,
           {0.72593311418887718, 0.79169205358592132, 1.3058476497382125},
           {-0.044362686081723363, 0.0064480319128753343, 0.028014927323033179}},
          {1234,
           {1.4145182313637219, 0.35491114723848444, 0.26023856383338051},
           {-0.0053141440738336144, 0.026805750634360533, 0.054549446399292038}},
          {-700,
           {0.12159016479724079, 0.80459783389403161, 1.5341250453338333},
           {-0.050228621085881872, -0.0050329423398333068, 0.0085603000644003981}}}},
        {"low perigee",
         72.8435,
         115.9689,
         0.002,
         52.6988,
         110.5714,
         16.3,
         6.6816e-5,
         {{17,
           {0.49240245037034802, -0.45840986933320121, -0.78424542348623993},
           {-0.013607754069295932, 0.057877787486326687, -0.042395445131463025}},
          {900,
           {0.48702936470025404, -0.51288643763542141, -0.75298769559842871},
           {-0.010247207976395971, 0.056495849200440325, -0.045138542511567029}}}},
        {"12 h resonant",
         64.6,
         349.4,
         0.707,
         270.0,
         16.3,
         2.00813614,
         1e-4,
         {{0,
           {2.0372076226598446, -0.39051278087445745, -0.017267952469248955},
           {0.040227713901636528, 0.014906700585789695, 0.046508963124353563}},
          {1440,
           {2.2516355190339894, -0.30461899953788729, 0.25413099755554719},
           {0.033545677702623469, 0.015924956759357803, 0.046154171954676755}},
          {719.5,
           {2.1307297007853374, -0.35598191877214891, 0.095419246301863339},
           {0.037304909174376899, 0.015392264944266203, 0.046453549492940498}},
          {720,
           {2.149237544203491, -0.34825919644051434, 0.11863964073913835},
           {0.036726789584035469, 0.015487435490227269, 0.046424630672889884}},
          {20000,
           {-2.3157441192608568, 0.75637979117968213, 0.51694889545797218},
           {0.019315590604470412, -0.026215973880962529, -0.04529967556587234}},
          {5000.25,
           {0.9743267518347476, -0.60091762635128132, -0.84870093805448898},
           {0.072129753697380533, 0.0028060175602879645, 0.034963756143575955}},
          {-3000.5,
           {-2.6739475149347918, 1.784423061568148, 2.6834521814943808},
           {-0.0029843452101681253, -0.01524168576644112, -0.032725812669164793}}}},
        {"24 h resonant, low inclination",
         0.05,
         75.0,
         0.0002,
         120.0,
         300.0,
         1.00271,
         0.0,
         {{0,
           {-4.6750235456904772, 4.673082874627692, 0.0045397164639995012},
           {-0.020446769079267207, -0.020462361115614652, 2.1911952823217296e-05}},
          {1439,
           {-4.7342850245432864, 4.6130227600705993, 0.0049255558465480546},
           {-0.020183975414340017, -0.020721692792101881, 2.1738091783802385e-05}},
          {10000,
           {-3.485648734498223, 5.6167616341783813, 0.0048636479263403686},
           {-0.024574797614164305, -0.015257175635062011, 3.3214456010112786e-05}},
          {-5000,
           {5.1841473013991006, -4.1033267685430559, -0.0047789818552636826},
           {0.017952688127840434, 0.022674019135145804, -1.9714344101321155e-05}}}},
        {"24 h resonant, inclined",
         10.0,
         200.0,
         0.001,
         30.0,
         60.0,
         1.0027,
         0.0,
         {{2000,
           {2.1414360943231201, 6.1959762184582958, -0.90040580493216016},
           {-0.027291614655785237, 0.0089679374517017477, -0.0031228381551917698}},
          {-800,
           {0.098002838267305131, 6.5269734630659046, -1.07773763746975},
           {-0.028847639108981325, 0.00012550974090624591, -0.0017521865931492502}}}},
        {"12 h circular",
         55.0,
         150.0,
         0.005,
         40.0,
         100.0,
         2.00563,
         0.0,
         {{100,
           {3.7797429941675413, -1.6796093345599339, -0.62178719028291196},
           {0.00461226030327437, 0.020964929750458661, -0.029252511796282972}},
          {30000,
           {-2.7042599337630087, -0.84946221772097474, 3.0230511062723089},
           {0.023059409666581591, -0.024923114774854042, 0.013713680419293507}}}},
        {"transfer orbit, low inclination",
         7.0,
         250.0,
         0.73,
         180.0,
         10.0,
         2.25,
         1e-5,
         {{250,
           {-2.9396684169900538, -5.8461988291842637, -0.091703984918867651},
           {0.011393001507119324, -0.011106685729496149, 0.001776127307037521}},
          {8000,
           {-1.7855377383944617, -6.4094691268368491, 0.094947846392678767},
           {0.014810089032499613, -0.0024280941744434922, 0.0017809147157703462}},
          {-1200,
           {-3.5699981332769859, -2.1420790468580648, -0.322735113121071},
           {-0.0095366913759674862, -0.033522403511672051, 0.00028563032171652738}}}},
    };
    for (const DirectOrbit& o : orbits) {
        const SatelliteElements el = MakeSatelliteElements(2460000.5, o.inclination, o.node, o.eccentricity, o.perigee,
                                                           o.anomaly, o.revPerDay, o.bstar);
        const bool deep = SGP4IsDeepSpace(&el);
        SGP4State nearCarried{};
        SDP4State deepCarried{};
        for (const DirectPlace& p : o.places) {
            double r[3], v[3], freshR[3], freshV[3];
            SGP4State nearFresh{};
            SDP4State deepFresh{};
            if (deep) {
                SDP4Propagate(&el, r, v, &deepCarried, p.tsince);
                SDP4Propagate(&el, freshR, freshV, &deepFresh, p.tsince);
            } else {
                SGP4Propagate(&el, r, v, &nearCarried, p.tsince);
                SGP4Propagate(&el, freshR, freshV, &nearFresh, p.tsince);
            }
            const double radius = std::sqrt(p.r[0] * p.r[0] + p.r[1] * p.r[1] + p.r[2] * p.r[2]);
            const double speed = std::sqrt(p.v[0] * p.v[0] + p.v[1] * p.v[1] + p.v[2] * p.v[2]);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(r[i], p.r[i], 1e-12 * radius) << o.label << " t=" << p.tsince;
                EXPECT_NEAR(v[i], p.v[i], 1e-12 * speed) << o.label << " t=" << p.tsince;
                EXPECT_EQ(r[i], freshR[i]) << o.label << " t=" << p.tsince;
                EXPECT_EQ(v[i], freshV[i]) << o.label << " t=" << p.tsince;
            }
        }
    }
}

}  // namespace
