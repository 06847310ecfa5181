// Sky objects in the mechanics: the solar-system pipeline with the state of every kind of body,
// magnitudes, shadows and frames, and the dispatch of every object kind to its computation.
#include "CSkyMechanics.h"

#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "CSatellite.h"
#include "CSkyDatabase.h"
#include "CSkyObject.h"
#include "CStar.h"
#include "MinorBodyIntegration.h"
#include "MinorBodyOrbits.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SatelliteFlares.h"
#include "SGP4.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "SpacecraftTrajectory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double kSunDiameterKm = 1392000.0;
// Beyond 30 days from the element epoch an Earth satellite moves on its mean two-body orbit.
constexpr double kSatelliteModelSpanMinutes = 43200.0;
constexpr double kOneSecondDays = kDaysPerSecond;
constexpr int kFlareCategory = 25;
// Flares count below a reflection angle of 5 degrees.
constexpr double kFlareAngleLimit = 5.0 * kDegToRad;

Vector3 Stored(const double* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// The routine for the body's kind gives its own part of the state, and addPrimaryState completes
// it from P and V. Null P and V mean that the primary's state has to be found for time t itself.
// vel may be null when only the position is wanted. An object that is not a CPlanet yields zeros.
void CSkyMechanics::heliocentricState(CSkyObject* object, Vector3* pos, Vector3* vel, const Vector3* P,
                                      const Vector3* V, double t)
{
    *pos = {0, 0, 0};
    if (vel) *vel = {0, 0, 0};
    CPlanet* body = AsPlanet(object);
    if (!body) return;
    const int type = CSkyObject::getType(object);
    const int number = body->getNumber(), primary = body->getPrimary();
    switch (type) {
    case kTypePlanet:
    case kTypeMoon: bodyOwnState(type, number, primary, pos, vel, t); break;
    case kTypeSatellite: satelliteState(body, pos, vel, t); break;
    case kTypeAsteroid:
    case kTypeComet: minorBodyState(body, pos, vel, t); break;
    case kTypeSpacecraft: {
        // Before launch and after the mission a body of the description stands in for it.
        const auto* description = static_cast<const SpacecraftDescription*>(body->getModel());
        double from, to;
        body->getValidity(&from, &to);
        CPlanet* standIn = nullptr;
        if (description && t < from) standIn = description->preLaunchBody;
        if (description && t > to) standIn = description->postOrbitBody;
        if (standIn) {
            if (standIn->getComputeKey() != stateStamp_) computeSolarSystemObject(standIn);
            double p[3], v[3];
            *pos = Stored(standIn->getHeliocentricPosition(p));
            if (vel) *vel = Stored(standIn->getHeliocentricVelocity(v));
            return;
        }
        spacecraftState(body, pos, vel, t);
        break;
    }
    default: break;
    }
    addPrimaryState(type, primary, pos, vel, P, V, t);
}

void CSkyMechanics::satelliteState(CPlanet* body, Vector3* pos, Vector3* vel, double t)
{
    CSatellite* satellite = AsSatellite(body);
    *pos = {0, 0, 0};
    if (vel) *vel = {0, 0, 0};
    if (!satellite) return;
    SatelliteElements elements;
    satellite->getElements(&elements);
    // The element epoch is UT: the chart's own delta T takes the dynamical date back to it.
    const double tsince = SatelliteMinutesSinceEpochFromDynamical(t, deltaT_, elements.epoch);
    if (fabs(tsince) < kSatelliteModelSpanMinutes) {
        double p[3], v[3];
        if (satellite->isDeepSpace()) {
            // A satellite without a stored propagator state works on a zeroed local one that is
            // dropped at the end of the call; with a stored one, the propagator gets the same
            // state on the next call. The near-Earth branch follows the same pattern.
            SDP4State local = {};
            SDP4State* state = satellite->getDeepSpaceState();
            SDP4Propagate(&elements, p, v, state ? state : &local, tsince);
        } else {
            SGP4State local = {};
            SGP4State* state = satellite->getNearEarthState();
            SGP4Propagate(&elements, p, v, state ? state : &local, tsince);
        }
        // A propagation that breaks down with NaN or infinity is not returned; control drops to
        // the mean two-body orbit below, as it does for times far from the epoch.
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) {
            Matrix3 frame;
            satelliteFrameToJ2000At(t, &frame);
            *pos = {p[0], p[1], p[2]};
            VectorScale(pos, kWGS72EarthRadiusKm / kKmPerAU);
            MatrixTransform(&frame, pos);
            if (vel) {
                *vel = {v[0], v[1], v[2]};
                // The propagator's velocity is in Earth radii per minute and the result has to be
                // in AU per day: 0.07 becomes 0.07 * 6378.135 * 1440 / 149597870.7, about 0.0043.
                VectorScale(vel, kWGS72EarthRadiusKm * kMinutesPerDay / kKmPerAU);
                MatrixTransform(&frame, vel);
            }
            return;
        }
    }
    double a, e, i, w, node, M, n;
    SatelliteSecularElements(&elements, &a, &e, &i, &w, &node, &M, &n, tsince);
    Vector3 velocity;
    double gm;
    // KeplerState takes the pericentre distance, not the semi-major axis: a = 6.6 Earth radii and
    // e = 0.5 give 3.3, which is then scaled to AU. The mean motion goes from per minute to per
    // day.
    KeplerState(pos, &velocity, &gm, a * (1.0 - e) * kWGS72EarthRadiusKm / kKmPerAU, e, i, w, node, M,
                n * kMinutesPerDay);
    if (vel) *vel = velocity;
}

void CSkyMechanics::minorBodyState(CPlanet* body, Vector3* pos, Vector3* vel, double t)
{
    double T0 = body->getEpoch(), q = body->getPerihelionDistance(), e = body->getEccentricity();
    double i = body->getInclination(), w = body->getPerihelionArgument(), node = body->getAscendingNode();
    double M0 = body->getMeanAnomalyAtEpoch(), n = body->getMeanMotion();
    // With a trajectory table the date is looked up there first, and the stored elements are used
    // as they are only within a second of their epoch, where they need no correction. When the
    // table cannot answer, elements derived from it replace the whole set, epoch included, so that
    // M0 and T0 still belong together below.
    if (body->getTrajectoryCount() > 1 && fabs(t - T0) > kOneSecondDays) {
        if (minorBodyTableState(body, pos, vel, t)) return;
        minorBodyTableEndElements(body, t, &T0, &q, &e, &i, &w, &node, &M0, &n);
    } else {
        double from, to;
        body->getValidity(&from, &to);
        // Without a table the body is held at the nearer end of its validity range: a date past
        // the end gives the state at the end, not an extrapolated one. computeSolarSystemObject
        // separately gives such a date an infinite magnitude.
        if (t < from) t = from;
        if (t > to) t = to;
    }
    Vector3 velocity;
    double gm;
    KeplerState(pos, &velocity, &gm, q, e, i, w, node, M0 + n * (t - T0), n);
    // The elements refer to the J2000 ecliptic, so position and velocity both need this turn
    // before they can be combined with other heliocentric vectors.
    MatrixTransform(&eclipticJ2000ToJ2000_, pos);
    if (vel) {
        MatrixTransform(&eclipticJ2000ToJ2000_, &velocity);
        *vel = velocity;
    }
}

bool CSkyMechanics::minorBodyTableState(CPlanet* body, Vector3* pos, Vector3* vel, double t)
{
    return InterpolateIntegratedState(this, body, pos, vel, t);
}

void CSkyMechanics::minorBodyTableEndElements(CPlanet* body, double t, double* epoch, double* q, double* e, double* i,
                                              double* w, double* node, double* M, double* n)
{
    OsculatingElementsFromTable(this, body, epoch, q, e, i, w, node, t, M, n);
}

// Brings one body fully up to date for dynamicalJulianDate_ and the current observer position. The
// order matters: the magnitude, the shadow test and the orientation read the position, direction
// and distance back from the object, so those are stored first, and the compute key is set last.
void CSkyMechanics::computeSolarSystemObject(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return;
    const double t = dynamicalJulianDate_;

    // The primary's stored state when the database has it, brought up to date first; otherwise
    // the primary's state is computed from its number.
    Vector3 P, V;
    const Vector3 *givenP = nullptr, *givenV = nullptr;
    CPlanet* primary = primaryBodyOf(body);
    // The Sun is the origin and has no state to add. The test against the body itself keeps a body
    // listed as its own primary from recursing without end.
    if (primary && primary != body && !IsSunObject(primary)) {
        if (primary->getComputeKey() != stateStamp_) computeSolarSystemObject(primary);
        double p[3], v[3];
        P = Stored(primary->getHeliocentricPosition(p));
        V = Stored(primary->getHeliocentricVelocity(v));
        givenP = &P;
        givenV = &V;
    }

    Vector3 position, velocity, direction, second;
    // With light time the first state serves only for the distance: a planet or moon then skips
    // its velocity there.
    const int type = CSkyObject::getType(object);
    const bool firstVelocity = !lightTimeOn_ || (type != kTypePlanet && type != kTypeMoon);
    heliocentricState(object, &position, firstVelocity ? &velocity : nullptr, givenP, givenV, t);
    if (lightTimeOn_) {
        // Light time is applied once, from the distance at the chart's date: at 5 AU the body is
        // taken about 0.029 days, or 42 minutes, earlier. The primary's stored state belongs to
        // the chart's date, so null is passed and the primary is evaluated at the earlier time
        // too.
        const double d = VectorDistance(&position, &observerPosition_);
        heliocentricState(object, &position, &velocity, nullptr, nullptr, t - kLightDaysPerAU * d);
    }
    const double distance = apparentDirection(&position, &direction);
    apparentDirection(&velocity, &second);

    const double p[3] = {position.x, position.y, position.z}, v[3] = {velocity.x, velocity.y, velocity.z};
    const double u[3] = {direction.x, direction.y, direction.z}, s[3] = {second.x, second.y, second.z};
    body->setHeliocentricPosition(p);
    body->setHeliocentricVelocity(v);
    body->setPosition(u);
    body->setVelocity(s);
    body->setDistance(distance);

    double from, to;
    body->getValidity(&from, &to);
    // Infinity serves as the magnitude of a body that cannot be seen, here because the date is
    // outside its validity range. The range ends themselves still count as valid.
    double magnitude = (t < from || t > to) ? kInfinity : solarSystemMagnitude(body);
    // Only a body wholly in its primary's shadow is hidden; a partly eclipsed one, with a fraction
    // of 0.6 for instance, keeps its full magnitude.
    if (shadowFraction(body) == 1.0) magnitude = kInfinity;
    body->setMagnitude(static_cast<float>(magnitude));

    Matrix3 M;
    if (bodyFixedMatrix(body, &M, lightTimeOn_)) body->setOrientation(&M);
    body->setComputeKey(stateStamp_);
}

// Works from the values stored in the object, not from a date, so position, direction, distance
// and, for flares, velocity must already be set. Bodies other than Earth satellites are finished
// by BodyMagnitude; a satellite gets its diffuse magnitude first and then possibly a flare.
double CSkyMechanics::solarSystemMagnitude(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return kInfinity;
    const int type = CSkyObject::getType(object);
    double h[3], u[3];
    const Vector3 position = Stored(body->getHeliocentricPosition(h)), direction = Stored(body->getPosition(u));
    const double r = VectorLength(&position), delta = body->getDistance(), phase = phaseAngle(&position);
    const double H = body->getAbsoluteMagnitudeH(), G = body->getSlopeG();
    if (type != kTypeSatellite) return BodyMagnitude(type, body->getNumber(), r, delta, phase, H, G, &direction);

    double magnitude = SatelliteMagnitude(delta * kKmPerAU, phase, H);
    CSatellite* satellite = AsSatellite(body);
    if (satellite && satellite->hasCategory(kFlareCategory)) {
        // The Earth's stored state, or its state at the chart's date when there is no Earth object.
        Vector3 E, Edot;
        CPlanet* earth = earthObject();
        if (earth) {
            double e[3], ed[3];
            E = Stored(earth->getHeliocentricPosition(e));
            Edot = Stored(earth->getHeliocentricVelocity(ed));
        } else {
            planetPosition(3, &E, &Edot, dynamicalJulianDate_);
        }
        double hv[3];
        // The Earth's heliocentric vector reversed is the Sun as seen from the Earth, which puts
        // it in the same geocentric terms as the satellite's position and velocity below.
        Vector3 geocentric, geocentricVelocity, sun = {-E.x, -E.y, -E.z};
        const Vector3 velocity = Stored(body->getHeliocentricVelocity(hv));
        VectorSubtract(&position, &E, &geocentric);
        VectorSubtract(&velocity, &Edot, &geocentricVelocity);
        const double angle = SatelliteFlareAngle(&geocentric, &geocentricVelocity, &direction, &sun);
        if (angle < kFlareAngleLimit) {
            const double flare = SatelliteFlareMagnitude(angle, delta * kKmPerAU);
            // Smaller magnitudes are brighter, so the flare counts only when it outshines the
            // ordinary reflection: a flare of -3 replaces 5, while a flare of 6 does not.
            if (flare < magnitude) magnitude = flare;
        }
    }
    return magnitude;
}

double CSkyMechanics::shadowFraction(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return 0.0;
    double h[3];
    const Vector3 position = Stored(body->getHeliocentricPosition(h));
    return eclipsedFraction(&position, primaryBodyOf(body));
}

// Tells how much of the Sun the given body hides from point, using the body's stored heliocentric
// position, which must therefore be current. A missing body or the Sun itself casts no shadow and
// gives 0. The constant solar diameter steps in when there is no Sun object or its diameter is not
// positive.
double CSkyMechanics::eclipsedFraction(const Vector3* point, CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    if (!body || IsSunObject(body)) return 0.0;
    CPlanet* sun = sunObject();
    const double sunDiameter = sun && sun->getDiameter() > 0.0f ? sun->getDiameter() : kSunDiameterKm;
    double h[3];
    const Vector3 position = Stored(body->getHeliocentricPosition(h));
    return EclipsedFraction(point, &position, body->getDiameter(), sunDiameter);
}

bool CSkyMechanics::bodyFixedMatrix(CSkyObject* object, Matrix3* M, bool lightTime)
{
    CPlanet* body = AsPlanet(object);
    // A null object stands for the Earth. Its distance is passed as zero, so the frame is that of
    // the chart's date even when light time is asked for.
    if (!object) return bodyFrameMatrix(kTypePlanet, 3, 0, 0.0, lightTime, M);
    if (!body) {
        MatrixIdentity(M);
        return false;
    }
    const int number = body->getNumber();
    return bodyFrameMatrix(CSkyObject::getType(object), number, number, body->getDistance(), lightTime, M);
}

double CSkyMechanics::objectHeliocentricPosition(CSkyObject* object, Vector3* position, Vector3* velocity, double t)
{
    const int type = CSkyObject::getType(object);
    if (IsSolarSystemType(type)) {
        heliocentricState(object, position, velocity, nullptr, nullptr, t);
        return VectorLength(position);
    }
    if (IsStarLikeType(type)) return starPosition(object, position, velocity, t);
    // For other kinds position is not written, only measured, so the caller must have given it a
    // value beforehand; keepObserverAtNewHome starts from zero for this reason.
    return VectorLength(position);
}

double CSkyMechanics::altitude(CSkyObject* object)
{
    if (!object) return kInfinity;
    double u[3];
    object->getPosition(u);
    // A position that is not finite means not yet computed, which is the mark invalidateObject
    // leaves. The object is then computed on demand and its direction read again.
    if (!std::isfinite(u[0]) || !std::isfinite(u[1]) || !std::isfinite(u[2])) {
        computeObject(object);
        object->getPosition(u);
    }
    const double* zenith = horizonMatrix_[2];
    // The third row of the horizon matrix is the zenith direction, so the dot product is the sine
    // of the altitude: 0.5 gives 30 degrees. Rounding can push it slightly beyond 1, where asin
    // would return NaN, hence the clamp.
    return asin(std::clamp(u[0] * zenith[0] + u[1] * zenith[1] + u[2] * zenith[2], -1.0, 1.0));
}

void CSkyMechanics::invalidateObject(CSkyObject* object)
{
    if (!object) return;
    const double none[3] = {kInfinity, kInfinity, kInfinity};
    object->setPosition(none);
    object->setDistance(kInfinity);
    object->setMagnitude(static_cast<float>(kInfinity));
}

void CSkyMechanics::computeObject(CSkyObject* object)
{
    const int type = CSkyObject::getType(object);
    if (IsStarLikeType(type))
        computeStar(object);
    else if (IsSolarSystemType(type))
        computeSolarSystemObject(object);
    else if (type == kTypeFeature)
        computePlanetFeature(object);
}

double CSkyMechanics::objectRadiusAU(CSkyObject* object)
{
    if (!object) return kInfinity;
    CPlanet* body = AsPlanet(object);
    return body ? body->getDiameter() / kTwiceAUKm : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Home object

void CSkyMechanics::adoptHomeObject(CSkyObject* object, bool resident)
{
    // An object that is not resident belongs to the mechanics and is freed when another home
    // replaces it; a resident one is only referred to. The comparison matters when the same owned
    // object is adopted again, because reset with its own pointer would delete it while it is
    // still in use.
    if (object != ownedHome_.get()) ownedHome_.reset(resident ? nullptr : object);
    homeObject_ = object;
    homeObjectResident_ = object && resident;
    // A home object replaces the horizon and Earth-fixed frames: start again from the Earth's.
    setPrecession(currentDatePrecession_, nutation_, epoch_);
}

// Changes the home without touching the observer's offset; setHomeObject also recomputes the
// offset. An empty ID, a failed lookup or no database leads to a null home, which means the Earth,
// and the stored ID is cleared to match.
void CSkyMechanics::setHomeObjectID(const SkyObjectID* id)
{
    bool resident = false;
    CSkyObject* object = nullptr;
    if (database_ && !IsSkyObjectIDEmpty(id)) object = database_->getSkyObject(id, &resident);
    adoptHomeObject(object, resident);
    if (object)
        homeObjectID_ = *id;
    else
        ClearSkyObjectID(&homeObjectID_);
}

void CSkyMechanics::setHomeObject(const SkyObjectID* id)
{
    setHomeObjectID(id);
    keepObserverAtNewHome();
}

void CSkyMechanics::resolveHomeObject()
{
    // Only a resident home needs looking up again, since the database holds it and may return a
    // different pointer for the same ID. An owned home stays alive through ownedHome_.
    if (!homeObject_ || !homeObjectResident_ || !database_) return;
    bool resident = false;
    CSkyObject* object = database_->getSkyObject(&homeObjectID_, &resident);
    if (!object) {
        // The reference no longer leads anywhere: back to the Earth's surface.
        adoptHomeObject(nullptr, false);
        ClearSkyObjectID(&homeObjectID_);
        return;
    }
    if (object != homeObject_) {
        if (!resident) ownedHome_.reset(object);
        homeObject_ = object;
        homeObjectResident_ = resident;
    }
}

// Keeps the observer at the same point in space while the home changes: the vector from the new
// home to the observer becomes the offset, in spherical coordinates of the display system.
// placeObserverAtHome later does the reverse and adds it back to the home's position.
void CSkyMechanics::keepObserverAtNewHome()
{
    Vector3 home = {0, 0, 0}, v;
    if (homeObject_) objectHeliocentricPosition(homeObject_, &home, nullptr, dynamicalJulianDate_);
    VectorSubtract(&observerPosition_, &home, &v);
    convertVector(kCoordFundamental, displayCoordSystem_, &v, &v);
    CartesianToSpherical(&v, &homeOffsetLon_, &homeOffsetLat_, &homeOffsetDistance_);
    // Infinity marks the tracking direction as unset, so the next follow step only records a
    // direction and does not turn the offset by the difference between the old home and the new
    // one.
    homeTrackLon_ = homeTrackLat_ = kInfinity;
    setLocation(longitude_, latitude_, altitude_);
}

bool CSkyMechanics::observerIsOnEarth() const { return !homeObject_ || IsEarthObject(homeObject_); }

bool CSkyMechanics::observerIsOnMoon() const { return homeObject_ && IsMoonObject(homeObject_); }

// Requires a home object, and starts with the observer at its centre. A surface observer in the
// horizon system then gets a place on the body and returns early; the other cases go on to add the
// stored offset. A satellite in the horizon system also gets a horizon of its own on the way.
void CSkyMechanics::placeObserverAtHome()
{
    CSkyObject* home = homeObject_;
    Vector3 velocity = {0, 0, 0};
    objectHeliocentricPosition(home, &observerPosition_, &velocity, dynamicalJulianDate_);
    const int type = CSkyObject::getType(home);
    if (IsSolarSystemType(type)) {
        bodyFixedMatrix(home, &earthFixedMatrix_, false);
        if (type != kTypeSatellite && displayCoordSystem_ == kCoordHorizon) {
            // Standing on the body's surface.
            CPlanet* body = AsPlanet(home);
            // The diameter is in kilometres and the altitude in metres: a diameter of 6800 and an
            // altitude of 2000 give 3402 km from the centre, which is then converted to AU.
            const double radius = ((body ? body->getDiameter() : 0.0) / 2.0 + altitude_ / 1000.0) / kKmPerAU;
            Vector3 surface;
            SphericalToCartesian(&surface, longitude_, latitude_, radius);
            MatrixTransformTransposed(&earthFixedMatrix_, &surface);
            Matrix3 horizon;
            HorizonMatrix(&horizon, 1, longitude_, latitude_);
            MatrixPreMultiply(&horizon, &earthFixedMatrix_);
            horizonMatrix_ = earthFixedMatrix_;
            VectorAdd(&observerPosition_, &surface, &observerPosition_);
            // AU per day times light days per AU leaves the velocity as a fraction of the speed of
            // light, the unit in which observerVelocity_ is kept on both paths.
            VectorScale(&velocity, kLightDaysPerAU);
            observerVelocity_ = velocity;
            rebuildViewMatrix();
            return;
        }
    }
    if (type == kTypeSatellite && displayCoordSystem_ == kCoordHorizon) {
        // Beneath the satellite: the geodetic place of its geocentric vector.
        Vector3 earth = {0, 0, 0}, geocentric;
        if (CPlanet* stored = earthObject()) {
            double e[3];
            stored->getHeliocentricPosition(e);
            earth = {e[0], e[1], e[2]};
        } else {
            planetPosition(3, &earth, nullptr, dynamicalJulianDate_);
        }
        VectorSubtract(&observerPosition_, &earth, &geocentric);
        fundamentalToEquatorial(&geocentric, &geocentric);
        // MatrixPreMultiply leaves its product in the second argument, so a copy is used to keep
        // equatorialMatrix_ unchanged.
        Matrix3 geocentricFrame = equatorialMatrix_;
        double lon, lat, height;
        CartesianToGeodetic(&lon, &lat, &height, geocentric.x, geocentric.y, geocentric.z, kEarthRadiusAU,
                            kEarthFlattening);
        // The place is found in the equator of the chart epoch: the horizon starts from there.
        HorizonMatrix(&horizonMatrix_, 1, lon, lat);
        MatrixPreMultiply(&horizonMatrix_, &geocentricFrame);
        horizonMatrix_ = geocentricFrame;
        rebuildViewMatrix();
    }
    // This has to come before the offset is converted below, because the step changes the offset
    // angles.
    if (followHomeObject_ && !IsSunObject(home) && displayCoordSystem_ != kCoordHorizon) followHomeObjectStep();
    Vector3 offset;
    SphericalToCartesian(&offset, homeOffsetLon_, homeOffsetLat_, homeOffsetDistance_);
    convertVector(displayCoordSystem_, kCoordFundamental, &offset, &offset);
    VectorAdd(&observerPosition_, &offset, &observerPosition_);
    VectorScale(&velocity, kLightDaysPerAU);
    observerVelocity_ = velocity;
}

// Turns the observer's offset along with the home's motion around its primary, so the view of the
// home keeps its orientation to the primary. If the direction from the primary goes from longitude
// 350 to 355 degrees, an offset longitude of 10 becomes 15. Without a primary the direction is
// taken from the Sun.
void CSkyMechanics::followHomeObjectStep()
{
    CPlanet* body = AsPlanet(homeObject_);
    CPlanet* primary = body ? primaryBodyOf(body) : nullptr;
    Vector3 p = {0, 0, 0}, d;
    if (primary) objectHeliocentricPosition(primary, &p, nullptr, dynamicalJulianDate_);
    VectorSubtract(&observerPosition_, &p, &d);
    convertVector(kCoordFundamental, displayCoordSystem_, &d, &d);
    double lon, lat, r;
    CartesianToSpherical(&d, &lon, &lat, &r);
    if (lon == homeTrackLon_ && lat == homeTrackLat_) return;
    // The first step after a change of home has no earlier direction to compare with, so it only
    // stores the current one. On later steps the longitude wraps around the circle, while the
    // latitude stops at the poles.
    if (std::isfinite(homeTrackLon_) && std::isfinite(homeTrackLat_)) {
        homeOffsetLon_ = NormalizeAngle2Pi(homeOffsetLon_ + lon - homeTrackLon_);
        homeOffsetLat_ = std::clamp(homeOffsetLat_ + lat - homeTrackLat_, -kHalfPi, kHalfPi);
    }
    homeTrackLon_ = lon;
    homeTrackLat_ = lat;
}

CPlanet* CSkyMechanics::primaryBodyOf(CPlanet* body)
{
    return database_ && body ? database_->getPrimaryBody(body) : nullptr;
}

CPlanet* CSkyMechanics::sunObject() { return database_ ? database_->getSun() : nullptr; }

CPlanet* CSkyMechanics::earthObject() { return database_ ? database_->getEarth() : nullptr; }

CPlanet* CSkyMechanics::planetOfFeature(CSkyObject* object)
{
    CPlanetFeature* feature = AsPlanetFeature(object);
    return database_ && feature ? database_->getPlanetOfFeature(feature) : nullptr;
}

CStar* CSkyMechanics::binaryPrimaryOf(CBinaryStar* binary)
{
    return database_ && binary ? database_->getBinaryPrimaryStar(binary) : nullptr;
}

// Decides whether the object can serve as a place to go at the chart's date. A solar-system body
// must be within its validity range, ends included; an entry of that file that is not a CPlanet is
// accepted. From the star and deep-sky files only stars with a finite distance qualify, since
// without one there is no position in space.
bool CSkyMechanics::canVisitObject(const SkyObjectID* id)
{
    if (!database_ || !id) return false;
    bool resident = false;
    CSkyObject* object = database_->getSkyObject(id, &resident);
    if (!object) return false;
    // A lookup that is not resident hands over an object the caller must free; this holder does so
    // on every return below and stays empty for a resident one.
    std::unique_ptr<CSkyObject> owned(resident ? nullptr : object);
    const int type = CSkyObject::getType(object);
    if (id->file == kSolarSystemFile) {
        CPlanet* body = AsPlanet(object);
        if (!body) return true;
        double from, to;
        body->getValidity(&from, &to);
        return from <= dynamicalJulianDate_ && dynamicalJulianDate_ <= to;
    }
    if (id->file == kStarsFile || id->file == kDeepSkyFile || id->file == kGalaxyExtensionFile) {
        CStar* star = IsStarType(type) ? AsStar(object) : nullptr;
        return star && std::isfinite(star->getStarDistance());
    }
    return false;
}
