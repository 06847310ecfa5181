#include "Eclipses.h"

#include "Calendars.h"
#include "CEventSearchContext.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineBridge.h"
#include "LunarTheory.h"
#include "ObserverState.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>

namespace {

// The greatest eclipse lies within a quarter of a day of the new or full Moon of the phase series.
constexpr double kPeakHalfWindow = 0.25;
// A new or full Moon farther than 2 degrees from the line of the Sun casts or meets no shadow
// (the limits are some 1.6 degrees); such lunations are passed over at once.
constexpr double kEclipseLimit = 2.0 * kDegToRadFull;
// Half-windows of the contact searches (days): a lunar penumbral phase lasts at most some
// 6.3 hours, a partial solar eclipse at one place some 4 hours.
constexpr double kLunarContactWindow = 0.3;
constexpr double kSolarContactWindow = 1.0 / 6;
// The local circumstances of a solar eclipse: its greatest phase at one place lies within a few
// hours of the greatest eclipse on the Earth.
constexpr double kLocalPeakHalfWindow = 0.2;
// The overlap of the two discs is measured against a disc area made with pi to eight decimals,
// as the eclipse magnitudes are defined: the published obscurations are reproduced with it.
// The Earth's shadow on the Moon is cast by the globe (its mean radius, kEarthMeanRadiusKm) with
// the lower atmosphere, which stops sunlight as far as some 88 km above it.
constexpr double kShadowAtmosphereKm = 88.0;
// Radii (km) of the Sun and the Moon when the catalogue gives no diameter: the IAU nominal solar
// radius and the Moon's mean radius.
constexpr double kSunRadiusKm = 695700.0;
constexpr double kMoonRadiusKm = 1737.4;

// Apparent angular radius of a computed body from its diameter and its distance from the observer.
double ApparentRadius(CSkyObject* object)
{
    CPlanet* body = AsPlanet(object);
    return AngularRadius(body->getDiameter() / kTwiceAUKm, body->getDistance());
}

struct DiscGeometry {
    double separation, sunRadius, moonRadius;
};

DiscGeometry SunAndMoonAt(CEventSearchContext* context, double jd)
{
    context->computeBodiesAt(jd);
    double s[3], m[3];
    context->sun->getPosition(s);
    context->target->getPosition(m);
    const Vector3 u = {s[0], s[1], s[2]}, v = {m[0], m[1], m[2]};
    return {AngularSeparation(&u, &v), ApparentRadius(context->sun), ApparentRadius(context->target)};
}

// The bisection of a test over [a, b] of the context; -infinity without a change.
double Contact(CEventSearchContext& context, const CEventSearchContext::Test& test, double a, double b)
{
    context.windowStart = a;
    context.windowEnd = b;
    return context.bisect(test);
}

double RadiusKm(CSkyObject* object, double fallback)
{
    CPlanet* body = AsPlanet(object);
    return body && body->getDiameter() > 0 ? 0.5 * body->getDiameter() : fallback;
}

// The shadow cone of a sphere of radius R (km) lit by the Sun (radius Rs): the target's
// distance from the axis r, and the umbra's radius k (negative beyond its vertex, where it is
// the antumbra) and the penumbra's radius p at the target's distance along the axis, all km. The
// target is given from the body's centre and the axis from the Sun to the body, both in AU.
struct ShadowCone {
    double r, k, p;
    // The target's distance beyond the body, in units of the Sun's distance from the body.
    double u;
};

ShadowCone Cone(const Vector3& target, const Vector3& axis, double R, double Rs)
{
    ShadowCone cone;
    cone.u = VectorDot(&target, &axis) / VectorDot(&axis, &axis);
    Vector3 offset;
    VectorScaleAdd(&axis, &target, &offset, -cone.u);
    cone.r = VectorLength(&offset) * kKmPerAU;
    // Similar triangles: the cone's edge runs from the Sun's limb past the body's limb.
    cone.k = Rs - (1 + cone.u) * (Rs - R);
    cone.p = -Rs + (1 + cone.u) * (Rs + R);
    return cone;
}

// The apparent geocentric place (AU) of a computed body.
Vector3 Place(CSkyObject* object)
{
    double u[3];
    object->getPosition(u);
    Vector3 v = {u[0], u[1], u[2]};
    VectorScale(&v, object->getDistance());
    return v;
}

// The Sun and the Moon seen from the Earth's centre, with the sizes the shadows take.
class GeocentricSky {
public:
    explicit GeocentricSky(const ObserverState& observer) : context_(observer)
    {
        context_.sky.setLocation(observer.longitude(), 0, CEventSearchContext::kGeocentreAltitude);
        sunRadius_ = RadiusKm(context_.sun, kSunRadiusKm);
        moonRadius_ = RadiusKm(context_.target, kMoonRadiusKm);
        earthShadowRadius_ = kEarthMeanRadiusKm + kShadowAtmosphereKm;
        MakeSunSkyObjectID(&sunID);
        MakeMoonSkyObjectID(&moonID);
    }
    bool ready() const { return AsPlanet(context_.sun) && AsPlanet(context_.target) && AsPlanet(context_.primary); }
    double moonRadius() const { return moonRadius_; }
    double sunRadius() const { return sunRadius_; }
    CEventSearchContext& context() { return context_; }
    // The identities the events carry.
    SkyObjectID sunID, moonID;

    // The bodies at jd: geocentric apparent places S and M (AU).
    void placesAt(double jd, Vector3* S, Vector3* M)
    {
        context_.computeBodiesAt(jd);
        *S = Place(context_.sun);
        *M = Place(context_.target);
    }
    // The Earth's shadow where the Moon is.
    ShadowCone earthShadow(double jd)
    {
        Vector3 S, M, axis;
        placesAt(jd, &S, &M);
        axis = {-S.x, -S.y, -S.z};
        return Cone(M, axis, earthShadowRadius_, sunRadius_);
    }
    // The Moon's shadow where the Earth's centre is.
    ShadowCone moonShadow(double jd)
    {
        Vector3 S, M, axis, earth;
        placesAt(jd, &S, &M);
        VectorSubtract(&M, &S, &axis);
        earth = {-M.x, -M.y, -M.z};
        return Cone(earth, axis, moonRadius_, sunRadius_);
    }
    // The angle between the Moon and the Sun (new Moon) or the anti-Sun point (full Moon).
    double angleFromShadowLine(double jd, bool full)
    {
        Vector3 S, M;
        placesAt(jd, &S, &M);
        if (full) S = {-S.x, -S.y, -S.z};
        VectorNormalize(&S);
        VectorNormalize(&M);
        return AngularSeparation(&S, &M);
    }
    // The instant near jd when the shadow axis passes nearest the Moon (lunar) or the Earth's
    // centre (solar): the greatest eclipse.
    double greatest(double jd, bool lunar)
    {
        CEventSearchContext::Value distance = [lunar, this](CEventSearchContext&, double t) {
            return -(lunar ? earthShadow(t) : moonShadow(t)).r;
        };
        context_.windowStart = jd - kPeakHalfWindow;
        context_.windowEnd = jd + kPeakHalfWindow;
        return context_.findMaximum(distance, CEventSearchContext::kOneSecond);
    }

private:
    CEventSearchContext context_;
    double sunRadius_, moonRadius_, earthShadowRadius_;
};

// The new or full Moons between start and end, UT, with a day of margin on either side.
template <typename Visit>
void ForEachLunation(int phase, double start, double end, Visit visit)
{
    for (double c = start - 1; c < end + 1;) {
        const double deltaT = DeltaT(0, c) / kSecondsPerDay;
        const double f = MoonPhaseTime(phase, c + deltaT) - deltaT;
        if (!std::isfinite(f) || f > end + 1) break;
        if (!visit(f)) break;
        c = f + 1;
    }
}

std::string EclipseText(const char* text) { return LocalizeEngineString(text); }

// Lunar eclipses: the Moon's limb against the Earth's shadow.
void FindLunarEclipses(const ObserverState& observer, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events,
                       int maximumSize, double start, double end)
{
    GeocentricSky sky(observer);
    if (!sky.ready()) return;
    const SkyObjectID &sunID = sky.sunID, &moonID = sky.moonID;
    CEventSearchContext& context = sky.context();
    const double Rm = sky.moonRadius();

    ForEachLunation(kFullMoon, start, end, [&](double full) {
        if (int(events->size()) >= maximumSize) return false;
        if (sky.angleFromShadowLine(full, true) > kEclipseLimit) return true;
        const double peak = sky.greatest(full, true);
        if (peak < start || peak > end) return true;
        const ShadowCone cone = sky.earthShadow(peak);
        // Magnitudes: the share of the Moon's diameter inside the penumbra and the umbra.
        const double penumbral = (cone.p + Rm - cone.r) / (2 * Rm), umbral = (cone.k + Rm - cone.r) / (2 * Rm);
        if (!(penumbral > 0)) return true;
        SkyEvent event;
        event.type = kEventEclipse;
        event.subType = umbral >= 1 ? 4 : umbral > 0 ? 2 : 1;
        if (!(event.subType & kinds)) return true;
        event.description = EclipseText(event.subType == 4   ? "Total Lunar Eclipse"
                                        : event.subType == 2 ? "Partial Lunar Eclipse"
                                                             : "Penumbral Lunar Eclipse");
        event.skyObjectIds = {moonID, sunID};
        event.jdMax = peak;
        // Contacts: the Moon's limb meets the penumbra (P1, P4), the umbra (U1, U4), and the Moon
        // lies wholly inside the umbra (U2 to U3).
        auto within = [&sky, Rm](double limit(const ShadowCone&, double)) {
            return CEventSearchContext::Test([&sky, Rm, limit](CEventSearchContext&, double t) {
                const ShadowCone c = sky.earthShadow(t);
                return c.r < limit(c, Rm);
            });
        };
        const auto penumbra = within([](const ShadowCone& c, double R) { return c.p + R; });
        const auto umbra = within([](const ShadowCone& c, double R) { return c.k + R; });
        const auto wholly = within([](const ShadowCone& c, double R) { return c.k - R; });
        event.jdStart = Contact(context, penumbra, peak - kLunarContactWindow, peak);
        event.jdEnd = Contact(context, penumbra, peak, peak + kLunarContactWindow);
        if (event.subType != 1) {
            event.jdStartPartial = Contact(context, umbra, event.jdStart, peak);
            event.jdEndPartial = Contact(context, umbra, peak, event.jdEnd);
        }
        if (event.subType == 4) {
            event.jdStartTotal = Contact(context, wholly, event.jdStartPartial, peak);
            event.jdEndTotal = Contact(context, wholly, peak, event.jdEndPartial);
        }
        // Seen from anywhere: the place that has the Moon in the zenith at the greatest eclipse.
        if (geographic)
            EventGeographicPoint(observer, context.target, false, &event.lonMax, &event.latMax, &event.elevationMax,
                                 peak);
        AppendSkyEvent(events, event);
        return true;
    });
}

// Where the Moon's shadow axis meets the Earth's ellipsoid at jd, the Earth-fixed surface point
// (km), false when it misses; with it, the point's distance beyond the Moon along the axis.
bool AxisMeetsEarth(GeocentricSky& sky, double jd, Vector3* point, double* u)
{
    Vector3 S, M, axis;
    sky.placesAt(jd, &S, &M);
    VectorSubtract(&M, &S, &axis);
    const Matrix3& fixed = sky.context().sky.mechanics().earthFixedMatrix();
    Vector3 m = M, d = axis;
    MatrixTransform(&fixed, &m);
    MatrixTransform(&fixed, &d);
    VectorScale(&m, kKmPerAU);
    VectorNormalize(&d);
    // The ellipsoid becomes a sphere of the equatorial radius when z is stretched by 1 / (1 - f).
    const double stretch = 1 / (1 - kEarthFlattening), a = kEarthRadiusKm;
    const Vector3 ms = {m.x, m.y, m.z * stretch}, ds = {d.x, d.y, d.z * stretch};
    const double A = VectorDot(&ds, &ds), B = VectorDot(&ms, &ds), C = VectorDot(&ms, &ms) - a * a;
    const double discriminant = B * B - A * C;
    if (!(discriminant >= 0)) return false;
    const double t = (-B - sqrt(discriminant)) / A;
    VectorScaleAdd(&d, &m, point, t);
    *u = t / (VectorLength(&axis) * kKmPerAU);
    return true;
}

// The geodetic east longitude and latitude of an Earth-fixed point (km).
void GeodeticPlace(const Vector3& point, double* longitude, double* latitude)
{
    double height;
    CartesianToGeodetic(longitude, latitude, &height, point.x, point.y, point.z, kEarthRadiusKm, kEarthFlattening);
    *longitude = NormalizeAnglePi(*longitude);
}

// Solar eclipses: the Moon's shadow against the Earth, and the discs seen from the place.
void FindSolarEclipses(const ObserverState& observer, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events,
                       int maximumSize, double start, double end)
{
    GeocentricSky sky(observer);
    if (!sky.ready()) return;
    const SkyObjectID &sunID = sky.sunID, &moonID = sky.moonID;

    ForEachLunation(kNewMoon, start, end, [&](double newMoon) {
        if (int(events->size()) >= maximumSize) return false;
        if (sky.angleFromShadowLine(newMoon, false) > kEclipseLimit) return true;
        const double greatest = sky.greatest(newMoon, false);
        const ShadowCone cone = sky.moonShadow(greatest);
        // No part of the penumbra reaches the Earth: no eclipse anywhere.
        if (!(cone.r < cone.p + kEarthRadiusKm)) return true;

        SkyEvent event;
        event.type = kEventEclipse;
        event.skyObjectIds = {sunID, moonID};
        double longitude = observer.longitude(), latitude = observer.latitude(), height = observer.siteAltitude();
        double peak = greatest;
        if (geographic) {
            // Central: the axis meets the Earth, and the umbra's radius there says total (it
            // reaches the ground) or annular (the antumbra does). Otherwise the point nearest the
            // axis, where the eclipse is greatest, sees a total or annular eclipse only when the
            // umbra or antumbra still grazes the Earth.
            Vector3 point;
            double u;
            uint64_t kind = 8;
            if (AxisMeetsEarth(sky, greatest, &point, &u)) {
                const double k = sky.sunRadius() - (1 + u) * (sky.sunRadius() - sky.moonRadius());
                kind = k > 0 ? 16 : 32;
            } else {
                Vector3 S, M, axis;
                sky.placesAt(greatest, &S, &M);
                VectorSubtract(&M, &S, &axis);
                const double t = -VectorDot(&M, &axis) / VectorDot(&axis, &axis);
                VectorScaleAdd(&axis, &M, &point, t);
                MatrixTransform(&sky.context().sky.mechanics().earthFixedMatrix(), &point);
                VectorNormalize(&point);
                VectorScale(&point, kEarthRadiusKm);
                if (cone.r - kEarthRadiusKm < std::fabs(cone.k)) kind = cone.k > 0 ? 16 : 32;
            }
            GeodeticPlace(point, &longitude, &latitude);
            height = 0;
            event.subType = kind;
            if (peak < start || peak > end || !(kind & kinds)) return true;
            event.lonMax = longitude;
            event.latMax = latitude;
            event.elevationMax = height;
        }

        // The discs seen from the place: its own greatest phase, its kind and its contacts.
        CEventSearchContext local(observer);
        local.sky.setLocation(longitude, latitude, height);
        CEventSearchContext::Value closeness = [](CEventSearchContext& c, double t) {
            return -SunAndMoonAt(&c, t).separation;
        };
        local.windowStart = greatest - kLocalPeakHalfWindow;
        local.windowEnd = greatest + kLocalPeakHalfWindow;
        const double nearest = local.findMaximum(closeness, CEventSearchContext::kOneSecond);
        const DiscGeometry g = SunAndMoonAt(&local, nearest);
        const double R = g.sunRadius, r = g.moonRadius;
        if (!(g.separation < R + r)) return true;
        if (!geographic) {
            peak = nearest;
            if (peak < start || peak > end) return true;
            event.subType = g.separation > std::fabs(R - r) ? 8 : R > r ? 32 : 16;
            if (!(event.subType & kinds)) return true;
        }
        CEventSearchContext::Test inner;
        if (event.subType == 32) inner = &CEventSearchContext::isSunAnnular;
        if (event.subType == 16) inner = &CEventSearchContext::isSunCovered;
        event.description = EclipseText(event.subType == 16   ? "Total Solar Eclipse"
                                        : event.subType == 32 ? "Annular Solar Eclipse"
                                                              : "Partial Solar Eclipse");
        event.jdMax = peak;
        const CEventSearchContext::Test outer = &CEventSearchContext::isSunOverlapped;
        event.jdStart = Contact(local, outer, nearest - kSolarContactWindow, nearest);
        event.jdEnd = Contact(local, outer, nearest, nearest + kSolarContactWindow);
        // A total or annular phase seen from the place; at a place beside the central line of
        // the greatest eclipse there is none.
        if (inner && inner(local, nearest)) {
            event.jdStartTotal = Contact(local, inner, event.jdStart, nearest);
            event.jdEndTotal = Contact(local, inner, nearest, event.jdEnd);
        }
        AppendSkyEvent(events, event);
        return true;
    });
}

}  // namespace

double EclipseObscuration(CEventSearchContext* context, double jd)
{
    if (!context || !AsPlanet(context->sun) || !context->primary || !AsPlanet(context->target)) return 0.0;
    const DiscGeometry g = SunAndMoonAt(context, jd);
    const double s = g.separation, R = g.sunRadius, r = g.moonRadius;
    if (!(R > 0) || s > R + r) return 0.0;
    if (R > r && s < R - r) return (r / R) * (r / R);
    if (r > R && s < r - R) return 1.0;
    const double a = std::fmin(R, r), b = std::fmax(R, r);
    const double lens = a * a * acos(std::clamp((s * s + a * a - b * b) / (2 * s * a), -1.0, 1.0)) +
                        b * b * acos(std::clamp((s * s + b * b - a * a) / (2 * s * b), -1.0, 1.0)) -
                        0.5 * sqrt(std::fmax(0.0, (s + a + b) * (s - a + b) * (a - s + b) * (s + a - b)));
    return std::clamp(lens / (kPi8 * R * R), 0.0, 1.0);
}

bool CEventSearchContext::isSunOverlapped(double jd) { return EclipseObscuration(this, jd) > 0; }
bool CEventSearchContext::isSunCovered(double jd) { return EclipseObscuration(this, jd) >= 1; }

bool CEventSearchContext::isSunAnnular(double jd)
{
    if (!AsPlanet(sun) || !AsPlanet(target)) return false;
    const DiscGeometry g = SunAndMoonAt(this, jd);
    if (g.sunRadius > g.moonRadius) return g.separation <= g.sunRadius - g.moonRadius;
    return EclipseObscuration(this, jd) >= 1;
}

int FindEclipses(const ObserverState& observer, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events,
                 int maximumSize, bool solar, double start, double end)
{
    if (!events) return 0;
    if (maximumSize < 1 || int(events->size()) >= maximumSize || !(start <= end)) return int(events->size());
    if (solar)
        FindSolarEclipses(observer, kinds, geographic, events, maximumSize, start, end);
    else
        FindLunarEclipses(observer, kinds, geographic, events, maximumSize, start, end);
    return int(events->size());
}

int FindEclipses(CSkyMechanics* chart, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events, int maximumSize,
                 bool solar, double start, double end)
{
    if (!chart) return events ? int(events->size()) : 0;
    return FindEclipses(ObserverState(*chart), kinds, geographic, events, maximumSize, solar, start, end);
}
