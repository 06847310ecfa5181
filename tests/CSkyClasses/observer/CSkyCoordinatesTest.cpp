#include "Calendars.h"
#include "CSkyCoordinates.h"
#include "MatrixCompare.h"
#include "Reductions.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Angle between two unit vectors.
double Separation(const Vector3& a, const Vector3& b) { return AngularSeparation(&a, &b); }

// 2024 December 31, 22:00 UT at Mauna Kea (155.47 W, 19.83 N, 4205 m).
constexpr double kJulianDate = 2460676.4166666665;
constexpr double kLongitude = -155.4681 * kDegToRad;
constexpr double kLatitude = 19.8253 * kDegToRad;

const Vector3 kDirections[] = {{1, 0, 0}, {0, 0, 1}, {0.48, -0.6, 0.64}, {-0.36, 0.48, -0.8}};

TEST(CSkyCoordinates, EveryFramePairRoundTrips)
{
    CSkyCoordinates chart(kJulianDate, -10.0 / 24, kLongitude, kLatitude, 4205);
    for (int from = 0; from <= 6; from++)
        for (int to = 0; to <= 6; to++)
            for (const Vector3& v : kDirections) {
                Vector3 there, back;
                chart.convertVector(from, to, &v, &there);
                chart.convertVector(to, from, &there, &back);
                ASSERT_LT(Separation(v, back), 1e-14) << from << " " << to;
                // Through the fundamental frame, and in place.
                Vector3 viaFundamental = v;
                chart.convertVector(from, 0, &viaFundamental, &viaFundamental);
                chart.convertVector(0, to, &viaFundamental, &viaFundamental);
                ASSERT_LT(Separation(there, viaFundamental), 1e-14);
            }

    // Codes outside 0 to 5 are the fundamental frame.
    Vector3 out;
    chart.convertVector(-1, 9, &kDirections[2], &out);
    EXPECT_LT(Separation(out, kDirections[2]), 1e-15);

    // The named conversions are the matrix products.
    for (const Vector3& v : kDirections) {
        Vector3 a, b;
        chart.fundamentalToEquatorial(&v, &a);
        chart.equatorialToFundamental(&a, &b);
        EXPECT_LT(Separation(v, b), 1e-14);
        chart.fundamentalToHorizon(&v, &a);
        chart.horizonToFundamental(&a, &b);
        EXPECT_LT(Separation(v, b), 1e-14);
        chart.fundamentalToGalactic(&v, &a);
        chart.galacticToFundamental(&a, &b);
        EXPECT_LT(Separation(v, b), 1e-14);
        chart.fundamentalToEcliptic(&v, &a);
        chart.convertVector(0, 3, &v, &b);
        EXPECT_LT(Separation(a, b), 1e-15);
    }
    double lon, lat;
    EXPECT_EQ(chart.horizonToFundamentalLonLat(&lon, &lat, 1.0, 0.3), lon);
    double az, alt;
    chart.convertLonLat(0, 2, &az, &alt, lon, lat);
    EXPECT_NEAR(NormalizeAnglePi(az - 1.0), 0.0, 1e-11);
    EXPECT_NEAR(alt, 0.3, 1e-11);
}

TEST(CSkyCoordinates, HorizonAndEarthFixedAgreeWithAnErfaChain)
{
    // ERFA with the same models: IAU 1976/1980 precession-nutation, apparent sidereal time, and
    // the hour angle to azimuth and altitude. The engine's long-term precession and four-term
    // nutation keep within an arcsecond of it.
    CSkyCoordinates chart(kJulianDate, 0, kLongitude, kLatitude, 4205);
    double npm[3][3];
    eraPnm80(kJulianDate, 0.0, npm);
    const double gast = eraGst94(kJulianDate, 0.0);
    for (const Vector3& v : kDirections) {
        double p[3] = {v.x, v.y, v.z}, ofDate[3];
        eraRxp(npm, p, ofDate);
        double ra, dec, az, alt;
        eraC2s(ofDate, &ra, &dec);
        eraHd2ae(gast + kLongitude - ra, dec, kLatitude, &az, &alt);
        Vector3 expected;
        SphericalToCartesian(&expected, az, alt, 1.0);
        Vector3 h;
        chart.fundamentalToHorizon(&v, &h);
        EXPECT_LT(Separation(h, expected), 1.0 * kArcsecToRad);

        Vector3 earth;
        chart.convertVector(0, 5, &v, &earth);
        Vector3 expectedEarth;
        SphericalToCartesian(&expectedEarth, ra - gast, dec, 1.0);
        EXPECT_LT(Separation(earth, expectedEarth), 1.0 * kArcsecToRad);
    }

    // The horizon is the Earth-fixed frame seen from the observer's place.
    Matrix3 place, composed = chart.earthFixedMatrix();
    HorizonMatrix(&place, 1, kLongitude, kLatitude);
    MatrixPreMultiply(&place, &composed);
    EXPECT_LT(MatrixDifference(composed, chart.horizonMatrix()), 1e-14);
}

TEST(CSkyCoordinates, HorizonAndSiderealTimeDoNotDependOnTheChartEpoch)
{
    // 2050 March 1, 18:00 UT at Mauna Kea, against ERFA's IAU 2006/2000A chain (eraPn06a,
    // eraGst06a): azimuth, altitude and apparent sidereal time are those of the date whether the
    // chart refers its coordinates to the date, J2000, B1950 or 2100.
    const double jd = 2469866.75;
    const double epochs[] = {0.0, kJ2000, 2433282.423, 2488070.0};  // 0: the chart's date
    for (double epoch : epochs) {
        CSkyCoordinates chart(jd, 0, kLongitude, kLatitude, 4205);
        if (epoch != 0.0) chart.setPrecession(false, true, epoch);
        const double tt = chart.dynamicalJulianDate();
        double dpsi, deps, epsa, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
        eraPn06a(tt, 0.0, &dpsi, &deps, &epsa, rb, rp, rbp, rn, rbpn);
        const double gast = eraGst06a(jd, 0.0, tt, 0.0);
        EXPECT_NEAR(NormalizeAnglePi(chart.localSiderealTime() - gast - kLongitude) / kTwoPi * 86400.0, 0.0, 0.05)
            << epoch;  // seconds of time
        for (const Vector3& v : kDirections) {
            double p[3] = {v.x, v.y, v.z}, ofDate[3], ra, dec, az, alt;
            eraRxp(rbpn, p, ofDate);
            eraC2s(ofDate, &ra, &dec);
            eraHd2ae(gast + kLongitude - ra, dec, kLatitude, &az, &alt);
            Vector3 expected, h;
            SphericalToCartesian(&expected, az, alt, 1.0);
            chart.fundamentalToHorizon(&v, &h);
            EXPECT_LT(Separation(h, expected), 1.0 * kArcsecToRad) << epoch;
        }
    }
}

TEST(CSkyCoordinates, ChartEpochAndNutation)
{
    CSkyCoordinates chart(kJulianDate, 0, kLongitude, kLatitude, 0);
    EXPECT_EQ(chart.epochInUse(), kJulianDate);
    EXPECT_TRUE(chart.nutation());
    EXPECT_NE(chart.nutationInLongitude(), 0.0);

    chart.setPrecession(false, false, kJ2000);
    Matrix3 identity, ecliptic;
    MatrixIdentity(&identity);
    EXPECT_LT(MatrixDifference(chart.equatorialMatrix(), identity), 1e-15);
    const double eps0 = 84381.448 * kArcsecToRad;
    RotationMatrix(&ecliptic, 1, 0, -eps0);
    EXPECT_LT(MatrixDifference(chart.eclipticMatrix(), ecliptic), 1e-11);
    EXPECT_EQ(chart.nutationInLongitude(), 0.0);
    EXPECT_EQ(chart.epochInUse(), kJ2000);
    // The horizon stays on the equator of the date whatever the epoch.
    CSkyCoordinates ofDate(kJulianDate, 0, kLongitude, kLatitude, 0);
    ofDate.setPrecession(true, false, kJ2000);
    EXPECT_LT(MatrixDifference(chart.horizonMatrix(), ofDate.horizonMatrix()), 1e-15);

    // Mean ecliptic of date against ERFA's IAU 2006 ecliptic: within half an arcsecond.
    for (const Vector3& v : kDirections) {
        if (v.z == 1) continue;
        Vector3 e;
        ofDate.fundamentalToEcliptic(&v, &e);
        double ra, dec, r, elong, elat, lon, lat;
        CartesianToSpherical(&v, &ra, &dec, &r);
        eraEqec06(2400000.5, kJulianDate - 2400000.5, ra, dec, &elong, &elat);
        CartesianToSpherical(&e, &lon, &lat, &r);
        EXPECT_NEAR(NormalizeAnglePi(lon - elong) * cos(lat), 0.0, 0.5 * kArcsecToRad);
        EXPECT_NEAR(lat, elat, 0.5 * kArcsecToRad);
    }

    // A fixed epoch: the equatorial frame is the precession to that epoch.
    const double epoch = 2433282.423;
    chart.setPrecession(false, false, epoch);
    Matrix3 expected;
    PrecessionMatrix(&expected, false, kJ2000, epoch);
    EXPECT_LT(MatrixDifference(chart.equatorialMatrix(), expected), 1e-15);
    chart.setJulianDate(kJulianDate + 100);
    EXPECT_EQ(chart.epochInUse(), epoch);
}

TEST(CSkyCoordinates, PoleObserverSeesTheCelestialPoleOverhead)
{
    CSkyCoordinates chart(kJulianDate, 0, 0.7, kHalfPi, 0);
    Vector3 pole = {0, 0, 1}, h;
    chart.equatorialToFundamental(&pole, &pole);  // the true pole of date in J2000
    chart.fundamentalToHorizon(&pole, &h);
    EXPECT_NEAR(h.z, 1.0, 1e-12);
}

TEST(CSkyCoordinates, WhatRebuildsTheFrames)
{
    CSkyCoordinates chart(kJulianDate, 0, kLongitude, kLatitude, 0);
    chart.setAutoDST(true);
    chart.setDSTRule(20);
    const Matrix3 horizon = chart.horizonMatrix();

    // Same place, new altitude: the rule and the frames stay.
    chart.setLocation(kLongitude, kLatitude, 1000);
    EXPECT_EQ(chart.altitude(), 1000);
    EXPECT_EQ(chart.dstRule(), 20);
    EXPECT_EQ(MatrixDifference(chart.horizonMatrix(), horizon), 0.0);

    // The time zone alone changes no frame.
    chart.setTimeZone(3.0 / 24);
    EXPECT_EQ(MatrixDifference(chart.horizonMatrix(), horizon), 0.0);

    // A new date rebuilds every frame that depends on time.
    const Matrix3 equatorial = chart.equatorialMatrix(), ecliptic = chart.eclipticMatrix(),
                  earth = chart.earthFixedMatrix();
    chart.setJulianDate(kJulianDate + 0.3);
    EXPECT_GT(MatrixDifference(chart.horizonMatrix(), horizon), 1e-3);
    EXPECT_GT(MatrixDifference(chart.earthFixedMatrix(), earth), 1e-3);
    EXPECT_GT(MatrixDifference(chart.equatorialMatrix(), equatorial), 1e-10);
    EXPECT_GT(MatrixDifference(chart.eclipticMatrix(), ecliptic), 1e-10);
    EXPECT_NEAR(chart.greenwichSiderealTime(), GreenwichSiderealTime(kJulianDate + 0.3), 1e-15);

    // A civil date lands on the same frames as the Julian date it names.
    CSkyCoordinates other(kJulianDate, 0, kLongitude, kLatitude, 0);
    other.setDSTRule(0);
    other.setCivilDateTime(2025, 1, 1, 5, 12, 0.0);
    CSkyCoordinates same(other.julianDate(), 0, kLongitude, kLatitude, 0);
    EXPECT_LT(MatrixDifference(other.horizonMatrix(), same.horizonMatrix()), 1e-15);

    // A new place: the rule follows the place only with automatic daylight saving.
    chart.setAutoDST(false);
    chart.setLocation(0.1, 0.9, 0);
    EXPECT_EQ(chart.dstRule(), 0);
    EXPECT_NEAR(
        chart.localSiderealTime(),
        NormalizeAngle2Pi(chart.greenwichSiderealTime() + 0.1 + chart.nutationInLongitude() * cos(chart.obliquity())),
        1e-15);
}

TEST(CSkyCoordinates, FormatFlags)
{
    CSkyCoordinates chart;
    EXPECT_EQ(chart.raFormat(), 1);
    EXPECT_EQ(chart.decFormat(), 5);
    EXPECT_EQ(chart.lonFormat(), 9);
    EXPECT_EQ(chart.latFormat(), 9);
    EXPECT_EQ(chart.galacticLatFormat(), 5);
    chart.setAzFormat(2);
    chart.setEclipticLatFormat(13);
    EXPECT_EQ(chart.azFormat(), 2);
    EXPECT_EQ(chart.eclipticLatFormat(), 13);

    // Each kind prints with its own flag word and width.
    char text[64];
    chart.formatRA(text, sizeof text, 15 * kHourToRad + 30.0 / 60 * kHourToRad);
    EXPECT_STREQ(text, "15h 30m 00.00s");
    chart.formatDec(text, sizeof text, -12.5 * kDegToRad);
    EXPECT_STREQ(text, "-12° 30' 00.0\"");
    chart.formatLon(text, sizeof text, -12.5 * kDegToRad);
    EXPECT_STREQ(text, "012° 30' 00.0\" W");
    chart.formatLat(text, sizeof text, 45 * kDegToRad);
    EXPECT_STREQ(text, "45° 00' 00.0\" N");
    chart.formatAz(text, sizeof text, 359.99 * kDegToRad);
    EXPECT_STREQ(text, "359° 59'");
    chart.setGalacticLonFormat(0);
    chart.formatGalacticLon(text, sizeof text, 90 * kDegToRad);
    EXPECT_STREQ(text, "090.000000°");
    EXPECT_GT(chart.formatAlt(text, 4, 0.1), 3);  // cut to the buffer, full length returned
    EXPECT_EQ(strlen(text), 3u);
}

}  // namespace
