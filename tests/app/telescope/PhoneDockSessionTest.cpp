// The phone-dock preset through the telescope session: it connects, the dock engine's motion
// updates sync its telescope on the link, the poll moves the reticle there, and nothing is sent
// once it is closed or while another preset's telescope is connected.
#include "SessionFixture.h"
#include "UserDefaults.h"

#include <CradloCameraUtility.h>
#include <TelescopeResults.h>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

class PhoneDockSession : public SessionFixture {};

// The dock engine's view of the chart: none of its screen.
class CradloTestChart : public app::CradloChartLink {};

TEST_F(PhoneDockSession, ConnectsAndFollowsTheDockEngine)
{
    preset->initForLumisightExplorer();
    ASSERT_EQ(connect(), ScopeSuccess);
    ASSERT_TRUE(session->scopeOpen());
    EXPECT_TRUE(alerts.empty());
    poll();  // no position yet

    // A motion update of the dock engine (not yet aligned): the telescope is synced where the
    // engine puts it, and the poll draws the reticle there.
    CradloTestChart link;
    app::CradloCameraUtility dock(chart()->editableMechanics(), link, telescope.get(), fnd::UserDefaults::standard());
    dock.setSyncTelescope([this](double ra, double dec) { session->syncPhoneDock(ra, dec); });
    fnd::RunLoop::main().runFor(0.04);
    dock.processMotionWithRotationMatrix({0, 1, 0, -0.6, 0, 0.8, 0.8, 0, 0.6}, {0, 0, 0});
    ASSERT_TRUE(std::isfinite(dock.telescopeRA()));
    session->waitForLink();
    EXPECT_DOUBLE_EQ(telescope->lastRA, dock.telescopeRA());
    EXPECT_DOUBLE_EQ(telescope->lastDec, dock.telescopeDec());
    poll();
    auto [ra, dec] = reticle();
    EXPECT_LT(eraSeps(ra, dec, dock.telescopeRA(), dock.telescopeDec()), kArcminute);

    // Closed: nothing more reaches the telescope.
    session->disconnectScope();
    session->syncPhoneDock(kM31Ra, kM31Dec);
    session->waitForLink();
    EXPECT_DOUBLE_EQ(telescope->lastRA, dock.telescopeRA());
}

TEST_F(PhoneDockSession, OtherPresetsAreNeverSyncedByTheDock)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    session->syncPhoneDock(kM31Ra, kM31Dec);
    session->waitForLink();
    EXPECT_FALSE(mount.received(":CM#"));
    EXPECT_NE(telescope->lastRA, kM31Ra);
}

}  // namespace
