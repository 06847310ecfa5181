// The simulated mount: where it starts, how a GoTo ends, how the buttons move it and the sky
// drift of an alt-az push-to mount. Each read's elapsed time is set through previousReadTime.
#include <gtest/gtest.h>

#include <cmath>

#include "CTelescope.h"
#include "SocketUtilities.h"

namespace {

constexpr double kPole = 1.5707963267945;
constexpr double kDegreeDemoTelescope = M_PI / 180;

struct Demo : ::testing::Test {
    CTelescope t;
    void SetUp() override
    {
        t.scopeId = 100;
        t.setSite(0.2, 0.8, 0);
        t.setJulianDate(2460676.25);
        ASSERT_EQ(t.open(nullptr, nullptr), 0);
    }
    // One read that sees dtMs milliseconds since the read before the last.
    void ReadAfter(double dtMs, double* ra, double* dec)
    {
        t.previousReadTime = GetTimeMs() - dtMs;
        t.lastReadTime = t.previousReadTime;
        ASSERT_EQ(t.getRaDec(ra, dec), 0);
    }
};

}  // namespace

TEST_F(Demo, StartsAtTheEastHorizonAndGotoEndsOnTheTarget)
{
    double ra, dec, azimuth, altitude;
    ReadAfter(0, &ra, &dec);
    t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
    EXPECT_NEAR(azimuth, kPole, 1e-9);
    EXPECT_NEAR(altitude, 0, 1e-9);

    // 8 degrees per second: a target 20 degrees away takes three one-second reads.
    ASSERT_EQ(t.gotoRaDec(ra, dec + 20 * kDegreeDemoTelescope), 0);
    ReadAfter(1000, &ra, &dec);
    EXPECT_TRUE(t.isSlewing);
    ReadAfter(1000, &ra, &dec);
    EXPECT_TRUE(t.isSlewing);
    ReadAfter(1000, &ra, &dec);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_NEAR(dec, t.targetDec, 1e-12);
    EXPECT_NEAR(ra, t.targetRA, 1e-12);
}

TEST_F(Demo, ButtonsMoveAtTheRateCancelAndStopAtThePole)
{
    double ra, dec, startRa, startDec;
    ReadAfter(0, &startRa, &startDec);
    ASSERT_EQ(t.move(CTelescope::North | CTelescope::South, true), 0);
    ReadAfter(1000, &ra, &dec);
    EXPECT_NEAR(dec, startDec, 1e-12);

    for (int rate : {0, 5}) {
        t.slewRate = static_cast<uint16_t>(rate);
        t.motionFlags = CTelescope::North;
        ReadAfter(1000, &ra, &dec);
        EXPECT_NEAR(dec, startDec, 1e-12) << rate;
    }

    // Rate 3 is 2 degrees per second along the declination of date.
    t.slewRate = 3;
    double dateRa0, dateDec0, dateRa1, dateDec1;
    t.j2000ToDate(ra, dec, &dateRa0, &dateDec0);
    ReadAfter(1000, &ra, &dec);
    t.j2000ToDate(ra, dec, &dateRa1, &dateDec1);
    EXPECT_NEAR(dateDec1 - dateDec0, 2 * kDegreeDemoTelescope, 1e-4 * kDegreeDemoTelescope);

    t.slewRate = 4;
    for (int i = 0; i < 20; i++) ReadAfter(2000, &ra, &dec);
    t.j2000ToDate(ra, dec, &dateRa1, &dateDec1);
    EXPECT_NEAR(dateDec1, kPole, 1e-9);
    EXPECT_LE(dateDec1, kPole + 1e-12);
}

TEST_F(Demo, AltAzPushToDriftsWithTheSky)
{
    t.mountType = 4;
    const double jd0 = 2460676.25;
    double ra0, dec0, ra1, dec1, az0, alt0, az1, alt1;
    ReadAfter(0, &ra0, &dec0);
    t.j2000ToHorizon(ra0, dec0, &az0, &alt0);
    // Ten minutes later, with the poll's time moved on by the same amount.
    ReadAfter(600000, &ra1, &dec1);
    t.setJulianDate(jd0 + 600.0 / 86400);
    t.j2000ToHorizon(ra1, dec1, &az1, &alt1);
    EXPECT_NEAR(az1, az0, 2e-6);
    EXPECT_NEAR(alt1, alt0, 2e-6);
    EXPECT_GT(std::remainder(ra1 - ra0, 2 * M_PI), 0.04);
}
