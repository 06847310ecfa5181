// The numerical integration of minor-body orbits with the perturbers from the built SPK files.
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "MinorBodyIntegration.h"
#include "MinorBodyOrbits.h"
#include "SkyObjects.h"
#include "SPKEphemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Integrates a sample asteroid and comet under the pull of the Sun, Moon and planets, and checks
// the resulting state tables against independent sums, finer steps and plain two-body motion. A
// body starts from fixed elements at kEpoch; the integrator fills its table of positions and
// velocities, and interpolation, the chart and the osculating elements then read that table. The
// ephemeris reader is shared by the whole process, so the fixture unloads it before and after a
// test. The perturbers come from the files in this folder.
const std::string kSPKFolderMinorBodyIntegration = ZENITHARA_BINARY_DIR "/SkyData/DE408/";

// An asteroid or comet with its osculating elements (J2000 ecliptic) given directly.
class ElementsBody : public CPlanet {
public:
    ElementsBody(int type, double epoch, double q, double e, double i, double w, double node, double M)
        : CPlanet(type), epoch_(epoch), q_(q), e_(e), i_(i), w_(w), node_(node), M_(M)
    {
        // Radians per day. A parabola has no semi-major axis, so e == 1 takes the rate used with
        // Barker's equation; otherwise a = q / |1 - e|, which also serves hyperbolas. The asteroid
        // gets a = 2.5577 / 0.9242 = 2.767 AU, the comet 0.9 / 0.005 = 180 AU.
        n_ = e == 1.0 ? 3.0 * sqrt(kSunGM / (2 * q * q * q)) : sqrt(kSunGM / pow(q / fabs(1 - e), 3));
        setValidity(-INFINITY, INFINITY);
    }
    double getEpoch() override { return epoch_; }
    double getPerihelionDistance() override { return q_; }
    double getEccentricity() override { return e_; }
    double getInclination() override { return i_; }
    double getPerihelionArgument() override { return w_; }
    double getAscendingNode() override { return node_; }
    double getMeanAnomalyAtEpoch() override { return M_; }
    double getMeanMotion() override { return n_; }

private:
    // Julian date, AU and radians; n_ is derived from q_ and e_ in the constructor, so changing
    // either alone would leave it stale.
    double epoch_, q_, e_, i_, w_, node_, M_, n_;
};

constexpr double kDegMinorBodyIntegration = kDegToRad;
constexpr double kEpoch = 2455400.5;

// A main-belt asteroid (Ceres-like) and a near-parabolic comet.
ElementsBody Asteroid()
{
    return ElementsBody(kTypeAsteroid, kEpoch, 2.5577, 0.0758, 10.59 * kDegMinorBodyIntegration,
                        73.1 * kDegMinorBodyIntegration, 80.3 * kDegMinorBodyIntegration, 1.0);
}
ElementsBody Comet()
{
    // With a = 180 AU the mean motion is about 7.1e-6 rad a day, so M = 0.001 puts the comet some
    // 140 days past perihelion, and a table of 60 days either side does not cross it.
    return ElementsBody(kTypeComet, kEpoch, 0.9, 0.995, 60 * kDegMinorBodyIntegration, 10 * kDegMinorBodyIntegration,
                        200 * kDegMinorBodyIntegration, 0.001);
}

class MinorBodyIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        SPKUnload();
        sky.setSPKFolder(kSPKFolderMinorBodyIntegration.c_str());
        sky.setJulianDate(kEpoch + 30);
    }
    void TearDown() override { SPKUnload(); }
    CSkyMechanics sky{nullptr};
};

TEST_F(MinorBodyIntegration, PerturbersComeFromTheEphemerisFile)
{
    // Next to the Earth the Earth's pull shows; every body is placed as the chart places it.
    const double t = kEpoch + 10;
    Vector3 r, a;
    sky.planetPosition(3, &r, nullptr, t);
    // At 0.01 AU the Earth pulls with 3.0e-6 / 0.01² = 0.03 of the Sun's strength at 1 AU, so a
    // misplaced Earth could not hide in the tolerance.
    r.x += 0.01;
    PlanetaryAcceleration(&sky, &a, &r, t);
    // Masses in units of the Sun's, in the same order as body[] below; the two arrays must be
    // changed together.
    const double mass[7] = {1.0,
                            3.694303700153223e-8,
                            2.4478383396645367e-6,
                            3.003489596325076e-6,
                            3.22715599558696e-7,
                            0.0009547919384243286,
                            0.00028588598066613103};
    Vector3 expected = {0, 0, 0};
    for (int k = 0; k < 7; k++) {
        Vector3 p = {0, 0, 0}, d;
        const int body[7] = {0, 301, 2, 3, 4, 5, 6};
        if (body[k] == 301) {
            Vector3 earth;
            sky.moonState(&p, nullptr, t);
            sky.planetPosition(3, &earth, nullptr, t);
            // moonState is relative to the Earth, so the Earth's position is added to give the
            // Moon the same origin as the other bodies.
            VectorAdd(&p, &earth, &p);
        } else {
            sky.planetPosition(body[k], &p, nullptr, t);
        }
        VectorSubtract(&p, &r, &d);
        const double l = VectorLength(&d);
        // One power of l turns d into a unit vector, the other two give the inverse square.
        VectorScaleAdd(&d, &expected, &expected, mass[k] * kSunGM / (l * l * l));
    }
    // The tolerance is relative to the whole vector, because a single component may be close to
    // zero.
    EXPECT_NEAR(a.x, expected.x, 1e-12 * VectorLength(&expected));
    EXPECT_NEAR(a.y, expected.y, 1e-12 * VectorLength(&expected));
    EXPECT_NEAR(a.z, expected.z, 1e-12 * VectorLength(&expected));
}

TEST_F(MinorBodyIntegration, SmallTablesHoldTheEpochAndOneBackwardStep)
{
    ElementsBody body = Asteroid();
    Vector3 atEpoch, velocityAtEpoch;
    sky.minorBodyState(&body, &atEpoch, &velocityAtEpoch, kEpoch);
    ASSERT_TRUE(IntegrateMinorBody(&sky, &body, 1, 0.5));
    EXPECT_EQ(body.getTrajectoryCount(), 1);
    EXPECT_EQ(body.getTrajectoryStart(), kEpoch);
    double p[3], v[3];
    ASSERT_TRUE(body.getTrajectoryPoint(0, p, v));
    // Exact equality holds because the epoch row is the starting state itself, with no step taken.
    EXPECT_EQ(p[0], atEpoch.x);
    EXPECT_EQ(v[2], velocityAtEpoch.z);

    ASSERT_TRUE(IntegrateMinorBody(&sky, &body, 2, 0.5));
    // With an even count the extra row goes before the epoch: two rows are kEpoch - 0.5 and
    // kEpoch, so the epoch is row 1.
    EXPECT_EQ(body.getTrajectoryStart(), kEpoch - 0.5);
    ASSERT_TRUE(body.getTrajectoryPoint(1, p, v));
    EXPECT_EQ(p[1], atEpoch.y);
    Vector3 r = atEpoch, w = velocityAtEpoch;
    // The step overwrites r and w, hence the copies of the epoch state.
    RungeKutta4Step(&sky, &r, &w, kEpoch, -0.5);
    ASSERT_TRUE(body.getTrajectoryPoint(0, p, v));
    EXPECT_EQ(p[0], r.x);
    EXPECT_EQ(v[0], w.x);
    // The chart's own file is loaded again afterwards.
    char expected[512];
    snprintf(expected, sizeof expected, "%s2000.bsp", kSPKFolderMinorBodyIntegration.c_str());
    EXPECT_STREQ(SPKCurrentPath(), expected);
}

TEST_F(MinorBodyIntegration, IntegratedOrbitsConvergeAndFeedTheChart)
{
    for (bool comet : {false, true}) {
        SCOPED_TRACE(comet ? "comet" : "asteroid");
        auto make = [comet] { return comet ? Comet() : Asteroid(); };
        // The table is kept in the body, so each step size needs its own, and plain stays without
        // one to follow its two-body orbit.
        ElementsBody body = make(), fine = make(), plain = make();
        // 60 days either side at 1 day and at half a day: the fourth-order steps converge.
        ASSERT_TRUE(IntegrateMinorBody(&sky, &body, 121, 1.0));
        // 241 rows at half a day span the same 60 days either side as 121 rows at one day.
        ASSERT_TRUE(IntegrateMinorBody(&sky, &fine, 241, 0.5));
        Vector3 coarse, finer, twoBody;
        for (double dt : {-60.0, -17.0, 0.4, 45.0, 59.5}) {
            ASSERT_TRUE(InterpolateIntegratedState(&sky, &body, &coarse, nullptr, kEpoch + dt));
            ASSERT_TRUE(InterpolateIntegratedState(&sky, &fine, &finer, nullptr, kEpoch + dt));
            EXPECT_LT(VectorDistance(&coarse, &finer), 1e-8) << dt;
            // The planets move the body off its two-body orbit, but not far in 60 days.
            sky.minorBodyState(&plain, &twoBody, nullptr, kEpoch + dt);
            // Near the epoch the perturbation has had too little time to build up for a lower
            // bound.
            if (fabs(dt) > 10) {
                EXPECT_GT(VectorDistance(&coarse, &twoBody), 1e-8) << dt;
            }
            EXPECT_LT(VectorDistance(&coarse, &twoBody), 3e-4) << dt;
        }
        // The chart's state of the body comes from its table inside it.
        Vector3 state, tableState;
        sky.minorBodyState(&body, &state, nullptr, kEpoch + 12.3);
        ASSERT_TRUE(InterpolateIntegratedState(&sky, &body, &tableState, nullptr, kEpoch + 12.3));
        EXPECT_EQ(state.x, tableState.x);
        // Outside it, from the osculating elements of the nearer end: continuous at the end.
        Vector3 end, beyond, endVelocity;
        // Outside the table the call returns false but still fills in the state of the nearer end,
        // here kEpoch + 60.
        EXPECT_FALSE(InterpolateIntegratedState(&sky, &body, &end, &endVelocity, kEpoch + 61.0));
        sky.minorBodyState(&body, &beyond, nullptr, kEpoch + 60.0 + 1e-3);
        Vector3 expected;
        // Over 0.001 day the neglected curvature is below 2e-10 AU even at 0.9 AU from the Sun, so
        // a straight line is good enough for the 1e-9 limit.
        VectorScaleAdd(&endVelocity, &end, &expected, 1e-3);
        EXPECT_LT(VectorDistance(&beyond, &expected), 1e-9);
    }
}

TEST_F(MinorBodyIntegration, OsculatingElementsOfTheTableAtTheEpochAreTheElements)
{
    ElementsBody body = Asteroid();
    ASSERT_TRUE(IntegrateMinorBody(&sky, &body, 21, 1.0));
    double T0, q, e, i, w, node, M, n;
    EXPECT_TRUE(OsculatingElementsFromTable(&sky, &body, &T0, &q, &e, &i, &w, &node, kEpoch, &M, &n));
    EXPECT_EQ(T0, kEpoch);
    EXPECT_NEAR(q, body.getPerihelionDistance(), 1e-10);
    EXPECT_NEAR(e, body.getEccentricity(), 1e-10);
    EXPECT_NEAR(i, body.getInclination(), 1e-10);
    EXPECT_NEAR(node, body.getAscendingNode(), 1e-9);
    EXPECT_NEAR(w, body.getPerihelionArgument(), 1e-9);
    EXPECT_NEAR(M, 1.0, 1e-9);
    EXPECT_FALSE(OsculatingElementsFromTable(&sky, &body, &T0, &q, &e, &i, &w, &node, kEpoch + 100, &M, &n));
    // 21 daily rows end at kEpoch + 10, and T0 reports that end as the epoch of the elements
    // instead of the date asked for.
    EXPECT_EQ(T0, kEpoch + 10);
}

TEST_F(MinorBodyIntegration, WithoutEphemerisFilesTheBodyStaysOnItsElements)
{
    CSkyMechanics bare(nullptr);
    // Unloading matters because the reader is shared: a file opened through the fixture's sky
    // could otherwise serve the bare one.
    SPKUnload();
    ElementsBody body = Asteroid();
    EXPECT_FALSE(IntegrateMinorBody(&bare, &body, 11, 1.0));
    // A refused integration leaves no partial table behind.
    EXPECT_EQ(body.getTrajectoryCount(), 0);
    // Spans beyond the files' years are refused as well.
    ElementsBody old(kTypeAsteroid, 2451545.0 - 60 * 365.25, 2.5, 0.1, 0.1, 0.2, 0.3, 0.4);
    EXPECT_FALSE(IntegrateMinorBody(&sky, &old, 11, 1.0));
    EXPECT_EQ(old.getTrajectoryCount(), 0);
}

}  // namespace
