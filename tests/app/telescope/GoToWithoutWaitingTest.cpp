// A go to never holds the window: against the scripted mount answering a go to only after 2 s,
// the go-to screen and the object information screen's Slew To hand the command to the telescope
// session and return, and Qt's event loop (which runs the main run loop) keeps turning while the
// mount takes its time: the longest gap between the ticks of a 5 ms timer stays well under the
// mount's delay until the command's outcome has come back. A gap counts the time the window's
// thread ran or slept, not the time it stood ready while a loaded machine's processors ran other
// work (the kernel's run-queue delay of the thread), so that only a wait of the thread itself
// shows; the bound is a quarter of the mount's delay (half under the sanitizers), since a loaded
// machine still stretches a turn of the loop by page faults and cache misses that no counter
// separates from the thread's own work. The information screen's Slew To of the Sun asks first,
// as the chart screen's does, and its Align asks for confirmation.
#include "SessionFixture.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include <ChartModel.h>

#include <GoToCoordsViewController.h>
#include <KVSegmentedControl.h>
#include <ObjectInfoViewController.h>
#include <PeakMemory.h>
#include <QtTestApplication.h>
#include <ResolvedSkyObject.h>
#include <SkyObjects.h>
#include <TelescopeResults.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

using namespace sessiontest;

namespace {

class GoToWithoutWaiting : public SessionFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        SessionFixture::SetUp();
        if (IsSkipped()) return;
        // The screens reach the session through the chart screen's hooks, as in the program.
        controller->setScopeSlewHandlers([this] { session->slewScope(); }, [this] { session->cancelScopeSlew(); },
                                         [this] { session->alignScopeWithConfirm(); });
        useLx200(mount);
        preset->setScopeTimeoutSecs(5);
        ASSERT_EQ(connect(), ScopeSuccess);
        mount.commandDelayMs = kMountDelayMs;
    }

    static constexpr int kMountDelayMs = 2000;
    // A gap this long can only be the thread waiting; the loop's own turns take milliseconds.
    // Under the sanitizers one turn can take hundreds on a loaded machine: there the bound is half
    // the mount's delay, which a wait on the mount (its whole delay) still exceeds.
    static constexpr double kLongestGapMs = kMountDelayMs / (peakmemory::kUnderSanitizer ? 2.0 : 4.0);

    // Runs Qt's event loop from start() until the session has no command left (at most 10 s) and
    // answers the longest stall of the window's thread in milliseconds, which it prints.
    double longestStall(const std::function<void()>& start)
    {
        const double stall = LongestStall(start, [this] { return session->commandsPending() == 0; });
        std::printf("longest stall: %.1f ms\n", stall);
        return stall;
    }

    // The object's J2000 direction as the chart computes it now; false when it does not resolve.
    bool j2000Of(const SkyObjectID& id, double* ra, double* dec)
    {
        ResolvedSkyObject held(sky.database(), &id);
        CSkyObject* object = held.get();
        if (!object) return false;
        chart()->editableMechanics().computeObject(object);
        Vector3 v;
        object->getPosition(&v.x);
        double r = 0;
        CartesianToSpherical(&v, ra, dec, &r);
        return true;
    }
    // Moves the chart's and the mount's site to where Jupiter stands at the zenith at this
    // moment, whatever the hour, and answers its identifier.
    SkyObjectID bodyOverhead()
    {
        const SkyObjectID id = sky.bodyID(5);
        double ra = 0, dec = 0, raOfDate = 0, decOfDate = 0;
        EXPECT_TRUE(j2000Of(id, &ra, &dec));
        telescope->j2000ToDate(ra, dec, &raOfDate, &decOfDate);
        // The local sidereal time is the Greenwich one plus the longitude east.
        telescope->setSite(0, decOfDate, 0);
        const double longitude = std::remainder(raOfDate - telescope->siderealTime, 2 * M_PI);
        telescope->setSite(longitude, decOfDate, 0);
        chart()->setLocation(longitude, decOfDate, 0);
        return id;
    }
    // The object's altitude above the mount's horizon now.
    double altitudeOf(const SkyObjectID& id)
    {
        double ra = 0, dec = 0, azimuth = 0, altitude = -M_PI / 2;
        if (j2000Of(id, &ra, &dec)) telescope->j2000ToHorizon(ra, dec, &azimuth, &altitude);
        return altitude;
    }

    Lx200Mount mount;
};

TEST_F(GoToWithoutWaiting, FromTheGoToScreen)
{
    double ra = 0, dec = 0;
    ErfaOfDate(CurrentJulianDate(), kM31Ra, kM31Dec, &ra, &dec);
    app::GoToCoordsViewController screen(*session);
    const double s = std::round(eraAnp(ra) / (2 * M_PI) * 86400), d = std::round(dec / kDegree * 3600);
    const QString fields[] = {QString::number(int(s / 3600)),    QString::number(int(s / 60) % 60),
                              QString::number(int(s) % 60),      QString::number(int(d / 3600)),
                              QString::number(int(d / 60) % 60), QString::number(int(d) % 60)};
    for (int f = 0; f < app::GoToCoordsViewController::FieldCount; f++)
        screen.field(app::GoToCoordsViewController::Field(f))->setText(fields[f]);
    screen.decPosNegControl()->setSelectedSegmentIndex(1);

    int completed = 0;
    const double stall = longestStall([&] {
        screen.goToNow();
        ++completed;
        EXPECT_EQ(session->commandsPending(), 1) << "the go to is under way when the screen returns";
    });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(session->commandsPending(), 0) << "the mount's answer came back";
    EXPECT_LT(stall, kLongestGapMs);
    EXPECT_TRUE(mount.received(":MS#"));
    EXPECT_TRUE(alerts.empty()) << alerts[0].message;
    auto [mountRa, mountDec] = mount.position();
    EXPECT_LT(eraSeps(mountRa, mountDec, ra, dec), 30 / 3600.0 * kDegree);
}

TEST_F(GoToWithoutWaiting, FromTheInformationScreen)
{
    const SkyObjectID body = bodyOverhead();
    ASSERT_GT(altitudeOf(body), 80 * kDegree);
    app::ChartModel model;
    model.attach(controller.get());
    std::unique_ptr<info::ObjectInfoViewController> screen(info::ObjectInfoViewController::create(
        {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}));
    screen->setObjectID(body);
    ASSERT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &body));

    const double stall = longestStall([&] {
        screen->gotoObject();
        // The go to starts once the screen has gone (a deferred call on the loop's clock).
        fnd::RunLoop::main().runFor(1.1);
        EXPECT_EQ(session->commandsPending(), 1);
    });
    EXPECT_EQ(session->commandsPending(), 0);
    EXPECT_LT(stall, kLongestGapMs);
    EXPECT_TRUE(mount.received(":MS#"));
    EXPECT_TRUE(alerts.empty()) << alerts[0].message;
    EXPECT_TRUE(SkyObjectIDsEqual(&session->controller().targetID(), &body)) << "the body is the telescope's target";
}

TEST_F(GoToWithoutWaiting, TheInformationScreenAsksBeforeTheSunAndBeforeAnAlignment)
{
    const SkyObjectID sun = sky.bodyID(0);
    app::ChartModel model;
    model.attach(controller.get());
    std::unique_ptr<info::ObjectInfoViewController> screen(info::ObjectInfoViewController::create(
        {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}));
    screen->setObjectID(sun);
    screen->gotoObject();
    fnd::RunLoop::main().runFor(1.1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "WARNING");
    EXPECT_EQ(alerts[0].actions[1].title, "Go to Sun");
    EXPECT_EQ(session->commandsPending(), 0) << "nothing is sent before the answer";
    EXPECT_FALSE(mount.received(":MS#"));

    screen->setObjectID(sun);
    screen->alignOnObject();
    fnd::RunLoop::main().runUntilIdle();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "Align Telescope?");
    EXPECT_FALSE(mount.received(":CM#")) << "nothing is synced before the answer";
}

}  // namespace
