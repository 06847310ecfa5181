// The telescope session end to end with a real indiserver running the simulator telescope on
// 127.0.0.1 (skipped when indiserver is not installed): connecting from an INDI preset, a go to of
// M31 that the simulator carries out while the reticle follows, three failed reads once the
// server is gone ending the session with its alert, and the reconnection once it is back.
#include "MissingPeer.h"
#include "SessionFixture.h"

#include <CINDIClient.h>
#include <IndiServerPeer.h>
#include <TelescopeResults.h>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class IndiSession : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped()) return;
        if (!server.running) SKIP_MISSING_PEER() << "indiserver is not installed";
        useIndi(server.port, IndiServerPeer::kSimulator);
    }
    // Polls until the reticle is within a few arcminutes of the J2000 place (the simulator slews
    // at its own pace, slower on a loaded machine); a generous real-time bound (3 min) only
    // limits a failure.
    bool pollUntilNear(double ra, double dec)
    {
        for (int i = 0; i < 1800; i++) {
            poll();
            auto [r, d] = reticle();
            if (eraSeps(r, d, ra, dec) < 3 * kArcminute) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    IndiServerPeer server;
};

TEST_F(IndiSession, GoToFollowsAndAFailedServerDisconnectsThenReconnects)
{
    ASSERT_EQ(connect(), ScopeSuccess) << (alerts.empty() ? "" : alerts[0].message);
    EXPECT_TRUE(session->scopeOpen());
    EXPECT_TRUE(session->pollTimerRunning());

    double ra = 0, dec = 0;
    ErfaOfDate(CurrentJulianDate(), kM31Ra, kM31Dec, &ra, &dec);
    session->slewToRA_dec(ra, dec);
    finishCommands();
    EXPECT_TRUE(alerts.empty()) << alerts[0].message;
    ASSERT_TRUE(pollUntilNear(kM31Ra, kM31Dec));
    EXPECT_GT(reticlePixelsNear(kM31Ra, kM31Dec, "telescope-indi-m31.png"), 20);

    session->cancelScopeSlew();
    EXPECT_TRUE(alerts.empty());

    server.kill();
    // The client learns of the closed connection on its own thread; until then reads still answer
    // from the last values received, so the three failed reads start once it has.
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    for (int i = 0; i < 300 && client->deviceCount() > 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(client->deviceCount(), 0);
    for (int i = 0; i < 3; i++) poll();
    fnd::RunLoop::main().runUntilIdle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Connection Failure");
    EXPECT_FALSE(session->scopeOpen());

    ASSERT_TRUE(server.start());
    alerts[0].actions[1].handler();  // "Connect"
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    EXPECT_EQ(session->telError(), ScopeSuccess);
    EXPECT_TRUE(session->scopeOpen());
}

// After a background disconnect the session reconnects, trying once a second while the server
// comes back within the 15 s window.
TEST_F(IndiSession, ReconnectsWhileTheServerComesBack)
{
    ASSERT_EQ(connect(), ScopeSuccess);
    session->disconnectScopeForBackgroundModeOnly(true);
    server.kill();
    std::thread restart([this] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        server.start();
    });
    session->reconnectScopeAfterBackgrounding();
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    restart.join();
    EXPECT_EQ(session->telError(), ScopeSuccess);
    EXPECT_TRUE(session->scopeOpen());
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
