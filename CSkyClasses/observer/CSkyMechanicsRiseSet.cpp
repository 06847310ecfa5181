// Rise, transit and set: a one-step hour-angle solution repeated with fresh positions inside a
// one-day window, and the process-wide cache of the Sun's rise and set around the chart time.
// The object searches work on a copy of the object in an ObserverSky, so that the chart keeps its
// time and the object its place while they run.
#include "CSkyMechanics.h"

#include "Calendars.h"
#include "CSkyObject.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "Reductions.h"
#include "RiseSetSearch.h"
#include "SkyObjects.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr double kSiderealPerSolar = 1.00273790934;

// The Sun's rise and set around the last instant asked for, for one place and altitude; shared by
// every chart and thread, so it is locked.
struct SunCache {
    double a = kInfinity, s = kInfinity, b = -kInfinity;
    double longitude = kInfinity, latitude = kInfinity, altitude = kInfinity;
};
SunCache gSunCache;
std::mutex gSunCacheLock;

// Right ascension and declination of date of a unit vector of the J2000 frame.
void RaDecOfDate(const CSkyMechanics& sky, const Vector3* direction, double* ra, double* dec)
{
    Vector3 ofDate;
    sky.fundamentalToEquatorial(direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

// The Sun's place from the solar-system pipeline by its body number, so that the search needs no
// database.
void SunRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* sky = static_cast<ObserverSky*>(context);
    sky->setJulianDate(jd);
    CSkyMechanics::BodyPlace place;
    sky->mechanics().bodyApparentPlace(30, 0, 0, nullptr, nullptr, &place);
    RaDecOfDate(sky->mechanics(), &place.direction, ra, dec);
}

// The event of a callback on a sky inside [w, w + 1]. Right ascension and declination are taken
// true of date, whatever the observer's chart epoch.
double SkyEventInDay(ObserverSky& sky, EventPositionCallback callback, void* context, int kind, double h, double w)
{
    const ObserverState& observer = sky.origin();
    sky.mechanics().setPrecession(true, true, observer.coordinates().epoch());
    return CSkyMechanics::findEventTimeInDay(observer, callback, context, kind, h, w);
}

double SunEventInDay(const ObserverState& observer, int kind, double h)
{
    ObserverSky sky(observer);
    return SkyEventInDay(sky, SunRaDecAt, &sky, kind, h, observer.localDayStart());
}

}  // namespace

void ObjectRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* c = static_cast<ObjectEventContext*>(context);
    c->sky->setJulianDate(jd);
    c->sky->computeObject(c->object);
    double p[3];
    c->object->getPosition(p);
    Vector3 direction = {p[0], p[1], p[2]}, ofDate;
    c->sky->fundamentalToEquatorial(&direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

double HourAngleEventTime(int kind, double ra, double dec, double jd, double longitude, double latitude, double h)
{
    double H = 0.0;
    if (kind != kEventTransit) {
        const double c = (sin(h) - sin(dec) * sin(latitude)) / (cos(dec) * cos(latitude));
        if (c >= 1.0) return -kInfinity;
        if (c <= -1.0) return kInfinity;
        H = acos(c);
    }
    // Apparent local sidereal time: the right ascension is referred to the true equinox of date.
    const double theta = NormalizeAngle2Pi(GreenwichSiderealTime(jd) + EquationOfEquinoxes(jd) + longitude);
    double m = kind * H + ra - theta;
    while (m > kPi) m -= kTwoPi;
    while (m < -kPi) m += kTwoPi;
    return jd + m / kTwoPi / kSiderealPerSolar;
}

double IterateEventTime(EventPositionCallback callback, void* context, int kind, int n, double jd, double longitude,
                        double latitude, double h, double tolerance)
{
    for (int i = 1;; i++) {
        double ra, dec;
        callback(&ra, &dec, context, jd);
        const double next = HourAngleEventTime(kind, ra, dec, jd, longitude, latitude, h);
        if (!(fabs(next - jd) > tolerance) || !std::isfinite(next) || i >= n) return next;
        jd = next;
    }
}

double FindEventInDay(EventPositionCallback callback, void* context, int kind, int n, double w, double longitude,
                      double latitude, double h, double tolerance)
{
    double t = IterateEventTime(callback, context, kind, n, w + 0.5, longitude, latitude, h, tolerance);
    if (t > w + 1.0)
        t = IterateEventTime(callback, context, kind, n, w - 0.5, longitude, latitude, h, tolerance);
    else if (t < w)
        t = IterateEventTime(callback, context, kind, n, w + 1.5, longitude, latitude, h, tolerance);
    // A body that never reaches the altitude (-infinity) or never leaves it (+infinity) says so
    // whatever the kind; an event outside the window gives the kind's value.
    if (std::isinf(t)) return t;
    if (t < w || t > w + 1.0) return kind == kEventRise ? -kInfinity : kInfinity;
    return t;
}

double CSkyMechanics::localDayStart() const { return ObserverState(*this).localDayStart(); }

double CSkyMechanics::findEventTimeInDay(const ObserverState& observer, EventPositionCallback callback, void* context,
                                         int kind, double h, double w)
{
    return FindEventInDay(callback, context, kind, kRiseSetEventEvaluations, w, observer.longitude(),
                          observer.latitude(), h, kEventTolerance);
}

double FindRiseSetTime(const ObserverState& observer, CSkyObject* object, int kind, double h, double w)
{
    if (!object) return 0.0;
    return RiseSetSearch(observer).find(object, kind, h, w);
}

double RiseSetTime(const ObserverState& observer, CSkyObject* object, int kind, double h)
{
    return FindRiseSetTime(observer, object, kind, h, observer.localDayStart());
}

double RiseSetTimeForNight(const ObserverState& observer, CSkyObject* object, int kind, double h)
{
    if (!object) return 0.0;
    return RiseSetSearch(observer).findForNight(object, kind, h);
}

double SunRiseSetAround(const ObserverState& observer, double* a, double* s, double* b, double h)
{
    const double t = observer.julianDate();
    SunCache c;
    {
        std::lock_guard<std::mutex> lock(gSunCacheLock);
        c = gSunCache;
    }
    const bool holds = c.a <= t && t < c.b && c.longitude == observer.longitude() &&
                       c.latitude == observer.latitude() && c.altitude == h;
    if (!holds) {
        c.a = SunEventInDay(observer, kEventRise, h);
        c.s = SunEventInDay(observer, kEventSet, h);
        if (c.a > t) {
            c.b = c.a;
            c.a = SunEventInDay(observer.at(t - 1.0), kEventRise, h);
        } else {
            c.b = SunEventInDay(observer.at(t + 1.0), kEventRise, h);
        }
        c.longitude = observer.longitude();
        c.latitude = observer.latitude();
        c.altitude = h;
        std::lock_guard<std::mutex> lock(gSunCacheLock);
        gSunCache = c;
    }
    if (a) *a = c.a;
    if (s) *s = c.s;
    if (b) *b = c.b;
    return c.a;
}

double CSkyMechanics::findRiseSetTime(CSkyObject* object, int kind, double h, double w)
{
    if (!object) return 0.0;
    const double t = FindRiseSetTime(ObserverState(*this), object, kind, h, w);
    computeObject(object);
    return t;
}

double CSkyMechanics::riseSetTime(CSkyObject* object, int kind, double h)
{
    return findRiseSetTime(object, kind, h, localDayStart());
}

double CSkyMechanics::riseSetTimeForNight(CSkyObject* object, int kind, double h)
{
    if (!object) return 0.0;
    const double t = RiseSetTimeForNight(ObserverState(*this), object, kind, h);
    computeObject(object);
    return t;
}

double CSkyMechanics::sunRiseSetAround(double* a, double* s, double* b, double h)
{
    return SunRiseSetAround(ObserverState(*this), a, s, b, h);
}
