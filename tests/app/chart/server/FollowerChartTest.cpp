// The follower's chart screen while a sharing user in a second process slews its telescope at
// 10 Hz against the object server of CTest's fixture: after each save the sharer's throttle lets
// through, the followed field (a red circle 5 degrees across) stands on the follower's chart at
// the saved place and has left the one before; when the sharer stops, the follower is told and the
// field and its arrow go. Pictures of each state go to build/pictures/follower-chart/.
#include "ChartScreenFixture.h"
#include "CloudServer.h"
#include "ScreenPicture.h"
#include "SharerProcess.h"
#include "VisibleAlert.h"

#include <ChartObservingStatusSource.h>
#include <CloudLog.h>
#include <CTelescope.h>
#include <ObservingStatus.h>
#include <SkyConstants.h>
#include <SkyMath.h>
#include <UserProfile.h>

#include <cmath>
#include <cstdio>

namespace {

using app::UserProfile;

// The chart looks at the sky the sharer's telescope sweeps: from right ascension 28.6 degrees
// eastwards along declination 22.9 degrees.
constexpr double kCentreRA = 55 * kDegToRadFull, kCentreDec = 23 * kDegToRadFull;

class FollowerChart : public chartscreen::ChartScreenFixture {
protected:
    FollowerChart() { realClock = true; }
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        app::SetCloudLogSink([](const std::string&) {});
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        ChartScreenFixture::SetUp();
        if (!screen) return;
        app::ObservingStatus::registerClass();
        // The follower's own telescope, unconnected: the followed field is placed on it.
        chart()->setTelescope(&scope);
        chart()->setDisplayCoordSystem(kCoordFundamental);
        controller->setDisplayFOV(100);
        controller->setDisplayCenterLon_lat(kCentreRA, kCentreDec);
        UserProfile& profile = UserProfile::userProfile();
        profile.setObservingStatusSource(std::make_shared<app::ChartObservingStatusSource>(
            *chart(), [] { return true; }, controller.get()));
        profile.setParseServerConnected(true);
    }
    void TearDown() override
    {
        UserProfile& profile = UserProfile::userProfile();
        profile.unsubscribeAndResetFollowing();
        profile.setObservingStatus(nullptr);
        profile.setObservingStatusSource(nullptr);
        profile.setParseServerConnected(false);
        if (view) chart()->setTelescope(nullptr);
        ChartScreenFixture::TearDown();
        cloud::Client::reset();
        app::SetCloudLogSink(nullptr);
    }

    void picture(const std::string& name)
    {
        std::string error;
        EXPECT_TRUE(
            ui::ScreenPicture::write(*screen, ZENITHARA_BINARY_DIR "/pictures/follower-chart/" + name + ".png", &error))
            << error;
    }
    // Where a J2000 place stands on the chart, and the followed field's radius there in pixels.
    bool place(double raDegrees, double decDegrees, float* x, float* y)
    {
        Vector3 direction;
        SphericalToCartesian(&direction, raDegrees * kDegToRadFull, decDegrees * kDegToRadFull, 1);
        return chart()->mechanics().project(&direction, x, y);
    }
    float fieldRadius() const { return chart()->mechanics().angleToScreenDistance(2.5 * kDegToRadFull); }
    // The share of points on a circle of radius r around (x, y) that have a red pixel within 2 px.
    static double RedRing(const pgl::Frame& frame, float x, float y, float r)
    {
        int hits = 0;
        constexpr int kPoints = 90;
        for (int i = 0; i < kPoints; ++i) {
            const double a = 2 * kPiFull * i / kPoints;
            const int px = int(std::lround(x + r * std::cos(a))), py = int(std::lround(y + r * std::sin(a)));
            bool red = false;
            for (int j = py - 2; j <= py + 2 && !red; ++j)
                for (int k = px - 2; k <= px + 2 && !red; ++k)
                    if (const uint8_t* p = frame.pixel(k, j)) red = p[0] > 150 && p[1] < 90 && p[2] < 90;
            hits += red;
        }
        return double(hits) / kPoints;
    }

    CTelescope scope;
};

TEST_F(FollowerChart, TheFollowedFieldMovesWithEachSaveOfASecondProcess)
{
    if (!screen) return;
    showAt(800, 600);
    cloudtest::SharerProcess sharer(RELAYO_SHARER_PEER, cloudtest::temporaryStore("sharer.sqlite"),
                                    cloudtest::uniqueName("slewer"), 12);
    const std::string first = sharer.next();
    ASSERT_EQ(first.rfind("id ", 0), 0u) << first;
    ASSERT_TRUE(cloudtest::signUp("follower"));
    UserProfile& profile = UserProfile::userProfile();
    profile.setLoadedForCurrentUser(true);
    std::optional<bool> following;
    std::string error;
    profile.beginFollowingObservingStatus_withBlock(first.substr(3), [&](bool ok, const fnd::Error* e) {
        following = ok;
        if (e) error = e->description();
    });
    ASSERT_TRUE(cloudtest::waitFor([&] { return following.has_value(); }));
    ASSERT_TRUE(*following) << error;

    int saves = 0;
    float lastX = 0, lastY = 0;
    for (std::string line = sharer.next(); line.rfind("saved ", 0) == 0; line = sharer.next()) {
        double ra = 0, dec = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "saved %lf %lf", &ra, &dec), 2) << line;
        // The pushed update reaches the main queue, which places the field on the telescope.
        ASSERT_TRUE(cloudtest::waitFor([&] {
            return std::abs(scope.targetRA - ra * kDegToRadFull) < 1e-6 &&
                   std::abs(scope.targetDec - dec * kDegToRadFull) < 1e-6;
        })) << line;
        ++saves;
        float x = 0, y = 0;
        ASSERT_TRUE(place(ra, dec, &x, &y)) << line;
        const pgl::Frame frame = showChartFrame();
        picture("save-" + std::to_string(saves));
        EXPECT_GT(RedRing(frame, x, y, fieldRadius()), 0.8) << line;
        EXPECT_EQ(std::string(scope.targetField.label), "Relayoer") << "the sharer has no screen name";
        EXPECT_TRUE(chart()->screen().showTelescopeTargetArrow);
        if (saves > 1) {
            EXPECT_GT(std::hypot(x - lastX, y - lastY), 4 * fieldRadius()) << "the telescope slewed between saves";
            EXPECT_LT(RedRing(frame, lastX, lastY, fieldRadius()), 0.3) << "the field left the last place";
        }
        lastX = x, lastY = y;
    }
    // Twelve seconds of slewing: a save when sharing begins, then one each five seconds at most.
    EXPECT_GE(saves, 2);
    EXPECT_LE(saves, 4);

    // Sharing ended: the follower is told once, and the field and its arrow go.
    ASSERT_TRUE(cloudtest::waitFor([&] { return !profile.isFollowingRelayo(); }));
    fnd::RunLoop::main().runFor(0.3);
    EXPECT_EQ(alerttest::TakeAlert().first, "Relayo Stopped");
    EXPECT_EQ(alerttest::TakeAlert().first, "");
    EXPECT_FALSE(chart()->screen().showTelescopeTargetArrow);
    const pgl::Frame frame = showChartFrame();
    picture("stopped");
    EXPECT_LT(RedRing(frame, lastX, lastY, fieldRadius()), 0.3);
    EXPECT_EQ(sharer.finish(), 0);
}

}  // namespace
