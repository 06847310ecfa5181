// Earth satellites through the mechanics against an independent reduction of the same propagator
// output with ERFA: the orbit model's true-equator, mean-equinox vectors carried to the celestial
// frame with ERFA's IAU 2006/2000A precession-nutation and equation of the equinoxes, seen from
// the observer's place on the Earth turned by ERFA's apparent sidereal time, with light time and
// aberration done in the barycentric frame.
#include "CSatellite.h"
#include "CSkyMechanics.h"
#include "ObjectRoundTrip.h"
#include "SatelliteElementSets.h"
#include "SkyObjects.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kKmPerEarthRadius = 6378.135;
constexpr double kAUKm = 149597870.0;
constexpr double kLightDayAU = 173.1446326846693;
// The observer's ellipsoid of the mechanics (6378.14 km, 1/298.257), so that both sides stand at
// the same place.
constexpr double kEquatorMetres = 6378140.0;
constexpr double kFlattening = 1.0 / 298.257;
constexpr double kEarthTurnRadPerSecond = 7.292115e-5;

struct Site {
    double lon, lat, height;  // radians, radians, metres
};

// The ERFA frames of one instant: GCRS to true equator and equinox of date, and the apparent
// sidereal time.
struct ErfaFrames {
    double rbpn[3][3];
    double ee;
    double gast;
};

ErfaFrames FramesAt(double ut, double tt)
{
    ErfaFrames f;
    double dpsi, deps, epsa, rb[3][3], rp[3][3], rbp[3][3], rn[3][3];
    eraPn06a(tt, 0.0, &dpsi, &deps, &epsa, rb, rp, rbp, rn, f.rbpn);
    f.ee = eraEe06a(tt, 0.0);
    f.gast = eraGst06a(ut, 0.0, tt, 0.0);
    return f;
}

// Model output (Earth radii, true equator and mean equinox) to GCRS kilometres: the true right
// ascension of date is the model's plus the equation of the equinoxes.
void TemeToGcrs(ErfaFrames f, double teme[3], double gcrs[3])
{
    double r[3][3], tod[3];
    eraIr(r);
    eraRz(-f.ee, r);
    eraRxp(r, teme, tod);
    eraTrxp(f.rbpn, tod, gcrs);
    for (int k = 0; k < 3; k++) gcrs[k] *= kKmPerEarthRadius;
}

// The observer's GCRS position (km) and velocity (km/s) on the turning Earth, polar motion aside.
void ObserverGcrs(ErfaFrames f, const Site& site, double position[3], double velocity[3])
{
    double itrs[3], c2t[3][3], identity[3][3];
    eraGd2gce(kEquatorMetres, kFlattening, site.lon, site.lat, site.height, itrs);
    eraIr(identity);
    eraC2teqx(f.rbpn, f.gast, identity, c2t);
    double turning[3] = {-kEarthTurnRadPerSecond * itrs[1], kEarthTurnRadPerSecond * itrs[0], 0.0};
    eraTrxp(c2t, itrs, position);
    eraTrxp(c2t, turning, velocity);
    for (int k = 0; k < 3; k++) {
        position[k] /= 1000.0;
        velocity[k] /= 1000.0;
    }
}

struct Propagator {
    SatelliteElements elements;
    double epochJD;  // the element epoch as a Julian date (UT)
    bool deep;

    // Model output in Earth radii at a UT Julian date.
    void at(double ut, double r[3]) const
    {
        double v[3];
        const double minutes = (ut - epochJD) * 1440.0;
        if (deep) {
            SDP4State state{};
            SDP4Propagate(&elements, r, v, &state, minutes);
        } else {
            SGP4State state{};
            SGP4Propagate(&elements, r, v, &state, minutes);
        }
    }
};

// Apparent azimuth and elevation of the satellite from the site at UT ut and TT tt: the satellite
// at the emission time and the observer at reception, both barycentric, then aberration by the
// observer's barycentric velocity.
void ErfaTopocentric(const Propagator& sat, const Site& site, double ut, double tt, double* az, double* el)
{
    ErfaFrames f = FramesAt(ut, tt);
    double pvh[2][3], pvb[2][3], obs[3], obsVelocity[3];
    eraEpv00(tt, 0.0, pvh, pvb);
    ObserverGcrs(f, site, obs, obsVelocity);

    double p[3] = {0, 0, 0}, tau = 0.0;  // p: observer to satellite, km; tau: days
    for (int pass = 0; pass < 3; pass++) {
        double teme[3], gcrs[3];
        sat.at(ut - tau, teme);
        TemeToGcrs(f, teme, gcrs);  // the frames turn by nothing that counts in milliseconds
        for (int k = 0; k < 3; k++) p[k] = gcrs[k] - pvb[1][k] * kAUKm * tau - obs[k];
        tau = eraPm(p) / kAUKm / kLightDayAU;
    }
    double u[3], distance, v[3], apparent[3];
    eraPn(p, &distance, u);
    for (int k = 0; k < 3; k++) v[k] = (pvb[1][k] + obsVelocity[k] * 86400.0 / kAUKm) / kLightDayAU;
    eraAb(u, v, eraPm(pvh[0]), sqrt(1.0 - eraPdp(v, v)), apparent);

    double ofDate[3], ra, dec;
    eraRxp(f.rbpn, apparent, ofDate);
    eraC2s(ofDate, &ra, &dec);
    eraHd2ae(f.gast + site.lon - ra, dec, site.lat, az, el);
}

// The angle between two horizon directions given as azimuth and elevation.
double HorizonSeparation(double az1, double el1, double az2, double el2) { return eraSeps(az1, el1, az2, el2); }

// 1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927
// 2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537
SatelliteElements Station(double epoch)
{
    return MakeSatelliteElements(epoch, 51.6416, 247.4627, 0.0006703, 130.5360, 325.0288, 15.72125391, -0.11606e-4);
}
// 2008 day 264.51782528: 2008 January 0.0 is JD 2454465.5.
constexpr double kStationEpochJD = 2454465.5 + 264.51782528;

// 1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814  (Molniya 1-36)
// 2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380
SatelliteElements Molniya(double epoch)
{
    return MakeSatelliteElements(epoch, 64.5968, 349.3786, 0.7069051, 270.0229, 16.3320, 2.00813614, 0.1e-3);
}
constexpr double kMolniyaEpochJD = 2453735.5 + 176.56157475;

struct PassCase {
    const char* label;
    SatelliteElements elements;
    double epochJD;
    Site site;
    double manualDeltaTSeconds;  // 0: the automatic delta T
    bool epochJ2000;  // charts referred to J2000 rather than the date
};

}  // namespace

TEST(SatellitePlaces, AzimuthAndElevationOverPassesAgreeWithErfa)
{
    const Site boulder = {-105.2705 * kDegToRad, 40.0150 * kDegToRad, 1655.0};
    const Site helsinki = {24.9384 * kDegToRad, 60.1699 * kDegToRad, 20.0};
    const PassCase cases[] = {
        // The element epoch written as a Julian date and as the two-line form's year and day.
        {"station, Julian-date epoch", Station(kStationEpochJD), kStationEpochJD, boulder, 0, false},
        {"station, year-day epoch", Station(8264.51782528), kStationEpochJD, boulder, 0, false},
        // A delta T set by hand, and a chart referred to J2000.
        {"station, manual delta T", Station(8264.51782528), kStationEpochJD, boulder, 120.0, false},
        {"station, J2000 chart", Station(kStationEpochJD), kStationEpochJD, boulder, 0, true},
        {"Molniya, year-day epoch", Molniya(6176.56157475), kMolniyaEpochJD, helsinki, 0, false},
        {"Molniya, J2000 chart", Molniya(kMolniyaEpochJD), kMolniyaEpochJD, helsinki, 0, true},
    };
    // A day from the epoch, every two minutes; the samples above the horizon are compared.
    for (const PassCase& c : cases) {
        const Propagator oracle = {c.elements, c.epochJD, SGP4IsDeepSpace(&c.elements)};
        CSkyMechanics sky(nullptr);
        sky.setLocation(c.site.lon, c.site.lat, c.site.height);
        if (c.manualDeltaTSeconds != 0) sky.setDeltaT(false, c.manualDeltaTSeconds / 86400.0);
        if (c.epochJ2000) sky.setPrecession(false, true, kJ2000);
        ObjectPtr object = MakeObject(35);
        AsSatellite(object.get())->setElements(&c.elements);

        int above = 0;
        for (double minute = 0; minute < 1440; minute += 2) {
            const double ut = c.epochJD + minute / 1440.0;
            sky.setJulianDate(ut);
            double az, el;
            ErfaTopocentric(oracle, c.site, ut, sky.dynamicalJulianDate(), &az, &el);
            if (el < 0) continue;
            above++;
            sky.computeObject(object.get());
            double p[3];
            object->getPosition(p);
            Vector3 direction = {p[0], p[1], p[2]}, horizon;
            sky.fundamentalToHorizon(&direction, &horizon);
            double engineAz, engineEl, r;
            CartesianToSpherical(&horizon, &engineAz, &engineEl, &r);
            const double separation = HorizonSeparation(engineAz, engineEl, az, el) * kRadToArcsec;
            EXPECT_LT(separation, 0.25) << c.label << " minute " << minute << " az " << az / kDegToRad << " el "
                                        << el / kDegToRad;
        }
        EXPECT_GT(above, 4) << c.label;
    }
}

TEST(SatellitePlaces, GeocentricStateFollowsThePublishedVerificationRun)
{
    // Satellite 00005 of the published verification run of the revised models (Vallado,
    // Crawford, Hujsak and Kelso 2006), its epoch in the two-line form:
    // 1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753
    // 2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667
    // The run's vectors (km, true equator and mean equinox) are carried to J2000 with ERFA. The
    // revision changed the models' constants, so the two agree to some ten metres.
    const SatelliteElements elements =
        MakeSatelliteElements(179.78495062, 34.2682, 348.7242, 0.1859667, 331.7664, 19.3264, 10.82419157, 0.28098e-4);
    const double epochJD = 2451722.5 + 0.78495062;
    const struct {
        double minutes, r[3];
    } printed[] = {
        {0, {7022.46529266, -1400.08296755, 0.03995155}},
        {360, {-7154.03120202, -3783.17682504, -3536.19412294}},
        {720, {-7134.59340119, 6531.68641334, 3260.27186483}},
        {1440, {-938.55923943, -6268.18748831, -4294.02924751}},
    };
    ObjectPtr object = MakeObject(35);
    CSatellite* satellite = AsSatellite(object.get());
    satellite->setElements(&elements);
    CSkyMechanics sky(nullptr);
    for (const auto& p : printed) {
        const double ut = epochJD + p.minutes / 1440.0;
        sky.setJulianDate(ut);
        Vector3 pos, vel;
        sky.satelliteState(satellite, &pos, &vel, sky.dynamicalJulianDate());
        double teme[3], gcrs[3];
        for (int k = 0; k < 3; k++) teme[k] = p.r[k] / kKmPerEarthRadius;
        TemeToGcrs(FramesAt(ut, sky.dynamicalJulianDate()), teme, gcrs);
        const double dx = pos.x * kAUKm - gcrs[0], dy = pos.y * kAUKm - gcrs[1], dz = pos.z * kAUKm - gcrs[2];
        EXPECT_LT(sqrt(dx * dx + dy * dy + dz * dz), 0.03) << p.minutes;
    }
}
