#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "EventFixture.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "RiseSetSearch.h"
#include "SkyObjects.h"

#include "Calendars.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct BodyContext {
    ObserverSky* sky;
    int type, body, primary;
    int evaluations = 0;
};

// The apparent place of date of a body of the solar-system pipeline, the search's own sky moved
// to jd.
void BodyRaDecAt(double* ra, double* dec, void* context, double jd)
{
    auto* c = static_cast<BodyContext*>(context);
    c->evaluations++;
    c->sky->setJulianDate(jd);
    CSkyMechanics& sky = c->sky->mechanics();
    CSkyMechanics::BodyPlace place;
    sky.bodyApparentPlace(c->type, c->body, c->primary, nullptr, nullptr, &place);
    Vector3 ofDate;
    sky.fundamentalToEquatorial(&place.direction, &ofDate);
    double r;
    CartesianToSpherical(&ofDate, ra, dec, &r);
}

struct FixedPlace {
    double ra, dec;
};

void FixedRaDecAt(double* ra, double* dec, void* context, double)
{
    auto* p = static_cast<FixedPlace*>(context);
    *ra = p->ra;
    *dec = p->dec;
}

using eventfixture::kMinute;

}  // namespace

TEST(RiseSet, MeeusVenusAtBoston)
{
    // Example 15.a: Venus at Boston on 1988 March 20 (UT day), standard altitude -0.5667 degrees.
    CSkyMechanics chart(nullptr);
    chart.setLocation(-(71 + 5 / 60.0) * kDegToRad, (42 + 20 / 60.0) * kDegToRad, 0.0);
    chart.setJulianDate(2447241.0);  // noon UT
    const ObserverState observer(chart);
    const double day = observer.localDayStart();
    EXPECT_EQ(day, 2447240.5);
    // Positions true of date, from a sky of the search's own.
    ObserverSky sky(observer);
    sky.mechanics().setPrecession(true, true, observer.coordinates().epoch());
    BodyContext venus = {&sky, 30, 2, 0};
    const double h = -0.5667 * kDegToRad;
    const double rise = CSkyMechanics::findEventTimeInDay(observer, BodyRaDecAt, &venus, kEventRise, h, day);
    const double transit = CSkyMechanics::findEventTimeInDay(observer, BodyRaDecAt, &venus, kEventTransit, h, day);
    const double set = CSkyMechanics::findEventTimeInDay(observer, BodyRaDecAt, &venus, kEventSet, h, day);
    EXPECT_NEAR(rise, day + 0.51766, kMinute);  // 12h25m UT
    EXPECT_NEAR(transit, day + 0.81980, kMinute);  // 19h41m UT
    EXPECT_NEAR(set, day + 0.12130, kMinute);  // 2h55m UT
    // The chart never moved.
    EXPECT_EQ(chart.julianDate(), 2447241.0);
    EXPECT_EQ(observer.julianDate(), 2447241.0);
    EXPECT_LE(venus.evaluations, 3 * 8);
}

TEST(RiseSet, NeverRisingAndNeverSettingObjects)
{
    CSkyMechanics chart(nullptr);
    chart.setLocation(0.0, 50.0 * kDegToRad, 0.0);
    chart.setJulianDate(2451545.0);
    const ObserverState observer(chart);
    const double day = observer.localDayStart();

    FixedPlace circumpolar = {1.0, 89.0 * kDegToRad};
    EXPECT_EQ(CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &circumpolar, kEventRise, 0.0, day), INFINITY);
    EXPECT_EQ(CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &circumpolar, kEventSet, 0.0, day), INFINITY);
    const double transit =
        CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &circumpolar, kEventTransit, 0.0, day);
    EXPECT_TRUE(transit >= day && transit <= day + 1.0);

    FixedPlace southern = {1.0, -60.0 * kDegToRad};
    EXPECT_EQ(CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &southern, kEventRise, 0.0, day), -INFINITY);
    EXPECT_EQ(CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &southern, kEventSet, 0.0, day), -INFINITY);
    // The meridian crossing below the horizon is still found.
    const double below = CSkyMechanics::findEventTimeInDay(observer, FixedRaDecAt, &southern, kEventTransit, 0.0, day);
    EXPECT_TRUE(below >= day && below <= day + 1.0);
    EXPECT_NEAR(HourAngleEventTime(kEventTransit, 1.0, -60.0 * kDegToRad, below, 0.0, 50.0 * kDegToRad, 0.0), below,
                1e-6);
}

TEST(RiseSet, FixedPositionEventsAreSymmetricAboutTransit)
{
    const double lat = 40.0 * kDegToRad, dec = 10.0 * kDegToRad, ra = 2.0, jd = 2451545.0;
    const double transit = HourAngleEventTime(kEventTransit, ra, dec, jd, 0.0, lat, 0.0);
    const double rise = HourAngleEventTime(kEventRise, ra, dec, transit, 0.0, lat, 0.0);
    const double set = HourAngleEventTime(kEventSet, ra, dec, transit, 0.0, lat, 0.0);
    // Symmetric to the millisecond: the equation of the equinoxes drifts a little over the day.
    EXPECT_NEAR(transit - rise, set - transit, 1e-8);
    // Half the arc above the horizon: the hour angle acos(-tan(lat) tan(dec)) in sidereal days.
    EXPECT_NEAR(set - transit, acos(-tan(lat) * tan(dec)) / kTwoPi / 1.00273790934, 1e-9);
}

TEST(RiseSet, FixedPositionEventsFollowApparentSiderealTime)
{
    // Right ascension of date is counted from the true equinox, so the hour angle takes ERFA's
    // apparent sidereal time (eraGst06a). The dates have an equation of the equinoxes near its
    // largest, about a second of time.
    const double lon = -71.0833 * kDegToRad, lat = 42.3333 * kDegToRad, h = -0.5667 * kDegToRad;
    const double dates[] = {2452206.6, 2455606.3, 2469866.75};
    const double places[][2] = {{1.0, 0.3}, {4.0, -0.2}};
    for (double jd : dates) {
        for (const auto& place : places) {
            const double ra = place[0], dec = place[1];
            const double H = acos((sin(h) - sin(dec) * sin(lat)) / (cos(dec) * cos(lat)));
            for (int kind : {kEventRise, kEventTransit, kEventSet}) {
                // The event nearest to jd by ERFA's sidereal time.
                double t = jd;
                for (int pass = 0; pass < 4; pass++) {
                    const double gast = eraGst06a(t, 0.0, t + 70.0 / 86400.0, 0.0);
                    t -= eraAnpm(gast + lon - ra - kind * H) / kTwoPi / 1.00273781191135448;
                }
                EXPECT_NEAR((HourAngleEventTime(kind, ra, dec, jd, lon, lat, h) - t) * 86400.0, 0.0, 0.1)
                    << jd << " kind " << kind;  // seconds
            }
        }
    }
}

TEST(RiseSet, LocalCalendarDayFollowsZoneAndDaylightSaving)
{
    CSkyMechanics sky(nullptr);
    sky.setTimeZone(0.5);
    sky.setDSTRule(-1);  // always in effect
    sky.setJulianDate(2451545.3);
    ASSERT_TRUE(sky.dstInEffect());
    const double z = 0.5 + 1.0 / 24.0;
    EXPECT_DOUBLE_EQ(sky.localDayStart(), floor(2451545.3 - 0.5 + z) + 0.5 - z);
}

TEST(RiseSet, SunriseCacheSearchesOncePerInterval)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(10.0 * kDegToRad, 48.0 * kDegToRad, 0.0);
    sky.setJulianDate(2455000.0);  // noon UT, after sunrise
    double a, s, b;
    const double first = sky.sunRiseSetAround(&a, &s, &b, -0.8333 * kDegToRad);
    EXPECT_EQ(first, a);
    EXPECT_LE(a, sky.julianDate());
    EXPECT_GT(b, sky.julianDate());
    EXPECT_NEAR(b - a, 1.0, 0.01);
    EXPECT_GT(s, a);
    EXPECT_EQ(sky.julianDate(), 2455000.0);

    // Later the same day the cached times come back unchanged.
    sky.setJulianDate(2455000.2);
    double a2, s2, b2;
    sky.sunRiseSetAround(&a2, &s2, &b2, -0.8333 * kDegToRad);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(b2, b);

    // Before sunrise, the previous day's sunrise opens the interval.
    sky.setJulianDate(floor(a) + 0.5 - 10.0 * kDegToRad / kTwoPi);  // about local midnight
    double a3, b3;
    sky.sunRiseSetAround(&a3, nullptr, &b3, -0.8333 * kDegToRad);
    EXPECT_LE(a3, sky.julianDate());
    EXPECT_GT(b3, sky.julianDate());
}

TEST(RiseSet, SkyObjectsThroughTheChart)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-(71 + 5 / 60.0) * kDegToRad, (42 + 20 / 60.0) * kDegToRad, 0.0);
    sky.setJulianDate(2447241.0);
    std::unique_ptr<CSkyObject> venus(CreateSkyObject(30));
    AsPlanet(venus.get())->setNumber(2);
    const double h = -0.5667 * kDegToRad;
    const double rise = sky.riseSetTime(venus.get(), kEventRise, h);
    EXPECT_NEAR(rise, 2447240.5 + 0.51766, kMinute);
    // The chart and the object are back at the chart's own time.
    EXPECT_EQ(sky.julianDate(), 2447241.0);
    EXPECT_EQ(venus->getComputeKey(), sky.stateStamp());
    EXPECT_EQ(sky.riseSetTime(nullptr, kEventRise, h), 0.0);
    EXPECT_EQ(sky.riseSetTimeForNight(nullptr, kEventRise, h), 0.0);

    // For the night, the observing day opens at the last sunrise: Venus's rise after it.
    const double night = sky.riseSetTimeForNight(venus.get(), kEventRise, h);
    double sunrise;
    sky.sunRiseSetAround(&sunrise, nullptr, nullptr, h);
    EXPECT_GE(night, sunrise);
    EXPECT_LE(night, sunrise + 1.0);
    EXPECT_NEAR(night, rise, 1.0 / 24.0);
}

TEST(RiseSet, ReusedSearchFollowsTheConvergedFullPlaceSearch)
{
    // A year's days of the Sun and the Moon at a mid-latitude place, every fifth day: the reused
    // search's events against the full places iterated until they stop moving, and against the
    // search made for each call.
    CSkyMechanics chart(nullptr);
    chart.setLocation(2.35 * kDegToRad, 48.86 * kDegToRad, 35.0);
    chart.setJulianDate(2460676.5);
    const ObserverState observer(chart);
    std::unique_ptr<CSkyObject> sun(CreateSkyObject(30)), moon(CreateSkyObject(31));
    AsPlanet(moon.get())->setNumber(301);
    AsPlanet(moon.get())->setPrimary(3);
    struct Body {
        CSkyObject* object;
        int type, number, primary;
        double h;
    };
    const Body bodies[] = {{sun.get(), 30, 0, 0, -50.0 / 60.0 * kDegToRad},
                           {moon.get(), 31, 301, 3, -49.5 / 60.0 * kDegToRad}};
    ObserverSky fullSky(observer);
    fullSky.mechanics().setPrecession(true, true, observer.coordinates().epoch());
    RiseSetSearch search(observer);
    for (int day = 0; day < 365; day += 5) {
        const double w = 2460676.5 - 1.0 / 24.0 + day;
        for (const Body& b : bodies)
            for (int kind : {kEventRise, kEventTransit, kEventSet}) {
                const double found = search.find(b.object, kind, b.h, w);
                BodyContext context = {&fullSky, b.type, b.number, b.primary};
                const double converged = FindEventInDay(BodyRaDecAt, &context, kind, 40, w, observer.longitude(),
                                                        observer.latitude(), b.h, 1e-9);
                if (std::isinf(converged)) {
                    EXPECT_EQ(found, converged) << day << " " << b.number << " " << kind;
                    continue;
                }
                EXPECT_NEAR((found - converged) * 86400.0, 0.0, 0.1) << day << " " << b.number << " " << kind;
                EXPECT_NEAR((FindRiseSetTime(observer, b.object, kind, b.h, w) - found) * 86400.0, 0.0, 1e-3);
            }
    }
    EXPECT_EQ(chart.julianDate(), 2460676.5);
}

TEST(RiseSet, SearchesMadeForEachCallFollowTheirObserversSettings)
{
    // The Moon's events of a few days asked one call at a time, first by an observer with the
    // chart's settings, then by observers whose places of the Moon differ (a delta T set by hand
    // ten minutes off, no aberration, another place): each call's events are those of its own
    // observer's full places, whatever the calls before it computed for the same instants.
    std::unique_ptr<CSkyObject> moon(CreateSkyObject(31));
    AsPlanet(moon.get())->setNumber(301);
    AsPlanet(moon.get())->setPrimary(3);
    const double h = -49.5 / 60.0 * kDegToRad;
    struct Setting {
        double longitudeDeg, latitudeDeg;
        bool autoDeltaT, aberration;
    };
    for (const Setting& s : {Setting{2.35, 48.86, true, true}, Setting{2.35, 48.86, false, true},
                             Setting{2.35, 48.86, true, false}, Setting{151.2, -33.9, true, true}}) {
        CSkyMechanics chart(nullptr);
        chart.setLocation(s.longitudeDeg * kDegToRad, s.latitudeDeg * kDegToRad, 35.0);
        chart.setJulianDate(2460676.5);
        if (!s.autoDeltaT) chart.setDeltaT(false, chart.deltaT() + 600.0 / 86400.0);
        chart.setAberrationOn(s.aberration);
        const ObserverState observer(chart);
        ObserverSky fullSky(observer);
        fullSky.mechanics().setPrecession(true, true, observer.coordinates().epoch());
        for (int day = 0; day < 4; day++) {
            const double w = 2460676.5 + day - s.longitudeDeg / 360.0;
            for (int kind : {kEventRise, kEventTransit, kEventSet}) {
                BodyContext context = {&fullSky, 31, 301, 3};
                const double converged = FindEventInDay(BodyRaDecAt, &context, kind, 40, w, observer.longitude(),
                                                        observer.latitude(), h, 1e-9);
                const double found = FindRiseSetTime(observer, moon.get(), kind, h, w);
                if (std::isinf(converged))
                    EXPECT_EQ(found, converged) << s.longitudeDeg << " " << day << " " << kind;
                else
                    EXPECT_NEAR((found - converged) * 86400.0, 0.0, 0.1)
                        << s.longitudeDeg << " " << s.autoDeltaT << " " << s.aberration << " " << day << " " << kind;
            }
        }
    }
}
