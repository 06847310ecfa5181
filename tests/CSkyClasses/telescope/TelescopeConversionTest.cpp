// The telescope's frame conversions against ERFA: the equator of date through ERFA's IAU 2006/2000A
// precession-nutation, the horizon through ERFA's hour-angle to azimuth-altitude.
#include <gtest/gtest.h>

#include <cmath>

#include <erfa.h>

#include "CTelescope.h"

namespace {

constexpr double kLongitudeTelescopeConversion = -1.9198621771937625;  // 110 degrees west
constexpr double kLatitudeTelescopeConversion = 0.6108652381980153;  // 35 degrees north
constexpr double kJdTelescopeConversion = 2460676.25;  // 2025 January 1, 18h UT

double AngleBetween(double lon1, double lat1, double lon2, double lat2)
{
    double a[3], b[3];
    eraS2c(lon1, lat1, a);
    eraS2c(lon2, lat2, b);
    return eraSepp(a, b);
}

void SetUpTelescope(CTelescope& t)
{
    t.setSite(kLongitudeTelescopeConversion, kLatitudeTelescopeConversion, -7.0 / 24);
    t.setJulianDate(kJdTelescopeConversion);
}

}  // namespace

TEST(TelescopeConversion, HorizonAndMountAxesMatchErfa)
{
    CTelescope t;
    SetUpTelescope(t);
    const double positions[][2] = {{0.3, 0.2}, {2.5, -0.9}, {4.0, 1.3}, {5.9, -0.05}, {1.0, 1.5707}};
    for (const auto& p : positions) {
        double dateRa, dateDec;
        t.j2000ToDate(p[0], p[1], &dateRa, &dateDec);
        double azimuth, altitude, expectedAz, expectedAlt;
        t.dateToHorizon(dateRa, dateDec, &azimuth, &altitude);
        eraHd2ae(t.siderealTime - dateRa, dateDec, kLatitudeTelescopeConversion, &expectedAz, &expectedAlt);
        EXPECT_LT(AngleBetween(azimuth, altitude, expectedAz, expectedAlt), 1e-9);

        double viaJ2000Az, viaJ2000Alt;
        t.j2000ToHorizon(p[0], p[1], &viaJ2000Az, &viaJ2000Alt);
        EXPECT_LT(AngleBetween(viaJ2000Az, viaJ2000Alt, expectedAz, expectedAlt), 1e-9);

        double backRa, backDec;
        t.horizonToJ2000(viaJ2000Az, viaJ2000Alt, &backRa, &backDec);
        EXPECT_LT(AngleBetween(backRa, backDec, p[0], p[1]), 1e-11);

        // Equatorial mount axes: right ascension of date minus sidereal time, in (-pi, pi].
        double axis1, axis2;
        t.j2000ToMountAxes(p[0], p[1], &axis1, &axis2);
        EXPECT_GT(axis1, -M_PI);
        EXPECT_LE(axis1, M_PI);
        EXPECT_NEAR(std::remainder(axis1 - (dateRa - t.siderealTime), 2 * M_PI), 0, 1e-11);
        t.mountAxesToJ2000(axis1, axis2, &backRa, &backDec);
        EXPECT_LT(AngleBetween(backRa, backDec, p[0], p[1]), 1e-11);
    }
}

TEST(TelescopeConversion, EquatorOfDateFollowsErfaPrecessionNutation)
{
    CTelescope t;
    SetUpTelescope(t);
    double npb[3][3];
    eraPnm06a(2400000.5, kJdTelescopeConversion - 2400000.5 + 69.2 / 86400, npb);  // TT from UT with this era's offset
    const double positions[][2] = {{0.3, 0.2}, {2.5, -0.9}, {4.0, 1.3}};
    for (const auto& p : positions) {
        double v[3], w[3], ra, dec;
        eraS2c(p[0], p[1], v);
        eraRxp(npb, v, w);
        eraC2s(w, &ra, &dec);
        double dateRa, dateDec;
        t.j2000ToDate(p[0], p[1], &dateRa, &dateDec);
        // The engine's long-term precession with its nutation series stays within 0.2 arcseconds
        // of IAU 2006/2000A with frame bias over the modern era.
        EXPECT_LT(AngleBetween(dateRa, dateDec, ra, dec), 1e-6);
        double backRa, backDec;
        t.dateToJ2000(dateRa, dateDec, &backRa, &backDec);
        EXPECT_LT(AngleBetween(backRa, backDec, p[0], p[1]), 1e-11);
    }
}

TEST(TelescopeConversion, PlatformMountKeepsItsTime)
{
    CTelescope t;
    SetUpTelescope(t);
    t.mountType = 3;
    const double sidereal = t.siderealTime;
    t.setJulianDate(kJdTelescopeConversion + 0.5);
    EXPECT_EQ(t.julianDate, kJdTelescopeConversion);
    EXPECT_EQ(t.siderealTime, sidereal);
}
