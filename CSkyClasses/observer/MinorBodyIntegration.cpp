// Numerical integration of an asteroid's or comet's orbit under the Sun and six perturbing
// bodies, into a table kept with the object.
#include "MinorBodyIntegration.h"

#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "MinorBodyOrbits.h"
#include "SPKEphemeris.h"

#include <cmath>

namespace {

// The attracting bodies: the Sun, Moon, Venus, Earth, Mars, Jupiter and Saturn, in solar masses.
constexpr int kPerturbers = 7;
// Index k means the same body here, in the bary list of LoadPerturbers and in
// gPerturbers.position, so all three must be reordered together. Multiplying an entry by kSunGM
// gives that body's GM.
constexpr double kPerturberMass[kPerturbers] = {1.0,
                                                3.694303700153223e-8,
                                                2.4478383396645367e-6,
                                                3.003489596325076e-6,
                                                3.22715599558696e-7,
                                                0.0009547919384243286,
                                                0.00028588598066613103};

// The perturbers' heliocentric positions (AU, J2000 equatorial) for the last date asked.
struct PerturberCache {
    // NaN compares unequal to every date, so the first request loads the table.
    double date = NAN;
    Vector3 position[kPerturbers] = {};
};
PerturberCache gPerturbers;

// A body's position (km) from the loaded SPK table relative to a centre; zero when it has none.
Vector3 SPKOrZero(int target, int centre, double seconds)
{
    Vector3 p = {0, 0, 0};
    // A failed lookup discards whatever the call left in p.
    if (SPKPosition(target, centre, &p.x, &p.y, &p.z, seconds) != 0) p = {0, 0, 0};
    return p;
}

// Fetches places in km from the solar-system barycentre (SPK code 0), then subtracts the Sun's and
// scales to AU. It changes which SPK data the chart has loaded, so IntegrateMinorBody reloads the
// chart's own date before returning.
void LoadPerturbers(CSkyMechanics* chart, double jd)
{
    chart->loadSPKForDate(jd);
    const double s = (jd - kJ2000) * 86400.0;
    const Vector3 sun = SPKOrZero(10, 0, s), emb = SPKOrZero(3, 0, s);
    const Vector3 earthFromEMB = SPKOrZero(399, 3, s), moonFromEMB = SPKOrZero(301, 3, s);
    Vector3 bary[kPerturbers] = {
        sun, moonFromEMB, SPKOrZero(2, 0, s), earthFromEMB, SPKOrZero(4, 0, s), SPKOrZero(5, 0, s), SPKOrZero(6, 0, s)};
    // The Moon and the Earth were read relative to the Earth-Moon barycentre (code 3), so its
    // place is added before the Sun's is subtracted.
    VectorAdd(&bary[1], &emb, &bary[1]);
    VectorAdd(&bary[3], &emb, &bary[3]);
    gPerturbers.position[0] = {0, 0, 0};
    for (int k = 1; k < kPerturbers; k++) {
        VectorSubtract(&bary[k], &sun, &gPerturbers.position[k]);
        VectorScale(&gPerturbers.position[k], kAUPerKm);
    }
    gPerturbers.date = jd;
}

// Reads point k of the object's table.
void TablePoint(CPlanet* body, int k, Vector3* position, Vector3* velocity)
{
    double p[3], v[3];
    body->getTrajectoryPoint(k, p, v);
    *position = {p[0], p[1], p[2]};
    *velocity = {v[0], v[1], v[2]};
}

void StoreTablePoint(CPlanet* body, int k, const Vector3& position, const Vector3& velocity)
{
    const double p[3] = {position.x, position.y, position.z}, v[3] = {velocity.x, velocity.y, velocity.z};
    body->setTrajectoryPoint(k, p, v);
}

}  // namespace

void PlanetaryAcceleration(CSkyMechanics* chart, Vector3* acceleration, const Vector3* r, double jd)
{
    // A Runge-Kutta step asks for its midpoint date twice running, and its end date is the next
    // step's start, so consecutive steps load two dates each, not four.
    if (jd != gPerturbers.date) LoadPerturbers(chart, jd);
    *acceleration = {0, 0, 0};
    for (int k = 0; k < kPerturbers; k++) {
        Vector3 d;
        VectorSubtract(&gPerturbers.position[k], r, &d);
        const double dist = VectorLength(&d);
        // A body exactly at the point has no direction to pull in and would divide by zero.
        if (dist == 0.0) continue;
        // d is not normalised, so dividing by the cube of the distance leaves an inverse-square
        // pull along d.
        VectorScaleAdd(&d, acceleration, acceleration, kPerturberMass[k] * kSunGM / (dist * dist * dist));
    }
}

// Samples the slope at the start, twice at the midpoint and once at the end, each trial state
// built from the slope before it. A negative h steps backwards, as the second pass of
// IntegrateMinorBody does.
double RungeKutta4Step(CSkyMechanics* chart, Vector3* r, Vector3* v, double t, double h)
{
    Vector3 a1, a2, a3, a4, r2, r3, r4, v2, v3, v4;
    PlanetaryAcceleration(chart, &a1, r, t);
    const Vector3 v1 = *v;
    VectorScaleAdd(&v1, r, &r2, h / 2);
    VectorScaleAdd(&a1, v, &v2, h / 2);
    PlanetaryAcceleration(chart, &a2, &r2, t + h / 2);
    VectorScaleAdd(&v2, r, &r3, h / 2);
    VectorScaleAdd(&a2, v, &v3, h / 2);
    PlanetaryAcceleration(chart, &a3, &r3, t + h / 2);
    VectorScaleAdd(&v3, r, &r4, h);
    VectorScaleAdd(&a3, v, &v4, h);
    PlanetaryAcceleration(chart, &a4, &r4, t + h);
    // The weights 1, 2, 2, 1 add up to 6, so a constant acceleration a changes the velocity by
    // exactly h * a.
    const double k = h / 6;
    r->x += k * (v1.x + 2 * v2.x + 2 * v3.x + v4.x);
    r->y += k * (v1.y + 2 * v2.y + 2 * v3.y + v4.y);
    r->z += k * (v1.z + 2 * v2.z + 2 * v3.z + v4.z);
    v->x += k * (a1.x + 2 * a2.x + 2 * a3.x + a4.x);
    v->y += k * (a1.y + 2 * a2.y + 2 * a3.y + a4.y);
    v->z += k * (a1.z + 2 * a2.z + 2 * a3.z + a4.z);
    return t + h;
}

bool IntegrateMinorBody(CSkyMechanics* chart, CPlanet* body, int count, double step)
{
    if (!chart || !body || count < 1) return false;
    const double T0 = body->getEpoch();
    // Point c falls on the epoch. With count 5 and step 10, c is 2 and the table runs from T0 - 20
    // to T0 + 20; with count 4 it ends at T0 + 10.
    const int c = count / 2;
    const double start = T0 - c * step, end = start + (count - 1) * step;
    const double seconds[2] = {(start - kJ2000) * 86400.0, (end - kJ2000) * 86400.0};
    const double dates[2] = {start, end};
    // Both ends are probed with the Sun's place before the table is allocated, so a span without
    // data returns before allocateTrajectory is called.
    for (int k = 0; k < 2; k++) {
        double x, y, z;
        if (!chart->loadSPKForDate(dates[k]) || SPKPosition(10, 0, &x, &y, &z, seconds[k]) != 0) {
            chart->loadSPKForDate(chart->dynamicalJulianDate());
            return false;
        }
    }
    if (body->allocateTrajectory(count, start, step) <= 0) {
        chart->loadSPKForDate(chart->dynamicalJulianDate());
        return false;
    }

    Vector3 r, v;
    chart->minorBodyState(body, &r, &v, T0);
    StoreTablePoint(body, c, r, v);
    double t = T0;
    for (int k = c; k <= count - 2; k++) {
        t = RungeKutta4Step(chart, &r, &v, t, step);
        StoreTablePoint(body, k + 1, r, v);
    }
    // The forward pass left r and v at the last point, so the backward pass starts again from the
    // stored epoch state.
    TablePoint(body, c, &r, &v);
    t = T0;
    for (int k = c; k >= 1; k--) {
        t = RungeKutta4Step(chart, &r, &v, t, -step);
        StoreTablePoint(body, k - 1, r, v);
    }
    // The steps loaded SPK data for dates across the span; this returns the chart to its own date.
    chart->loadSPKForDate(chart->dynamicalJulianDate());
    return true;
}

bool InterpolateIntegratedState(CSkyMechanics*, CPlanet* body, Vector3* position, Vector3* velocity, double jd)
{
    const int count = body->getTrajectoryCount();
    const double start = body->getTrajectoryStart(), step = body->getTrajectoryStep();
    Vector3 v;
    if (count < 1) return false;
    // With start 100 and step 10, jd 125 gives d = 2.5, so points 2 and 3 are used with s = 5
    // days.
    const double d = (jd - start) / step;
    const double k = floor(d);
    if (k < 0.0 || k + 1 >= count) {
        // Reads into the local v because velocity may be null.
        TablePoint(body, k < 0.0 ? 0 : count - 1, position, &v);
        if (velocity) *velocity = v;
        return false;
    }
    // Here k lies between 0 and count - 2, so point i + 1 exists.
    const int i = static_cast<int>(k);
    Vector3 p0, v0, p1, v1;
    TablePoint(body, i, &p0, &v0);
    TablePoint(body, i + 1, &p1, &v1);
    const double s = jd - (start + i * step);
    // The cubic matches position and velocity at both points, so neither jumps where one interval
    // meets the next.
    HermiteInterpolate(&position->x, &v.x, p0.x, p1.x, v0.x, v1.x, s, step);
    HermiteInterpolate(&position->y, &v.y, p0.y, p1.y, v0.y, v1.y, s, step);
    HermiteInterpolate(&position->z, &v.z, p0.z, p1.z, v0.z, v1.z, s, step);
    if (velocity) *velocity = v;
    return true;
}

bool OsculatingElementsFromTable(CSkyMechanics* chart, CPlanet* body, double* epoch, double* q, double* e, double* i,
                                 double* w, double* node, double jd, double* M, double* n)
{
    Vector3 p, v;
    const bool inside = InterpolateIntegratedState(chart, body, &p, &v, jd);
    Matrix3 toEcliptic;
    // The transpose of a rotation is its inverse, so this turns the table's equatorial vectors
    // into ecliptic ones.
    MatrixTranspose(&chart->eclipticJ2000ToJ2000(), &toEcliptic);
    MatrixTransform(&toEcliptic, &p);
    MatrixTransform(&toEcliptic, &v);
    StateToElements(q, e, i, w, node, M, n, &p, &v, kSunGM);
    const double start = body->getTrajectoryStart();
    // The epoch is clamped to match the state used: for a table from 100 to 140, jd 150 gives the
    // elements of the last point and epoch 140.
    const double last = start + (body->getTrajectoryCount() - 1) * body->getTrajectoryStep();
    *epoch = jd < start ? start : (jd > last ? last : jd);
    return inside;
}
