// Orbits and object paths. An orbit is the Keplerian ellipse (or open arc) of a body about its
// primary, sampled once per chart time with extra points crowding toward the body so that the
// curve stays on it at any zoom, and drawn in two parts: the arc nearer than the primary and the
// arc farther, each sorted into the solar-system pass's depth order. A path is the track of an
// object across the sky over time, held as a ring of directions with their times, drawn as a
// polyline with time ticks and labels.
#include "ChartLayers.h"
#include "ChartSolarSystem.h"
#include "CSkyChart.h"
#include "MinorBodyOrbits.h"
#include "ObserverSky.h"
#include "Photometry.h"
#include "PlanetaryTheories.h"
#include "PlanetSatellites.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kMinute = 1.0 / 1440, kHour = 1.0 / 24;
constexpr int kTrailCapacity = 365;

// The offsets of the 25 crowded samples around the body, built once.
struct SampleOffsets {
    double s[25];
    SampleOffsets()
    {
        double total = 0;
        for (int j = 1; j <= 13; j++) total += std::pow(0.7, j);
        double sum = 0;
        for (int i = 0; i <= 11; i++) {
            sum += std::pow(0.7, i + 1);
            s[i] = sum * 3 / total;
        }
        s[12] = 3;
        for (int i = 0; i <= 11; i++) s[13 + i] = 6 - s[11 - i];
    }
};

// Orbital elements of a body as the orbit is drawn: q, e, i, argument of pericentre, node and
// mean anomaly, with the frame that carries the orbit plane's reference to J2000.
constexpr double kEarthRadiiPerAU = 23454.79830702862;
constexpr double kEarthGMRadiiMinutes = 0.005530438210224439;

struct OrbitElements {
    double q, e, i, w, node, M;
    Matrix3 frame;
};

// Orbit-plane point at true anomaly nu, carried to J2000 by the elements' frame.
Vector3 OrbitPoint(const OrbitElements& el, double nu)
{
    const double r = el.q * (1 + el.e) / (1 + el.e * std::cos(nu));
    const double u = nu + el.w;
    const double cu = std::cos(u), su = std::sin(u), cn = std::cos(el.node), sn = std::sin(el.node);
    const double ci = std::cos(el.i), si = std::sin(el.i);
    Vector3 p = {r * (cn * cu - sn * su * ci), r * (sn * cu + cn * su * ci), r * su * si};
    MatrixTransform(&el.frame, &p);
    return p;
}

}  // namespace

double OrbitSampleParameter(int k, int n)
{
    static const SampleOffsets offsets;
    const int half = n / 2;
    const int b = half - 13;
    double c;
    if (k <= b)
        c = k;
    else if (k < n - b)
        c = offsets.s[k - half + 12] + b;
    else
        c = k - 20;
    return c / (n - 20);
}

// ---------------------------------------------------------------------------------------------
// Orbits

namespace {

bool ElementsOf(CSkyChart* chart, CPlanet* body, double t, OrbitElements* el)
{
    const int type = CSkyObject::getType(body);
    const int n = body->getNumber();
    double a, ecc, i, w, node, M, motion;
    if (type == kTypeSatellite) {
        // Osculating elements of the state vector, in Earth radii and minutes about the Earth's
        // gravitational parameter (Earth radii cubed per minute squared), in the J2000 frame.
        Vector3 position, velocity;
        chart->editableMechanics().satelliteState(body, &position, &velocity, t);
        VectorScale(&position, kEarthRadiiPerAU);
        VectorScale(&velocity, kEarthRadiiPerAU / 1440);
        double q;
        StateToElements(&q, &ecc, &i, &w, &node, &M, &motion, &position, &velocity, kEarthGMRadiiMinutes);
        el->frame = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        *el = {q / kEarthRadiiPerAU, ecc, i, w, node, M, el->frame};
    } else if (type == kTypeMoon) {
        if (!SatelliteMeanElements(n, t, &a, &ecc, &i, &w, &node, &M, &motion)) return false;
        if (!SatelliteOrbitFrame(n, t, &el->frame)) return false;
        *el = {a * (1 - ecc), ecc, i, w, node, M, el->frame};
    } else if (type == kTypePlanet) {
        if (!PlanetMeanElements(n, t, &a, &ecc, &i, &w, &node, &M, &motion)) return false;
        *el = {a * (1 - ecc), ecc, i, w, node, M, chart->mechanics().eclipticJ2000ToJ2000()};
    } else {
        *el = {body->getPerihelionDistance(),
               body->getEccentricity(),
               body->getInclination(),
               body->getPerihelionArgument(),
               body->getAscendingNode(),
               body->getMeanAnomaly(t),
               chart->mechanics().eclipticJ2000ToJ2000()};
    }
    if (el->e < 0) el->e = -el->e;
    return std::isfinite(el->q) && std::isfinite(el->e) && std::isfinite(el->i) && std::isfinite(el->w) &&
           std::isfinite(el->node) && std::isfinite(el->M) && el->q > 0;
}

}  // namespace

bool CSkyChart::computeOrbitPoints(CPlanet* body, double jd)
{
    BodyRenderRecord* record = bodyRecord(body);
    CPlanet* primary = mechanics_.primaryBodyOf(body);
    if (!record || !primary) return false;
    const double t = mechanics_.lightTimeOn() ? jd - body->getDistance() * kLightDaysPerAU : jd;
    OrbitElements el;
    if (!ElementsOf(this, body, t, &el)) return false;
    double nu, radius;
    SolveKepler(&nu, &radius, el.M, el.e, el.q);

    if (!record->orbitPoints) {
        const int n = el.e < 0.9 ? 92 : el.e < 0.95 ? 200 : 380;
        record->orbitPoints = static_cast<Vector3*>(std::malloc(sizeof(Vector3) * (n + 1)));
        if (!record->orbitPoints) return false;
        record->orbitPointCount = n;
    }
    const int n = record->orbitPointCount;
    const bool open = el.e >= 1;
    const double limit = open ? std::max(std::fabs(nu), std::acos((el.e + 1 - 100) / (100 * el.e))) : 0;
    for (int k = 0; k <= n; k++) {
        const double s = OrbitSampleParameter(k, n);
        const double angle =
            open ? std::clamp(nu - 2 * kPiFull + 4 * kPiFull * s, -limit, limit) : nu - kPiFull + 2 * kPiFull * s;
        record->orbitPoints[k] = OrbitPoint(el, angle);
    }
    // The curve is moved to pass exactly through the body's actual place.
    const Vector3 a = BodyHeliocentric(body), b = BodyHeliocentric(primary);
    if (IsFiniteVector(a) && IsFiniteVector(b)) {
        const Vector3 mid = record->orbitPoints[n / 2];
        const Vector3 shift = {a.x - b.x - mid.x, a.y - b.y - mid.y, a.z - b.z - mid.z};
        for (int k = 0; k <= n; k++) VectorAdd(&record->orbitPoints[k], &shift, &record->orbitPoints[k]);
    }
    record->orbitJD = jd;
    return true;
}

// Colour, line mode and opacity shared by orbits, trajectories and paths.
void SetCurveStyle(CSkyChart* chart, const float* rgb)
{
    ChartPainter& painter = chart->painter();
    float c[3];
    painter.styleColor(rgb, c);
    if (painter.scale > 1) {
        painter.pen.thickLines = false;
        painter.setColor(c[0] * 0.66f, c[1] * 0.66f, c[2] * 0.66f, 1);
    } else {
        painter.pen.thickLines = true;
        painter.setColor(c[0], c[1], c[2], 0.5f);
    }
}

bool CSkyChart::drawOrbit(CPlanet* body, int part)
{
    if (body->getTrajectoryCount() > 1) {
        drawTrajectory(body, part);
        return true;
    }
    CPlanet* primary = mechanics_.primaryBodyOf(body);
    if (!primary || primary == body) return false;
    const double a = body->getSemiMajorAxis(), e = body->getEccentricity();
    const double apo = e >= 1 ? INFINITY : a * (1 + e);
    const double dp = primary->getDistance();
    if (std::isfinite(apo) && apo < dp) {
        double p[3];
        primary->getPosition(p);
        const Vector3 pd = {p[0], p[1], p[2]};
        const double pixels = mechanics_.screenRadius(&pd, AngularRadius(apo, dp));
        float x, y;
        if (!(pixels >= 8 * painter_.scale) || !mechanics_.project(&pd, &x, &y) ||
            !mechanics_.isOnScreenWithMargin(x, y, pixels))
            return false;
    }
    if (!prepareBodyRenderRecord(body)) return false;
    BodyRenderRecord* record = bodyRecord(body);
    const double jd = mechanics_.dynamicalJulianDate();
    if (!record->orbitPoints || record->orbitJD != jd)
        if (!computeOrbitPoints(body, jd)) return false;

    float rgb[3] = {1, 1, 1};
    bodyColor(body, rgb);
    flushStarSprites();
    SetCurveStyle(this, rgb);
    const Vector3 base = BodyHeliocentric(primary);
    bool drawing = false;
    for (int k = 0; k <= record->orbitPointCount; k++) {
        Vector3 p, direction;
        VectorAdd(&record->orbitPoints[k], &base, &p);
        const double h = mechanics_.apparentDirection(&p, &direction);
        const bool inPart = part < 0 ? h < dp : h > dp;
        if (drawing && inPart)
            lineTo(&direction);
        else
            moveTo(&direction);
        drawing = true;
    }
    strokePath();
    if (part < 0 && document_.showOrbitPeriNodeMarkers) drawOrbitMarkers(body);
    beginStarSprites();
    return true;
}

void CSkyChart::drawTrajectory(CPlanet* spacecraft, int part)
{
    const int count = spacecraft->getTrajectoryCount();
    if (count <= 0) return;
    float rgb[3] = {1, 1, 1};
    bodyColor(spacecraft, rgb);
    SetCurveStyle(this, rgb);
    CPlanet* primary = spacecraft->getPrimary() != 0 ? mechanics_.primaryBodyOf(spacecraft) : nullptr;
    Vector3 base = {0, 0, 0};
    double dp = 0;
    Matrix3 obliquity;
    MatrixIdentity(&obliquity);
    if (primary) {
        base = BodyHeliocentric(primary);
        dp = primary->getDistance();
        obliquity = mechanics_.eclipticOfDateToJ2000();
    }
    bool started = false;
    float lastX = 0, lastY = 0;
    for (int k = 0; k < count; k++) {
        double position[3], velocity[3];
        if (!spacecraft->getTrajectoryPoint(k, position, velocity)) continue;
        Vector3 p = {position[0], position[1], position[2]};
        if (primary) {
            MatrixTransform(&obliquity, &p);
            VectorAdd(&p, &base, &p);
        }
        Vector3 direction;
        const double h = mechanics_.apparentDirection(&p, &direction);
        float x, y;
        if (!mechanics_.project(&direction, &x, &y)) continue;
        if (!started) {
            moveTo(&direction);
            started = true;
        } else {
            if (std::fabs(x - lastX) <= 1 && std::fabs(y - lastY) <= 1) continue;
            const bool inPart = part < 0 ? h < dp : h > dp;
            if (inPart)
                lineTo(&direction);
            else
                moveTo(&direction);
        }
        lastX = x;
        lastY = y;
    }
    strokePath();
}

void CSkyChart::drawOrbitMarkers(CPlanet* body)
{
    CPlanet* primary = mechanics_.primaryBodyOf(body);
    if (!primary) return;
    OrbitElements el;
    const double jd = mechanics_.dynamicalJulianDate();
    const double t = mechanics_.lightTimeOn() ? jd - body->getDistance() * kLightDaysPerAU : jd;
    if (!ElementsOf(this, body, t, &el)) return;
    const Vector3 base = BodyHeliocentric(primary);
    auto place = [&](Vector3 p, Vector3* direction) {
        VectorAdd(&p, &base, &p);
        mechanics_.apparentDirection(&p, direction);
    };
    // The apsis tick: from the periapsis a tenth of the way toward the primary.
    Vector3 peri = OrbitPoint(el, 0), inner = peri, d1, d2;
    VectorScale(&inner, 0.9);
    place(peri, &d1);
    place(inner, &d2);
    moveTo(&d1);
    lineTo(&d2);
    strokePath();
    // Nodes: where the orbit crosses its reference plane, ascending at the node's longitude.
    for (int descending = 0; descending < 2; descending++) {
        const double nu = descending ? kPiFull - el.w : -el.w;
        Vector3 node = OrbitPoint(el, nu), direction;
        if (!std::isfinite(node.x)) continue;
        place(node, &direction);
        float x, y;
        if (!mechanics_.project(&direction, &x, &y) || !mechanics_.isOnScreen(x, y)) continue;
        const float dy = descending ? -8.0f : 8.0f;
        beginPolygonXY(x, y);
        addPolygonPointXY(x - 8, y + dy);
        addPolygonPointXY(x + 8, y + dy);
        if (descending) {
            moveToXY(x, y);
            lineToXY(x - 8, y + dy);
            lineToXY(x + 8, y + dy);
            lineToXY(x, y);
            painter_.vertices.polygonCount = 0;
            strokePath();
        } else {
            fillPolygon(true);
        }
    }
}

void CSkyChart::clearTrajectories(CSkyDataFile* file)
{
    CSkyDataRegion* root = file ? file->root() : nullptr;
    if (!root) return;
    for (uint32_t i = 0; i < root->objectCount(); i++)
        if (CPlanet* body = AsPlanet(root->object(i)))
            if (body->getTrajectoryCount() > 0) body->allocateTrajectory(0, INFINITY, 0);
}

// ---------------------------------------------------------------------------------------------
// Object paths

void CSkyChart::setTimeFlowAmount(double days)
{
    if (days == layers_->highlighted.timeFlowAmount) return;
    layers_->highlighted.timeFlowAmount = days;
    clearObjectPaths();
    noteChange(ChartRevision::kLayers);
}

void CSkyChart::freePathPoints(ObjectPathCache* path)
{
    if (!path) return;
    std::vector<Vector3>().swap(path->points);
    std::vector<double>().swap(path->times);
    path->maxSeparation = 0;
    path->filled = 0;
}

void CSkyChart::clearObjectPaths()
{
    for (HighlightRecord& h : layers_->highlighted.objects) freePathPoints(&h.path);
}

void CSkyChart::addPathPoint(CSkyObject* object, ObjectPathCache* path, int coordSystem)
{
    if (!object || !path) return;
    if (path->points.empty()) {
        try {
            path->points.assign(kTrailCapacity, Vector3{0, 0, 0});
            path->times.assign(kTrailCapacity, 0.0);
        } catch (...) {
            freePathPoints(path);
            return;
        }
        path->filled = 0;
        path->newest = kTrailCapacity;
        path->coordSystem = coordSystem;
        path->step = layers_->highlighted.timeFlowAmount;
    }
    const int capacity = int(path->points.size());
    if (int(path->times.size()) != capacity) path->times.assign(capacity, 0.0);
    double p[3];
    object->getPosition(p);
    const Vector3 j2000 = {p[0], p[1], p[2]};
    Vector3 v;
    mechanics_.convertVector(kCoordFundamental, path->coordSystem, &j2000, &v);
    if (path->filled > 0 && path->newest < capacity)
        path->maxSeparation = std::max(path->maxSeparation, AngularSeparation(&v, &path->points[path->newest]));
    path->newest = path->newest + 1 >= capacity ? 0 : path->newest + 1;
    path->filled = std::min(path->filled + 1, capacity);
    path->points[path->newest] = v;
    path->times[path->newest] = mechanics_.julianDate();
}

namespace {

// Days; planets and moons without elements of their own take the mean motion of their theory.
double BodyPeriod(CPlanet* body, double jd)
{
    const double period = body->getOrbitalPeriod();
    if (std::isfinite(body->getEccentricity())) return period;
    const int type = CSkyObject::getType(body);
    double a, e, i, w, node, M, n = 0;
    if (type == kTypePlanet && body->getNumber() >= 1)
        PlanetMeanElements(body->getNumber(), jd, &a, &e, &i, &w, &node, &M, &n);
    if (type == kTypeMoon) SatelliteMeanElements(body->getNumber(), jd, &a, &e, &i, &w, &node, &M, &n);
    return n > 0 ? kTwoPiFull / n : period;
}

}  // namespace

bool CSkyChart::fillObjectPath(CSkyObject* object, ObjectPathCache* path)
{
    if (!object || !path) return false;
    const double T = mechanics_.julianDate();
    CPlanet* body = AsPlanet(object);
    double period = body ? BodyPeriod(body, mechanics_.dynamicalJulianDate()) : 365;
    double step, start;
    const double midnight = mechanics_.localDayStart();
    if (!(period > 0) || period == 0) {
        period = 365, step = 1, start = midnight;
    } else if (period > 730) {
        period = 730, step = 1, start = midnight;
    } else if (period < 1) {
        step = kMinute, start = std::round(T * 1440) / 1440;
    } else {
        step = period < 30 ? kHour : 1, start = midnight;
    }
    if (body && body->getDistance() < 0.1 && period > 30) period = 60, step = kHour, start = midnight;
    const int capacity = int(std::floor(period / step));
    if (capacity <= 0) return false;
    // The old points are overwritten; a path of the same length keeps its storage, so that
    // recomputing it every frame while time flows allocates nothing but the sky it is computed in.
    try {
        path->points.resize(capacity);
        path->times.resize(capacity);
    } catch (...) {
        freePathPoints(path);
        return false;
    }
    path->maxSeparation = 0;
    path->filled = path->newest = 0;
    path->coordSystem = kCoordFundamental;
    path->step = step;

    // The path's instants are computed in a sky of its own: the chart keeps its time and objects.
    ObserverSky sky{ObserverState(mechanics_)};
    for (int i = 0; i < capacity; i++) {
        double time = start - period / 2 + step * i;
        if (step <= kMinute)
            time = std::round(time * 1440) / 1440;
        else if (step <= kHour)
            time = std::round(time * 24) / 24;
        else
            time = midnight + std::round(time - midnight);  // the nearest local midnight
        sky.setJulianDate(time);
        CSkyObject* at = sky.compute(object);
        if (!at) {
            freePathPoints(path);
            return false;
        }
        addPathPoint(at, path, kCoordFundamental);
        path->times[path->newest] = time;
    }
    return true;
}
