// The telescope control panel and its direction pads: the pads' halves, reversal, sliding and
// tilt mode with a recording owner; the panel's enabling table, the 0.05 s tap rule and held
// pads against the scripted LX200 mount (its move and halt commands), the disconnect dialog, the
// rate control, the preset menu, and held pads moving the real INDI simulator. Pictures of the
// panel with its pads and More panel, day and night vision, go to build/pictures/telescope-control.
#include "MissingPeer.h"
#include "SessionFixture.h"

#include <algorithm>
#include <AppTheme.h>
#include <Calendars.h>
#include <ChartScopeControls.h>
#include <CINDIClient.h>
#include <GoToCoordsViewController.h>
#include <IndiServerPeer.h>
#include <KVSegmentedControl.h>
#include <KVSwitch.h>
#include <KVToolbarButton.h>
#include <libindi/basedevice.h>
#include <LoopAnimation.h>
#include <PainterWarnings.h>
#include <PolarAlignCrosshairView.h>
#include <QtTestApplication.h>
#include <ScopeControlViewController.h>
#include <ScopeSettingsViewController.h>
#include <Settings.h>
#include <SplitSlewButtons.h>
#include <SwitchedTableViewCell.h>
#include <TelescopeResults.h>

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

using Move = std::pair<int, bool>;

class Recorder : public app::ScopeSlewButtonDelegate {
public:
    void handleMoveButton(int direction, bool pressed) override { moves.push_back({direction, pressed}); }
    std::vector<Move> moves;
};

class Pads : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        fnd::RunLoop::main().useVirtualClock();
    }
    std::unique_ptr<app::SplitSlewButtons> pad(bool left)
    {
        auto p = std::make_unique<app::SplitSlewButtons>(left);
        p->resize(60, 200);
        p->setSlewButtonsDelegate(&recorder);
        app::SplitSlewButtons::Sources s;
        s.reverseNS = [this] { return reverseNS; };
        s.reverseEW = [this] { return reverseEW; };
        s.tiltToSlew = [this] { return tilt; };
        s.motion = [this] { return attitude; };
        s.showMessage = [this](const std::string* text) { messages.push_back(text ? *text : ""); };
        s.telescopeOpen = [this] { return open; };
        p->setSources(std::move(s));
        return p;
    }
    Recorder recorder;
    bool reverseNS = false, reverseEW = false, tilt = false, open = true;
    std::optional<app::SplitSlewButtons::Attitude> attitude;
    std::vector<std::string> messages;
};

TEST_F(Pads, HalvesFollowTheAxisAndItsReverseFlag)
{
    struct Row {
        bool left, reverse;
        int upper, lower;
    };
    for (const Row& row :
         {Row{true, false, 4, 8}, Row{true, true, 8, 4}, Row{false, false, 1, 2}, Row{false, true, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "left " << row.left << " reverse " << row.reverse);
        reverseNS = reverseEW = row.reverse;
        auto p = pad(row.left);
        recorder.moves.clear();
        p->handleTouchBegan({30, 10});
        p->handleTouchEnded();
        // Exactly half the height is the lower half.
        p->handleTouchBegan({30, 100});
        p->handleTouchEnded();
        EXPECT_EQ(recorder.moves,
                  (std::vector<Move>{{row.upper, true}, {row.upper, false}, {row.lower, true}, {row.lower, false}}));
    }
}

TEST_F(Pads, SlidingSwitchesAndEveryWayOutReleases)
{
    auto p = pad(false);
    p->handleTouchBegan({30, 10});
    p->handleTouchMoved({500, 20});  // sideways off the pad keeps the half
    p->handleTouchMoved({30, 150});
    EXPECT_EQ(recorder.moves, (std::vector<Move>{{1, true}, {1, false}, {2, true}}));
    EXPECT_EQ(p->currentMoveDirection(), 2);

    // Hiding, disabling and a lost window focus each release what is held.
    p->show();
    p->hide();
    EXPECT_EQ(recorder.moves.back(), Move(2, false));
    p->show();
    p->handleTouchBegan({30, 10});
    p->setEnabled(false);
    EXPECT_EQ(recorder.moves.back(), Move(1, false));
    p->setEnabled(true);
    p->handleTouchBegan({30, 150});
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(p.get(), &deactivate);
    EXPECT_EQ(recorder.moves.back(), Move(2, false));
    EXPECT_EQ(p->currentMoveDirection(), 0);
}

TEST_F(Pads, ArrowKeysPressWhileHeld)
{
    auto left = pad(true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(left.get(), &press);
    QCoreApplication::sendEvent(left.get(), &repeat);
    EXPECT_EQ(recorder.moves, (std::vector<Move>{{4, true}}));
    QCoreApplication::sendEvent(left.get(), &release);
    EXPECT_EQ(recorder.moves.back(), Move(4, false));
    // A lost focus ends a held key.
    QCoreApplication::sendEvent(left.get(), &press);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(left.get(), &out);
    EXPECT_EQ(recorder.moves.back(), Move(4, false));
}

TEST_F(Pads, TiltModeWaitsForLevelThenDrivesEachAxis)
{
    tilt = true;
    auto p = pad(false);
    constexpr double deg = M_PI / 180;
    // Portrait: north/south is minus the pitch, east/west the roll.
    auto tick = [&](double ns, double ew) {
        attitude = app::SplitSlewButtons::Attitude{ew * deg, -ns * deg};
        p->tiltTimerReadMotion();
    };
    p->handleTouchBegan({30, 10});
    p->handleTouchEnded();
    EXPECT_TRUE(p->tiltModeActive());
    EXPECT_TRUE(recorder.moves.empty());

    tick(-30, 0);  // steep: the hint, once, and nothing pressed
    tick(-30, 0);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(recorder.moves.empty());
    tick(0, 15);  // flat (15 inclusive): the hint goes
    EXPECT_TRUE(p->deviceLeveled());
    EXPECT_FALSE(p->messageVisible());

    tick(-20, 0);
    tick(-15, 0);  // into the dead band: released
    tick(0, 0);
    tick(20, 0);
    tick(-20, 0);  // straight across between two ticks
    tick(-20, 20);
    EXPECT_EQ(recorder.moves, (std::vector<Move>{{1, true}, {1, false}, {2, true}, {2, false}, {1, true}, {4, true}}));

    recorder.moves.clear();
    open = false;
    p->connectionChanged();  // the telescope went: tilt mode stops, north/south released first
    EXPECT_FALSE(p->tiltModeActive());
    EXPECT_EQ(recorder.moves, (std::vector<Move>{{1, false}, {4, false}}));

    // With tilt mode running the next tap only stops it.
    open = true;
    p->handleTouchBegan({30, 10});
    recorder.moves.clear();
    p->handleTouchBegan({30, 10});
    EXPECT_FALSE(p->tiltModeActive());
    EXPECT_TRUE(recorder.moves.empty());
}

// The panel over a session on the scripted LX200 mount.
class ScopeControl : public SessionFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        SessionFixture::SetUp();
        if (IsSkipped()) return;
        host = std::make_unique<QWidget>();
        host->resize(800, 480);
        host->setStyleSheet("background: black;");
        panel = new app::ScopeControlViewController(
            *session, [this] { return preset; }, host.get(), host.get());
        app::ScopeControlViewController::ChartHooks hooks;
        hooks.locateGuide = [this] { return locateGuide; };
        hooks.setLocateGuide = [this](bool on) { locateGuide = on; };
        hooks.startPanToTelescope = [this] { ++pans; };
        hooks.presets = [this] { return presets; };
        hooks.tiltToSlew = [this] { return controller->settings()->scopeTiltToSlew; };
        hooks.selectPreset = [this](const app::EquipmentSettings::Ptr& p) { preset = p; };
        panel->setChartHooks(std::move(hooks));
        panel->move((800 - panel->width()) / 2, 480 - panel->height() - 8);
        host->show();
        settle();  // the connect button's fade in on showing
    }
    void TearDown() override
    {
        host.reset();
        SessionFixture::TearDown();
    }
    // A press on a half of a pad and its release, in pad coordinates.
    void press(app::SplitSlewButtons* pad, bool upper)
    {
        pad->handleTouchBegan({20, upper ? 10.0 : pad->height() - 10.0});
    }
    // The mount's commands that move or halt it, in order, once at least count have arrived
    // (they are sent without a reply; a real-time bound only limits a failure).
    std::vector<std::string> motionCommands(Lx200Mount& mount, size_t count = 0)
    {
        std::vector<std::string> out;
        for (int i = 0; i < 200; i++) {
            out.clear();
            for (const std::string& c : mount.commands())
                if (c.rfind(":M", 0) == 0 || c.rfind(":Q", 0) == 0) out.push_back(c);
            if (out.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    }

    // Past the panel's fades (0.25 s) on the loop clock.
    void settle() { fnd::RunLoop::main().runFor(0.3); }

    std::unique_ptr<QWidget> host;
    app::ScopeControlViewController* panel = nullptr;
    bool locateGuide = false;
    int pans = 0;
    std::vector<app::EquipmentSettings::Ptr> presets;
};

TEST_F(ScopeControl, EnablingFollowsTheTelescopeState)
{
    Lx200Mount mount;
    useLx200(mount);
    struct State {
        bool disconnect, goTo, align, lock, more, rate;
    };
    auto state = [this] {
        panel->updateScopeController();
        return State{panel->disconnectButton()->isEnabled(), panel->goToButton()->isEnabled(),
                     panel->alignButton()->isEnabled(),      panel->lockButton()->isEnabled(),
                     panel->moreButton()->isEnabled(),       panel->slewRateControl()->isEnabled()};
    };
    auto expect = [](State s, State want) {
        EXPECT_EQ(s.disconnect, want.disconnect);
        EXPECT_EQ(s.goTo, want.goTo);
        EXPECT_EQ(s.align, want.align);
        EXPECT_EQ(s.lock, want.lock);
        EXPECT_EQ(s.more, want.more);
        EXPECT_EQ(s.rate, want.rate);
    };
    {
        SCOPED_TRACE("closed");
        expect(state(), {true, false, false, false, false, false});
        EXPECT_TRUE(panel->connectButton()->isVisible());
        EXPECT_FALSE(panel->controlView()->isVisible());
    }
    ASSERT_EQ(connect(), ScopeSuccess);
    settle();
    {
        SCOPED_TRACE("open GoTo mount");
        expect(state(), {true, true, true, true, true, true});
        EXPECT_FALSE(panel->connectButton()->isVisible());
        EXPECT_TRUE(panel->controlView()->isVisible());
        EXPECT_TRUE(panel->slewButtonsLeft()->isVisible());
        EXPECT_TRUE(panel->slewButtonsRight()->isVisible());
        EXPECT_EQ(panel->goToButton()->text(), "GoTo");
    }
    session->disconnectScope();
    preset->setScopeMountType(0);  // push-to
    ASSERT_EQ(connect(), ScopeSuccess);
    settle();
    {
        SCOPED_TRACE("open push-to mount");
        expect(state(), {true, true, true, true, true, false});
        EXPECT_FALSE(panel->slewButtonsLeft()->isVisible());
        EXPECT_EQ(panel->goToButton()->text(), "Locate");
        // GoTo never commands a push-to mount: it toggles the locate guide and pans. The session's
        // position reads go on meanwhile, so only commands that set, move or sync count.
        auto motions = [&mount] {
            const auto commands = mount.commands();
            return std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
                return c.rfind(":S", 0) == 0 || c.rfind(":M", 0) == 0 || c.rfind(":C", 0) == 0;
            });
        };
        const auto before = motions();
        panel->goToTouched();
        EXPECT_TRUE(locateGuide);
        EXPECT_EQ(pans, 1);
        panel->goToTouched();
        EXPECT_FALSE(locateGuide);
        EXPECT_EQ(motions(), before);
    }
    session->disconnectScope();
    preset->setDeviceProtocolType(app::EquipmentSettings::kLumisight);
    {
        SCOPED_TRACE("phone dock");
        expect(state(), {true, true, false, false, true, false});
        EXPECT_TRUE(panel->alignButton()->isHidden());
        EXPECT_TRUE(panel->lockButton()->isHidden());
    }
}

// The panel's 0.25 s fades on the loop clock: halfway what comes and what goes are both half
// seen and what goes takes no clicks (nor arrow keys); at the end only what comes is shown, and
// all of it fully opaque. The Disconnect button waits while the pads or the rate panel fade, and
// a disconnect during the control bar's fade in is shown once that fade ends.
TEST_F(ScopeControl, FadesRunOnTheLoopClock)
{
    Lx200Mount mount;
    useLx200(mount);
    fnd::RunLoop& loop = fnd::RunLoop::main();
    QWidget* bar = panel->controlView();
    QWidget* connectButton = panel->connectButton();
    QWidget* left = panel->slewButtonsLeft();
    QWidget* right = panel->slewButtonsRight();
    QWidget* rates = panel->ratePanel();
    struct Fade {
        const char* name;
        std::function<void()> start;
        std::vector<QWidget*> in, out;
        std::function<void()> midway;
    };
    const Fade fades[] = {
        {"connect: the control bar and the pads come",
         [&] { ASSERT_EQ(connect(), ScopeSuccess); },
         {bar, left, right, rates},
         {connectButton},
         [&] {
             panel->enableButtons();  // as a poll's refresh does
             EXPECT_FALSE(panel->disconnectButton()->isEnabled());
         }},
        {"rate panel toggled out",
         [&] { panel->toggleSlewRatePanel(); },
         {},
         {rates},
         [&] {
             panel->toggleSlewRatePanel();  // ignored while fading
             panel->enableButtons();
             EXPECT_FALSE(panel->disconnectButton()->isEnabled());
         }},
        {"rate panel toggled in", [&] { panel->toggleSlewRatePanel(); }, {rates}, {}, {}},
        {"pads hidden while connected",
         [&] { panel->hideSlewButtons(); },
         {},
         {left, right, rates},
         [&] {
             EXPECT_FALSE(panel->handleArrowKey(Qt::Key_Up, true, false));
             EXPECT_EQ(panel->pendingMoves(), 0u);
         }},
        {"pads shown again", [&] { panel->showSlewButtons(); }, {left, right, rates}, {}, {}},
        {"disconnect: the connect button comes back",
         [&] { session->disconnectScope(); },
         {connectButton},
         {bar, left, right, rates},
         {}},
    };
    for (const Fade& fade : fades) {
        SCOPED_TRACE(fade.name);
        fade.start();
        loop.runFor(0.125);
        for (QWidget* w : fade.in) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_NEAR(kit::LoopAnimation::opacity(w), 0.5, 0.1);
            EXPECT_FALSE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        for (QWidget* w : fade.out) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_NEAR(kit::LoopAnimation::opacity(w), 0.5, 0.1);
            EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        if (fade.midway) fade.midway();
        loop.runFor(0.15);
        for (QWidget* w : fade.in) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_NEAR(kit::LoopAnimation::opacity(w), 1, 1e-9);
        }
        for (QWidget* w : fade.out) {
            EXPECT_FALSE(w->isVisible());
            EXPECT_NEAR(kit::LoopAnimation::opacity(w), 1, 1e-9) << "ready to be shown again";
            EXPECT_FALSE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        EXPECT_FALSE(panel->buttonAnimationRunning());
        EXPECT_FALSE(panel->controlViewAnimationRunning());
        EXPECT_TRUE(panel->disconnectButton()->isEnabled());
    }

    ASSERT_EQ(connect(), ScopeSuccess);
    loop.runFor(0.1);
    session->disconnectScope();
    loop.runFor(0.6);
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_FALSE(bar->isVisible());
}

// The toolbar's telescope button cross-fades its picture: halfway both pictures are drawn at half
// strength, at the end only the new one.
TEST(ScopeButton, PictureCrossFadesOnTheLoopClock)
{
    appfixture::QtTestApplication();
    fnd::RunLoop& loop = fnd::RunLoop::main();
    loop.useVirtualClock();
    QImage from(20, 20, QImage::Format_ARGB32_Premultiplied), to(from.size(), from.format());
    from.fill(Qt::transparent);
    to.fill(Qt::transparent);
    QPainter(&from).fillRect(0, 0, 10, 20, Qt::white);  // left half
    QPainter(&to).fillRect(10, 0, 10, 20, Qt::white);  // right half
    kit::KVToolbarButton button;
    button.colors()->setThemeTintColor(QColor(Qt::transparent));  // draw the pictures as they are
    button.resize(40, 40);
    button.setImage_forState(from);
    button.crossFadeImage(to, app::ChartScopeControls::kScopeButtonFadeSeconds);
    // Alpha of the button's pixel 5 points into the picture's left and right halves.
    const auto halves = [&button] {
        QImage shot(button.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return std::pair(qAlpha(shot.pixel(15, 20)), qAlpha(shot.pixel(25, 20)));
    };
    EXPECT_EQ(halves(), std::pair(255, 0));
    loop.runFor(0.15);
    EXPECT_NEAR(button.crossFadeProgress(), 0.5, 0.08);
    const auto [oldHalf, newHalf] = halves();
    EXPECT_NEAR(oldHalf, 128, 25);
    EXPECT_NEAR(newHalf, 128, 25);
    loop.runFor(0.2);
    EXPECT_EQ(button.crossFadeProgress(), 1);
    EXPECT_EQ(halves(), std::pair(0, 255));
}

TEST_F(ScopeControl, PadsMoveTheMountWhileHeldAndATapStillSendsBoth)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    fnd::RunLoop& loop = fnd::RunLoop::main();

    // Idle mount: the press waits 0.05 s; once moving, the release goes at once.
    press(panel->slewButtonsRight(), true);
    EXPECT_TRUE(motionCommands(mount).empty());
    EXPECT_EQ(panel->pendingMoves(), 1u);
    loop.runFor(0.06);
    EXPECT_EQ(motionCommands(mount, 1), (std::vector<std::string>{":Mn#"}));
    panel->slewButtonsRight()->handleTouchEnded();
    EXPECT_EQ(motionCommands(mount, 2), (std::vector<std::string>{":Mn#", ":Qn#"}));
    EXPECT_EQ(telescope->motionFlags, 0);

    // A tap shorter than 0.05 s: press then release, in that order.
    press(panel->slewButtonsLeft(), false);
    loop.runFor(0.02);
    panel->slewButtonsLeft()->handleTouchEnded();
    loop.runFor(0.1);
    EXPECT_EQ(motionCommands(mount, 4), (std::vector<std::string>{":Mn#", ":Qn#", ":Mw#", ":Qw#"}));

    // Reversed north/south: the upper half moves south. Hiding the panel while held stops it.
    preset->setScopeReverseNS(true);
    press(panel->slewButtonsRight(), true);
    loop.runFor(0.06);
    panel->hide();
    loop.runFor(0.1);
    const auto commands = motionCommands(mount, 6);
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(commands[4], ":Ms#");
    EXPECT_EQ(commands[5], ":Qs#");
    EXPECT_EQ(telescope->motionFlags, 0);
    EXPECT_TRUE(alerts.empty());
}

// Live adjust hides the panel's controls: a held pad lets go, nothing comes back while hidden
// (a refresh shows no pads, the rate panel does not toggle), and showing the controls again brings
// back what the telescope's state shows: the pads while connected, none after a disconnect.
TEST_F(ScopeControl, HiddenControlsLetGoAndComeBackAsTheStateShows)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    settle();
    ASSERT_TRUE(panel->slewButtonsRight()->isVisible());
    press(panel->slewButtonsRight(), true);
    fnd::RunLoop::main().runFor(0.06);
    panel->setUIHidden(true);
    fnd::RunLoop::main().runUntil([this] { return panel->pendingMoves() == 0; }, 30);
    finishCommands();
    EXPECT_EQ(motionCommands(mount, 2), (std::vector<std::string>{":Mn#", ":Qn#"}));
    const std::vector<QWidget*> controls = {panel, panel->slewButtonsLeft(), panel->slewButtonsRight(),
                                            panel->ratePanel()};
    for (QWidget* w : controls) EXPECT_FALSE(w->isVisible());
    panel->updateScopeController();
    panel->toggleSlewRatePanel();
    settle();
    EXPECT_FALSE(panel->slewButtonsRight()->isVisible());
    EXPECT_FALSE(panel->ratePanel()->isVisible());

    panel->setUIHidden(false);
    settle();
    for (QWidget* w : controls) EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(panel->controlView()->isVisible());

    panel->setUIHidden(true);
    session->disconnectScope();
    panel->setUIHidden(false);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->connectButton()->isVisible());
    EXPECT_FALSE(panel->slewButtonsRight()->isVisible());
}

TEST_F(ScopeControl, APressStopsASlewFirstAndAnUnsupportedMoveIsReported)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    telescope->isSlewing = true;
    panel->handleMoveButton(1, true);
    fnd::RunLoop::main().runFor(0.06);
    panel->handleMoveButton(1, false);
    finishCommands();
    EXPECT_EQ(motionCommands(mount, 3), (std::vector<std::string>{":Q#", ":Mn#", ":Qn#"}));
    session->disconnectScope();

    // An encoder box cannot move: the press is refused with the alert and the error sound.
    telescope->scopeId = 50;
    panel->handleMoveButton(4, true);
    fnd::RunLoop::main().runFor(0.06);
    finishCommands();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Command Failure");
    EXPECT_EQ(alerts[0].message,
              "Your scope doesn't support this command.  Use the scope's hand controller to move the scope instead.");
    EXPECT_EQ(sounds, (std::vector<std::string>{"ScopeError.mp3"}));
}

TEST_F(ScopeControl, RateControlIgnoresTheCaptionAndTheCurrentRate)
{
    Lx200Mount mount;
    useLx200(mount);
    preset->setScopeMotionRate(4);
    ASSERT_EQ(connect(), ScopeSuccess);
    auto rateCommands = [&] {
        int n = 0;
        for (const auto& c : mount.commands()) n += c.rfind(":R", 0) == 0;
        return n;
    };
    const int before = rateCommands();
    panel->slewRateChanged(0);
    panel->slewRateChanged(4);
    EXPECT_EQ(rateCommands(), before);
    EXPECT_EQ(panel->slewRateControl()->selectedSegmentIndex(), 4);
    panel->slewRateChanged(1);
    EXPECT_EQ(preset->scopeMotionRate(), 1);
    EXPECT_TRUE(mount.waitFor(":RG#"));  // the guide rate, slowest
    panel->setScopeMotionRate(5);
    panel->setScopeMotionRate(0);
    EXPECT_EQ(preset->scopeMotionRate(), 1);
    panel->setScopeMotionRate(3);
    finishCommands();
    EXPECT_EQ(preset->scopeMotionRate(), 3);
    EXPECT_EQ(panel->slewRateControl()->selectedSegmentIndex(), 3);
}

TEST_F(ScopeControl, DisconnectWhileSlewingOffersToStopFirst)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    telescope->isSlewing = true;
    panel->disconnectTouched();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Telescope Slewing");
    std::vector<std::string> titles;
    for (const auto& a : alerts[0].actions) titles.push_back(a.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Cancel", "Disconnect without Stopping", "Stop and Disconnect"}));
    EXPECT_TRUE(session->scopeOpen());
    alerts[0].actions[2].handler();
    EXPECT_TRUE(mount.waitFor(":Q#"));
    EXPECT_FALSE(session->scopeOpen());
    EXPECT_EQ(sounds.back(), "ScopeDisconnect.caf");
    panel->updateScopeController();
    settle();
    EXPECT_EQ(panel->connectButton()->text(), "Connect");
    EXPECT_FALSE(panel->slewButtonsLeft()->isVisible());
}

TEST_F(ScopeControl, PresetMenuListsTelescopesOnlyAndIsClosedWhileConnected)
{
    Lx200Mount mount;
    useLx200(mount);
    auto other = app::EquipmentSettings::createDefaultEquipmentSettings();
    other->initForINDI();
    other->setName("Observatory");
    auto camera = app::EquipmentSettings::createDefaultEquipmentSettings();
    camera->initForGlimmera();
    preset->setName("Backyard");
    presets = {other, camera, preset};
    panel->rebuildScopeControlEquipmentSettingsPopup();
    const auto actions = panel->presetMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Observatory");
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    actions[0]->trigger();
    EXPECT_EQ(preset, other);
    EXPECT_TRUE(panel->presetMenu()->actions()[0]->isChecked());

    preset = presets[2];
    ASSERT_EQ(connect(), ScopeSuccess);
    panel->rebuildScopeControlEquipmentSettingsPopup();
    EXPECT_EQ(panel->connectButton()->contextMenuPolicy(), Qt::NoContextMenu);
}

// The panel fades in over the chart while its pads fade in too: at rest neither keeps an opacity
// effect, whose nesting makes each paint start a painter inside another's.
TEST_F(ScopeControl, FadedPanelsPaintWithoutPainterWarnings)
{
    Lx200Mount mount;
    useLx200(mount);
    painterwarnings::PainterWarnings warnings;
    warnings.heard().clear();
    kit::LoopAnimation::fade(panel, 0, 0.1);
    settle();
    kit::LoopAnimation::fade(panel, 1, 0.1);  // as the chart screen shows it
    ASSERT_EQ(connect(), ScopeSuccess);  // the bar and the pads fade in
    panel->updateScopeController();
    settle();
    EXPECT_EQ(kit::LoopAnimation::opacity(panel), 1.0);
    EXPECT_FALSE(panel->graphicsEffect() && panel->graphicsEffect()->isEnabled()) << "no effect at rest";
    host->grab();
    panel->toggleSlewRatePanel();
    settle();
    host->grab();
    EXPECT_TRUE(warnings.heard().empty()) << warnings.heard().front();
}

TEST_F(ScopeControl, PicturesDayAndNight)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    settle();
    const std::string dir = ZENITHARA_BINARY_DIR "/pictures/telescope-control/";
    std::filesystem::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        panel->applyTheme();
        panel->updateScopeController();
        press(panel->slewButtonsRight(), true);
        const std::string name = theme == kit::AppTheme::kDefault ? "day" : "night";
        EXPECT_TRUE(host->grab().save(QString::fromStdString(dir + "pads-rate-" + name + ".png")));
        panel->toggleMorePanel();
        EXPECT_TRUE(host->grab().save(QString::fromStdString(dir + "more-panel-" + name + ".png")));
        panel->hideMorePanel();
        panel->slewButtonsRight()->handleTouchEnded();
        app::ScopeSettingsViewController settingsPage(*controller->settings(), {});
        settingsPage.resize(400, 200);
        settingsPage.applyTheme();
        EXPECT_TRUE(settingsPage.grab().save(QString::fromStdString(dir + "scope-settings-" + name + ".png")));
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    session->disconnectScope();
    panel->updateScopeController();
    settle();
    EXPECT_TRUE(host->grab().save(QString::fromStdString(dir + "panel-disconnected.png")));
}

// The scope settings page stores its switches when it closes; a changed tilt flag re-lays the
// pads of an open telescope (58 x 60, the left pad hidden), and a flag turned on and off again
// sends nothing.
TEST_F(ScopeControl, ScopeSettingsPageStoresOnCloseAndRelaysThePads)
{
    Lx200Mount mount;
    useLx200(mount);
    app::Settings& settings = *controller->settings();
    settings.scopeTiltToSlew = false;
    settings.scopeSaveLog = false;
    int relays = 0, refreshes = 0;
    app::ScopeSettingsViewController::Hooks hooks;
    hooks.telescopeOpen = [this] { return session->scopeOpen(); };
    hooks.tiltToSlewChanged = [&] {
        ++relays;
        panel->tiltToSlewChanged();
    };
    hooks.updateSettingsViewController = [&] { ++refreshes; };
    auto page = [&] { return std::make_unique<app::ScopeSettingsViewController>(settings, hooks); };

    {  // closed telescope: stored, the panel not told
        auto p = page();
        p->tiltToSlewCell()->setChecked(true);
        p->logfileCell()->setChecked(true);
        p->viewWillDisappear();
    }
    EXPECT_TRUE(settings.scopeTiltToSlew);
    EXPECT_TRUE(settings.scopeSaveLog);
    EXPECT_EQ(relays, 0);
    EXPECT_EQ(refreshes, 1);

    ASSERT_EQ(connect(), ScopeSuccess);
    panel->updateScopeController();
    EXPECT_FALSE(panel->slewButtonsLeft()->isVisible());
    EXPECT_EQ(panel->slewButtonsRight()->size(), QSize(58, 60));
    {  // on and off again: nothing
        auto p = page();
        p->tiltToSlewCell()->setChecked(false);
        p->tiltToSlewCell()->setChecked(true);
        p->viewWillDisappear();
    }
    EXPECT_EQ(relays, 0);
    {
        auto p = page();
        p->tiltToSlewCell()->setChecked(false);
        p->viewWillDisappear();
    }
    EXPECT_EQ(relays, 1);
    EXPECT_FALSE(settings.scopeTiltToSlew);
    EXPECT_TRUE(panel->slewButtonsLeft()->isVisible());
    EXPECT_EQ(panel->slewButtonsRight()->size(), QSize(68, 280));
}

TEST(GoToCoordsFields, EachFieldIsHeldToItsRange)
{
    using G = app::GoToCoordsViewController;
    struct Row {
        G::Field field;
        const char* text;
        const char* shown;
    };
    for (const Row& row :
         {Row{G::RaHours, "24", "23"}, Row{G::RaMinutes, "-5", "0"}, Row{G::DecDegrees, "95", "90"},
          Row{G::RaSeconds, "75", "59.99"}, Row{G::RaHours, "abc", "0"}, Row{G::RaSeconds, "12.75", "12.75"},
          Row{G::DecSeconds, "7.24", "7.2"}, Row{G::RaHours, "65541", "23"}}) {
        EXPECT_EQ(G::formatted(row.field, G::limitedValue(row.field, row.text)), row.shown) << row.text;
    }
}

// The panel opens at the telescope's position in the chart's frame of date and sends what the
// user typed to the scripted mount, held to the pole.
TEST_F(ScopeControl, GoToCoordinatesOpensAtTheTelescopeAndSendsTheTypedPlace)
{
    Lx200Mount mount;
    useLx200(mount);
    ASSERT_EQ(connect(), ScopeSuccess);
    // RA 5.5 h, Dec -0.5 deg of date, carried back to J2000 for the telescope's last position.
    Vector3 v;
    SphericalToCartesian(&v, 5.5 * M_PI / 12, -0.5 * kDegree, 1);
    chart()->mechanics().equatorialToFundamental(&v, &v);
    double r = 0;
    CartesianToSpherical(&v, &telescope->lastRA, &telescope->lastDec, &r);

    panel->showGoToCoords();
    app::GoToCoordsViewController* screen = panel->goToCoordsViewController();
    ASSERT_NE(screen, nullptr);
    std::vector<QString> shown;
    for (int f = 0; f < app::GoToCoordsViewController::FieldCount; f++)
        shown.push_back(screen->field(app::GoToCoordsViewController::Field(f))->text());
    EXPECT_EQ(shown, (std::vector<QString>{"5", "30", "0.00", "0", "30", "0.0"}));
    EXPECT_EQ(screen->decPosNegControl()->selectedSegmentIndex(), 0);

    // 10 h 20 m 30.5 s, +40 15' 10": the mount, working of date, arrives there.
    const char* typed[] = {"10", "20", "30.5", "40", "15", "10"};
    for (int f = 0; f < app::GoToCoordsViewController::FieldCount; f++)
        screen->field(app::GoToCoordsViewController::Field(f))->setText(typed[f]);
    screen->decPosNegControl()->setSelectedSegmentIndex(1);
    screen->goToTouched();
    fnd::RunLoop::main().runFor(0.6);
    finishCommands();
    EXPECT_TRUE(alerts.empty()) << alerts[0].message;
    EXPECT_EQ(panel->goToCoordsViewController(), nullptr);
    auto [ra, dec] = mount.position();
    const double wantRa = (10 + 20 / 60.0 + 30.5 / 3600) * 15 * kDegree,
                 wantDec = (40 + 15 / 60.0 + 10 / 3600.0) * kDegree;
    // Within the whole second of right ascension the LX200 command carries.
    EXPECT_LT(eraSeps(ra, dec, wantRa, wantDec), 15 / 3600.0 * kDegree);
    poll();  // the mount has arrived: no longer slewing

    // 90 59' 59.9" is held at the pole instead of reaching past it.
    panel->showGoToCoords();
    screen = panel->goToCoordsViewController();
    ASSERT_NE(screen, nullptr);
    for (auto [f, text] : {std::pair{app::GoToCoordsViewController::DecDegrees, "90"},
                           std::pair{app::GoToCoordsViewController::DecMinutes, "59"},
                           std::pair{app::GoToCoordsViewController::DecSeconds, "59.9"}})
        screen->field(f)->setText(text);
    screen->decPosNegControl()->setSelectedSegmentIndex(1);
    screen->goToNow();
    finishCommands();
    EXPECT_NEAR(mount.position().second, 90 * kDegree, 1 / 3600.0 * kDegree);
    poll();

    // A disconnect closes an open panel.
    panel->showGoToCoords();
    ASSERT_NE(panel->goToCoordsViewController(), nullptr);
    session->disconnectScope();
    panel->updateScopeController();
    EXPECT_EQ(panel->goToCoordsViewController(), nullptr);
}

// Held pads drive the real INDI simulator: its coordinates change while held and stop on release.
class IndiPads : public ScopeControl {
protected:
    void SetUp() override
    {
        ScopeControl::SetUp();
        if (IsSkipped()) return;
        if (!server.running) SKIP_MISSING_PEER() << "indiserver is not installed";
        useIndi(server.port, IndiServerPeer::kSimulator);
    }
    std::pair<double, double> read()
    {
        double ra = 0, dec = 0;
        EXPECT_EQ(performAndWait([&](CTelescope& t) { return t.getRaDec(&ra, &dec); }), ScopeSuccess);
        return {ra, dec};
    }
    // Waits until the server's north-south motion switch says the mount moves north (or stands),
    // as the simulator answered the pad's commands (a real-time bound only limits a failure).
    bool northMotion(bool moving)
    {
        for (int i = 0; i < 600; i++) {
            INDI::PropertySwitch motion =
                telescope->indiClient()->getDevice(IndiServerPeer::kSimulator).getSwitch("TELESCOPE_MOTION_NS");
            auto* north = motion.isValid() ? motion.findWidgetByName("MOTION_NORTH") : nullptr;
            if (north && (north->getState() == ISS_ON) == moving && (moving || motion.getState() != IPS_BUSY))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    IndiServerPeer server;
};

TEST_F(IndiPads, HeldPadMovesTheSimulatorAndReleaseStopsIt)
{
    ASSERT_EQ(connect(), ScopeSuccess);
    session->stopScopeUpdateTimer();  // the test reads the position itself
    panel->setScopeMotionRate(4);
    // The simulator defines its place as (0, 0) and reports its home at the pole on a later tick,
    // where moving north turns over the pole: it is synced to a place of its own first, and the
    // test starts once the mount reports it. The place is three hours west of its meridian, by its
    // own site and the clock: it models a German mount's axes, and pointing east (the mount on
    // the pier's west side) its north and south motions turn the other way.
    const INDI::PropertyNumber site =
        telescope->indiClient()->getDevice(IndiServerPeer::kSimulator).getNumber("GEOGRAPHIC_COORD");
    ASSERT_TRUE(site.isValid());
    const double jd = CurrentJulianDate();
    const double siderealTime = eraGmst06(jd, 0, jd, 0) + site.findWidgetByName("LONG")->getValue() * kDegree;
    const double syncRa = eraAnp(siderealTime - 3 * kHourToRadFull), syncDec = 20 * kDegree;
    ASSERT_EQ(performAndWait([&](CTelescope& t) { return t.syncRaDec(syncRa, syncDec); }), ScopeSuccess);
    auto start = read();
    for (int i = 0; i < 200 && eraSeps(start.first, start.second, syncRa, syncDec) > 1 * kArcminute; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        start = read();
    }
    ASSERT_LT(eraSeps(start.first, start.second, syncRa, syncDec), 1 * kArcminute);
    press(panel->slewButtonsRight(), true);  // north
    fnd::RunLoop::main().runFor(0.06);
    finishCommands();
    EXPECT_NE(telescope->motionFlags, 0);
    // Real time passes while held (a generous bound only limits a failure).
    std::pair<double, double> now = start;
    for (int i = 0; i < 100 && now.second - start.second < 0.2 * kDegree; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = read();
    }
    EXPECT_GT(now.second - start.second, 0.2 * kDegree);
    EXPECT_TRUE(northMotion(true));
    panel->slewButtonsRight()->handleTouchEnded();
    finishCommands();
    EXPECT_EQ(telescope->motionFlags, 0);
    // The simulator moves the mount on its own ticks while the switch is on, and sends the
    // positions before its answer to the stop: once the answer arrived, the position read is
    // where it stopped, however late the simulator ran.
    EXPECT_TRUE(northMotion(false));
    const auto stopped = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto later = read();
    // At rest the simulator tracks: right ascension holds and declination stays put.
    EXPECT_LT(eraSeps(stopped.first, stopped.second, later.first, later.second), 1 * kArcminute);
}

}  // namespace

namespace {

// The marker's place: its ring's orange pixels are 11 points from its centre (at 4 points off
// the cross lines, away from the crosshair's white).
TEST(PolarAlignCrosshair, MarkerSitsRelativeToTheOuterRing)
{
    appfixture::QtTestApplication();
    app::PolarAlignCrosshairView view;
    // Wider than tall: everything is sized by the height (S = 200, outer radius 90).
    const QRectF rect(0, 0, 400, 200);
    auto orangeAt = [](const QImage& image, QPointF p) {
        const QColor c = image.pixelColor(int(std::lround(p.x())), int(std::lround(p.y())));
        return c.red() > 90 && c.red() > c.blue() + 60 && c.green() < c.red();
    };
    struct Row {
        double x, y;
        QPointF centre;
    };
    for (const Row& row : {Row{0, 0, {200, 100}}, Row{1, 0, {290, 100}}, Row{0, 1, {200, 10}}}) {
        view.setDotXRelative(row.x);
        view.setDotYRelative(row.y);
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.drawRect(painter, rect);
        painter.end();
        const double d = std::sqrt(11.0 * 11.0 - 4.0 * 4.0);
        int hits = 0;
        for (QPointF offset : {QPointF(4, d), QPointF(-4, d), QPointF(4, -d), QPointF(-4, -d)})
            hits += orangeAt(image, row.centre + offset);
        EXPECT_GE(hits, 3) << row.x << " " << row.y;
    }
    // The horizontal line is S long, not the view's width.
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    view.drawRect(painter, rect);
    painter.end();
    EXPECT_GT(image.pixelColor(250, 100).lightness(), 100);
    EXPECT_LT(image.pixelColor(350, 100).lightness(), 30);
}

}  // namespace
