#include "Calendars.h"
#include "SGP4.h"
#include "SatelliteElementSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
        EXPECT_NEAR(v[i] * kKmPerEarthRadius / 60.0, p.v[i], kmPerSecondTolerance)
            << "t=" << p.tsince << " axis " << i;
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
    SatelliteElements el = MakeSatelliteElements(80275.98708465, 72.8435, 115.9689, 0.001, 52.6988, 110.5714,
                                                 16.35, 0.002);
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
        {179.78495062, 2451723.28495062}, {80275.98708465, 2444514.48708465},
        {6176.56157475, 2453912.06157475}, {2460000.5, 2460000.5}, {99366.0, 99366.0},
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

}  // namespace
