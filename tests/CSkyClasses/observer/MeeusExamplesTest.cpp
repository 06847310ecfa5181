// Worked examples of Meeus, Astronomical Algorithms (2nd ed.): apparent places of a star (23.a),
// of Venus (33.a), of comet Encke (33.b) and of the Moon (47.a), reproduced by the chart from the
// geocentre.
#include "Calendars.h"
#include "CSettings.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The chart at a dynamical-time Julian date, its observer at the Earth's centre.
void SetGeocentricDynamical(CSkyMechanics* sky, double jde)
{
    sky->setLocation(0.0, 0.0, -6378140.0);
    sky->setJulianDate(jde - sky->deltaT());
    sky->setJulianDate(jde - sky->deltaT());
}

void EquatorialOfDate(const CSkyMechanics& sky, const Vector3* direction, double* ra, double* dec)
{
    Vector3 ofDate;
    sky.fundamentalToEquatorial(direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

double Hms(int h, int m, double s) { return (h + m / 60.0 + s / 3600.0) * kHourToRad; }
double Dms(int d, int m, double s) { return (std::abs(d) + m / 60.0 + s / 3600.0) * kDegToRad * (d < 0 ? -1 : 1); }

double ArcsecondsApart(double ra1, double dec1, double ra2, double dec2)
{
    return AngularSeparationLonLat(ra1, dec1, ra2, dec2) * kRadToArcsec;
}

}  // namespace

TEST(MeeusExamples, StarWithProperMotionPrecessionNutationAndAberration)
{
    // Example 23.a: theta Persei on 2028 November 13.19 TD.
    CSkyMechanics sky(nullptr);
    SetGeocentricDynamical(&sky, 2462088.69);
    ASSERT_NEAR(sky.dynamicalJulianDate(), 2462088.69, 1e-9);

    const double ra0 = Hms(2, 44, 11.986), dec0 = Dms(49, 13, 42.48);
    const double muRa = 0.03425 * 15.0 * kArcsecToRad, muDec = -0.0895 * kArcsecToRad;  // per year
    Vector3 u, motion;
    SphericalToCartesian(&u, ra0, dec0, 1.0);
    motion = {-muRa * cos(dec0) * sin(ra0) - muDec * sin(dec0) * cos(ra0),
              muRa * cos(dec0) * cos(ra0) - muDec * sin(dec0) * sin(ra0), muDec * cos(dec0)};

    Vector3 direction;
    double distance, magnitude;
    ASSERT_TRUE(
        sky.catalogApparentPlace(&u, &motion, INFINITY, 3.9, 0.0, nullptr, true, &direction, &distance, &magnitude));
    double ra, dec;
    EquatorialOfDate(sky, &direction, &ra, &dec);
    EXPECT_LT(ArcsecondsApart(ra, dec, Hms(2, 46, 14.390), Dms(49, 21, 7.45)), 1.0);
    EXPECT_FLOAT_EQ(magnitude, 3.9);

    // Without aberration the place moves by up to 20.5".
    sky.setAberrationOn(false);
    sky.catalogApparentPlace(&u, &motion, INFINITY, 3.9, 0.0, nullptr, true, &direction, &distance, &magnitude);
    double ra2, dec2;
    EquatorialOfDate(sky, &direction, &ra2, &dec2);
    const double shift = ArcsecondsApart(ra, dec, ra2, dec2);
    EXPECT_GT(shift, 10.0);
    EXPECT_LT(shift, 21.0);
}

TEST(MeeusExamples, VenusWithLightTimeAndAberration)
{
    // Example 33.a: Venus on 1992 December 20 at 0h TD.
    CSkyMechanics sky(nullptr);
    SetGeocentricDynamical(&sky, 2448976.5);
    CSkyMechanics::BodyPlace place;
    sky.bodyApparentPlace(30, 2, 0, nullptr, nullptr, &place);
    // The distance from the retarded place, 0.000102 AU longer than the geometric one below.
    EXPECT_NEAR(place.distance, 0.910947, 2e-6);
    double ra, dec;
    EquatorialOfDate(sky, &place.direction, &ra, &dec);
    EXPECT_LT(ArcsecondsApart(ra, dec, Hms(21, 4, 41.454), Dms(-18, 53, 16.84)), 2.0);

    // Without light time Venus moves ahead by its motion over the 5.3 minutes the light takes.
    sky.setLightTimeOn(false);
    CSkyMechanics::BodyPlace geometric;
    sky.bodyApparentPlace(30, 2, 0, nullptr, nullptr, &geometric);
    EXPECT_NEAR(geometric.distance, 0.910845, 2e-6);
    const double shift = AngularSeparation(&place.direction, &geometric.direction) * kRadToArcsec;
    EXPECT_GT(shift, 5.0);
    EXPECT_LT(shift, 30.0);
}

TEST(MeeusExamples, MoonApparentPlace)
{
    // Example 47.a: the Moon on 1992 April 12 at 0h TD.
    CSkyMechanics sky(nullptr);
    SetGeocentricDynamical(&sky, 2448724.5);
    CSkyMechanics::BodyPlace place;
    sky.bodyApparentPlace(31, 301, 3, nullptr, nullptr, &place);
    double ra, dec;
    EquatorialOfDate(sky, &place.direction, &ra, &dec);
    EXPECT_LT(ArcsecondsApart(ra, dec, 134.688470 * kDegToRad, 13.768368 * kDegToRad), 2.0);

    // The example's distance is the geometric one.
    sky.setLightTimeOn(false);
    sky.bodyApparentPlace(31, 301, 3, nullptr, nullptr, &place);
    EXPECT_NEAR(place.distance * kKmPerAU, 368409.7, 0.5);
}

TEST(MeeusExamples, CometEnckeFromItsElements)
{
    // Example 33.b: comet Encke on 1990 October 6.0 TD, astrometric place (J2000, with light time,
    // without aberration).
    CSettings* list = new CSettings("CommonName", "Encke");
    const double a = 2.2091404, e = 0.8502196;
    CSettings::appendInt(list, "Number", 2);
    CSettings::appendDouble(list, "T", 2448193.04502);
    CSettings::appendDouble(list, "Q", a * (1.0 - e));
    CSettings::appendDouble(list, "E", e);
    CSettings::appendDouble(list, "I", 11.94524 * kDegToRad);
    CSettings::appendDouble(list, "W", 186.23352 * kDegToRad);
    CSettings::appendDouble(list, "N", 334.75006 * kDegToRad);
    CSettings::appendDouble(list, "M", 0.0);
    CSettings::appendDouble(list, "MM", 0.01720209895 / pow(a, 1.5));
    std::unique_ptr<CSkyObject> comet(CreateSkyObject(34));
    ASSERT_TRUE(comet->readFromCSettings(list));
    DeleteCSettingsTree(list);

    CSkyMechanics sky(nullptr);
    SetGeocentricDynamical(&sky, 2448170.5);
    sky.setAberrationOn(false);
    sky.computeObject(comet.get());
    double p[3], ra, dec, r;
    comet->getPosition(p);
    CartesianToSphericalOut(&ra, &dec, &r, p[0], p[1], p[2]);
    EXPECT_LT(ArcsecondsApart(ra, dec, 158.558965 * kDegToRad, 19.158496 * kDegToRad), 3.0);
    EXPECT_NEAR(comet->getDistance(), 0.8243, 0.0005);
}
