#include "CSkyMechanics.h"

#include "Calendars.h"
#include "Reductions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CSkyMechanics, NewChartStandsAtJ2000OnEarthWithEverySwitchOn)
{
    CSkyMechanics sky(nullptr);
    EXPECT_EQ(sky.julianDate(), kJ2000);
    EXPECT_TRUE(sky.usesDefaultHome());
    EXPECT_TRUE(sky.aberrationOn());
    EXPECT_TRUE(sky.lightTimeOn());
    EXPECT_TRUE(sky.refractionOn());
    EXPECT_TRUE(sky.properMotionOn());
    EXPECT_TRUE(sky.followHomeObject());
    EXPECT_EQ(sky.homeOffsetLon(), 0.0);
    EXPECT_EQ(sky.homeOffsetLat(), 1.5707963267945);
    EXPECT_EQ(sky.homeOffsetDistance(), 100.0);
    EXPECT_TRUE(std::isinf(sky.homeTrackLon()));
    EXPECT_EQ(sky.starFluxFloor(), 0.0);
    EXPECT_STREQ(sky.spkFolder(), "");
    EXPECT_STREQ(sky.jplFolder(), "");
    // The observer is about one AU from the Sun, moving at about 1e-4 of the speed of light.
    EXPECT_NEAR(VectorLength(&sky.observerPosition()), 0.983, 0.001);
    EXPECT_NEAR(VectorLength(&sky.observerVelocity()), 1.0e-4, 0.02e-4);
    EXPECT_FALSE(sky.observerFarFromSun());
}

TEST(CSkyMechanics, DisplaySystemChangeKeepsTheHomeOffsetOnTheSamePlace)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.3, 0.8, 0.0);
    sky.setJulianDate(2459000.25);
    ASSERT_EQ(sky.getDisplayCoordSystem(), kCoordHorizon);
    sky.setHomeOffset(1.0, 0.4, 5.0);
    Vector3 before;
    SphericalToCartesian(&before, sky.homeOffsetLon(), sky.homeOffsetLat(), 1.0);
    sky.convertVector(kCoordHorizon, kCoordFundamental, &before, &before);

    sky.setDisplayCoordSystem(kCoordHorizon);  // the same system: nothing changes
    EXPECT_EQ(sky.homeOffsetLon(), 1.0);
    sky.setDisplayCoordSystem(kCoordEcliptic);
    EXPECT_EQ(sky.getDisplayCoordSystem(), kCoordEcliptic);
    Vector3 after;
    SphericalToCartesian(&after, sky.homeOffsetLon(), sky.homeOffsetLat(), 1.0);
    sky.convertVector(kCoordEcliptic, kCoordFundamental, &after, &after);
    EXPECT_NEAR(AngularSeparation(&before, &after), 0.0, 1e-12);
    EXPECT_EQ(sky.homeOffsetDistance(), 5.0);
}

TEST(CSkyMechanics, HorizonRatesRemoveTheEarthsTurning)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.0, 0.7, 0.0);
    sky.setJulianDate(2459000.25);
    // A point fixed to the turning Earth has no velocity relative to it.
    Vector3 p = {0.3, -0.2, 0.5}, omega = {0, 0, kEarthRotationRate}, v, hp, hv;
    MatrixTransform(&sky.dateToJ2000(), &omega);
    VectorCross(&omega, &p, &v);
    sky.horizonPositionAndVelocity(&p, &v, &hp, &hv);
    EXPECT_NEAR(VectorLength(&hv), 0.0, 1e-15);
    EXPECT_NEAR(VectorLength(&hp), VectorLength(&p), 1e-15);
}

TEST(CSkyMechanics, DateMatricesUndoTheFramesOfTheDate)
{
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2469807.5);  // 2050: precession and nutation both sizeable
    // True equator of date to J2000 is the inverse of the chart's equatorial frame of date.
    Vector3 v = {0.3, -0.5, 0.81};
    VectorNormalize(&v);
    Vector3 w = v;
    sky.fundamentalToEquatorial(&w, &w);
    MatrixTransform(&sky.dateToJ2000(), &w);
    EXPECT_LT(AngularSeparation(&v, &w) * kRadToArcsec, 1e-6);
    // The mean ecliptic of date: its pole moves from the J2000 one by the precession of the
    // ecliptic only (0.47" a year).
    Vector3 pole = {0, 0, 1};
    MatrixTransform(&sky.eclipticOfDateToJ2000(), &pole);
    Vector3 eclipticPole2000 = {0, 0, 1};
    MatrixTransform(&sky.eclipticJ2000ToJ2000(), &eclipticPole2000);
    EXPECT_NEAR(AngularSeparation(&pole, &eclipticPole2000) * kRadToArcsec, 50 * 0.47, 3.0);
}

// The date's frames share work with the chart's own (the equator of date with the equatorial frame
// at the chart's date, the equation of the equinoxes with its nutation; the satellite frame formed
// on first need): each must be exactly what its own formula gives, for whatever epoch and nutation
// setting the chart has, and after the date moves on.
TEST(CSkyMechanics, SharedDateFramesAreExactlyTheirOwnFormulas)
{
    struct Setting {
        bool current, nutation;
        double epoch;
    };
    for (const Setting& setting : {Setting{true, true, kJ2000}, Setting{false, true, kJ2000},
                                   Setting{true, false, kJ2000}, Setting{false, false, 2433282.4235}}) {
        CSkyMechanics sky(nullptr);
        sky.setLocation(-1.2, 0.7, 100.0);
        sky.setPrecession(setting.current, setting.nutation, setting.epoch);
        for (double jd : {2469807.5, 2460676.4166666665}) {
            sky.setJulianDate(jd);
            Matrix3 toDate, expected, satellite, expectedSatellite;
            PrecessionMatrix(&toDate, true, kJ2000, jd);
            MatrixTranspose(&toDate, &expected);
            const double equinoxes = setting.nutation ? EquationOfEquinoxes(jd) : 0.0;
            EXPECT_EQ(sky.localSiderealTime(), NormalizeAngle2Pi(GreenwichSiderealTime(jd) - 1.2 + equinoxes));
            RotationMatrix(&expectedSatellite, 1, 2, EquationOfEquinoxes(jd));
            MatrixPreMultiply(&expected, &expectedSatellite);
            sky.satelliteFrameToJ2000At(sky.dynamicalJulianDate(), &satellite);
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    EXPECT_EQ(sky.dateToJ2000().m[i][j], expected.m[i][j]) << i << j;
                    EXPECT_EQ(satellite.m[i][j], expectedSatellite.m[i][j]) << i << j;
                }
        }
    }
}

// Within a day of the chart's date the ecliptic-of-date frame comes from the chart's own and its
// derivatives, shared by the charts of 64ths of a day: it must be the frame built at that date to
// rounding, on and between the grid dates.
TEST(CSkyMechanics, NearbyEclipticFramesAreTheFramesBuiltThereToRounding)
{
    for (double jd : {2451545.0, 2460676.4166666665, 2460676.4245, 2488000.3})
        for (double lag : {0.001, 0.17, -0.4, 1.0}) {
            CSkyMechanics near(nullptr), there(nullptr);
            near.setJulianDate(jd);
            there.setJulianDate(jd - lag);
            Matrix3 m;
            near.eclipticOfDateToJ2000At(near.dynamicalJulianDate() - lag, &m);
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    EXPECT_NEAR(m.m[i][j], there.eclipticOfDateToJ2000().m[i][j], 1e-15) << jd << " " << lag;
        }
}
