// Rise, transit and set: a one-step hour-angle solution repeated with fresh positions inside a
// one-day window, and the process-wide cache of the Sun's rise and set around the chart time.
#include "CSkyMechanics.h"

#include "Calendars.h"
#include "CSkyObject.h"
#include "Reductions.h"
#include "SkyObjects.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSiderealPerSolar = 1.00273790934;
constexpr int kEventEvaluations = 4;
constexpr double kOneHour = 0.041666666666666664;

// The Sun's rise and set around the chart time for one place and altitude (main thread only).
struct SunCache {
    double a = kInfinity, s = kInfinity, b = -kInfinity;
    double longitude = kInfinity, latitude = kInfinity, altitude = kInfinity;
};
SunCache gSunCache;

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

double CSkyMechanics::localDayStart() const
{
    const double z = timeZone_ + (dstInEffect_ ? kOneHour : 0.0);
    return floor(julianDate_ - 0.5 + z) + 0.5 - z;
}

double CSkyMechanics::findEventTimeInDay(EventPositionCallback callback, void* context, int kind, double h, double w)
{
    const double jd = julianDate_, epoch = epoch_;
    const bool nutation = nutation_, current = currentDatePrecession_;
    setPrecession(true, true, epoch);
    const double t =
        FindEventInDay(callback, context, kind, kEventEvaluations, w, longitude_, latitude_, h, kEventTolerance);
    setJulianDate(jd);
    setPrecession(current, nutation, epoch);
    return t;
}

double CSkyMechanics::findRiseSetTime(CSkyObject* object, int kind, double h, double w)
{
    if (!object) return 0.0;
    ObjectEventContext context = {this, object};
    const double t = findEventTimeInDay(ObjectRaDecAt, &context, kind, h, w);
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
    if (IsSunObject(object)) return riseSetTime(object, kind, h);
    const double a = sunRiseSetAround(nullptr, nullptr, nullptr, h);
    if (std::isfinite(a)) return findRiseSetTime(object, kind, h, a);
    const double z = timeZone_ + (dstInEffect_ ? kOneHour : 0.0);
    return findRiseSetTime(object, kind, h, floor(julianDate_ + z) + 0.5 - z);
}

namespace {

// The Sun's place for the searches, from the solar-system pipeline by its body number.
void SunRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* sky = static_cast<CSkyMechanics*>(context);
    sky->setJulianDate(jd);
    CSkyMechanics::BodyPlace place;
    sky->bodyApparentPlace(30, 0, 0, nullptr, nullptr, &place);
    Vector3 ofDate;
    sky->fundamentalToEquatorial(&place.direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

}  // namespace

double CSkyMechanics::sunRiseSetAround(double* a, double* s, double* b, double h)
{
    SunCache& c = gSunCache;
    const double t = julianDate_;
    const bool holds = c.a <= t && t < c.b && c.longitude == longitude_ && c.latitude == latitude_ && c.altitude == h;
    if (!holds) {
        c.a = findEventTimeInDay(SunRaDecAt, this, kEventRise, h, localDayStart());
        c.s = findEventTimeInDay(SunRaDecAt, this, kEventSet, h, localDayStart());
        if (c.a > t) {
            c.b = c.a;
            setJulianDate(t - 1.0);
            c.a = findEventTimeInDay(SunRaDecAt, this, kEventRise, h, localDayStart());
        } else {
            setJulianDate(t + 1.0);
            c.b = findEventTimeInDay(SunRaDecAt, this, kEventRise, h, localDayStart());
        }
        setJulianDate(t);
        c.longitude = longitude_;
        c.latitude = latitude_;
        c.altitude = h;
    }
    if (a) *a = c.a;
    if (s) *s = c.s;
    if (b) *b = c.b;
    return c.a;
}
