/*
 * Searches for the closest or widest approaches within a group of objects and for the passes of an
 * orbiting body over the observer, by moving the chart's clock and reading the recomputed
 * positions. A search sets up a context, whose finders sample a member function over the window
 * and return -infinity when they find nothing. The finders share windowStart, windowEnd and step,
 * so these must be set for the finder about to run. The chart itself is borrowed: the context
 * saves its date, light-time setting and place when made, and the guard or the destructor puts
 * them back.
 */
#include "CEventSearchContext.h"

#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyObjects.h"
#include "SolarSystemBodies.h"

#include <cmath>

namespace {

// The observer at the Earth's centre: on the equator, one Earth radius (metres) below the surface.
constexpr double kGeocentreAltitude = -6378140.0;
// Longest span, in days, that an angular search divides into ten steps; a body with a shorter
// period reduces it.
constexpr double kDefaultScanSpan = 365.242198781;

// Puts the chart back however a search ends.
struct RestoreGuard {
    // Declare the guard after the context it refers to, so that it is destroyed first, while the
    // context still exists.
    CEventSearchContext& context;
    bool updateObjects;
    ~RestoreGuard()
    {
        if (updateObjects)
            context.restoreAndUpdateObjects();
        else
            context.restoreChartState();
    }
};

bool IsBody(CSkyObject* object) { return IsSolarSystemType(CSkyObject::getType(object)); }

// Uses the result of AsPlanet unchecked, so an object of unknown type has to pass IsBody first.
Vector3 HeliocentricPosition(CSkyObject* object)
{
    double p[3];
    AsPlanet(object)->getHeliocentricPosition(p);
    return {p[0], p[1], p[2]};
}

Vector3 Direction(CSkyObject* object)
{
    double u[3];
    object->getPosition(u);
    return {u[0], u[1], u[2]};
}

double Diameter(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    return body ? body->getDiameter() : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Context life cycle

CEventSearchContext::CEventSearchContext(CSkyMechanics* chart_)
    : chart(chart_),
      savedJulianDate(chart_->julianDate()),
      savedLightTime(chart_->lightTimeOn()),
      savedLongitude(chart_->longitude()),
      savedLatitude(chart_->latitude()),
      savedAltitude(chart_->CSkyCoordinates::altitude()),
      windowStart(kInfinity),
      windowEnd(-kInfinity)
{
    // The window starts reversed and infinite, so a finder run before a search sets it returns
    // -infinity. The three bodies are only defaults, null without a database, and a search
    // replaces those it needs.
    CSkyDatabase* database = chart->database();
    sun = database ? database->getSun() : nullptr;
    primary = database ? database->getEarth() : nullptr;
    target = database ? database->getMoon() : nullptr;
}

CEventSearchContext::~CEventSearchContext()
{
    // The date and place go back before the bodies are recomputed; otherwise these resident
    // objects would keep the positions of the last instant sampled.
    restoreChartState();
    for (CSkyObject* body : {sun, primary, target})
        if (body) chart->computeObject(body);
    restoreAndUpdateObjects();
}

void CEventSearchContext::restoreChartState()
{
    // Both the guard and the destructor come here, and only the first call acts. A change made to
    // the chart after that is not undone.
    if (restored) return;
    chart->setLocation(savedLongitude, savedLatitude, savedAltitude);
    chart->setJulianDate(savedJulianDate);
    chart->setLightTimeOn(savedLightTime);
    restored = true;
}

void CEventSearchContext::restoreAndUpdateObjects()
{
    restoreChartState();
    for (int i = 0; objects && i < objectCount; i++)
        if (objects[i]) chart->computeObject(objects[i]);
    restoreChartState();
}

// ---------------------------------------------------------------------------------------------
// Value functions and tests

double CEventSearchContext::altitudeAt(CSkyObject* object, CSkyObject* companion, double jd)
{
    chart->setJulianDate(jd);
    if (companion) chart->computeSolarSystemObject(companion);
    chart->computeSolarSystemObject(object);
    return chart->altitude(object);
}

double CEventSearchContext::azimuthAt(double jd)
{
    computeBodiesAt(jd);
    Vector3 u = Direction(target), h;
    chart->fundamentalToHorizon(&u, &h);
    double lon, lat, radius;
    CartesianToSpherical(&h, &lon, &lat, &radius);
    return lon;
}

void CEventSearchContext::computeBodiesAt(double jd)
{
    chart->setJulianDate(jd);
    for (CSkyObject* body : {sun, primary, target})
        if (body) chart->computeObject(body);
}

// Each altitudeAt call moves the chart's clock, and the order of the two operands is unspecified,
// so the chart's date afterwards must not be relied on.
bool CEventSearchContext::isRising(double jd)
{
    return altitudeAt(target, primary, jd) < altitudeAt(target, primary, jd + kRisingLookAhead);
}

// Tells how far the primary covers the Sun as seen from the target: 0 when the discs touch from
// outside, 1 when the Sun is just hidden, more when deeper. With rP 1.0 and rS 0.25, a separation
// of 1.25 gives 0, 1.0 gives 0.5 and 0.75 gives 1. Without usable bodies it returns -infinity and
// leaves the outputs unwritten.
double CEventSearchContext::shadowCoverage(double jd, double* overlap, double* separation)
{
    computeBodiesAt(jd);
    if (!IsBody(primary) || !IsBody(target) || !sun) return -kInfinity;
    const Vector3 P = HeliocentricPosition(primary), T = HeliocentricPosition(target);
    Vector3 fromPrimary, fromSun = T;
    VectorSubtract(&T, &P, &fromPrimary);
    const double dP = VectorLength(&fromPrimary), dS = VectorLength(&fromSun);
    const double rP = AngularRadius(Diameter(primary) / kTwiceAUKm, dP);
    double rS = AngularRadius(Diameter(sun) / kTwiceAUKm, dS);
    VectorNormalize(&fromPrimary);
    VectorNormalize(&fromSun);
    // Both vectors point away from the bodies, so their angle is the angle at the target between
    // the directions to the primary and to the Sun.
    const double sep = AngularSeparation(&fromPrimary, &fromSun);
    // Keeps the division below from dividing by zero.
    if (rS == 0) rS = 1e-8;
    const double o = rP + rS - sep;
    if (overlap) *overlap = o;
    if (separation) *separation = sep;
    return o / (2 * rS);
}

bool CEventSearchContext::isShadowed(double jd) { return shadowCoverage(jd) >= 1; }
bool CEventSearchContext::isShadowTouched(double jd) { return shadowCoverage(jd) >= 0; }

// The value is negated when a minimum is sought, so one maximum finder serves both directions. A
// pair that cannot be measured gives -infinity, which can never form a peak.
double CEventSearchContext::pairValue(int i, int j, double jd)
{
    chart->setJulianDate(jd);
    CSkyObject* a = objects[i];
    CSkyObject* b = objects[j];
    chart->computeObject(a);
    chart->computeObject(b);
    double value;
    if (useDistance) {
        if (!IsBody(a) || !IsBody(b)) return -kInfinity;
        const Vector3 pa = HeliocentricPosition(a), pb = HeliocentricPosition(b);
        value = VectorDistance(&pa, &pb);
    } else {
        if (!a || !b) return -kInfinity;
        const Vector3 ua = Direction(a), ub = Direction(b);
        value = AngularSeparation(&ua, &ub);
    }
    return maximize ? value : -value;
}

// Rates the group by its worst pair. When a minimum is sought, separations 1, 2 and 3 become -1,
// -2 and -3; the worst is -3, so maximizing it shrinks the widest separation, and the result
// reports 3.
double CEventSearchContext::groupValue(double jd)
{
    double worst = pairValue(0, 1, jd);
    int first = 0, second = 1;
    for (int i = 0; i < objectCount; i++)
        for (int j = i + 1; j < objectCount && objectCount > 2; j++) {
            if (i == 0 && j == 1) continue;
            const double v = pairValue(i, j, jd);
            if (v < worst) {
                worst = v;
                first = i;
                second = j;
            }
        }
    // Rewritten at every evaluation, so the record describes the last instant evaluated, not the
    // best one so far.
    if (result) {
        result->julianDate = jd;
        result->value = maximize ? worst : -worst;
        result->firstIndex = first;
        result->secondIndex = second;
        const Vector3& observer = chart->observerPosition();
        double* distances[2] = {&result->firstDistance, &result->secondDistance};
        const int pair[2] = {first, second};
        for (int k = 0; k < 2; k++) {
            CSkyObject* object = objects[pair[k]];
            if (IsBody(object)) {
                const Vector3 p = HeliocentricPosition(object);
                *distances[k] = VectorDistance(&p, &observer);
            } else {
                *distances[k] = kInfinity;
            }
        }
    }
    return worst;
}

// ---------------------------------------------------------------------------------------------
// Root finders

double CEventSearchContext::stepUntilChange(Test test)
{
    // Returns the first sample whose answer differs from that at windowStart, so the change lies
    // within the step before it. A negative step walks backwards, windowEnd itself is not sampled,
    // and two changes inside one step go unnoticed.
    if (!std::isfinite(windowStart) || !std::isfinite(windowEnd) || !std::isfinite(step)) return -kInfinity;
    const bool first = (this->*test)(windowStart);
    for (double t = windowStart; step > 0 ? t < windowEnd : t > windowEnd; t += step) {
        if ((this->*test)(t) != first) return t;
        if (step == 0) break;  // a zero step never leaves its first instant
    }
    return -kInfinity;
}

double CEventSearchContext::bisect(Test test)
{
    double a = windowStart, b = windowEnd;
    if (!std::isfinite(a) || !std::isfinite(b)) return -kInfinity;
    // The test must differ at the two ends; each halving keeps that true, so a change stays
    // inside. The window must run forward, since a reversed one would skip the loop.
    const bool atStart = (this->*test)(a);
    if (atStart == (this->*test)(b)) return -kInfinity;
    for (int i = 0; i < kBisectionLimit && a + kOneSecond < b; i++) {
        const double m = 0.5 * (a + b);
        if ((this->*test)(m) == atStart)
            a = m;
        else
            b = m;
    }
    return 0.5 * (a + b);
}

double CEventSearchContext::findMaximum(Value value, double tolerance)
{
    double a = windowStart, b = windowEnd;
    if (!std::isfinite(a) || !std::isfinite(b)) return -kInfinity;
    // Compares two points just either side of the middle and drops the end beyond the lower one,
    // keeping 0.50390625 of the width each round. This relies on the window holding a single peak.
    for (int i = 0; i < kMaximumSearchLimit && a + tolerance < b; i++) {
        const double p = 0.50390625 * a + 0.49609375 * b;
        const double q = 0.49609375 * a + 0.50390625 * b;
        if ((this->*value)(p) < (this->*value)(q))
            a = p;
        else
            b = q;
    }
    // Evaluates once more at the returned instant, because groupValue fills the result as a side
    // effect and FindConjunctions reads it straight afterwards.
    const double m = 0.5 * (a + b);
    (this->*value)(m);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Searches

double BodyOrbitalPeriod(CPlanet* body)
{
    if (!body) return 0.0;
    const double period = body->getOrbitalPeriod();
    if (period > 0 && std::isfinite(period)) return period;
    // An infinite period is an unbound orbit only when the eccentricity is known.
    if (period == kInfinity && std::isfinite(body->getEccentricity())) return period;
    // Falls back on the mean motion of the body table: n = 12 gives 360 / 12 = 30 days. If that
    // fails too, the unusable period is returned as it is, so callers must test it.
    const int type = CSkyObject::getType(body);
    SolarSystemBodyRecord record;
    if ((type == kTypePlanet || type == kTypeMoon) && GetSolarSystemBodyRecord(body->getNumber(), &record) &&
        record.n > 0)
        return 360.0 / record.n;
    return period;
}

int FindConjunctions(CSkyMechanics* chart, CSkyObject** objects, int objectCount, bool maximize, bool useDistance,
                     bool geographic, ConjunctionResult* results, double start, double end, double threshold,
                     double tolerance, int maximumCount)
{
    // The negated comparison also turns away NaN dates.
    if (maximumCount < 1 || objectCount < 2 || !(start <= end)) return 0;
    CEventSearchContext context(chart);
    ConjunctionResult record = {};
    context.maximize = maximize;
    context.useDistance = useDistance;
    context.threshold = threshold;
    context.objects = objects;
    context.objectCount = objectCount;
    context.result = &record;
    RestoreGuard guard{context, true};

    if (geographic) {
        // Measures from the Earth's centre, so the separations do not depend on the observer's
        // site.
        chart->setLocation(chart->longitude(), 0, kGeocentreAltitude);
    } else {
        record.longitude = chart->longitude();
        record.latitude = chart->latitude();
        record.height = chart->CSkyCoordinates::altitude();
    }

    // The shortest orbital period in the group sets the pace: a period of 30 days gives steps of 3
    // days. Without a shorter period, a distance search takes a tenth of the whole range.
    double span = useDistance ? end - start : kDefaultScanSpan;
    for (int i = 0; i < objectCount; i++) {
        if (!IsBody(objects[i])) continue;
        const double period = BodyOrbitalPeriod(AsPlanet(objects[i]));
        if (period > 0 && period < span) span = period;
    }
    if (!(span > 0)) return 0;
    const double step = span / 10;
    context.step = step;
    // An extremum is confirmed by the samples on both sides of the highest sample, which may lie
    // a step beyond the extremum: the scan reaches two steps past either end of the range, so
    // that an extremum near an end of a short range is not missed.
    const double scanEnd = end + 2.5 * step;

    int n = 0;
    double scanStart = start - 2 * step;
    while (n < maximumCount) {
        // Samples v0, v1, v2 at t - 2 step, t - step, t: a peak at the middle one brackets a maximum.
        double v0 = -kInfinity, v1 = -kInfinity;
        int samples = 0;
        double found = kInfinity;
        for (double t = scanStart; t < scanEnd; t += step, samples++) {
            const double v2 = context.groupValue(t);
            // Until two samples have been taken, v0 is still -infinity, and a curve that merely
            // falls from the start would pass for a peak.
            if (samples >= 2 && v1 > v0 && v1 > v2) {
                context.windowStart = t - 2 * step;
                context.windowEnd = t;
                found = context.findMaximum(&CEventSearchContext::groupValue, tolerance);
                break;
            }
            v0 = v1;
            v1 = v2;
        }
        if (!std::isfinite(found)) break;
        // Moves past this peak before the checks below, so that a rejected one is not met again.
        scanStart = found + tolerance;
        if (found < start || found > end) continue;
        if (maximize ? !(record.value >= threshold) : !(record.value <= threshold)) continue;
        if (geographic) {
            // This call saves and restores the geocentric place through a context of its own, so
            // the search goes on from the same viewpoint.
            EventGeographicPoint(chart, objects[0], IsMoonObject(objects[0]), &record.longitude, &record.latitude,
                                 &record.height, found);
            // pairValue is negative when a minimum is sought; fabs gives the plain measure back,
            // -0.02 becoming 0.02.
            record.value = std::fabs(context.pairValue(0, 1, found));
        }
        results[n++] = record;
    }
    return n;
}

bool EventGeographicPoint(CSkyMechanics* chart, CSkyObject* object, bool isMoon, double* longitude, double* latitude,
                          double* height, double jd)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    CSkyObject* earth = database ? database->getEarth() : nullptr;
    if (!object || !earth) return false;
    CEventSearchContext context(chart);
    CSkyObject* objects[2] = {object, earth};
    context.objects = objects;
    context.objectCount = 2;
    // Leaves the destructor only the object and the Earth to recompute.
    context.sun = context.primary = context.target = nullptr;
    RestoreGuard guard{context, true};

    chart->setJulianDate(jd);
    chart->setLocation(chart->longitude(), 0, 0);
    chart->computeObject(earth);
    const Vector3 E = HeliocentricPosition(earth);
    const double R = chart->objectRadiusAU(earth);
    chart->computeObject(object);
    Vector3 v;
    if (IsBody(object)) {
        const Vector3 O = HeliocentricPosition(object);
        VectorSubtract(&O, &E, &v);
        if (isMoon) {
            // The axis of the Moon's shadow runs from the Moon straight away from the Sun.
            Vector3 axis = O;
            VectorNormalize(&axis);
            double t, projection;
            // When the axis misses the Earth, v keeps the Moon's own direction and the point
            // directly beneath the Moon is given instead.
            if (RaySphereIntersect(&E, &O, &axis, &t, &projection, R)) {
                Vector3 hit;
                VectorScaleAdd(&axis, &O, &hit, t);
                VectorSubtract(&hit, &E, &v);
            }
        }
    } else {
        v = Direction(object);
    }
    VectorNormalize(&v);
    Vector3 equatorial;
    chart->fundamentalToEquatorial(&v, &equatorial);
    double lon, lat, h;
    // The longitude found here is still measured on the sky; subtracting Greenwich sidereal time
    // ties it to the ground, so 0.5 with a sidereal time of 1.5 gives -1.0.
    CartesianToGeodetic(&lon, &lat, &h, equatorial.x, equatorial.y, equatorial.z, kEarthRadiusAU, kEarthFlattening);
    *longitude = NormalizeAnglePi(lon - chart->greenwichSiderealTime());
    *latitude = lat;
    // The direction fixes only the place; its height is that of the ground there, taken as sea
    // level, in metres like every site altitude of the chart.
    *height = 0.0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Passes over the sky

namespace {

// Expects the target below the threshold at riseSearch and above it at culmination, so that
// bisection can find the rise. The set is sought for at most one day after culmination. When
// either is missing, it returns false before writing to the pass.
bool FillObjectPass(CEventSearchContext& context, ObjectPass* pass, double riseSearch, double culmination)
{
    const double step = context.step;
    context.windowStart = riseSearch;
    context.windowEnd = culmination;
    const double rise = context.bisect(&CEventSearchContext::isTargetAboveThreshold);
    context.windowStart = culmination;
    context.windowEnd = culmination + 1;
    const double afterSet = context.stepUntilChange(&CEventSearchContext::isTargetAboveThreshold);
    context.windowStart = culmination;
    context.windowEnd = afterSet;
    const double set =
        std::isfinite(afterSet) ? context.bisect(&CEventSearchContext::isTargetAboveThreshold) : -kInfinity;
    context.step = step;
    if (!std::isfinite(rise) || !std::isfinite(set)) return false;

    context.windowStart = rise;
    context.windowEnd = set;
    const double deepest =
        context.findMaximum(&CEventSearchContext::shadowCoverageValue, CEventSearchContext::kOneSecond);
    // Both stay -infinity when the target is never fully shadowed during the pass. Otherwise the
    // shadow is cut to the visible part: a target already dark at rise gets the rise as its shadow
    // start, and likewise at set.
    pass->shadowStartJD = pass->shadowEndJD = -kInfinity;
    if (context.shadowCoverage(deepest) >= 1) {
        if (context.isShadowed(rise)) {
            pass->shadowStartJD = rise;
        } else {
            context.windowStart = rise;
            context.windowEnd = deepest;
            pass->shadowStartJD = context.bisect(&CEventSearchContext::isShadowed);
        }
        if (context.isShadowed(set)) {
            pass->shadowEndJD = set;
        } else {
            context.windowStart = deepest;
            context.windowEnd = set;
            pass->shadowEndJD = context.bisect(&CEventSearchContext::isShadowed);
        }
    }
    // Taken midway between rise and set, not at culmination.
    pass->sunAltitude = context.altitudeAt(context.sun, nullptr, 0.5 * (rise + set));
    pass->riseJD = rise;
    pass->setJD = set;
    pass->riseAzimuth = context.azimuthAt(rise);
    pass->setAzimuth = context.azimuthAt(set);
    pass->culminationJD = culmination;
    pass->culminationAltitude = context.targetAltitude(culmination);
    return true;
}

bool FindNextPass(CEventSearchContext& context, ObjectPass* pass, double end)
{
    const double step = context.step;
    // windowStart carries the search from call to call: it comes in as the place to begin and, on
    // success, leaves just past the culmination found.
    for (double t = context.windowStart; t < end;) {
        double riseSearch = t;
        if (!context.isRising(t)) {
            context.windowStart = t;
            context.windowEnd = end;
            riseSearch = context.stepUntilChange(&CEventSearchContext::isRising);
            if (!std::isfinite(riseSearch)) return false;
        }
        // Follows climbing and sinking rather than threshold crossings, so a pass shorter than one
        // step can still be caught by its culmination.
        context.windowStart = riseSearch;
        context.windowEnd = riseSearch + 1;
        const double afterCulmination = context.stepUntilChange(&CEventSearchContext::isRising);
        if (!std::isfinite(afterCulmination)) return false;
        context.windowStart = riseSearch;
        context.windowEnd = afterCulmination;
        const double culmination =
            context.findMaximum(&CEventSearchContext::targetAltitude, CEventSearchContext::kOneSecond);
        context.step = step;
        // This culmination is too low to count, so the search resumes after it.
        if (!(context.targetAltitude(culmination) > context.altitudeThreshold)) {
            t = afterCulmination;
            continue;
        }
        if (!FillObjectPass(context, pass, riseSearch, culmination)) return false;
        context.windowStart = afterCulmination;
        context.windowEnd = end;
        return true;
    }
    return false;
}

}  // namespace

int FindObjectEvent(CSkyMechanics* chart, CSkyObject* object, ObjectPass* passes, int maximumCount, double start,
                    double end, double altitudeThreshold)
{
    CPlanet* body = AsPlanet(object);
    const double period = BodyOrbitalPeriod(body);
    // The period sets the step, so an unbound or unknown orbit cannot be searched.
    if (!body || !(period > 0) || !std::isfinite(period) || maximumCount < 1) return 0;
    CEventSearchContext context(chart);
    CSkyDatabase* database = chart->database();
    context.target = body;
    context.primary = database ? database->getPrimaryBody(body) : nullptr;
    context.altitudeThreshold = altitudeThreshold;
    RestoreGuard guard{context, false};
    chart->setLightTimeOn(false);

    double searchStart = start;
    // With a pass already under way, steps back up to one day to an instant below the threshold,
    // so that the pass is reported with its real rise, which may precede start. A target that
    // stays up throughout yields no passes.
    if (context.isTargetAboveThreshold(start)) {
        context.windowStart = start;
        context.windowEnd = start - 1;
        context.step = -period / 10;
        searchStart = context.stepUntilChange(&CEventSearchContext::isTargetAboveThreshold);
        if (!std::isfinite(searchStart)) return 0;
    }
    context.windowStart = searchStart;
    context.windowEnd = end;
    context.step = period / 10;
    // The end date limits only where a climb may begin, so the last pass can culminate and set
    // after it.
    int n = 0;
    while (n < maximumCount && FindNextPass(context, &passes[n], end)) n++;
    return n;
}
