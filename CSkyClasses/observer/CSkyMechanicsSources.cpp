// The heliocentric state of the Sun, the planets, the Moon and the moons of the planets: from the
// open DE file, else the SPK file of the date, else the analytic theories, which always answer.
#include "CSkyMechanics.h"

#include "LunarTheory.h"
#include "MinorBodyOrbits.h"
#include "Photometry.h"
#include "PlanetaryTheories.h"
#include "PlanetSatellites.h"
#include "Reductions.h"
#include "SPKEphemeris.h"

#include <cmath>
#include <limits>

namespace {

// The Sun's and the Earth's numbers in the ephemeris files, and the solar-system barycentre.
constexpr int kFileSun = 10;
constexpr int kFileMoon = 10;
constexpr int kFileSunCentre = 11;
constexpr int kFileBarycentre = 0;
constexpr int kFileEarth = 399;
constexpr int kFileMoonBody = 301;
constexpr int kEarthBodyCSkyMechanicsSources = 3;
constexpr int kMoonBody = 301;
constexpr int kPlutoBody = 9;
constexpr int kCharonBody = 901;
// Charon's share of the Pluto-Charon barycentric offset.
constexpr double kCharonMassFraction = 0.09917613525438287;
// The general precession in longitude, radians per day (5028.796195" a Julian century): the rate at
// which longitudes of date grow with the equinox's motion alone, which a velocity in a fixed frame
// leaves out.
constexpr double kPrecessionInLongitudePerDay = 5028.796195 * kArcsecToRad / 36525.0;
// The lunar series' light-time term in the Moon's mean longitude, radians (0.70").
constexpr double kLunarSeriesLightTime = 0.70 * kArcsecToRad;
// How far from the chart's date the Moon's and Pluto's places follow from their series' values and
// first and second derivatives at the chart's date, days: beyond the light time of each (1.3 s,
// under 7 hours). The third-order terms left out stay below 1e-15 radian for the Moon (some 0.003
// radian a day cubed over 8.6 s) and 1e-14 radian and AU for Pluto over half a day.
constexpr double kMoonNearChartDays = 1e-4;
constexpr double kPlutoNearChartDays = 0.5;

void ScaleState(Vector3* pos, Vector3* vel, double s)
{
    VectorScale(pos, s);
    if (vel) VectorScale(vel, s);
}

}  // namespace

bool CSkyMechanics::seriesNearChart(SeriesMotion* memo, SeriesWithDerivatives series, double reachDays, double t,
                                    double* lon, double* lat, double* r, double rates[3])
{
    const double chart = dynamicalJulianDate_, h = t - chart;
    if (!(fabs(h) <= reachDays)) return false;
    if (memo->date != chart) {
        series(chart, &memo->lon, &memo->lat, &memo->r, memo->derivatives);
        memo->date = chart;
    }
    const double* d = memo->derivatives;
    *lon = memo->lon + h * (d[0] + 0.5 * h * d[3]);
    *lat = memo->lat + h * (d[1] + 0.5 * h * d[4]);
    *r = memo->r + h * (d[2] + 0.5 * h * d[5]);
    for (int k = 0; k < 3; k++) rates[k] = d[k] + h * d[k + 3];
    return true;
}

void CSkyMechanics::planetPosition(int body, Vector3* pos, Vector3* vel, double t)
{
    if (body < 0 || body > 9) {
        computePlanetPosition(body, pos, vel, t);
        return;
    }
    if (memoSPKGeneration_ != SPKTableGeneration()) forgetPlanetStates();
    PlanetStateMemo& memo = planetMemo_[body];
    if (memo.date != t || (vel && !memo.withVelocity)) {
        computePlanetPosition(body, &memo.position, vel ? &memo.velocity : nullptr, t);
        memo.date = t;
        memo.withVelocity = vel != nullptr;
    }
    *pos = memo.position;
    if (vel) *vel = memo.velocity;
}

void CSkyMechanics::forgetPlanetStates()
{
    for (PlanetStateMemo& memo : planetMemo_) memo = PlanetStateMemo{};
    memoSPKGeneration_ = SPKTableGeneration();
}

bool CSkyMechanics::planetSeries(int planet, double t, double* L, double* B, double* R, double rates[3])
{
    // Every date takes the same path whatever was asked before, decided by the chart's date and the
    // date asked alone: from the expansion at the planet's anchor date nearest the chart's date
    // (shared by the frames of a running clock), else from the expansion at the chart's date, else
    // from the series themselves.
    const double chart = dynamicalJulianDate_;
    const double anchor = PlanetSeriesAnchor(planet, chart);
    if (PlanetSeriesReaches(planet, anchor, t)) {
        PlanetSeriesExpansion& shared = anchorExpansion_[planet - 1];
        if ((shared.planet == planet && shared.jd == anchor) ||
            ExpandPlanetSeries(planet, anchor, &shared, nullptr, nullptr, nullptr)) {
            PlanetSeriesNear(shared, t, L, B, R, rates);
            return true;
        }
    }
    PlanetSeriesExpansion& expansion = seriesExpansion_[planet - 1];
    const bool expanded = expansion.planet == planet && expansion.jd == chart;
    if ((t == chart || PlanetSeriesReaches(planet, chart, t)) &&
        (expanded || ExpandPlanetSeries(planet, chart, &expansion, nullptr, nullptr, nullptr))) {
        PlanetSeriesNear(expansion, t, L, B, R, rates);
        return true;
    }
    if (rates) rates[0] = std::numeric_limits<double>::quiet_NaN();
    return AbridgedPlanetSeries(planet, t, L, B, R);
}

void CSkyMechanics::computePlanetPosition(int body, Vector3* pos, Vector3* vel, double t)
{
    *pos = {0, 0, 0};
    if (vel) *vel = {0, 0, 0};
    if (body == 0) return;

    bool fromFile = false;
    if (deEphemeris_) {
        fromFile = deState(body, kFileSunCentre, t, pos, vel);
    } else {
        // The Earth is the Earth-Moon barycentre plus the Earth's offset from it.
        Vector3 sun, sunVelocity, earth, earthVelocity;
        Vector3* earthVelocityOut = vel ? &earthVelocity : nullptr;
        fromFile = spkState(body, kFileBarycentre, t, pos, vel) &&
                   (body != kEarthBodyCSkyMechanicsSources ||
                    spkState(kFileEarth, kEarthBodyCSkyMechanicsSources, t, &earth, earthVelocityOut)) &&
                   spkState(kFileSun, kFileBarycentre, t, &sun, vel ? &sunVelocity : nullptr);
        if (fromFile) {
            if (body == kEarthBodyCSkyMechanicsSources) {
                VectorAdd(pos, &earth, pos);
                if (vel) VectorAdd(vel, &earthVelocity, vel);
            }
            VectorSubtract(pos, &sun, pos);
            if (vel) VectorSubtract(vel, &sunVelocity, vel);
            ScaleState(pos, vel, kAUPerKm);
        }
    }

    if (fromFile) {
        // The files give the Pluto system's barycentre: move to Pluto itself.
        if (body == kPlutoBody) {
            Vector3 charon = {0, 0, 0}, charonVelocity = {0, 0, 0};
            if (planetMoonState(kCharonBody, kPlutoBody, &charon, vel ? &charonVelocity : nullptr, t)) {
                VectorScaleAdd(&charon, pos, pos, -kCharonMassFraction);
                if (vel) VectorScaleAdd(&charonVelocity, vel, vel, -kCharonMassFraction);
            }
        }
        return;
    }

    *pos = {0, 0, 0};
    // The Earth's velocity from its own series; another planet's from the rates of its series where
    // an expansion gives them, else from its mean orbit.
    const bool earth = body == kEarthBodyCSkyMechanicsSources;
    if (vel) {
        *vel = {0, 0, 0};
        if (earth) EarthVelocity(&vel->x, &vel->y, &vel->z, t);
    }
    double L, B, R, rates[3];
    const bool series = body >= 1 && body <= 8 && planetSeries(body, t, &L, &B, &R, vel && !earth ? rates : nullptr);
    // Pluto near the chart's date from its series' value and rates there; its velocity too.
    const bool pluto = body == kPlutoBody && PlutoSeriesCovers(t);
    const bool plutoNear =
        pluto && PlutoSeriesCovers(dynamicalJulianDate_) &&
        seriesNearChart(&plutoSeries_, PlutoSeriesPosition, kPlutoNearChartDays, t, &L, &B, &R, rates);
    const bool seriesRates = (series && vel && !earth && !std::isnan(rates[0])) || plutoNear;
    if (vel && !earth && !seriesRates) planetElementsState(body, nullptr, vel, t);
    if (series) {
        // The series are referred to the ecliptic of the date asked for, not the chart's.
        Matrix3 eclipticOfDate;
        eclipticOfDateToJ2000At(t, &eclipticOfDate);
        if (seriesRates) {
            // The rates of date less the frame's own turning, mostly the equinox's precession.
            SphericalStateToCartesian(&pos->x, &pos->y, &pos->z, &vel->x, &vel->y, &vel->z, L, B, R,
                                      rates[0] - kPrecessionInLongitudePerDay, rates[1], rates[2]);
            MatrixTransform(&eclipticOfDate, vel);
        } else {
            SphericalToCartesian(pos, L, B, R);
        }
        MatrixTransform(&eclipticOfDate, pos);
    } else if (pluto) {
        if (!plutoNear) PlutoSeriesPosition(t, &L, &B, &R);
        if (vel && plutoNear) {
            SphericalStateToCartesian(&pos->x, &pos->y, &pos->z, &vel->x, &vel->y, &vel->z, L, B, R, rates[0], rates[1],
                                      rates[2]);
            MatrixTransform(&eclipticJ2000ToJ2000_, vel);
        } else {
            SphericalToCartesian(pos, L, B, R);
        }
        MatrixTransform(&eclipticJ2000ToJ2000_, pos);
    } else if (body == kPlutoBody) {
        planetElementsState(body, pos, nullptr, t);
    }
}

void CSkyMechanics::moonState(Vector3* pos, Vector3* vel, double t)
{
    if (vel) *vel = {0, 0, 0};
    if (deEphemeris_) {
        if (deState(kFileMoon, kEarthBodyCSkyMechanicsSources, t, pos, vel)) return;
    } else {
        Vector3 earth, earthVelocity;
        if (spkState(kFileMoonBody, kEarthBodyCSkyMechanicsSources, t, pos, vel) &&
            spkState(kFileEarth, kEarthBodyCSkyMechanicsSources, t, &earth, vel ? &earthVelocity : nullptr)) {
            VectorSubtract(pos, &earth, pos);
            if (vel) VectorSubtract(vel, &earthVelocity, vel);
            ScaleState(pos, vel, kAUPerKm);
            return;
        }
    }

    // Near the chart's date (its light-time date) from the series' value and rates there, the
    // velocity from those rates; elsewhere the series at the date, the velocity from the mean orbit.
    double lon, lat, distance, rates[3];
    const bool near =
        seriesNearChart(&moonSeries_, StandardMoonPosition, kMoonNearChartDays, t, &lon, &lat, &distance, rates);
    if (!near) {
        if (vel) moonElementsState(vel, t);
        StandardMoonPosition(t, &lon, &lat, &distance);
    }
    // The series' mean longitude includes the constant effect of the light time from the Moon
    // (-0.70"). Without it the series gives the Moon's place at t, as the ephemeris files do, and
    // the light-time step of the pipeline counts the lag once.
    lon += kLunarSeriesLightTime;
    Matrix3 eclipticOfDate;
    eclipticOfDateToJ2000At(t, &eclipticOfDate);
    if (vel && near) {
        // The rates of date less the frame's own turning, as for the planets.
        SphericalStateToCartesian(&pos->x, &pos->y, &pos->z, &vel->x, &vel->y, &vel->z, lon, lat,
                                  distance / kEarthRadiiPerAU, rates[0] - kPrecessionInLongitudePerDay, rates[1],
                                  rates[2] / kEarthRadiiPerAU);
        MatrixTransform(&eclipticOfDate, vel);
    } else {
        SphericalToCartesian(pos, lon, lat, distance / kEarthRadiiPerAU);
    }
    MatrixTransform(&eclipticOfDate, pos);
}

void CSkyMechanics::primaryState(int primary, Vector3* pos, Vector3* vel, double t)
{
    *pos = {0, 0, 0};
    if (vel) *vel = {0, 0, 0};
    if (primary == kMoonBody) {
        Vector3 earth, earthVelocity;
        moonState(pos, vel, t);
        planetPosition(kEarthBodyCSkyMechanicsSources, &earth, vel ? &earthVelocity : nullptr, t);
        VectorAdd(pos, &earth, pos);
        if (vel) VectorAdd(vel, &earthVelocity, vel);
    } else if (primary >= 1 && primary <= 9) {
        planetPosition(primary, pos, vel, t);
    }
}

void CSkyMechanics::bodyOwnState(int type, int body, int primary, Vector3* pos, Vector3* vel, double t)
{
    *pos = {0, 0, 0};
    if (vel) *vel = {0, 0, 0};
    if (type == 30) {
        planetPosition(body, pos, vel, t);
    } else if (type == 31) {
        if (primary == kEarthBodyCSkyMechanicsSources)
            moonState(pos, vel, t);
        else if (primary >= 4 && primary <= 9)
            planetMoonState(body, primary, pos, vel, t);
    }
}

void CSkyMechanics::addPrimaryState(int type, int primary, Vector3* pos, Vector3* vel, const Vector3* P,
                                    const Vector3* V, double t)
{
    const bool withVelocity = vel && type != 32;  // a spacecraft's trajectory is heliocentric in velocity
    if (P && V) {
        VectorAdd(pos, P, pos);
        if (withVelocity) VectorAdd(vel, V, vel);
        return;
    }
    Vector3 primaryPosition, primaryVelocity;
    primaryState(primary, &primaryPosition, withVelocity && !V ? &primaryVelocity : nullptr, t);
    if (!P) VectorAdd(pos, &primaryPosition, pos);
    if (withVelocity && !V) VectorAdd(vel, &primaryVelocity, vel);
}

void CSkyMechanics::bodyHeliocentricState(int type, int body, int primary, Vector3* pos, Vector3* vel, const Vector3* P,
                                          const Vector3* V, double t)
{
    bodyOwnState(type, body, primary, pos, vel, t);
    addPrimaryState(type, primary, pos, vel, P, V, t);
}

void CSkyMechanics::bodyApparentPlace(int type, int body, int primary, const Vector3* P, const Vector3* V,
                                      BodyPlace* place)
{
    const double t = dynamicalJulianDate_;
    // With light time the first state serves only for the distance, without velocity.
    bodyHeliocentricState(type, body, primary, &place->position, lightTimeOn_ ? nullptr : &place->velocity, P, V, t);
    if (lightTimeOn_) {
        const double d = VectorDistance(&place->position, &observerPosition_);
        bodyHeliocentricState(type, body, primary, &place->position, &place->velocity, nullptr, nullptr,
                              t - kLightDaysPerAU * d);
    }
    place->distance = apparentDirection(&place->position, &place->direction);
    apparentDirection(&place->velocity, &place->secondVector);
}

double CSkyMechanics::phaseAngle(const Vector3* p) const
{
    Vector3 toSun = {-p->x, -p->y, -p->z}, toObserver;
    VectorSubtract(&observerPosition_, p, &toObserver);
    return AngleBetween(&toSun, &toObserver);
}

double CSkyMechanics::BodyMagnitude(int type, int body, double r, double delta, double phase, double H, double G,
                                    const Vector3* direction)
{
    if (type == 30) {
        switch (body) {
        case 0: return SunMagnitude(delta);
        case 1: return MercuryMagnitude(r, delta, phase);
        case 2: return VenusMagnitude(r, delta, phase);
        case 3: return EarthMagnitude(r, delta);
        case 4: return MarsMagnitude(r, delta, phase);
        case 5: return JupiterMagnitude(r, delta, phase);
        case 6: return SaturnMagnitude(r, delta, phase, SaturnRingTilt(direction, 1.0));
        case 7: return UranusMagnitude(r, delta, phase);
        case 8: return NeptuneMagnitude(r, delta);
        case 9: return PlutoMagnitude(r, delta, phase);
        default: return kInfinity;
        }
    }
    if (type == 31 && body == kMoonBody) return MoonMagnitude(r, delta, phase);
    if (type == 31 || type == 33) return AsteroidMagnitude(r, delta, phase, H, G);
    if (type == 34) return CometMagnitude(r, delta, H, G);
    return kInfinity;
}

void CSkyMechanics::planetElementsState(int body, Vector3* pos, Vector3* vel, double t)
{
    double a, e, i, w, node, M, n, gm;
    if (!PlanetMeanElements(body, t, &a, &e, &i, &w, &node, &M, &n)) return;
    Vector3 position, velocity;
    KeplerState(&position, &velocity, &gm, a * (1.0 - e), e, i, w, node, M, n);
    MatrixTransform(&eclipticJ2000ToJ2000_, &position);
    MatrixTransform(&eclipticJ2000ToJ2000_, &velocity);
    if (pos) *pos = position;
    if (vel) *vel = velocity;
}

void CSkyMechanics::moonElementsState(Vector3* vel, double t)
{
    double a, e, i, perigee, node, M, n, gm;
    MoonMeanElements(t, &a, &e, &i, &perigee, &node, &M, &n);
    Vector3 position;
    KeplerState(&position, vel, &gm, a * (1.0 - e), e, i, perigee - node, node, M, n);
    Matrix3 eclipticOfDate;
    eclipticOfDateToJ2000At(t, &eclipticOfDate);
    MatrixTransform(&eclipticOfDate, vel);
}

namespace {

// The state from (a, e, i, argument of pericentre, node, M, n), carried by the frame.
void ElementsState(const double el[7], const Matrix3* frame, Vector3* pos, Vector3* vel)
{
    Vector3 position, velocity;
    double gm;
    KeplerState(&position, &velocity, &gm, el[0] * (1.0 - el[1]), el[1], el[2], el[3], el[4], el[5], el[6]);
    MatrixTransform(frame, &position);
    *pos = position;
    if (vel) {
        MatrixTransform(frame, &velocity);
        *vel = velocity;
    }
}

// Elements (a, e, i, longitude of pericentre, node, M, n) in place of the argument of pericentre.
void LongitudeToArgument(double el[7]) { el[3] -= el[4]; }

}  // namespace

bool CSkyMechanics::planetMoonState(int body, int primary, Vector3* pos, Vector3* vel, double t)
{
    double el[7];
    Matrix3 frame;
    switch (primary) {
    case 4:
        if (MarsMoonElements(body, t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6]) &&
            MarsMoonFrame(body, t, &frame)) {
            LongitudeToArgument(el);
            ElementsState(el, &frame, pos, vel);
            return true;
        }
        break;
    case 5:
        if (body >= 501 && body <= 504) {
            if (vel) satelliteMeanState(body, pos, vel, t);
            Vector3 position;
            if (!GalileanMoonPosition(body, t, &position)) break;
            MatrixTransform(&galileanFrame_, &position);
            *pos = position;
            return true;
        }
        break;
    case 6:
        if (SaturnMoonElements(body, t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6])) {
            LongitudeToArgument(el);
            ElementsState(el, body <= 604 ? &saturnInnerFrame_ : &eclipticB1950ToJ2000_, pos, vel);
            return true;
        }
        break;
    case 7:
        if (UranusMoonElements(body, t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6])) {
            LongitudeToArgument(el);
            ElementsState(el, &uranianFrame_, pos, vel);
            return true;
        }
        break;
    case 8:
        if (body == 801) {
            TritonElements(t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6]);
            TritonOrbitFrame(t, &frame);
            LongitudeToArgument(el);
            ElementsState(el, &frame, pos, vel);
            return true;
        }
        if (body == 802) {
            NereidElements(t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6]);
            LongitudeToArgument(el);
            ElementsState(el, &nereidFrame_, pos, vel);
            return true;
        }
        break;
    case 9:
        if (body == 901) {
            CharonElements(t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6]);
            ElementsState(el, &b1950ToJ2000_, pos, vel);
            return true;
        }
        break;
    default: return false;
    }
    return satelliteMeanState(body, pos, vel, t);
}

bool CSkyMechanics::satelliteMeanState(int body, Vector3* pos, Vector3* vel, double t)
{
    double el[7];
    Matrix3 frame;
    if (!SatelliteMeanElements(body, t, &el[0], &el[1], &el[2], &el[3], &el[4], &el[5], &el[6]) ||
        !SatelliteOrbitFrame(body, t, &frame))
        return false;
    ElementsState(el, &frame, pos, vel);
    return true;
}
