// Points of planetary surfaces in the sky, rays from the observer meeting a body, surface
// features and the share of the Sun's disc a body hides.
#include "CSkyMechanics.h"

#include "CPlanet.h"
#include "CPlanetFeature.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>

// Finds the near meeting of a ray with a sphere. D must have unit length, so that a is the
// distance along the ray to the point nearest the centre and disc is R squared less the squared
// miss distance. With the centre 10 ahead on the ray and R = 2, disc = 4 and t = 8. A grazing ray
// counts as a miss, and t is written just on a hit.
bool RaySphereIntersect(const Vector3* C, const Vector3* O, const Vector3* D, double* t, double* projection, double R)
{
    Vector3 w;
    VectorSubtract(C, O, &w);
    const double a = VectorDot(&w, D);
    *projection = a;
    const double disc = R * R - (VectorDot(&w, &w) - a * a);
    if (a > 0.0 && disc > 0.0) {
        *t = a - sqrt(disc);
        return true;
    }
    // A centre behind the origin is refused even when the origin lies inside the sphere.
    if (a <= 0.0) *projection = 0.0;
    return false;
}

// Takes d as a point of a unit sphere that the flattening f squeezes along the body's z axis. The
// normal there is stretched along z by 1 / (1 - f), so f must stay below 1. M leads into the
// body's axes and its transpose leads back.
double OblateSurfaceCosine(const Vector3* d, const Matrix3* M, const Vector3* w, double f)
{
    if (f == 0.0) return VectorDot(w, d);
    Vector3 n = *d;
    MatrixTransform(M, &n);
    n.z /= 1.0 - f;
    VectorNormalize(&n);
    MatrixTransformTransposed(M, &n);
    return VectorDot(w, &n);
}

double EclipsedFraction(const Vector3* P, const Vector3* body, double bodyDiameterKm, double sunDiameterKm)
{
    Vector3 u, w = *P;
    VectorSubtract(P, body, &u);
    const double a = VectorNormalize(&u);
    const double b = VectorNormalize(&w);
    const double c = AngularSeparation(&u, &w);
    // Halving a diameter and turning it into AU takes one division by kTwiceAUKm.
    const double e = AngularRadius(bodyDiameterKm / kTwiceAUKm, a);
    const double s = AngularRadius(sunDiameterKm / kTwiceAUKm, b);
    if (c < e - s) return 1.0;
    // A ratio of angles along the line of centres, not an overlap of areas: e = s = c = 0.25 gives
    // 0.25 / 0.5 = 0.5. At c = e - s it equals 1, so it joins the total case without a step.
    if (c < e + s) return std::min(e / (c + s), 1.0);
    return 0.0;
}

bool CSkyMechanics::surfacePoint(const Vector3* C, const Matrix3* M, const double flattening[3], const Vector3* v,
                                 bool ellipsoid, Vector3* direction, double* distance, double R) const
{
    Vector3 n, s;
    if (ellipsoid) {
        const double b[3] = {1.0 - flattening[0], 1.0 - flattening[1], 1.0 - flattening[2]};
        // The surface point multiplies v by the axis ratios while its normal divides by them; a
        // sphere would need just one vector for both.
        n = {v->x / b[0], v->y / b[1], v->z / b[2]};
        s = {b[0] * v->x * R, b[1] * v->y * R, b[2] * v->z * R};
        VectorNormalize(&n);
        MatrixTransformTransposed(M, &n);
        MatrixTransformTransposed(M, &s);
    } else {
        s = *v;
        MatrixTransformTransposed(M, &s);
        // The normal is copied before the scaling by R.
        n = s;
        VectorScale(&s, R);
    }
    Vector3 point;
    VectorAdd(C, &s, &point);
    *distance = apparentDirection(&point, direction);
    // The point faces the observer when the line of sight runs against the outward normal.
    return VectorDot(direction, &n) < 0.0;
}

namespace {

Vector3 StoredVector(const double* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// False means either that the object is no planet, with the outputs untouched, or that the point
// is on the far side, with direction and distance filled.
bool CSkyMechanics::planetSurfacePoint(CSkyObject* object, const Vector3* v, bool ellipsoid, Vector3* direction,
                                       double* distance, double R)
{
    CPlanet* body = AsPlanet(object);
    if (!body) return false;
    double h[3], shape[3];
    const Vector3 C = StoredVector(body->getHeliocentricPosition(h));
    body->getShape(shape);
    Matrix3 M;
    body->getOrientation(&M);
    return surfacePoint(&C, &M, shape, v, ellipsoid, direction, distance, R);
}

bool CSkyMechanics::planetSurfacePointLonLat(CSkyObject* body, bool ellipsoid, Vector3* direction, double lon,
                                             double lat, double R)
{
    Vector3 v;
    SphericalToCartesian(&v, lon, lat, 1.0);
    double distance;
    return planetSurfacePoint(body, &v, ellipsoid, direction, &distance, R);
}

bool CSkyMechanics::planetEquatorPoint(CSkyObject* body, Vector3* direction, double lon, double R)
{
    // With ellipsoid false the flattening plays no part here.
    return planetSurfacePointLonLat(body, false, direction, lon, 0.0, R);
}

// The observer is the origin, so the ray must be a unit vector. The hit is given relative to the
// body's centre, still along the axes of the sky.
bool CSkyMechanics::rayHitOnPlanet(const Vector3* ray, CSkyObject* body, Vector3* hit)
{
    if (!body) return false;
    const double R = objectRadiusAU(body);
    double u[3];
    Vector3 C = StoredVector(body->getPosition(u));
    VectorScale(&C, body->getDistance());
    const Vector3 origin = {0, 0, 0};
    double t, projection;
    if (!RaySphereIntersect(&C, &origin, ray, &t, &projection, R)) return false;
    *hit = {t * ray->x - C.x, t * ray->y - C.y, t * ray->z - C.z};
    return true;
}

bool CSkyMechanics::rayHitPlanetLonLat(const Vector3* ray, CSkyObject* object, double* lon, double* lat)
{
    Vector3 hit;
    CPlanet* body = AsPlanet(object);
    if (!body || !rayHitOnPlanet(ray, body, &hit)) return false;
    VectorNormalize(&hit);
    Matrix3 M;
    body->getOrientation(&M);
    // The hit must be in the body's own axes before its longitude and latitude are read.
    MatrixTransform(&M, &hit);
    double r;
    CartesianToSpherical(&hit, lon, lat, &r);
    return true;
}

void CSkyMechanics::computePlanetFeature(CSkyObject* object)
{
    CPlanetFeature* feature = AsPlanetFeature(object);
    CPlanet* body = feature ? planetOfFeature(feature) : nullptr;
    if (!body) return;
    // The planet has to be up to date for the current state first, since the feature is placed
    // from its position and orientation.
    if (body->getComputeKey() != stateStamp_) computeSolarSystemObject(body);
    const double R = objectRadiusAU(body);
    double b[3];
    feature->getBodyVector(b);
    const Vector3 v = {b[0], b[1], b[2]};
    Vector3 direction;
    double distance;
    const bool visible = planetSurfacePoint(body, &v, true, &direction, &distance, R);
    const double u[3] = {direction.x, direction.y, direction.z};
    feature->setPosition(u);
    feature->setDistance(distance);
    // The magnitude serves as a flag here: 1 for a feature on the near side, 0 for one that is
    // turned away.
    feature->setMagnitude(visible ? 1.0f : 0.0f);
    feature->setComputeKey(stateStamp_);
}
