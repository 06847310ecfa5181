#include "Calendars.h"
#include "Reductions.h"
#include "SatelliteElementSets.h"
#include "SatelliteFlares.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kDeg = 0.017453292519943295;

// The satellite's frame for position (1.1, 0, 0) moving along +y: along = y, normal = z, side = x.
const Vector3 kPosition = {1.1, 0, 0};
const Vector3 kVelocity = {0, 0.07, 0};

Vector3 PanelNormal(double tilt, double azimuth)
{
    // side = x, along = y, orbit normal = z
    return {std::sin(tilt), std::cos(tilt) * std::cos(azimuth), -std::cos(tilt) * std::sin(azimuth)};
}

Vector3 Scaled(const Vector3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

// Turns v by angle about the z axis.
Vector3 TurnedAboutZ(const Vector3& v, double angle)
{
    double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

TEST(SatelliteFlares, PanelReflectionGeometry)
{
    Vector3 n = PanelNormal(kFlarePanelTilt, 0.0);
    // Looking straight at the panel, the mirror shows the direction of its normal.
    Vector3 lineOfSight = Scaled(n, -0.2);
    EXPECT_NEAR(SatellitePanelReflectionAngle(&kPosition, &kVelocity, &lineOfSight, &n, kFlarePanelTilt, 0.0), 0.0,
                1e-7);
    Vector3 sun = TurnedAboutZ(n, 5 * kDeg);
    EXPECT_NEAR(SatellitePanelReflectionAngle(&kPosition, &kVelocity, &lineOfSight, &sun, kFlarePanelTilt, 0.0),
                5 * kDeg, 1e-9);
    // From behind, the panel reflects nothing.
    Vector3 behind = Scaled(n, 0.2);
    EXPECT_EQ(SatellitePanelReflectionAngle(&kPosition, &kVelocity, &behind, &sun, kFlarePanelTilt, 0.0), kPi);
    // Oblique: the line of sight mirrored in the panel's plane.
    Vector3 oblique = {0.3, -0.1, 0.05};
    double d = VectorDot(&oblique, &n);
    Vector3 mirrored = {oblique.x - 2 * d * n.x, oblique.y - 2 * d * n.y, oblique.z - 2 * d * n.z};
    VectorNormalize(&mirrored);
    ASSERT_LT(d, 0.0);
    EXPECT_NEAR(SatellitePanelReflectionAngle(&kPosition, &kVelocity, &oblique, &mirrored, kFlarePanelTilt, 0.0), 0.0,
                1e-7);
}

TEST(SatelliteFlares, BestPanelWinsAndTurnedAwayPanelsNever)
{
    // Panel 1 in front of the observer, panel 0 facing away from it; the Sun where panel 1
    // mirrors the line of sight.
    Vector3 n1 = PanelNormal(kFlarePanelTilt, kFlarePanelAzimuths[1]);
    Vector3 n0 = PanelNormal(kFlarePanelTilt, kFlarePanelAzimuths[0]);
    Vector3 lineOfSight = {n0.x - n1.x, n0.y - n1.y, n0.z - n1.z};
    ASSERT_GT(VectorDot(&lineOfSight, &n0), 0.0);
    ASSERT_LT(VectorDot(&lineOfSight, &n1), 0.0);
    double d = VectorDot(&lineOfSight, &n1);
    Vector3 sun = {lineOfSight.x - 2 * d * n1.x, lineOfSight.y - 2 * d * n1.y, lineOfSight.z - 2 * d * n1.z};
    VectorNormalize(&sun);
    EXPECT_EQ(SatellitePanelReflectionAngle(&kPosition, &kVelocity, &lineOfSight, &sun, kFlarePanelTilt, 0.0), kPi);
    EXPECT_NEAR(SatelliteFlareAngle(&kPosition, &kVelocity, &lineOfSight, &sun), 0.0, 1e-7);
    // All three panels turned away: pi.
    Vector3 up = {0, 0, 0};
    for (double a : kFlarePanelAzimuths) {
        Vector3 n = PanelNormal(kFlarePanelTilt, a);
        up = {up.x + n.x, up.y + n.y, up.z + n.z};
    }
    EXPECT_EQ(SatelliteFlareAngle(&kPosition, &kVelocity, &up, &sun), kPi);
}

TEST(SatelliteFlares, MagnitudeFormula)
{
    EXPECT_NEAR(SatelliteFlareMagnitude(1 * kDeg, 1000.0), -1.9663f, 1e-5);
    EXPECT_NEAR(SatelliteFlareMagnitude(2 * kDeg, 2000.0), 5 * std::log10(2.0) + 2.7091 * std::log(2.0) - 1.9663, 1e-5);
    // Closer to a perfect reflection, brighter.
    EXPECT_LT(SatelliteFlareMagnitude(0.1 * kDeg, 800.0), SatelliteFlareMagnitude(0.5 * kDeg, 800.0));
}

// A test sky: the Sun fixed in space, the observer on the reference ellipsoid.
Vector3 gSun;
void FixedSun(double, Vector3* sun) { *sun = gSun; }
void EllipsoidObserver(double lst, double lat, Vector3* position, Matrix3* horizon)
{
    const double f = 0.0033528131778969143;
    double n = 1.0 / std::sqrt(std::cos(lat) * std::cos(lat) + (1 - f) * (1 - f) * std::sin(lat) * std::sin(lat));
    *position = {n * std::cos(lat) * std::cos(lst), n * std::cos(lat) * std::sin(lst),
                 n * (1 - f) * (1 - f) * std::sin(lat)};
    double rows[3][3] = {{-std::sin(lat) * std::cos(lst), -std::sin(lat) * std::sin(lst), std::cos(lat)},  // north
                         {-std::sin(lst), std::cos(lst), 0},  // east
                         {std::cos(lat) * std::cos(lst), std::cos(lat) * std::sin(lst), std::sin(lat)}};  // zenith
    std::memcpy(horizon->m, rows, sizeof(rows));
}
const SatelliteFlareSky kTestSky = {FixedSun, EllipsoidObserver};

TEST(SatelliteFlares, TestObserverIsTheEnginesObserver)
{
    for (double lat : {-0.9, 0.0, 0.87}) {
        Vector3 mine, engine;
        Matrix3 myHorizon, engineHorizon;
        EllipsoidObserver(1.3, lat, &mine, &myHorizon);
        GeodeticToCartesian(&engine.x, &engine.y, &engine.z, 1.3, lat, 0.0, 1.0, 0.0033528131778969143);
        HorizonMatrix(&engineHorizon, 1, 1.3, lat);
        EXPECT_NEAR(VectorDistance(&mine, &engine), 0.0, 1e-12);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_NEAR(myHorizon[r][c], engineHorizon[r][c], 1e-12) << r << c;
    }
}

// A low polar orbit like those of flaring communication satellites (86.4 degrees, 14.34 rev/day).
SatelliteElements FlaringSatellite()
{
    SatelliteElements el = MakeSatelliteElements(2460000.5, 86.4, 120.0, 0.0002, 90.0, 10.0, 14.34, 1.0e-5);
    std::strcpy(el.name, "TEST FLARER WITH A NAME LONGER THAN THIRTY-ONE");
    el.catalogueNumber = 24793;
    return el;
}

// The satellite, its velocity and the line of sight from the observer, with the observer's horizon.
struct Sighting {
    Vector3 position, velocity, lineOfSight;
    Matrix3 horizon;
};

Sighting See(const SatelliteElements& el, double lon, double lat, double jd)
{
    Sighting s{};
    SGP4State state{};
    double p[3], v[3];
    SGP4Propagate(&el, p, v, &state, (jd - el.epoch) * 1440.0);
    s.position = {p[0], p[1], p[2]};
    s.velocity = {v[0], v[1], v[2]};
    Vector3 observer;
    EllipsoidObserver(LocalSiderealTime(jd, lon), lat, &observer, &s.horizon);
    VectorSubtract(&s.position, &observer, &s.lineOfSight);
    return s;
}

struct Observation {
    double jd;
    Vector3 lineOfSight, mirrored, position;
    double elevation;
    bool inShadow;  // for a Sun along the mirrored line of sight
};

// The satellite seen from the observer at jd, and where panel 0 mirrors the line of sight.
Observation Observe(const SatelliteElements& el, double lon, double lat, double jd)
{
    Observation o{};
    o.jd = jd;
    Sighting seen = See(el, lon, lat, jd);
    o.position = seen.position;
    o.lineOfSight = seen.lineOfSight;
    const Vector3& velocity = seen.velocity;
    const Matrix3& horizon = seen.horizon;
    Vector3 u = o.lineOfSight;
    VectorNormalize(&u);
    o.elevation = std::asin(u.x * horizon[2][0] + u.y * horizon[2][1] + u.z * horizon[2][2]);
    // Mirror in panel 0.
    Vector3 along = velocity, normal, side;
    VectorNormalize(&along);
    VectorCross(&o.position, &velocity, &normal);
    VectorNormalize(&normal);
    VectorCross(&along, &normal, &side);
    Vector3 n = {std::sin(kFlarePanelTilt) * side.x + std::cos(kFlarePanelTilt) * along.x,
                 std::sin(kFlarePanelTilt) * side.y + std::cos(kFlarePanelTilt) * along.y,
                 std::sin(kFlarePanelTilt) * side.z + std::cos(kFlarePanelTilt) * along.z};
    double d = VectorDot(&o.lineOfSight, &n);
    o.mirrored = {o.lineOfSight.x - 2 * d * n.x, o.lineOfSight.y - 2 * d * n.y, o.lineOfSight.z - 2 * d * n.z};
    VectorNormalize(&o.mirrored);
    // Earth's shadow for that Sun: the Sun hidden behind the Earth's disc seen from the satellite.
    Vector3 down = {-o.position.x, -o.position.y, -o.position.z};
    VectorNormalize(&down);
    o.inShadow = d < 0 && AngularSeparation(&down, &o.mirrored) < std::asin(1.0 / VectorLength(&o.position));
    double sunAltitude =
        std::asin(o.mirrored.x * horizon[2][0] + o.mirrored.y * horizon[2][1] + o.mirrored.z * horizon[2][2]);
    if (d >= 0 || sunAltitude > -8 * kDeg) o.elevation = -1;  // not a usable night-time flare
    return o;
}

// The first instant after start when the satellite stands above 20 degrees and a Sun placed along
// panel 0's mirrored line of sight would be below -8 degrees, in or out of the Earth's shadow.
Observation FindGeometry(const SatelliteElements& el, double lon, double lat, bool inShadow)
{
    for (double jd = el.epoch; jd < el.epoch + 5; jd += 10.0 / 86400) {
        Observation o = Observe(el, lon, lat, jd);
        if (o.elevation > 20 * kDeg && o.inShadow == inShadow) return o;
    }
    return Observation{};
}

const double kLon = 10 * kDeg, kLat = 50 * kDeg;

// A flaring satellite and an instant when it stands high over the observer at night, with the
// Sun placed where panel 0 mirrors the line of sight.
class FlareGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        el = FlaringSatellite();
        o = FindGeometry(el, kLon, kLat, false);
        ASSERT_GT(o.jd, 0.0);
        gSun = o.mirrored;
    }
    SatelliteElements el{};
    Observation o{};
};

TEST_F(FlareGeometry, SearchFindsTheBrightestSample)
{
    SatelliteFlare flares[4];
    int n = FindSatelliteFlaresWithSky(&kTestSky, &el, 4, flares, kLon, kLat, -6 * kDeg, 6 * kDeg, 2.0,
                                       o.jd - 300.0 / 86400, o.jd + 300.0 / 86400);
    ASSERT_EQ(n, 1);
    const SatelliteFlare& f = flares[0];
    EXPECT_NEAR((f.julianDate - o.jd) * 86400, 0.0, 1.5);
    EXPECT_LT(f.reflectionAngle, 0.2 * kDeg);
    EXPECT_STREQ(f.name, "TEST FLARER WITH A NAME LONGER ");  // 31 characters and the terminator
    EXPECT_EQ(f.catalogueNumber, 24793);
    EXPECT_NEAR(f.elevation, o.elevation, 0.01);
    EXPECT_NEAR(f.range, VectorLength(&o.lineOfSight), 0.01);
    EXPECT_NEAR(f.magnitude, SatelliteFlareMagnitude(f.reflectionAngle, f.range * 6378.14), 1e-6);
    // Azimuth from the horizon frame: north through east.
    Sighting atFlare = See(el, kLon, kLat, f.julianDate);
    MatrixTransform(&atFlare.horizon, &atFlare.lineOfSight);
    EXPECT_NEAR(f.azimuth, Atan2Positive(atFlare.lineOfSight.y, atFlare.lineOfSight.x), 1e-9);
    // The samples a second before and after are no brighter.
    for (double dt : {-1.0, 1.0}) {
        Sighting s = See(el, kLon, kLat, f.julianDate + dt / 86400);
        double a = SatelliteFlareAngle(&s.position, &s.velocity, &s.lineOfSight, &gSun);
        EXPECT_GE(SatelliteFlareMagnitude(a, VectorLength(&s.lineOfSight) * 6378.14), f.magnitude) << dt;
    }
}

TEST_F(FlareGeometry, FlareWhoseNextSampleIsTooFaintIsStillCounted)
{
    // With the faintest magnitude at the peak's own, the sample after the peak is already too
    // faint; the flare found must still be counted.
    SatelliteFlare flares[2];
    double start = o.jd - 300.0 / 86400, end = o.jd + 300.0 / 86400;
    ASSERT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 2, flares, kLon, kLat, -6 * kDeg, 6 * kDeg, 2.0, start, end),
              1);
    double peak = flares[0].magnitude;
    ASSERT_EQ(
        FindSatelliteFlaresWithSky(&kTestSky, &el, 2, flares, kLon, kLat, -6 * kDeg, 6 * kDeg, peak + 1e-4, start, end),
        1);
    EXPECT_EQ(flares[0].magnitude, static_cast<float>(peak));
}

TEST_F(FlareGeometry, ReflectionsBeyondTenDegreesAreIgnored)
{
    // Turn the Sun away from the mirrored line of sight about the orbit normal's direction.
    Vector3 axis;
    VectorCross(&o.mirrored, &o.position, &axis);
    VectorNormalize(&axis);
    double a = 12 * kDeg;
    Vector3 cross;
    VectorCross(&axis, &o.mirrored, &cross);
    gSun = {o.mirrored.x * std::cos(a) + cross.x * std::sin(a), o.mirrored.y * std::cos(a) + cross.y * std::sin(a),
            o.mirrored.z * std::cos(a) + cross.z * std::sin(a)};
    // Over the few seconds searched, no panel comes within 10 degrees.
    const double start = o.jd - 5.0 / 86400, end = o.jd + 5.0 / 86400;
    for (double jd = start; jd <= end; jd += 1.0 / 86400) {
        Sighting s = See(el, kLon, kLat, jd);
        ASSERT_GT(SatelliteFlareAngle(&s.position, &s.velocity, &s.lineOfSight, &gSun), 10 * kDeg);
    }
    SatelliteFlare flares[4];
    EXPECT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 4, flares, kLon, kLat, -6 * kDeg, 6 * kDeg, 10.0, start, end),
              0);
}

TEST(SatelliteFlares, NoFlaresInTheEarthsShadowOrInDaylight)
{
    SatelliteElements el = FlaringSatellite();
    SatelliteFlare flares[4];
    // A perfect mirror geometry, but the satellite itself is in the Earth's shadow.
    Observation shadowed = FindGeometry(el, kLon, kLat, true);
    ASSERT_GT(shadowed.jd, 0.0);
    gSun = shadowed.mirrored;
    EXPECT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 4, flares, kLon, kLat, -6 * kDeg, 6 * kDeg, 10.0,
                                         shadowed.jd - 20.0 / 86400, shadowed.jd + 20.0 / 86400),
              0);
    // At the north pole with the Sun at declination +20 degrees the Sun never sets.
    gSun = {std::cos(20 * kDeg), 0, std::sin(20 * kDeg)};
    EXPECT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 4, flares, 0.0, 90 * kDeg, -6 * kDeg, 0.0, 10.0, el.epoch,
                                         el.epoch + 2),
              0);
}

TEST(SatelliteFlares, EmptyRangeOrNoRoomWritesNothing)
{
    SatelliteElements el = FlaringSatellite();
    SatelliteFlare flare;
    std::memset(&flare, 0x5A, sizeof(flare));
    SatelliteFlare untouched = flare;
    EXPECT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 1, &flare, 0, 0, 0, 0, 0, el.epoch + 1, el.epoch + 1), 0);
    EXPECT_EQ(FindSatelliteFlaresWithSky(&kTestSky, &el, 0, &flare, 0, 0, 0, 0, 0, el.epoch, el.epoch + 1), 0);
    EXPECT_EQ(std::memcmp(&flare, &untouched, sizeof(flare)), 0);
}

TEST(SatelliteFlares, EngineSearchFindsTwilightFlaresOnly)
{
    // A week from a high northern site with the engine's Sun and observer: every flare found lies
    // within the limits, and the Sun, taken from ERFA's Earth ephemeris, is below the horizon.
    SatelliteElements el = FlaringSatellite();
    const double lon = 200 * kDeg, lat = 65 * kDeg;
    SatelliteFlare flares[16];
    int n = FindSatelliteFlares(&el, 16, flares, lon, lat, -6 * kDeg, 6 * kDeg, 6.0, el.epoch, el.epoch + 7);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) {
        const SatelliteFlare& f = flares[i];
        EXPECT_LE(f.magnitude, 6.0f);
        EXPECT_GE(f.elevation, 6 * kDeg);
        EXPECT_LE(f.reflectionAngle, 10 * kDeg);
        EXPECT_GE(f.julianDate, el.epoch);
        EXPECT_LT(f.julianDate, el.epoch + 7);
        if (i > 0) {
            EXPECT_GT(f.julianDate, flares[i - 1].julianDate);
        }
        double heliocentric[2][3], barycentric[2][3];
        eraEpv00(f.julianDate + DeltaT(0, f.julianDate) / kSecondsPerDay, 0.0, heliocentric, barycentric);
        Vector3 sun = {-heliocentric[0][0], -heliocentric[0][1], -heliocentric[0][2]};
        VectorNormalize(&sun);
        Vector3 observer;
        Matrix3 horizon;
        EllipsoidObserver(LocalSiderealTime(f.julianDate, lon), lat, &observer, &horizon);
        Vector3 zenith = {horizon[2][0], horizon[2][1], horizon[2][2]};
        EXPECT_LT(std::asin(VectorDot(&sun, &zenith)), -5.5 * kDeg) << f.julianDate;
    }
}

}  // namespace
