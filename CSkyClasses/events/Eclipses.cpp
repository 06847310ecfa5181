#include "Eclipses.h"

#include "CEventSearchContext.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EngineBridge.h"
#include "Photometry.h"
#include "SkyObjects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSolarThreshold = 0.008726646259969445;  // 0.5 degree
constexpr double kLunarThreshold = 3.1241393610690613;  // 179 degrees
constexpr double kFirstPassTolerance = 0.00011574074074074075;  // 10 s
constexpr double kRefineHalfWindow = 0.0002314814814814815;  // 20 s
constexpr double kRefineTolerance = 1.1574074074074073e-05;  // 1 s
constexpr double kSolarContactWindow = 1.0 / 6;
constexpr double kLunarContactWindow = 1.0;
constexpr double kAreaPi = 3.14159265;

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
double Contact(CEventSearchContext& context, CEventSearchContext::Test test, double a, double b)
{
    context.windowStart = a;
    context.windowEnd = b;
    return context.bisect(test);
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
    return std::clamp(lens / (kAreaPi * R * R), 0.0, 1.0);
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

int FindEclipses(CSkyMechanics* chart, uint64_t kinds, bool geographic, std::vector<SkyEvent>* events, int maximumSize,
                 bool solar, double start, double end)
{
    CSkyDatabase* database = chart ? chart->database() : nullptr;
    CPlanet* sun = database ? database->getSun() : nullptr;
    CPlanet* moon = database ? database->getMoon() : nullptr;
    if (!events || !sun || !moon || maximumSize < 1 || int(events->size()) >= maximumSize) {
        return events ? int(events->size()) : 0;
    }
    SkyObjectID sunID, moonID;
    MakeSunSkyObjectID(&sunID);
    MakeMoonSkyObjectID(&moonID);

    std::vector<ConjunctionResult> results(maximumSize);
    CSkyObject* pair[2] = {moon, sun};
    const int found = FindConjunctions(chart, pair, 2, !solar, false, geographic, results.data(), start, end,
                                       solar ? kSolarThreshold : kLunarThreshold, kFirstPassTolerance, maximumSize);

    for (int k = 0; k < found && int(events->size()) < maximumSize; k++) {
        ConjunctionResult record = results[k];
        ConjunctionResult refined;
        if (FindConjunctions(chart, pair, 2, !solar, false, geographic, &refined, record.julianDate - kRefineHalfWindow,
                             record.julianDate + kRefineHalfWindow, solar ? kSolarThreshold : kLunarThreshold,
                             kRefineTolerance, 1) == 1)
            record = refined;

        CEventSearchContext context(chart);
        SkyEvent event;
        event.type = kEventEclipse;
        event.jdMax = record.julianDate;
        if (geographic) {
            event.lonMax = record.longitude;
            event.latMax = record.latitude;
            event.elevationMax = record.height;
        }
        chart->setLocation(record.longitude, record.latitude, record.height);
        chart->setJulianDate(event.jdMax);

        double window;
        CEventSearchContext::Test outer, inner = nullptr;
        if (solar) {
            // The discs as seen from the place the eclipse is timed for. (A geographic search
            // measures its separations from the Earth's centre, where even a central eclipse
            // looks partial.)
            const DiscGeometry g = SunAndMoonAt(&context, event.jdMax);
            const double R = g.sunRadius, r = g.moonRadius;
            if (g.separation > std::fabs(R - r)) {
                event.subType = 8;
                event.description = LocalizeEngineString("Partial Solar Eclipse");
            } else if (R > r) {
                event.subType = 32;
                event.description = LocalizeEngineString("Annular Solar Eclipse");
                inner = &CEventSearchContext::isSunAnnular;
            } else {
                event.subType = 16;
                event.description = LocalizeEngineString("Total Solar Eclipse");
                inner = &CEventSearchContext::isSunCovered;
            }
            event.skyObjectIds = {sunID, moonID};
            window = kSolarContactWindow;
            outer = &CEventSearchContext::isSunOverlapped;
        } else {
            event.subType = 2;
            event.description = LocalizeEngineString("Lunar Eclipse");
            event.skyObjectIds = {moonID, sunID};
            window = kLunarContactWindow;
            outer = &CEventSearchContext::isShadowTouched;
        }

        event.jdStart = Contact(context, outer, event.jdMax - window, event.jdMax);
        event.jdEnd = Contact(context, outer, event.jdMax, event.jdMax + window);
        if (inner) {
            event.jdStartTotal = Contact(context, inner, event.jdStart, event.jdMax);
            event.jdEndTotal = Contact(context, inner, event.jdMax, event.jdEnd);
        }
        if (event.subType & kinds) AppendSkyEvent(events, event);
    }
    return int(events->size());
}
