// Event searches and rise-and-set times computed on another thread while the chart draws frames
// of the same bodies: the chart's time and place never change, and the results are those of the
// same computations run alone. Built as a program of its own so that it also runs under
// ThreadSanitizer (make test-threads).
#include "BasicLighting.h"
#include "Calendars.h"
#include "ChartFixtures.h"
#include "ChartGL.h"
#include "CSkyChart.h"
#include "EventsFinder.h"
#include "MissingPeer.h"
#include "ObserverState.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr double kDegree = 0.017453292519943295;

struct Results {
    std::vector<SkyEvent> events;
    std::vector<double> times;
};

// The work of the other thread: a season of events and the rise, transit and set of the Sun, the
// Moon and Mars, from the observer state alone.
Results Compute(const ObserverState& observer, CSkyDatabase* database)
{
    Results r;
    EventSearchRequest request;
    request.categories = kEventEclipse | kEventPlanetary | kEventMoonPhase | kEventSeason;
    request.eclipseKinds = kSolarEclipseKinds | kLunarEclipseKinds;
    request.planetaryKinds = 0xFF;
    request.planets = {1, 2, 4, 5};
    request.moonPhaseKinds = request.seasonKinds = 0x0F;
    const double start = observer.julianDate() - 45, end = observer.julianDate() + 45;
    FindSkyEvents(observer, &request, &r.events, 100, start, end);
    for (CSkyObject* body :
         {static_cast<CSkyObject*>(database->getSun()), static_cast<CSkyObject*>(database->getMoon()),
          static_cast<CSkyObject*>(database->findPlanetByNumber(4))}) {
        for (int kind : {kEventRise, kEventTransit, kEventSet}) {
            r.times.push_back(RiseSetTime(observer, body, kind, -0.8333 * kDegree));
            r.times.push_back(RiseSetTimeForNight(observer, body, kind, -0.8333 * kDegree));
        }
    }
    return r;
}

TEST(ObserverThreads, SearchesLeaveTheChartAloneWhileItDraws)
{
    if (!chartgl::MakeCurrent()) SKIP_MISSING_PEER() << "no OpenGL ES context";
    ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), false), 0u);
    chartfixtures::SkyFolder sky;
    ASSERT_TRUE(sky.ok());
    TestChart chart(sky.database(), "");
    chart.setViewport(0, 0, chartgl::kSurfaceSize, chartgl::kSurfaceSize, 0, 0, 0, 0);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    chart.setSelectedObject(&sun);
    // During the total eclipse of 2026 August 12, seen from northern Spain: every frame runs the
    // chart's own eclipse search too.
    const double jd = CalendarToJulianDate(2026, 8, 12, 18, 29, 45, 1, 0);
    chart.setLocation(-3.5 * kDegree, 42.0 * kDegree, 700);
    chart.setJulianDate(jd);
    chart.drawSkyChart();

    const ObserverState observer(chart.mechanics());
    const Results alone = Compute(observer, sky.database());
    ASSERT_FALSE(alone.events.empty());

    std::atomic<bool> done = false;
    Results together;
    std::thread worker([&] {
        together = Compute(observer, sky.database());
        done = true;
    });
    int frames = 0;
    while (!done || frames < 2) {
        chart.drawSkyChart();
        frames++;
        EXPECT_EQ(chart.mechanics().julianDate(), jd);
        EXPECT_EQ(chart.mechanics().longitude(), -3.5 * kDegree);
        EXPECT_EQ(chart.mechanics().latitude(), 42.0 * kDegree);
        EXPECT_EQ(chart.mechanics().CSkyCoordinates::altitude(), 700);
        EXPECT_TRUE(chart.mechanics().lightTimeOn());
    }
    worker.join();

    ASSERT_EQ(together.events.size(), alone.events.size());
    for (size_t i = 0; i < alone.events.size(); i++) {
        const SkyEvent &a = alone.events[i], &b = together.events[i];
        EXPECT_EQ(b.description, a.description) << i;
        EXPECT_EQ(b.jdMax, a.jdMax) << a.description;
        EXPECT_EQ(b.jdStart, a.jdStart) << a.description;
        EXPECT_EQ(b.jdEnd, a.jdEnd) << a.description;
        EXPECT_EQ(b.dateStr + b.timeStr, a.dateStr + a.timeStr) << a.description;
    }
    EXPECT_EQ(together.times, alone.times);
}

}  // namespace
