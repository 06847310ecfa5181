/*
 * Checks how catalogue directions, motions and magnitudes become places and brightnesses, using
 * fixed numbers, a published example and ERFA as references. In most tests, a fresh CSkyMechanics
 * is given a date, a unit direction and a motion go through it, and the outputs are compared as
 * angular separations or plain numbers. The date and switches live in that object, so they must be
 * set before the place is requested. Supernova offsets and orbital geometry are tested through
 * free functions that need no such object.
 */
#include "CSkyMechanics.h"

#include "Calendars.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The chart at a dynamical date with aberration off, so that only the catalogue steps act.
void SetDynamical(CSkyMechanics* sky, double jde)
{
    sky->setAberrationOn(false);
    // deltaT depends on the date already set, so the first call uses the value for the old date
    // and lands close. The second repeats the subtraction with deltaT taken near the target.
    sky->setJulianDate(jde - sky->deltaT());
    sky->setJulianDate(jde - sky->deltaT());
}

// Unit length (0.36 + 0.64 = 1) and perpendicular to kMotion (-4.8e-6 + 4.8e-6 = 0), so to first
// order the motion turns the direction without changing its length.
const Vector3 kDirection = {0.6, 0.8, 0.0};
const Vector3 kMotion = {-8e-6, 6e-6, 1e-6};  // per Julian year

}  // namespace

TEST(StarPlaces, ProperMotionRunsFromJ2000)
{
    CSkyMechanics sky(nullptr);
    Vector3 d;
    double g, m;
    SetDynamical(&sky, kJ2000);
    ASSERT_TRUE(sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 5.0, 0.01, nullptr, true, &d, &g, &m));
    EXPECT_NEAR(AngularSeparation(&d, &kDirection), 0.0, 1e-12);

    // Ten Julian years make the elapsed time exactly 10, so x moves by -8e-6 * 10 = -8e-5.
    SetDynamical(&sky, kJ2000 + 365.25 * 10);
    sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 5.0, 0.01, nullptr, true, &d, &g, &m);
    Vector3 expected = {0.6 - 8e-5, 0.8 + 6e-5, 1e-5};
    VectorNormalize(&expected);
    EXPECT_NEAR(AngularSeparation(&d, &expected), 0.0, 1e-12);

    // Off, the catalogue direction stands; a non-finite motion means none.
    sky.setProperMotionOn(false);
    sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 5.0, 0.01, nullptr, true, &d, &g, &m);
    EXPECT_NEAR(AngularSeparation(&d, &kDirection), 0.0, 1e-15);
    sky.setProperMotionOn(true);
    const Vector3 none = {NAN, 0, 0};
    sky.catalogApparentPlace(&kDirection, &none, 10.0, 5.0, 0.01, nullptr, true, &d, &g, &m);
    EXPECT_NEAR(AngularSeparation(&d, &kDirection), 0.0, 1e-15);
}

TEST(StarPlaces, ObserverNearTheSunSeesNoParallax)
{
    CSkyMechanics sky(nullptr);
    sky.setProperMotionOn(false);
    SetDynamical(&sky, kJ2000);
    EXPECT_FALSE(sky.observerFarFromSun());
    EXPECT_EQ(sky.farFromSunLimit(), 1000.0);
    Vector3 away = sky.observerPosition(), d;
    VectorNormalize(&away);
    double g, m;
    // The star lies 1 parsec away along the observer's own direction. Subtracting an observer
    // offset of about 1 AU would shorten the distance by roughly 5e-6, which the exact comparisons
    // below would catch.
    ASSERT_TRUE(sky.catalogApparentPlace(&away, nullptr, 1.0, 5.0, 0.01, nullptr, true, &d, &g, &m));
    EXPECT_DOUBLE_EQ(g, 1.0);
    EXPECT_DOUBLE_EQ(m, 5.0);
}

TEST(StarPlaces, FluxFloorRejectsOnlyStarsMadeFainter)
{
    CSkyMechanics sky(nullptr);
    // Over about ten years the squared length grows by 1.01e-10 * 100, about 1e-8, so the length
    // rises by about 5e-9. That tiny excess decides the flux test below.
    SetDynamical(&sky, kJ2000 + 3650.0);
    Vector3 d = {9, 9, 9};
    double g = 7, m = 7;
    const double flux = pow(10.0, -0.4 * 6.0);
    sky.setStarFluxFloor(0.0);
    EXPECT_TRUE(sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 6.0, flux, nullptr, true, &d, &g, &m));
    // Proper motion lengthens the vector slightly: the star counts as a little fainter and a
    // floor equal to its own flux rejects it, leaving the outputs as they were.
    sky.setStarFluxFloor(flux);
    Vector3 untouched = {9, 9, 9};
    double g2 = 7, m2 = 7;
    EXPECT_FALSE(sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 6.0, flux, nullptr, true, &untouched, &g2, &m2));
    EXPECT_EQ(untouched.x, 9);
    EXPECT_EQ(g2, 7);
    // Deep-sky objects skip the flux test.
    EXPECT_TRUE(sky.catalogApparentPlace(&kDirection, &kMotion, 10.0, 6.0, flux, nullptr, false, &d, &g, &m));
}

TEST(StarPlaces, SupernovaLightCurves)
{
    // INFINITY stands for no visible supernova: a time beyond either end of the curve, an unknown
    // type or a null type.
    EXPECT_NEAR(SupernovaMagnitudeOffset("II", -10.0f), 13.3333f, 1e-4);
    EXPECT_EQ(SupernovaMagnitudeOffset("IIP", 0.0f), 0.0f);
    EXPECT_EQ(SupernovaMagnitudeOffset("II", 400.0f), INFINITY);
    EXPECT_EQ(SupernovaMagnitudeOffset("II", -15.0f), INFINITY);
    EXPECT_FLOAT_EQ(SupernovaMagnitudeOffset("Ia", 100.0f), 10.0f);
    EXPECT_FLOAT_EQ(SupernovaMagnitudeOffset("I", -10.0f), 10.0f);
    EXPECT_EQ(SupernovaMagnitudeOffset("Ia", 200.0f), INFINITY);
    EXPECT_EQ(SupernovaMagnitudeOffset("Nova", 1.0f), INFINITY);
    EXPECT_EQ(SupernovaMagnitudeOffset(nullptr, 1.0f), INFINITY);
}

TEST(StarPlaces, CatalogStateInAstronomicalUnits)
{
    CSkyMechanics sky(nullptr);
    Vector3 p, v;
    // At 2 parsecs the yearly motion becomes AU per day: -8e-6 * 412530 / 365.25 is about
    // -0.00904.
    const double r = sky.catalogState(&kDirection, &kMotion, 2.0, nullptr, &p, &v, kJ2000);
    EXPECT_NEAR(r, 2.0 * kAUPerParsec, 1e-6);
    EXPECT_NEAR(v.x, -8e-6 * 2.0 * kAUPerParsec / 365.25, 1e-12);
    // Without a distance the unit direction comes back.
    const double len = sky.catalogState(&kDirection, &kMotion, INFINITY, nullptr, &p, &v, kJ2000);
    EXPECT_NEAR(len, 1.0, 1e-15);
    // With no distance to scale by, the motion also keeps its per-year unit instead of turning
    // into a daily rate.
    EXPECT_EQ(v.x, kMotion.x);
}

TEST(StarPlaces, StampFollowsDateAndPlace)
{
    CSkyMechanics sky(nullptr);
    const uint32_t first = sky.stateStamp();
    sky.setJulianDate(kJ2000);
    EXPECT_EQ(sky.stateStamp(), first);
    // 1e-5 day is 0.864 seconds, so even a step of under a second must change the stamp.
    sky.setJulianDate(kJ2000 + 1e-5);
    const uint32_t later = sky.stateStamp();
    EXPECT_NE(later, first);
    sky.setLocation(0.1, 0.2, 0.0);
    EXPECT_NE(sky.stateStamp(), later);
}

TEST(StarPlaces, MeeusVisualBinary)
{
    // Example 57.a: eta Coronae Borealis in 1980.0.
    const double P = 41.623, T = 1934.008, e = 0.2763, a = 0.907;
    // 45.992 years are 1.10497 periods, or 397.79 degrees, which folds to a mean anomaly of 37.79
    // degrees.
    const double M = NormalizeAngle2Pi((1980.0 - T) * kTwoPi / P);
    double radius, separation, angle;
    VisualBinaryPosition(&radius, &separation, &angle, M, a, e, 59.025 * kDegToRad, 219.907 * kDegToRad,
                         23.717 * kDegToRad);
    // The tolerances are half a unit in the last digit of the expected values.
    EXPECT_NEAR(angle * kRadToDeg, 318.4, 0.05);
    EXPECT_NEAR(separation, 0.411, 0.0005);
}

TEST(StarPlaces, RotatedElementsDescribeTheSameOrbit)
{
    double i = 0.7, w = 1.9, node = 4.0;
    Matrix3 R;
    // Two axis-angle pairs follow the count: axis 2 by -1.1, then axis 1 by about -1.971 radians.
    RotationMatrix(&R, 2, 2, -1.1, 1, -kHalfPi - 0.4);
    // The pericentre direction of the orbit, before and after, agree through R.
    auto pericentre = [](double i, double w, double node) {
        return Vector3{cos(w) * cos(node) - cos(i) * sin(w) * sin(node),
                       cos(w) * sin(node) + cos(i) * sin(w) * cos(node), sin(w) * sin(i)};
    };
    // Must be taken first, because RotateOrbitalElements overwrites the three angles in place.
    Vector3 before = pericentre(i, w, node);
    MatrixTransform(&R, &before);
    RotateOrbitalElements(&R, &i, &w, &node);
    Vector3 after = pericentre(i, w, node);
    EXPECT_NEAR(AngularSeparation(&before, &after), 0.0, 1e-10);
}

TEST(StarPlaces, ApparentPlacesAgreeWithErfa)
{
    // Stars with proper motion at the geocentre, against ERFA's ICRS-to-CIRS transformation
    // (eraAtci13) turned to the equinox of date by the equation of the origins.
    struct Star {
        double ra, dec, pmRa, pmDec;  // radians; radians per year (RA as a rate of the angle)
    };
    // The second star stands at declination 89.3 degrees, where right ascension changes fast and
    // errors in the polar geometry would show.
    const Star stars[] = {{1.7677944, -0.2917439, -2.6e-6, -5.9e-6},
                          {0.6622, 1.5580, 0.19e-6, -0.08e-6},
                          {4.8731, 0.6769, 0.97e-6, 1.39e-6},
                          {3.7377, 0.3348, -5.3e-6, -9.7e-6}};
    CSkyMechanics sky(nullptr);
    // ERFA's result is geocentric, so a surface observer would add diurnal effects to the
    // comparison.
    sky.setLocation(0.0, 0.0, -6378140.0);  // the Earth's centre
    for (double jd : {2433282.5, 2444000.5, 2451545.0, 2458849.5, 2469807.5}) {
        sky.setJulianDate(jd);
        const double tt = sky.dynamicalJulianDate();
        for (const Star& s : stars) {
            Vector3 u, motion;
            SphericalToCartesian(&u, s.ra, s.dec, 1.0);
            // Time derivative of the unit vector. pmRa is the rate of the angle itself, hence the
            // factor cos(dec), and eraAtci13 takes the same convention.
            motion = {-s.pmRa * cos(s.dec) * sin(s.ra) - s.pmDec * sin(s.dec) * cos(s.ra),
                      s.pmRa * cos(s.dec) * cos(s.ra) - s.pmDec * sin(s.dec) * sin(s.ra), s.pmDec * cos(s.dec)};
            Vector3 d, ofDate;
            double g, m;
            // Infinite distance matches the zero parallax passed to ERFA. Aberration stays on
            // here, since ERFA includes its shift of up to about 20 arcseconds.
            ASSERT_TRUE(sky.catalogApparentPlace(&u, &motion, INFINITY, 1.0, 0.0, nullptr, true, &d, &g, &m));
            sky.fundamentalToEquatorial(&d, &ofDate);
            double ra, dec, r;
            CartesianToSpherical(&ofDate, &ra, &dec, &r);

            double ri, di, eo;
            eraAtci13(s.ra, s.dec, s.pmRa, s.pmDec, 0.0, 0.0, tt, 0.0, &ri, &di, &eo);
            // Subtracting eo moves the origin of right ascension to the equinox, and eraAnp wraps
            // the result into 0 to 2 pi. Comparing true separations keeps the limit meaningful
            // near the pole.
            const double separation = eraSeps(ra, dec, eraAnp(ri - eo), di) * kRadToArcsec;
            EXPECT_LT(separation, 0.5) << "jd " << jd << " ra " << s.ra;
        }
    }
}
