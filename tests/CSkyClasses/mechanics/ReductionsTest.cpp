#include "Calendars.h"
#include "MatrixCompare.h"
#include "Reductions.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kMas = kArcsecToRad / 1000.0;

double JulianEpoch(double jd) { return 2000.0 + (jd - kJ2000) / 365.25; }

const double kDates[] = {2415020.5, 2433282.423, 2440000.25, 2451545.0, 2455197.75, 2460676.125, 2469807.9};

TEST(Reductions, IAU1976PrecessionEqualsErfa)
{
    for (double jd1 : {2433282.423, 2451545.0, 2460676.125})
        for (double jd2 : kDates) {
            double zeta, z, theta, ezeta, ez, etheta;
            PrecessionAnglesIAU1976(&zeta, &z, &theta, jd1, jd2);
            eraPrec76(jd1, 0.0, jd2, 0.0, &ezeta, &ez, &etheta);
            EXPECT_NEAR(zeta, ezeta, 1e-13) << jd1 << " " << jd2;
            EXPECT_NEAR(z, ez, 1e-13);
            EXPECT_NEAR(theta, etheta, 1e-13);
        }
    double only;
    PrecessionAnglesIAU1976(nullptr, &only, nullptr, kJ2000, kJ2000 + 36525);
    EXPECT_GT(only, 0.0);

    for (double jd : kDates) {
        Matrix3 m;
        double rp[3][3];
        PrecessionNutationMatrixIAU1976(&m, false, kJ2000, jd);
        eraPmat76(jd, 0.0, rp);
        EXPECT_LT(MatrixDifference(m, rp), 1e-12) << jd;
    }
}

TEST(Reductions, MeanObliquityAndShortNutationAgainstErfa)
{
    // The obliquity polynomial is IAU 1980 with its coefficients rounded: below 0.002".
    for (double jd : kDates) EXPECT_NEAR(MeanObliquity(jd), eraObl80(jd, 0.0), 2 * kMas) << jd;

    // Four-term nutation against the full IAU 1980 series, within its stated 0.5" and 0.1".
    for (double jd = 2415020.5; jd < 2488070.5; jd += 97.3) {
        double dpsi, deps, edpsi, edeps;
        NutationShort(&dpsi, &deps, jd);
        eraNut80(jd, 0.0, &edpsi, &edeps);
        ASSERT_NEAR(dpsi, edpsi, 0.5 * kArcsecToRad) << jd;
        ASSERT_NEAR(deps, edeps, 0.1 * kArcsecToRad) << jd;
    }

    // With the same nutation and obliquity, the IAU 1976 matrix is ERFA's N.P.
    const double jd = 2460676.125;
    double dpsi, deps, n[3][3], p[3][3], np[3][3];
    NutationShort(&dpsi, &deps, jd);
    eraNumat(MeanObliquity(jd), dpsi, deps, n);
    eraPmat76(jd, 0.0, p);
    eraRxr(n, p, np);
    Matrix3 m;
    PrecessionNutationMatrixIAU1976(&m, true, kJ2000, jd);
    EXPECT_LT(MatrixDifference(m, np), 1e-12);
}

TEST(Reductions, EarthVelocityAndAberrationAgainstErfa)
{
    constexpr double kLightAuPerDay = 173.1446326742403;
    for (double jd : kDates) {
        double pvh[2][3], pvb[2][3];
        eraEpv00(jd, 0.0, pvh, pvb);
        double v[3];
        const double vz = EarthVelocity(&v[0], &v[1], &v[2], jd);
        EXPECT_EQ(vz, v[2]);
        // Nine terms of the series: within 1.5e-6 AU/day, under 2 mas of aberration.
        for (int i = 0; i < 3; i++) EXPECT_NEAR(v[i], pvb[1][i], 1.5e-6) << jd << " " << i;
    }

    double pvh[2][3], pvb[2][3];
    eraEpv00(2460676.125, 0.0, pvh, pvb);
    const Vector3 beta = {pvb[1][0] / kLightAuPerDay, pvb[1][1] / kLightAuPerDay, pvb[1][2] / kLightAuPerDay};
    const double bm1 = sqrt(1.0 - VectorDot(&beta, &beta));
    for (const Vector3& direction : {Vector3{1, 0, 0}, Vector3{0.3, -0.5, 0.81}, Vector3{-0.2, 0.9, -0.1}}) {
        Vector3 u = direction;
        VectorNormalize(&u);
        double pnat[3] = {u.x, u.y, u.z}, v[3] = {beta.x, beta.y, beta.z}, ppr[3];
        eraAb(pnat, v, 1e30, bm1, ppr);  // a distant Sun: pure special-relativistic aberration
        Vector3 out = u;
        const double doppler = ApplyAberration(&out, &beta, &out);  // in place
        EXPECT_NEAR(out.x, ppr[0], 1e-15);
        EXPECT_NEAR(out.y, ppr[1], 1e-15);
        EXPECT_NEAR(out.z, ppr[2], 1e-15);
        EXPECT_NEAR(doppler, (1.0 - VectorDot(&u, &beta)) / bm1, 1e-15);
    }
    const Vector3 zero = {0, 0, 0};
    Vector3 out;
    ApplyAberration(&zero, &beta, &out);
    EXPECT_TRUE(std::isfinite(out.x));
}

TEST(Reductions, GeodeticConversionsAgainstErfa)
{
    // The engine's Earth: 6378.14 km, flattening 1/298.257; ERFA works in metres.
    const double radius = 6378.14, flattening = 0.0033528131778969143;
    struct Place {
        double lon, lat, height;
    };
    for (const Place& p :
         {Place{0.3, 0.8, 1.2}, Place{-2.0, -0.4, 0.0}, Place{3.0, 1.5, 400.0}, Place{1.0, -1.2, -0.05}}) {
        double x, y, z, xyz[3];
        GeodeticToCartesian(&x, &y, &z, p.lon, p.lat, p.height, radius, flattening);
        ASSERT_EQ(eraGd2gce(radius * 1000, flattening, p.lon, p.lat, p.height * 1000, xyz), 0);
        EXPECT_NEAR(x * 1000, xyz[0], 1e-6);
        EXPECT_NEAR(y * 1000, xyz[1], 1e-6);
        EXPECT_NEAR(z * 1000, xyz[2], 1e-6);

        double lon, lat, height, elon, ephi, eheight;
        CartesianToGeodetic(&lon, &lat, &height, x, y, z, radius, flattening);
        ASSERT_EQ(eraGc2gde(radius * 1000, flattening, xyz, &elon, &ephi, &eheight), 0);
        EXPECT_NEAR(NormalizeAnglePi(lon - elon), 0.0, 1e-12);
        EXPECT_NEAR(lat, ephi, 2e-9);  // the iteration stops at 1e-8 rad steps
        EXPECT_NEAR(height * 1000, eheight, 0.05);

        // The rotation velocity is perpendicular to the position.
        double vx, vy, vz;
        ObserverRotationVelocity(&vx, &vy, &vz, p.lon, p.lat, p.height, radius, flattening, 6.300387487008);
        EXPECT_NEAR(vx * x + vy * y + vz * z, 0.0, 1e-6);
        EXPECT_NEAR(hypot(vx, vy), 6.300387487008 * hypot(x, y), 1e-9);
    }

    double lon, lat, height;
    CartesianToGeodetic(&lon, &lat, &height, 0, 0, radius * (1 - flattening) + 1, radius, flattening);
    EXPECT_DOUBLE_EQ(lat, kHalfPi);
    EXPECT_NEAR(height, 1.0, 1e-9);
    CartesianToGeodetic(&lon, &lat, &height, 0, 0, -radius, radius, flattening);
    EXPECT_DOUBLE_EQ(lat, -kHalfPi);
    CartesianToGeodetic(&lon, &lat, &height, 0, 0, 0, radius, flattening);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(height, -radius);
    // A non-finite point returns instead of iterating forever.
    CartesianToGeodetic(&lon, &lat, &height, 1.0, 2.0, NAN, radius, flattening);
    EXPECT_TRUE(std::isnan(lat));
}

TEST(Reductions, HorizonAgainstErfa)
{
    const double lon = -1.3, lat = 0.7, jd = 2460676.3;
    for (double ra : {0.1, 1.9, 4.0, 5.5})
        for (double dec : {-1.0, -0.2, 0.4, 1.2}) {
            double az, alt, eaz, ealt;
            EquatorialToHorizontal(&az, &alt, ra, dec, lon, lat, jd);
            eraHd2ae(GreenwichSiderealTime(jd) + lon - ra, dec, lat, &eaz, &ealt);
            EXPECT_NEAR(NormalizeAnglePi(az - eaz), 0.0, 1e-12) << ra << " " << dec;
            EXPECT_NEAR(alt, ealt, 1e-12);

            // The matrix form gives the same place, and its inverse is its transpose.
            const double lst = NormalizeAngle2Pi(GreenwichSiderealTime(jd) + lon);
            Matrix3 h, back;
            HorizonMatrix(&h, 1, lst, lat);
            HorizonMatrix(&back, 0, lst, lat);
            Vector3 v;
            SphericalToCartesian(&v, ra, dec, 1.0);
            MatrixTransform(&h, &v);
            double hl, hb, r;
            CartesianToSpherical(&v, &hl, &hb, &r);
            EXPECT_NEAR(NormalizeAnglePi(hl - eaz), 0.0, 1e-11);
            EXPECT_NEAR(hb, ealt, 1e-11);
            Matrix3 t;
            MatrixTranspose(&h, &t);
            EXPECT_LT(MatrixDifference(back, t), 1e-15);
        }

    // On the meridian south of the zenith: azimuth pi. At the celestial pole: azimuth 0.
    const double lst = GreenwichSiderealTime(jd) + lon;
    double az, alt;
    EquatorialToHorizontal(&az, &alt, lst, 0.2, lon, lat, jd);
    EXPECT_NEAR(az, kPi, 1e-12);
    EXPECT_NEAR(alt, kHalfPi - lat + 0.2, 1e-12);
    EquatorialToHorizontal(&az, &alt, 1.0, kHalfPi, lon, lat, jd);
    EXPECT_EQ(az, 0.0);
}

TEST(Reductions, Refraction)
{
    constexpr double kArcmin = kPi / 10800.0;
    EXPECT_NEAR(Refraction(0, 0.0, 1010, 10), 1.0 / tan(7.31 / 4.4 * kDegToRad) * kArcmin, 1e-15);
    EXPECT_NEAR(Refraction(0, 0.0, 1010, 10) / kArcmin, 34.5, 0.05);
    // Below the horizon the altitude is held at -1.7 (apparent) or -1.9 degrees (true).
    EXPECT_DOUBLE_EQ(Refraction(0, -5 * kDegToRad, 1010, 10), Refraction(0, -1.7 * kDegToRad, 1010, 10));
    EXPECT_DOUBLE_EQ(Refraction(1, -5 * kDegToRad, 1010, 10), Refraction(1, -1.9 * kDegToRad, 1010, 10));
    // True altitude: Saemundsson's 1.02/tan(h + 10.3/(h + 5.11)); pressure and temperature scale it.
    EXPECT_NEAR(Refraction(1, 10 * kDegToRad, 1010, 10) / kArcmin, 1.02 / tan((10 + 10.3 / 15.11) * kDegToRad), 1e-12);
    EXPECT_NEAR(Refraction(1, 10 * kDegToRad, 505, 10), Refraction(1, 10 * kDegToRad, 1010, 10) / 2, 1e-15);
    EXPECT_NEAR(Refraction(0, 45 * kDegToRad, 1010, -10), Refraction(0, 45 * kDegToRad, 1010, 10) * 283 / 263, 1e-15);
    EXPECT_NEAR(Refraction(0, kHalfPi, 1010, 10), 0.0, 1e-6);
}

TEST(Reductions, ConstantFrameMatrices)
{
    Matrix3 to, from;
    ObliquityRotation(&to, 1, 0.4);
    ObliquityRotation(&from, -1, 0.4);
    MatrixPreMultiply(&from, &to);
    Matrix3 identity;
    MatrixIdentity(&identity);
    EXPECT_LT(MatrixDifference(to, identity), 1e-15);

    for (double jd : {kJ2000, 2433282.423, 2460676.125}) {
        GalacticMatrix(&to, 1, jd);
        GalacticMatrix(&from, 0, jd);
        MatrixPreMultiply(&from, &to);
        EXPECT_LT(MatrixDifference(to, identity), 1e-15);
    }

    // From the B1950 pole and node the galactic frame is the IAU one to well under an arcsecond
    // once taken to J2000 (FK4 to FK5 offsets are left aside).
    GalacticMatrix(&to, 1, kJ2000);
    const double places[][2] = {{0.5, 0.3}, {3.4, -0.9}, {4.6, 1.1}};
    for (const auto& radec : places) {
        Vector3 v;
        SphericalToCartesian(&v, radec[0], radec[1], 1.0);
        MatrixTransform(&to, &v);
        double l, b, r, el, eb;
        CartesianToSpherical(&v, &l, &b, &r);
        eraIcrs2g(radec[0], radec[1], &el, &eb);
        EXPECT_NEAR(NormalizeAnglePi(l - el) * cos(b), 0.0, 1.5 * kArcsecToRad);
        EXPECT_NEAR(b, eb, 1.5 * kArcsecToRad);
    }

    // Saturn's pole lies at right ascension 38.4 deg, declination 83.33 deg of B1950.
    Matrix3 saturn;
    SaturnEquatorMatrix(&saturn);
    Vector3 pole = {0, 0, 1};
    MatrixTransform(&saturn, &pole);
    double ra, dec, r;
    CartesianToSpherical(&pole, &ra, &dec, &r);
    EXPECT_NEAR(ra * kRadToDeg, 38.4, 1e-9);
    EXPECT_NEAR(dec * kRadToDeg, 83.33, 1e-9);
}

TEST(Reductions, LongTermPrecessionQuantities)
{
    const double eps0 = 23.43929111111111 * kDegToRad;
    double chi, omega, psi, eps;
    LongTermPrecessionAngles(&chi, &omega, &psi, &eps, kJ2000);
    EXPECT_NEAR(chi, 0.0, 1e-11);
    EXPECT_NEAR(omega, eps0, 1e-11);
    EXPECT_NEAR(psi, 0.0, 1e-11);
    EXPECT_NEAR(eps, eps0, 1e-11);
    LongTermPrecessionAngles(nullptr, nullptr, &psi, &eps, kJ2000 + 36525);
    EXPECT_NEAR(psi * kRadToDeg, 1.3993646865, 1e-9);
    EXPECT_NEAR(eps * kRadToDeg, 23.4262898128, 1e-9);

    // Far dates extrapolate the end spans; a non-finite date still returns.
    for (double jd : {-1e12, 1e12, double(NAN), double(INFINITY)}) {
        LongTermPrecessionAngles(&chi, &omega, &psi, &eps, jd);
        EXPECT_FALSE(std::isfinite(jd) && !std::isfinite(eps)) << jd;
    }

    // Every span but the one around J2000 follows ERFA's long-term model within 0.05" over its
    // 200-millennium range, and the spans join up (away from the J2000 span, whose own model
    // differs from it by a few arcseconds at its ends).
    for (double centuries = -1990; centuries <= 1990; centuries += 7.3) {
        if (fabs(centuries) < 40) continue;
        const double jd = kJ2000 + centuries * 36525;
        Matrix3 m;
        double rp[3][3];
        PrecessionMatrix(&m, false, kJ2000, jd);
        eraLtp(JulianEpoch(jd), rp);
        ASSERT_LT(MatrixDifference(m, rp), 0.05 * kArcsecToRad) << centuries;

        double ecl[3], equ[3];
        eraLtpecl(JulianEpoch(jd), ecl);
        eraLtpequ(JulianEpoch(jd), equ);
        LongTermPrecessionAngles(nullptr, nullptr, nullptr, &eps, jd);
        ASSERT_NEAR(eps, acos(eraPdp(ecl, equ)), 0.01 * kArcsecToRad) << centuries;
    }
    for (double edge = -1960; edge <= 1960; edge += 80) {
        if (fabs(edge) == 40) continue;
        const double before = kJ2000 + (edge - 1e-7) * 36525, after = kJ2000 + (edge + 1e-7) * 36525;
        double q1[4], q2[4];
        LongTermPrecessionAngles(&q1[0], &q1[1], &q1[2], &q1[3], before);
        LongTermPrecessionAngles(&q2[0], &q2[1], &q2[2], &q2[3], after);
        for (int i = 0; i < 4; i++) ASSERT_NEAR(q1[i], q2[i], 0.1 * kArcsecToRad) << edge << " " << i;
    }

    // Within the J2000 span the engine's own model stays within a few arcseconds of ERFA's.
    for (double years : {-2000.0, -500.0, 100.0, 1000.0, 3000.0}) {
        const double jd = kJ2000 + years * 365.25;
        Matrix3 m;
        double rp[3][3];
        PrecessionMatrix(&m, false, kJ2000, jd);
        eraLtp(JulianEpoch(jd), rp);
        EXPECT_LT(MatrixDifference(m, rp), (0.1 + fabs(years) * 0.005) * kArcsecToRad) << years;
    }
}

TEST(Reductions, PrecessionMatrixCompositionAndNutation)
{
    Matrix3 m, identity;
    MatrixIdentity(&identity);
    PrecessionMatrix(&m, false, kJ2000, kJ2000);
    EXPECT_LT(MatrixDifference(m, identity), 1e-15);

    // At J2000 with nutation: the nutation matrix of the mean J2000 equator.
    double dpsi, deps, n[3][3];
    NutationShort(&dpsi, &deps, kJ2000);
    eraNumat(84381.448 * kArcsecToRad, dpsi, deps, n);
    PrecessionMatrix(&m, true, kJ2000, kJ2000);
    EXPECT_LT(MatrixDifference(m, n), 1e-15);

    // Epoch 1 to epoch 2 is (J2000 to epoch 2).(epoch 1 to J2000), and the reverse is the transpose.
    const double jd1 = 2415020.5, jd2 = 2469807.9;
    Matrix3 there, back, via1, via2;
    PrecessionMatrix(&there, false, jd1, jd2);
    PrecessionMatrix(&back, false, jd2, jd1);
    Matrix3 t;
    MatrixTranspose(&there, &t);
    EXPECT_LT(MatrixDifference(back, t), 1e-14);
    PrecessionMatrix(&via1, false, jd1, kJ2000);
    PrecessionMatrix(&via2, false, kJ2000, jd2);
    MatrixPreMultiply(&via2, &via1);
    EXPECT_LT(MatrixDifference(there, via1), 1e-14);

    // With nutation the matrix is N.P with N built from the long-term obliquity of date.
    PrecessionMatrix(&m, true, kJ2000, jd2);
    PrecessionMatrix(&there, false, kJ2000, jd2);
    double eps;
    LongTermPrecessionAngles(nullptr, nullptr, nullptr, &eps, jd2);
    NutationShort(&dpsi, &deps, jd2);
    double np[3][3], p[3][3];
    eraNumat(eps, dpsi, deps, n);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) p[i][j] = there.m[i][j];
    eraRxr(n, p, np);
    EXPECT_LT(MatrixDifference(m, np), 1e-14);

    // Near J2000 the long-term model agrees with IAU 1976 to well under an arcsecond.
    PrecessionMatrix(&m, false, kJ2000, 2460676.125);
    double rp[3][3];
    eraPmat76(2460676.125, 0.0, rp);
    EXPECT_LT(MatrixDifference(m, rp), 0.1 * kArcsecToRad);
}

}  // namespace
