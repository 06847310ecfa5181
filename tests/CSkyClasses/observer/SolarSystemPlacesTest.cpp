// Apparent places of the Sun, the Moon and the planets for an observer on the Earth's surface,
// against ERFA's independent ephemerides (eraPlan94, eraMoon98, eraEpv00) reduced to apparent
// places with its own light time, aberration, precession and nutation.
#include "CSkyMechanics.h"

#include "Calendars.h"
#include "PlanetaryTheories.h"
#include "SPKEphemeris.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kAUMetres = 1.495978707e11;
constexpr double kLightDayAUSolarSystemPlaces = 173.1446326846693;

struct SiteSolarSystemPlaces {
    double lon, lat, height;  // radians, radians, metres
};

// The observer's GCRS place (AU) and velocity on the turning Earth (AU per day) for ERFA: WGS84
// place turned by the full celestial-to-terrestrial matrix.
void ErfaObserver(const SiteSolarSystemPlaces& site, double tt, double ut, double geocentric[3], double velocity[3])
{
    constexpr double kEarthTurnRadPerDay = 7.292115e-5 * 86400.0;
    double itrs[3], c2t[3][3];
    eraGd2gc(1, site.lon, site.lat, site.height, itrs);
    double turning[3] = {-kEarthTurnRadPerDay * itrs[1], kEarthTurnRadPerDay * itrs[0], 0.0};
    eraC2t06a(tt, 0.0, ut, 0.0, 0.0, 0.0, c2t);
    eraTrxp(c2t, itrs, geocentric);
    eraTrxp(c2t, turning, velocity);
    for (int k = 0; k < 3; k++) {
        geocentric[k] /= kAUMetres;
        velocity[k] /= kAUMetres;
    }
}

// The apparent direction (GCRS axes) of a body whose heliocentric (planet) or geocentric (Moon,
// geocentric = true) state ERFA gives; planet 0 is the Sun.
void ErfaApparentDirection(int planet, bool moon, const SiteSolarSystemPlaces& site, double tt, double ut,
                           double aberrated[3])
{
    double pvh[2][3], pvb[2][3], topo[3], topoVelocity[3];
    eraEpv00(tt, 0.0, pvh, pvb);
    ErfaObserver(site, tt, ut, topo, topoVelocity);
    double observer[3];  // heliocentric
    for (int k = 0; k < 3; k++) observer[k] = pvh[0][k] + topo[k];

    double tau = 0.0, p[3] = {0, 0, 0};
    for (int pass = 0; pass < 4; pass++) {
        double body[3] = {0, 0, 0};
        if (moon) {
            double pv[2][3], eh[2][3], eb[2][3];
            eraMoon98(tt - tau, 0.0, pv);
            eraEpv00(tt - tau, 0.0, eh, eb);
            for (int k = 0; k < 3; k++) body[k] = pv[0][k] + eh[0][k];
        } else if (planet > 0) {
            double pv[2][3];
            eraPlan94(tt - tau, 0.0, planet, pv);
            for (int k = 0; k < 3; k++) body[k] = pv[0][k];
        }
        for (int k = 0; k < 3; k++) p[k] = body[k] - observer[k];
        tau = eraPm(p) / kLightDayAUSolarSystemPlaces;
    }
    double u[3], v[3];
    eraPn(p, &tau, u);
    for (int k = 0; k < 3; k++) v[k] = (pvb[1][k] + topoVelocity[k]) / kLightDayAUSolarSystemPlaces;
    eraAb(u, v, eraPm(pvh[0]), sqrt(1.0 - eraPdp(v, v)), aberrated);
}

// The same as right ascension and declination of date.
void ErfaApparentSolarSystemPlaces(int planet, bool moon, const SiteSolarSystemPlaces& site, double tt, double ut,
                                   double* ra, double* dec)
{
    double aberrated[3];
    ErfaApparentDirection(planet, moon, site, tt, ut, aberrated);
    double npb[3][3], ofDate[3];
    eraPnm06a(tt, 0.0, npb);
    eraRxp(npb, aberrated, ofDate);
    eraC2s(ofDate, ra, dec);
}

struct Case {
    int type, body, primary;
    int erfaPlanet;
    bool moon;
    double toleranceArcsec;
};

}  // namespace

TEST(SolarSystemPlaces, SunMoonAndPlanetsFromTheSurfaceAgreeWithErfa)
{
    // The abridged planetary series differ from eraPlan94 by up to 100" for the giant planets
    // (heliocentric), and an inner planet's heliocentric error grows by r / delta seen from the
    // Earth. The Sun's place checks the Earth and the reduction chain, and the Moon (the same
    // truncated lunar theory as eraMoon98) the observer's place on the turning Earth.
    const Case cases[] = {
        {30, 0, 0, 0, false, 2},   {31, 301, 3, 0, true, 5},  {30, 1, 0, 1, false, 20},
        {30, 2, 0, 2, false, 20},  {30, 4, 0, 4, false, 60},  {30, 5, 0, 5, false, 110},
        {30, 6, 0, 6, false, 120}, {30, 7, 0, 7, false, 120}, {30, 8, 0, 8, false, 30},
    };
    const double dates[] = {2433282.5, 2444239.5, 2448908.5, 2451545.0, 2455197.75, 2460000.3, 2466154.5};
    const SiteSolarSystemPlaces sites[] = {{0.0, 0.0, 0.0},
                                           {-71.0833 * kDegToRad, 42.3333 * kDegToRad, 20.0},
                                           {138.7 * kDegToRad, -35.0 * kDegToRad, 1200.0}};

    CSkyMechanics sky(nullptr);
    for (const SiteSolarSystemPlaces& site : sites) {
        sky.setLocation(site.lon, site.lat, site.height);
        for (double jd : dates) {
            sky.setJulianDate(jd);
            const double tt = sky.dynamicalJulianDate();
            for (const Case& c : cases) {
                CSkyMechanics::BodyPlace place;
                sky.bodyApparentPlace(c.type, c.body, c.primary, nullptr, nullptr, &place);
                Vector3 ofDate;
                sky.fundamentalToEquatorial(&place.direction, &ofDate);
                double ra, dec, r;
                CartesianToSpherical(&ofDate, &ra, &dec, &r);

                double era, edec;
                ErfaApparentSolarSystemPlaces(c.erfaPlanet, c.moon, site, tt, jd, &era, &edec);
                const double separation = eraSeps(ra, dec, era, edec) * kRadToArcsec;
                EXPECT_LT(separation, c.toleranceArcsec) << "body " << c.body << " jd " << jd << " site " << site.lat;
            }
        }
    }
}

TEST(SolarSystemSources, SeriesAreTurnedWithTheFrameOfTheDateAskedFor)
{
    // A chart left at J2000 asked for other dates, as the event searches do: the planets against
    // eraPlan94 (heliocentric) and the Moon against eraMoon98 (geocentric). A frame of the chart's
    // date instead puts them about a degree off after fifty years.
    const struct {
        int body;
        double toleranceArcsec;
    } bodies[] = {{1, 20}, {2, 20}, {3, 10}, {4, 60}, {5, 110}, {6, 120}, {7, 120}, {8, 60}};
    CSkyMechanics sky(nullptr);
    for (double jd : {2415020.5, 2469866.75, 2506331.5}) {  // 1900, 2050, 2150
        for (const auto& b : bodies) {
            Vector3 pos;
            sky.planetPosition(b.body, &pos, nullptr, jd);
            double pv[2][3], p[3] = {pos.x, pos.y, pos.z};
            eraPlan94(jd, 0.0, b.body, pv);
            EXPECT_LT(eraSepp(p, pv[0]) * kRadToArcsec, b.toleranceArcsec) << b.body << " " << jd;
        }
        Vector3 moon;
        sky.moonState(&moon, nullptr, jd);
        double pv[2][3], m[3] = {moon.x, moon.y, moon.z};
        eraMoon98(jd, 0.0, pv);
        EXPECT_LT(eraSepp(m, pv[0]) * kRadToArcsec, 10.0) << jd;
    }
    EXPECT_EQ(sky.julianDate(), kJ2000);
}

TEST(SolarSystemSources, TheLunarSeriesCountsItsLightTimeOnce)
{
    // eraMoon98 is the same truncated theory without the light-time term of its mean longitude:
    // the Moon's geometric place. The series' own term taken out, the two agree to a tenth of an
    // arcsecond over these decades; through the pipeline, light time is then counted once.
    CSkyMechanics sky(nullptr);
    const SiteSolarSystemPlaces site = {-71.0833 * kDegToRad, 42.3333 * kDegToRad, 20.0};
    sky.setLocation(site.lon, site.lat, site.height);
    for (double jd = 2440587.5; jd < 2458849.5; jd += 913.37) {  // 1970 to 2020
        Vector3 moon;
        sky.moonState(&moon, nullptr, jd);
        double pv[2][3], m[3] = {moon.x, moon.y, moon.z};
        eraMoon98(jd, 0.0, pv);
        EXPECT_LT(eraSepp(m, pv[0]) * kRadToArcsec, 0.2) << jd;

        sky.setJulianDate(jd);
        CSkyMechanics::BodyPlace place;
        sky.bodyApparentPlace(31, 301, 3, nullptr, nullptr, &place);
        double apparent[3], u[3] = {place.direction.x, place.direction.y, place.direction.z};
        ErfaApparentDirection(0, true, site, sky.dynamicalJulianDate(), jd, apparent);
        EXPECT_LT(eraSepp(u, apparent) * kRadToArcsec, 0.2) << jd;
    }
}

TEST(SolarSystemSources, MoonsOfThePlanetsAtTheirDistances)
{
    CSkyMechanics sky(nullptr);
    struct Moon {
        int body, primary;
        double km, spread;  // mean distance from the planet and the allowed range about it
    };
    const Moon moons[] = {{401, 4, 9376, 0.03},    {402, 4, 23463, 0.01},   {501, 5, 421700, 0.01},
                          {504, 5, 1882700, 0.01}, {506, 5, 11461000, 0.2}, {601, 6, 185539, 0.03},
                          {606, 6, 1221870, 0.04}, {608, 6, 3560820, 0.04}, {703, 7, 435910, 0.01},
                          {801, 8, 354759, 0.01},  {802, 8, 5513818, 0.8},  {901, 9, 19591, 0.01}};
    for (double jd : {2451545.0, 2460000.5}) {
        for (const Moon& m : moons) {
            Vector3 pos = {0, 0, 0}, vel = {0, 0, 0};
            ASSERT_TRUE(sky.planetMoonState(m.body, m.primary, &pos, &vel, jd)) << m.body;
            EXPECT_NEAR(VectorLength(&pos) * kKmPerAU / m.km, 1.0, m.spread) << m.body;
            // A prograde or retrograde orbit: the velocity is perpendicular to the radius within the
            // eccentricity.
            EXPECT_LT(fabs(VectorDot(&pos, &vel)) / VectorLength(&pos) / VectorLength(&vel), 0.8) << m.body;
        }
    }
    Vector3 pos;
    EXPECT_FALSE(sky.planetMoonState(399, 3, &pos, nullptr, 2451545.0));
}

namespace {

// A planet's velocity at jd against the slope of its positions over jd +- h: direction (radians)
// and length (relative) within the tolerance.
void ExpectVelocityFollowsPositions(CSkyMechanics& sky, int body, double jd, double h, double tolerance)
{
    Vector3 before, after, pos, vel, slope;
    sky.planetPosition(body, &before, nullptr, jd - h);
    sky.planetPosition(body, &after, nullptr, jd + h);
    sky.planetPosition(body, &pos, &vel, jd);
    VectorSubtract(&after, &before, &slope);
    VectorScale(&slope, 1.0 / (2 * h));
    EXPECT_LT(AngularSeparation(&slope, &vel), tolerance) << body;
    EXPECT_NEAR(VectorLength(&vel) / VectorLength(&slope), 1.0, tolerance) << body;
}

}  // namespace

TEST(SolarSystemSources, PlanetVelocitiesFollowTheirPositions)
{
    CSkyMechanics sky(nullptr);
    // Mean elements (and for the Earth its velocity series) against the series' own motion.
    for (int body = 1; body <= 9; body++) ExpectVelocityFollowsPositions(sky, body, 2455000.5, 0.5, 0.02);
    // Near the chart's date the planets' series are expanded with their derivatives, and a planet's
    // velocity is the rate of its series (less the turning of the ecliptic of date).
    sky.setJulianDate(2460000.5);
    for (int body : {1, 2, 4, 5, 6, 7, 8})
        ExpectVelocityFollowsPositions(sky, body, sky.dynamicalJulianDate(), 1e-3, 1e-5);
}

TEST(SolarSystemSources, PlutoLeavesItsSeriesAtTheWindowEdges)
{
    CSkyMechanics sky(nullptr);
    for (double jd : {kPlutoSeriesFirstJD, kPlutoSeriesLastJD}) {
        Vector3 atEdge, elements, inside;
        sky.planetPosition(9, &atEdge, nullptr, jd);
        sky.planetElementsState(9, &elements, nullptr, jd);
        EXPECT_EQ(atEdge.x, elements.x);
        EXPECT_EQ(atEdge.z, elements.z);
        // Just inside, the series answers, a little apart from the mean orbit.
        sky.planetPosition(9, &inside, nullptr, jd == kPlutoSeriesFirstJD ? jd + 1e-3 : jd - 1e-3);
        EXPECT_NE(inside.x, elements.x);
        EXPECT_LT(AngularSeparation(&inside, &elements), 0.1);
    }
}

TEST(SolarSystemSources, MissingEphemerisFilesFallThroughToTheSeries)
{
    CSkyMechanics plain(nullptr), withFolders(nullptr);
    withFolders.setSPKFolder("/nonexistent/SkyData/DE408/");
    withFolders.setJPLFolder("/nonexistent/SkyData/JPLEph/");
    EXPECT_STREQ(withFolders.spkFolder(), "/nonexistent/SkyData/DE408/");
    EXPECT_FALSE(withFolders.loadSPKForDate(2460000.5));
    EXPECT_FALSE(withFolders.loadDE440ForDate(2460000.5));
    for (double jd : {2305447.5, 2460000.5, 2634166.5}) {  // 1600, 2023, 2500
        plain.setJulianDate(jd);
        withFolders.setJulianDate(jd);
        for (int body = 1; body <= 9; body++) {
            Vector3 a, b, va, vb;
            plain.planetPosition(body, &a, &va, plain.dynamicalJulianDate());
            withFolders.planetPosition(body, &b, &vb, withFolders.dynamicalJulianDate());
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(vb.y, va.y);
            EXPECT_TRUE(std::isfinite(b.x) && VectorLength(&b) > 0.3) << body << " " << jd;
        }
        Vector3 moon;
        withFolders.moonState(&moon, nullptr, withFolders.dynamicalJulianDate());
        EXPECT_NEAR(VectorLength(&moon) * kKmPerAU, 384400.0, 30000.0);  // perigee to apogee
    }
    // A path longer than the field is cut, not overrun.
    std::string longPath(400, 'x');
    withFolders.setSPKFolder(longPath.c_str());
    EXPECT_EQ(strlen(withFolders.spkFolder()), CSkyMechanics::kFolderSize - 1);
}

namespace {

// The planets' states kept for the chart's date follow the ephemeris source: a DE file opened or
// closed, an SPK table loaded or emptied (the table is process-wide: another chart or the minor-
// body integrator may load one) all take effect at once, without a new date or place.
TEST(SolarSystemSources, SwitchingTheSourceWithinOneDateIsSeen)
{
    const std::string data = ZENITHARA_BINARY_DIR "/SkyData/";
    SPKUnload();
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2451545.0);  // 2000: inside DE440.1950.eph and 2000.bsp
    const double t = sky.dynamicalJulianDate();
    auto mars = [&] {
        Vector3 p, v;
        sky.planetPosition(4, &p, &v, t);
        return p;
    };
    const Vector3 series = mars();

    FILE* f = fopen((data + "DE408/2000.bsp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(SPKLoad((data + "DE408/2000.bsp").c_str(), f, 0), 0);
    fclose(f);
    const Vector3 fromSPK = mars();
    EXPECT_NE(fromSPK.x, series.x);
    EXPECT_LT(AngularSeparation(&fromSPK, &series), 10.0 * kArcsecToRad);  // the abridged series' error
    SPKUnload();
    EXPECT_EQ(mars().x, series.x);

    // An open DE file comes before any SPK table.
    sky.setJPLFolder((data + "JPLEph/").c_str());
    ASSERT_TRUE(sky.loadDE440ForDate(t));
    const Vector3 fromDE = mars();
    EXPECT_NE(fromDE.x, series.x);
    EXPECT_LT(AngularSeparation(&fromDE, &fromSPK), 0.01 * kArcsecToRad);  // the same DE405 in both
    // A date of the next century closes this file and opens that one, which does not cover t.
    ASSERT_TRUE(sky.loadDE440ForDate(t + 36525.0 * 0.9));
    EXPECT_EQ(mars().x, series.x);
}

}  // namespace

namespace {

// Near the chart's date the planets come from their series expanded there and are turned by the
// frame's rate there: at light-time dates they must agree with a chart set to that date itself
// (which sums the series and builds the frame there) to 1e-12 radian and 1e-12 AU.
TEST(SolarSystemSources, LightTimeDatesAgreeWithDirectEvaluation)
{
    for (double jd : {2451545.0, 2460676.9166}) {
        CSkyMechanics near(nullptr);
        near.setJulianDate(jd);
        const double t = near.dynamicalJulianDate();
        for (double lag : {0.004, 0.06, 0.3}) {
            CSkyMechanics there(nullptr);
            there.setJulianDate(jd - lag);
            for (int body = 1; body <= 9; body++) {
                Vector3 a, b;
                near.planetPosition(body, &a, nullptr, t - lag);
                // The same dynamical date: delta T itself moves by some milliseconds a day.
                there.planetPosition(body, &b, nullptr, t - lag);
                EXPECT_LT(AngularSeparation(&a, &b), 1e-12) << body << " " << jd << " " << lag;
                EXPECT_NEAR(VectorLength(&a), VectorLength(&b), 1e-12) << body << " " << jd << " " << lag;
            }
        }
    }
}

}  // namespace

namespace {

// Near the chart's date the Moon and Pluto follow from their series' derivatives there: at
// light-time dates their places must be those of a chart set to that date (1e-12 radian and
// relative distance), and their velocities the slope of the places summed a little apart
// (1e-6), the Moon's also ERFA's eraMoon98 (the same truncated theory: 1e-3).
TEST(SolarSystemSources, MoonAndPlutoNearTheChartFollowTheirSeries)
{
    struct Body {
        bool moon;
        double lags[2];
    };
    const Body bodies[] = {{true, {1.3 / 86400.0, 9e-5}}, {false, {0.05, 0.3}}};
    auto state = [](CSkyMechanics& sky, bool moon, Vector3* p, Vector3* v, double t) {
        if (moon)
            sky.moonState(p, v, t);
        else
            sky.planetPosition(9, p, v, t);
    };
    for (double jd : {2451545.0, 2460676.9166})
        for (const Body& body : bodies) {
            CSkyMechanics near(nullptr);
            near.setJulianDate(jd);
            const double t = near.dynamicalJulianDate();
            for (double lag : body.lags) {
                CSkyMechanics there(nullptr);
                there.setJulianDate(jd - lag);
                Vector3 a, b;
                state(near, body.moon, &a, nullptr, t - lag);
                state(there, body.moon, &b, nullptr, t - lag);
                EXPECT_LT(AngularSeparation(&a, &b), 1e-12) << body.moon << " " << jd << " " << lag;
                EXPECT_NEAR(VectorLength(&a) / VectorLength(&b), 1.0, 1e-12) << body.moon << " " << jd << " " << lag;
            }
            // A millihour apart the places are summed at their own dates.
            const double h = 1e-3;
            Vector3 before, after, p, v, slope;
            state(near, body.moon, &before, nullptr, t - h);
            state(near, body.moon, &after, nullptr, t + h);
            state(near, body.moon, &p, &v, t);
            VectorSubtract(&after, &before, &slope);
            VectorScale(&slope, 1.0 / (2 * h));
            EXPECT_LT(AngularSeparation(&slope, &v), 1e-6) << body.moon << " " << jd;
            EXPECT_NEAR(VectorLength(&v) / VectorLength(&slope), 1.0, 1e-6) << body.moon << " " << jd;
            if (body.moon) {
                double pv[2][3];
                eraMoon98(t, 0.0, pv);
                const Vector3 erfa = {pv[1][0], pv[1][1], pv[1][2]};
                EXPECT_LT(AngularSeparation(&erfa, &v), 1e-3) << jd;
                EXPECT_NEAR(VectorLength(&v) / VectorLength(&erfa), 1.0, 1e-3) << jd;
            }
        }
}

// A chart takes its planets from series expanded at dates of a fixed grid near its own date (one
// expansion serves many frames of a running clock): at its own date and at light-time dates the
// places must be those of the series summed term by term there, on either side of a grid date.
TEST(SolarSystemSources, PlacesFromSharedExpansionsAgreeWithTheSeriesSummedThere)
{
    for (double first : {2451545.0, 2460676.4166666665}) {
        // Every 37 seconds for 45 minutes: several grid dates for the inner planets, one or none
        // for the outer.
        for (int k = 0; k < 72; k++) {
            CSkyMechanics sky(nullptr);
            sky.setJulianDate(first + k * 37.0 / 86400.0);
            const double t = sky.dynamicalJulianDate();
            for (int body = 1; body <= 8; body++)
                for (double lag : {0.0, 0.002, 0.1}) {
                    Vector3 p, expected;
                    sky.planetPosition(body, &p, nullptr, t - lag);
                    double L, B, R;
                    ASSERT_TRUE(AbridgedPlanetSeries(body, t - lag, &L, &B, &R));
                    Matrix3 frame;
                    sky.eclipticOfDateToJ2000At(t - lag, &frame);
                    SphericalToCartesian(&expected, L, B, R);
                    MatrixTransform(&frame, &expected);
                    // The two sums differ by rounding (each argument B + C t to its last bit, and the sines): some
                    // 1e-13 radian now.
                    EXPECT_LT(AngularSeparation(&p, &expected), 1.5e-13) << body << " " << k << " " << lag;
                    EXPECT_NEAR(VectorLength(&p), R, 1.5e-13 * R) << body << " " << k << " " << lag;
                }
        }
    }
}

}  // namespace
