// The telescope session against the scripted LX200 mount: connecting from the selected preset,
// the reticle drawn where the mount points and following a go to, sync and stop, refusals with
// their alerts, three failed reads ending the session, the reconnection window, the unpark sync
// checked against ERFA, the listeners, the error texts and the connection hand-off.
#include "SessionFixture.h"

#include <FramedMount.h>

#include <SynScanHandOff.h>
#include <TelescopeResults.h>

#include <gtest/gtest.h>

using namespace sessiontest;
using app::EquipmentSettings;
using app::SessionAlert;
using app::TelescopeSession;

namespace {

class Session : public SessionFixture {};

struct RecordingListener : app::TelescopeConnectionListener {
    void telescopeConnectionOpening() override { events.push_back("opening"); }
    void telescopeConnectionOpened() override { events.push_back("opened"); }
    void telescopeConnectionFailedWithError(int code) override { events.push_back("failed " + std::to_string(code)); }
    void telescopeConnectionClosed(bool background) override { events.push_back(background ? "closed bg" : "closed"); }
    std::vector<std::string> events;
};

TEST_F(Session, ConnectsDrawsTheReticleAndFollowsAGoTo)
{
    Lx200Mount mount;
    // The mount starts 8 degrees south of M31 (coordinates of date).
    double ra = 0, dec = 0;
    ErfaOfDate(CurrentJulianDate(), kM31Ra, kM31Dec, &ra, &dec);
    mount.setPosition(ra, dec - 8 * kDegree);
    useLx200(mount);
    preset->setScopeReadoutRate(10);
    RecordingListener listener;
    session->addTelescopeConnectionListener(&listener);

    ASSERT_EQ(connect(), ScopeSuccess);
    EXPECT_TRUE(session->scopeOpen());
    EXPECT_TRUE(session->pollTimerRunning());
    EXPECT_DOUBLE_EQ(session->pollInterval(), 0.1);
    EXPECT_TRUE(mount.received(":GR#")) << "the first read of the preparation";
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"opening", "opened"}));

    poll();
    auto [startRa, startDec] = reticle();
    ASSERT_FALSE(startRa == 0 && startDec == 0);
    EXPECT_NEAR(eraSeps(startRa, startDec, kM31Ra, kM31Dec), 8 * kDegree, 2 * kArcminute);
    EXPECT_EQ(chartUpdates, 1);
    poll();
    EXPECT_EQ(chartUpdates, 1) << "an unchanged position asks for no frame";

    chart()->setTelescopeLocked(true);
    session->updateChartForNewTelescopePositionAsync();
    fnd::RunLoop::main().runUntilIdle();
    chart()->setTelescopeLocked(false);
    controller->setDisplayFOV(30);
    EXPECT_GT(reticlePixelsNear(startRa, startDec, "telescope-reticle-start.png"), 20);
    EXPECT_EQ(reticlePixelsNear(kM31Ra, kM31Dec, "telescope-reticle-start.png"), 0);

    // Go to M31 in the chart's frame of date: the mount receives it and the reticle follows.
    session->slewToRA_dec(ra, dec);
    EXPECT_EQ(session->commandsPending(), 1) << "the go to is queued, not waited for";
    finishCommands();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(sounds.empty()) << "a real mount's go to is silent";
    EXPECT_TRUE(telescope->isSlewing);
    poll();
    auto [goRa, goDec] = reticle();
    EXPECT_LT(eraSeps(goRa, goDec, kM31Ra, kM31Dec), 1 * kArcminute);
    EXPECT_GT(reticlePixelsNear(kM31Ra, kM31Dec, "telescope-reticle-m31.png"), 20);
    EXPECT_EQ(reticlePixelsNear(startRa, startDec, "telescope-reticle-m31.png"), 0);

    session->cancelScopeSlew();
    EXPECT_TRUE(mount.waitFor(":Q#"));

    session->disconnectScope();
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_EQ(listener.events.back(), "closed");
    session->removeTelescopeConnectionListener(&listener);
}

TEST_F(Session, RefusedGoTosTellTheUser)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    mount.setPosition(1.0, 0.5);
    poll();
    const auto before = reticle();

    // Declination -60 never rises at 52.5 N: the chart refuses it before the mount hears of it.
    session->slewToRA_dec(1.0, -60 * kDegree);
    finishCommands();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Command Failure");
    EXPECT_EQ(alerts[0].message, "The scope can't slew to the target coordinates because they are below the horizon.");
    EXPECT_FALSE(mount.received(":MS#"));

    mount.outOfReach = true;
    double ra = 0, dec = 0;
    ErfaOfDate(CurrentJulianDate(), kM31Ra, kM31Dec, &ra, &dec);
    session->slewToRA_dec(ra, dec);
    finishCommands();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message,
              "The scope can't slew to the target coordinates because they are out of reach of the mount.");
    EXPECT_EQ(sounds, (std::vector<std::string>{"ScopeError.mp3", "ScopeError.mp3"}));
    poll();
    EXPECT_NEAR(reticle().first, before.first, 1e-7) << "a refused go to does not move the mount";
    EXPECT_NEAR(reticle().second, before.second, 1e-7);

    // A mount that falls silent fails the go to with a link code and no text of its own: the
    // user still hears of it, with the code and its cause.
    mount.outOfReach = false;
    mount.silent = true;
    session->slewToRA_dec(ra, dec);
    finishCommands();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].title, "Command Failure");
    EXPECT_EQ(alerts[2].message, "The scope could not slew (error -13).  The scope did not answer in time.");
    EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(Session, ThreeFailedReadsDisconnectWithTheAlertAndAFailedReadKeepsTheReticle)
{
    Lx200Mount mount;
    useLx200(mount);
    preset->setScopeTimeoutSecs(0.2);
    ASSERT_EQ(connect(), ScopeSuccess);
    poll();
    const auto good = reticle();
    ASSERT_FALSE(good.first == 0 && good.second == 0);

    mount.silent = true;
    poll();
    poll();
    EXPECT_EQ(session->consecutiveReadFailures(), 2);
    EXPECT_EQ(reticle(), good) << "a failed read leaves the reticle where it was";
    EXPECT_EQ(chartUpdates, 1);
    EXPECT_TRUE(alerts.empty());
    mount.silent = false;
    poll();
    EXPECT_EQ(session->consecutiveReadFailures(), 0) << "a good read starts the count again";

    mount.silent = true;
    // The smart telescope's poll neither counts nor alerts a failed read.
    for (int i = 0; i < 3; i++) {
        session->updateCorvantaHalcyon();
        fnd::RunLoop::main().runUntil([this] { return !session->pollPending(); }, 30);
    }
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(session->consecutiveReadFailures(), 0);
    EXPECT_TRUE(alerts.empty());
    for (int i = 0; i < 3; i++) poll();
    fnd::RunLoop::main().runUntilIdle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Connection Failure");
    EXPECT_EQ(alerts[0].message,
              "The telescope is not responding.  You have been disconnected.  Do you want to re-connect?");
    ASSERT_EQ(alerts[0].actions.size(), 2u);
    EXPECT_EQ(alerts[0].actions[1].title, "Connect");
    EXPECT_FALSE(session->scopeOpen());

    // "Connect" starts a new connection of the selected preset.
    mount.silent = false;
    alerts[0].actions[1].handler();
    EXPECT_TRUE(session->connectingScope());
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    EXPECT_EQ(session->telError(), ScopeSuccess);
    EXPECT_TRUE(session->scopeOpen());
}

// A reconnection retries opening once a second for 15 s; an ordinary connection tries once.
// A Temma 2 mount moving under a held pad while the control panel is up: the first poll that
// finds it moved sends the motion again, later ones only when more than a second has passed since
// (a poll exactly a second later sends nothing); without the panel nothing is sent again.
TEST_F(Session, AHeldMotionIsSentAgainAtMostOnceASecond)
{
    std::atomic<int> reads{0};
    FramedMount mount(FrameUpTo('\n'), [&reads](const std::string& command) {
        if (command.rfind("E", 0) != 0) return MountAnswer{};
        // Every read finds the mount a minute of right ascension further on.
        char reply[32];
        std::snprintf(reply, sizeof reply, "E01%02d00+45000W\n", ++reads % 60);
        return MountAnswer{reply};
    });
    preset->initForOther();
    preset->setDeviceProtocolType(app::EquipmentSettings::kTemma2);
    preset->setDeviceCommIPAddress("127.0.0.1");
    preset->setDeviceCommPortNum(mount.port());
    std::atomic<double> nowMs{5000};
    session->setRetryClock([&nowMs] { return nowMs.load(); }, [](double) {});
    ASSERT_EQ(connect(), ScopeSuccess);
    auto resent = [&] {
        session->waitForLink();
        mount.waitUntilQuiet();
        int motions = 0;  // "M" and the direction code; "M@" would end the motion
        for (const std::string& c : mount.commands()) motions += c.size() > 1 && c[0] == 'M' && c[1] != '@';
        return motions - 1;  // less the pad's own
    };
    session->setPollDeliveredHandler([] {});  // the control panel is up
    ASSERT_EQ(performAndWait([](CTelescope& t) { return t.move(CTelescope::North, true); }), ScopeSuccess);
    ASSERT_EQ(resent(), 0) << "the pad sends its motion once";

    const struct {
        double ms;
        int resent;
    } polls[] = {{5000, 1}, {5500, 1}, {6000, 1}, {6001, 2}, {6500, 2}, {7002, 3}};
    for (const auto& p : polls) {
        nowMs = p.ms;
        poll();
        EXPECT_EQ(resent(), p.resent) << p.ms;
    }
    session->setPollDeliveredHandler(nullptr);
    nowMs = 20000;
    poll();
    EXPECT_EQ(resent(), 3) << "no control panel, nothing sent again";
    EXPECT_GT(chartUpdates, 6) << "every poll found the mount moved";
}

TEST_F(Session, ReconnectionRetriesForFifteenSeconds)
{
    preset->initForOther();
    preset->setDeviceProtocolType(1);
    preset->setDeviceCommIPAddress("127.0.0.1");
    {
        Lx200Mount gone;
        preset->setDeviceCommPortNum(gone.port());
    }
    double now = 0;
    std::vector<double> sleeps;
    session->setRetryClock([&] { return now; },
                           [&](double ms) {
                               sleeps.push_back(ms);
                               now += ms;
                           });
    EXPECT_EQ(connect(), ScopeNoConnection);
    EXPECT_TRUE(sleeps.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              "Zenithara 7 can't make a wireless network connection to the scope.  Make sure you've joined its Wi-Fi "
              "network, entered its IP address correctly and given Zenithara 7 permission to access your local "
              "network.");

    Lx200Mount mount;
    preset->setDeviceCommPortNum(mount.port());
    ASSERT_EQ(connect(), ScopeSuccess);
    session->disconnectScopeForBackgroundModeOnly(true);
    preset->setDeviceCommPortNum(1);  // nothing listens there any more
    session->reconnectScopeAfterBackgrounding();
    EXPECT_TRUE(session->reconnectScope());
    fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
    EXPECT_EQ(session->telError(), ScopeNoConnection);
    EXPECT_EQ(sleeps.size(), 14u) << "tries at 0, 1, ... 14 s";
    EXPECT_FALSE(session->reconnectScope());
}

// A parked preset is synced on its park position: azimuth 180 (south), altitude 0 is, in the
// frame of date, declination latitude - 90 on the local meridian (ERFA's apparent sidereal time).
TEST_F(Session, UnparksBySyncOnTheParkPosition)
{
    Lx200Mount mount;
    useLx200(mount);
    preset->setScopeParked(true);
    preset->setScopeParkAzm(180);
    preset->setScopeParkAlt(0);
    const double jd = chart()->mechanics().julianDate();
    ASSERT_EQ(connect(), ScopeSuccess);
    EXPECT_FALSE(preset->scopeParked());
    ASSERT_TRUE(mount.received(":CM#"));
    auto [ra, dec] = mount.position();
    double ha = 0, hdec = 0;
    eraAe2hd(M_PI, 0, kLatitude, &ha, &hdec);
    const double tt = jd + 69.2 / 86400;
    const double last = eraAnp(eraGst06a(2400000.5, jd - 2400000.5, 2400000.5, tt - 2400000.5) + kLongitude);
    EXPECT_NEAR(dec, hdec, 1 * kArcminute);
    EXPECT_NEAR(std::remainder(ra - eraAnp(last - ha), 2 * M_PI), 0, 1 * kArcminute);
}

TEST_F(Session, SyncAlignsTheMountOnTheSelectedObject)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    session->alignScope();  // nothing selected: nothing happens
    EXPECT_FALSE(mount.received(":CM#"));
    const SkyObjectID sun = sky.bodyID(0);
    chart()->setSelectedObject(&sun);
    ASSERT_NE(chart()->selectedObject(), nullptr);

    session->alignScopeWithConfirm();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Align Telescope?");
    std::vector<std::string> titles;
    for (auto& a : alerts[0].actions) titles.push_back(a.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Align", "Cancel"}));
    alerts[0].actions[0].handler();
    finishCommands();
    EXPECT_TRUE(mount.received(":CM#"));
    EXPECT_EQ(alerts.size(), 1u) << "a sync the mount took is silent";

    // A go to of the Sun warns first; "Cancel" sends nothing.
    session->slewScope();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "WARNING");
    EXPECT_EQ(alerts[1].actions[1].title, "Go to Sun");
    EXPECT_FALSE(mount.received(":MS#"));
}

TEST(SessionTexts, ConnectionErrorMessages)
{
    auto preset = EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForWirlo();
    EXPECT_NE(TelescopeSession::getErrorMessageForConnectionError(-10, "", preset.get()).find("to Wirlo."),
              std::string::npos);
    auto halcyon = EquipmentSettings::createDefaultEquipmentSettings();
    halcyon->initForCorvantaHalcyon();
    EXPECT_EQ(TelescopeSession::getErrorMessageForConnectionError(-10, nullptr, halcyon.get()),
              "Zenithara 7 can't make a wireless network connection to the camera.  Make sure you've joined its "
              "Wi-Fi network and given permission Zenithara 7 to access your local network.");
    auto camera = EquipmentSettings::createDefaultEquipmentSettings();
    camera->setDeviceType("camera");
    EXPECT_EQ(TelescopeSession::getErrorMessageForConnectionError(-14, "", camera.get()),
              "Zenithara 7 can make a wireless network connection to the camera, but the scope is not responding.  "
              "Make sure it is connected and powered on.  Also check that your scope type is correct.");
    auto indi = EquipmentSettings::createDefaultEquipmentSettings();
    indi->initForINDI();
    EXPECT_EQ(TelescopeSession::getErrorMessageForConnectionError(-14, "Device busy", indi.get()),
              "Zenithara 7 can make a wireless network connection to the INDI server, but the scope returned error "
              "\"Device busy\".");
    EXPECT_EQ(TelescopeSession::getErrorMessageForConnectionError(-212, "", indi.get()),
              "Zenithara 7 can't open the SynScan or SynScanPro app.  Please make sure it is installed.");
}

// An Astro-Physics mount that waits to be started: the attempt stays open while the start-up
// sheet asks how to start it; "Disconnect" ends the attempt, closes the mount and plays the sound.
TEST_F(Session, AnAstroPhysicsMountThatWaitsAsksHowToStart)
{
    Lx200Mount mount;
    useLx200(mount);
    preset->setDeviceProtocolType(app::EquipmentSettings::kAstroPhysics);
    mount.astroPhysicsWaiting = true;
    session->connectScope();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return !alerts.empty(); }, 60));
    EXPECT_TRUE(session->connectingScope()) << "the sheet finishes the attempt";
    EXPECT_TRUE(session->scopeOpen());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Initialize Telescope");
    EXPECT_EQ(alerts[0].message, "Unpark Telescope after initializing");
    std::vector<std::string> titles;
    for (const auto& action : alerts[0].actions) titles.push_back(action.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Disconnect", "From Current Position", "From Position 3", "From Position 4"}));
    EXPECT_EQ(alerts[0].actions[0].style, app::SessionAlert::Style::Cancel);
    EXPECT_FALSE(mount.received(":Q#")) << "no stop-and-track before the user chose";

    alerts[0].actions[0].handler();
    EXPECT_FALSE(session->connectingScope());
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_EQ(sounds, std::vector<std::string>{"ScopeDisconnect.caf"});
}

TEST_F(Session, ListenersAreKeptOnceAndNoneIsIgnored)
{
    RecordingListener a;
    session->addTelescopeConnectionListener(&a);
    session->addTelescopeConnectionListener(&a);
    session->addTelescopeConnectionListener(nullptr);
    RecordingListener never;
    session->removeTelescopeConnectionListener(&never);
    session->finishConnectingScopeWithError(-213);
    EXPECT_EQ(a.events, (std::vector<std::string>{"failed -213"}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              "Zenithara 7 can't connect to the mount.  Please check the SynScan or SynScanPro app.");
}

// The hand-off: only answers for its own endpoint are taken, with strict Base64 data and the
// result exactly "ok"; the connection then starts with the decoded data.
TEST_F(Session, SynScanHandOffValidatesTheAnswer)
{
    Lx200Mount mount;
    preset->initForOther();
    preset->setDeviceProtocolType(EquipmentSettings::kSynScanLink);
    app::SynScanHandOff handOff(*session);
    std::string opened;
    handOff.setURLOpener([&](const std::string& url) {
        opened = url;
        return false;
    });
    EXPECT_EQ(app::SynScanHandOff::synScanAppConnectReturnEndpoint(),
              "/synscan-connect-return/org.zenithara.Zenithara");
    handOff.requestSynScanAppConnectionData();
    EXPECT_EQ(opened,
              "com-skywatcher-synscan://local/connect?returnUrl=zenithara://local/synscan-connect-return/"
              "org.zenithara.Zenithara");
    EXPECT_EQ(session->telError(), -212);

    const std::string base = app::SynScanHandOff::returnURL();
    EXPECT_FALSE(handOff.handleSynScanAppConnectionReturn("zenithara://local/another/path?result=ok"));
    EXPECT_EQ(session->telError(), -212) << "a URL for someone else is left alone";
    struct Case {
        const char* query;
        bool accepted;
    } cases[] = {
        {"?result=ok", false},
        {"?connectionData=AAEC&result=OK", false},
        {"?connectionData=%3Cnot%20base64%3E&result=ok", false},
        {"?connectionData=AAEC&result=no&result=ok", true},
    };
    for (const Case& c : cases) {
        session->finishConnectingScopeWithError(0);
        const bool accepted = handOff.handleSynScanAppConnectionReturn(base + c.query);
        EXPECT_EQ(accepted, c.accepted) << c.query;
        if (!accepted) {
            EXPECT_EQ(session->telError(), -213) << c.query;
        } else {
            EXPECT_TRUE(session->connectingScope());
            fnd::RunLoop::main().runUntil([this] { return !session->connectingScope(); }, 60);
        }
    }
}

}  // namespace

namespace {

// The Wi-Fi AUX mount's alignment question counts the reference about to be added and stops at
// ten references.
TEST_F(Session, WiFiAuxAlignmentQuestionCountsReferences)
{
    preset->initForCorvantaAux();
    preset->setScopeQVAlignmentType(4);
    const SkyObjectID sun = sky.bodyID(0);
    chart()->setSelectedObject(&sun);
    telescope->alignmentCount = 9;
    session->alignScopeWithConfirm();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("(10 of 10)"), std::string::npos) << alerts[0].message;
    std::vector<std::string> titles;
    for (auto& a : alerts[0].actions) titles.push_back(a.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Align", "Calibrate", "Cancel"}));
    // Align and Calibrate show the activity indicator while the camera works.
    std::vector<bool> activity;
    app::TelescopeSession::AuxPanelHooks hooks;
    hooks.showActivity = [&activity](bool on) { activity.push_back(on); };
    session->setAuxPanelHooks(hooks);
    alerts[0].actions[0].handler();
    alerts[0].actions[1].handler();
    EXPECT_EQ(activity, (std::vector<bool>{true, true}));
    session->setAuxPanelHooks({});

    telescope->alignmentCount = 10;
    session->alignScopeWithConfirm();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message,
              "The maximum number of alignment references has been reached (10 out of 10). Tap "
              "'Cancel' to continue.");
    ASSERT_EQ(alerts[1].actions.size(), 1u);
    EXPECT_EQ(alerts[1].actions[0].title, "Cancel");
}

}  // namespace
