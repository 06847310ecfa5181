/*
 * Drives a telescope from a small bar with a connect button, a control bar, slew pads and panels
 * laid over the chart. Clicks, pad presses and arrow keys become commands handed to the session,
 * and their results come back through callbacks. Connection events and status notices lead to
 * updateScopeController, which sets titles, enabled states and visibility again from the
 * telescope, the preset and the chart hooks. Fades are guarded by flags, so a refresh that arrives
 * during one does not start a second. Whatever takes the panel, the focus or the link away first
 * releases the held directions, so that the mount does not keep moving.
 */
#include "ScopeControlViewController.h"

#include "GoToCoordsViewController.h"
#include "SkyConstants.h"
#include "SplitSlewButtons.h"
#include "TelescopeSession.h"

#include <AppTheme.h>
#include <AuxMountDriver.h>
#include <CSkyChart.h>
#include <CTelescope.h>
#include <HalcyonCachedValues.h>
#include <KVSegmentedControl.h>
#include <KVSwitch.h>
#include <LoopAnimation.h>
#include <Lx200Driver.h>
#include <RunLoop.h>
#include <TelescopeResults.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace app {

namespace {

constexpr int kBarHeight = 44;
constexpr int kBarWidth = 360;
// The name under which handleMoveButton schedules its delayed drains on the run loop.
constexpr const char* kDrainSelector = "drainPendingMoves";
// A fade's last step may leave the opacity a rounding error short of its end.
constexpr double kOpacityEpsilon = 1e-6;

// Looks the text up under one fixed context. Qt returns the source text itself when the catalogue
// has no entry there, so a changed literal shows untranslated until the catalogue follows.
QString TrScopeControlViewController(const char* text)
{
    return QCoreApplication::translate("ScopeControlViewController", text);
}
std::string TextScopeControlViewController(const char* text)
{
    return TrScopeControlViewController(text).toStdString();
}

// Halcyon task-controller status notice: type "Notification", source "TaskController",
// command "GetStatus".
constexpr int kNotification = 1, kTaskController = 19, kGetStatus = 19008;

// With no focus policy a click leaves the keyboard focus where it was, so the arrow keys keep
// reaching the widget that had it.
QPushButton* MakeButton(const char* title, QWidget* parent)
{
    auto* button = new QPushButton(TrScopeControlViewController(title), parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Lists the hooks that hold no function, by name. A hook added to ChartHooks is reported here only
// once it has its own row in this table.
std::vector<std::string> ScopeControlViewController::ChartHooks::unset() const
{
    const std::pair<bool, const char*> hooks[] = {{bool(locateGuide), "locateGuide"},
                                                  {bool(setLocateGuide), "setLocateGuide"},
                                                  {bool(startPanToTelescope), "startPanToTelescope"},
                                                  {bool(stopCompassOrGyro), "stopCompassOrGyro"},
                                                  {bool(setSlewRateButtonTitle), "setSlewRateButtonTitle"},
                                                  {bool(scopeControlVisible), "scopeControlVisible"},
                                                  {bool(tiltToSlew), "tiltToSlew"},
                                                  {bool(presets), "presets"},
                                                  {bool(selectPreset), "selectPreset"},
                                                  {bool(stopTimeFlow), "stopTimeFlow"},
                                                  {bool(showCradloMenu), "showCradloMenu"},
                                                  {bool(toggleCradloTracking), "toggleCradloTracking"},
                                                  {bool(cradloUnavailableReason), "cradloUnavailableReason"},
                                                  {bool(showQVAlignPanel), "showQVAlignPanel"},
                                                  {bool(showActivity), "showActivity"},
                                                  {bool(showAlertWithMessage), "showAlertWithMessage"},
                                                  {bool(statusBarFrame), "statusBarFrame"}};
    std::vector<std::string> names;
    for (const auto& [set, name] : hooks)
        if (!set) names.push_back(name);
    return names;
}

// Builds the widgets once and hides what a closed telescope does not need. The bar and the connect
// button are children of this widget; the panels and the pads go to the chart host, because they
// lie outside the bar's 360 by 44 pixels. That is why the destructor deletes those itself.
ScopeControlViewController::ScopeControlViewController(TelescopeSession& session,
                                                       TelescopeSession::PresetProvider selectedPreset,
                                                       QWidget* chartHost, QWidget* parent)
    : kit::KVViewController(parent),
      session_(session),
      selectedPreset_(std::move(selectedPreset)),
      chartHost_(chartHost ? chartHost : parent)
{
    setObjectName("ScopeControlView");
    resize(kBarWidth, kBarHeight);

    connectButton_ = MakeButton("Connect My Scope", this);
    presetMenu_ = new QMenu(connectButton_);
    connectButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambdas connected here capture this and have no context object, but the senders are
    // widgets the panel owns or deletes in its destructor, so the connections end with them.
    QObject::connect(connectButton_, &QPushButton::clicked, [this] { connectTouched(); });
    QObject::connect(connectButton_, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
        if (connectButton_->contextMenuPolicy() == Qt::CustomContextMenu && !telescopeOpen())
            presetMenu_->popup(connectButton_->mapToGlobal(at));
    });

    controlView_ = new QWidget(this);
    auto* bar = new QHBoxLayout(controlView_);
    bar->setContentsMargins(4, 4, 4, 4);
    disconnectButton_ = MakeButton("Disconnect", controlView_);
    goToButton_ = MakeButton("GoTo", controlView_);
    alignButton_ = MakeButton("Align", controlView_);
    lockButton_ = MakeButton("Lock", controlView_);
    moreButton_ = MakeButton("More", controlView_);
    for (QPushButton* b : {disconnectButton_, goToButton_, alignButton_, lockButton_, moreButton_}) bar->addWidget(b);
    QObject::connect(disconnectButton_, &QPushButton::clicked, [this] { disconnectTouched(); });
    QObject::connect(goToButton_, &QPushButton::clicked, [this] { goToTouched(); });
    QObject::connect(alignButton_, &QPushButton::clicked, [this] { alignTouched(); });
    QObject::connect(lockButton_, &QPushButton::clicked, [this] { lockTouched(); });
    QObject::connect(moreButton_, &QPushButton::clicked, [this] { toggleMorePanel(); });
    // A long press on GoTo opens the go-to-coordinates panel; a right click does the same.
    goToButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(goToButton_, &QWidget::customContextMenuRequested, [this](const QPoint&) { showGoToCoords(); });

    // chartHost_ already holds the parent when no host was passed. With neither of them the panels
    // are placed inside the bar itself.
    QWidget* host = chartHost_ ? chartHost_.data() : this;
    morePanel_ = new QWidget(host);
    morePanel_->setObjectName("ScopeMorePanel");
    auto* more = new QGridLayout(morePanel_);
    reverseNSLabel_ = new QLabel(TrScopeControlViewController("Reverse N/S"), morePanel_);
    reverseEWLabel_ = new QLabel(TrScopeControlViewController("Reverse E/W"), morePanel_);
    reverseNSSwitch_ = new kit::KVSwitch(morePanel_);
    reverseEWSwitch_ = new kit::KVSwitch(morePanel_);
    goToRADecButton_ = MakeButton("GoTo RA/Dec", morePanel_);
    hvpaButton_ = MakeButton("Polar Align", morePanel_);
    more->addWidget(reverseNSLabel_, 0, 0);
    more->addWidget(reverseNSSwitch_, 0, 1);
    more->addWidget(reverseEWLabel_, 1, 0);
    more->addWidget(reverseEWSwitch_, 1, 1);
    more->addWidget(goToRADecButton_, 2, 0, 1, 2);
    more->addWidget(hvpaButton_, 3, 0, 1, 2);
    QObject::connect(reverseNSSwitch_, &QAbstractButton::toggled, [this](bool on) { slewReversalChanged(true, on); });
    QObject::connect(reverseEWSwitch_, &QAbstractButton::toggled, [this](bool on) { slewReversalChanged(false, on); });
    QObject::connect(goToRADecButton_, &QPushButton::clicked, [this] { showGoToCoords(); });
    morePanel_->hide();

    ratePanel_ = new QWidget(host);
    ratePanel_->setObjectName("ScopeRatePanel");
    auto* rate = new QHBoxLayout(ratePanel_);
    rate->setContentsMargins(8, 4, 8, 4);
    // Segment 0 is the caption, which makes the index of each other segment equal to its rate:
    // segment 3 is rate 3. slewRateChanged refuses segment 0 for the same reason.
    slewRateControl_ =
        new kit::KVSegmentedControl({TrScopeControlViewController("Slew Rate"), "1", "2", "3", "4"}, ratePanel_);
    rate->addWidget(slewRateControl_);
    slewRateControl_->setValueChangedHandler([this](int segment) { slewRateChanged(segment); });
    ratePanel_->hide();

    slewButtonsLeft_ = new SplitSlewButtons(true, host);
    slewButtonsRight_ = new SplitSlewButtons(false, host);
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) {
        pad->setSlewButtonsDelegate(this);
        SplitSlewButtons::Sources sources;
        // The pads get functions rather than values, so a changed preset, tilt mode or connection
        // counts the next time a pad asks. Without a preset neither axis is reversed.
        sources.reverseNS = [this] {
            auto p = preset();
            return p && p->scopeReverseNS();
        };
        sources.reverseEW = [this] {
            auto p = preset();
            return p && p->scopeReverseEW();
        };
        sources.tiltToSlew = [this] { return hooks_.tiltToSlew && hooks_.tiltToSlew(); };
        sources.telescopeOpen = [this] { return telescopeOpen(); };
        pad->setSources(std::move(sources));
        pad->hide();
    }
    slewButtonsLeft_->setCounterpart(slewButtonsRight_);
    slewButtonsRight_->setCounterpart(slewButtonsLeft_);
    // adjustButtonColor and updateScopeController below use the alignment panel and the strips
    // without a null test, so both builders have to run before them.
    buildAlignPanel(host);
    buildAutoGuiderStrips(host);
    QObject::connect(hvpaButton_, &QPushButton::clicked, [this] { startHVPA(); });

    alignButton_->setText(TrScopeControlViewController("Align"));
    // A panel can be created while the session is already connecting or connected, so the first
    // titles come from the session and not from a fixed start state.
    if (session_.connectingScope()) {
        disconnectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
        connectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
    } else if (telescopeOpen()) {
        disconnectButton_->setText(TrScopeControlViewController("Disconnect"));
        connectButton_->setText(TrScopeControlViewController("Disconnect"));
    }
    // The connect button shows until a telescope is open.
    controlView_->hide();
    layoutPanel();
    adjustButtonColor();
    updateScopeController();
}

// Lets go of the mount before anything is destroyed. Listening stops first, the held directions
// are collected as releases, the scheduled drains are cancelled, and the waiting moves are then
// sent by hand in their old order. The widgets are deleted last, because the pads are still asked
// what they hold.
ScopeControlViewController::~ScopeControlViewController()
{
    session_.removeTelescopeConnectionListener(this);
    // The pads' releases, and everything still waiting, reach the mount before the panel goes.
    slewButtonsLeft_->setSlewButtonsDelegate(nullptr);
    // Without a delegate the pads can no longer call into this object while they are being deleted
    // further down.
    slewButtonsRight_->setSlewButtonsDelegate(nullptr);
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) {
        // A direction of 0 means nothing is held. The releases go behind the moves already
        // waiting, so a press still in the queue is followed by its release. Their due time of 0
        // plays no part, since the loop below sends without looking at it.
        for (int held : {pad->currentMoveDirection(), pad->currentMoveDirectionNS(), pad->currentMoveDirectionEW()})
            if (held) pendingMoves_.push_back({{held, false}, 0});
    }
    // The scheduled drains capture this and must not run after the destructor; the loop below
    // takes over their work.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    while (!pendingMoves_.empty()) {
        const ScopeButtonMoveParams params = pendingMoves_.front().params;
        pendingMoves_.pop_front();
        // The closure carries its own copy of the move and nothing of this object, so it can still
        // run once the panel is gone.
        session_.perform([params](CTelescope& t) { return scopeConnectionMoveWithParams(t, params); });
    }
    // These widgets were given to the chart host, so Qt would not delete them along with the bar.
    // goToCoordsVC_ may be null, and deleting null does nothing.
    delete slewButtonsLeft_;
    delete slewButtonsRight_;
    delete qvAlignMainView_;
    delete lmagStatusView_;
    delete lumisightStatusView_;
    delete ratePanel_;
    delete morePanel_;
    delete goToCoordsVC_;
}

bool ScopeControlViewController::telescopeOpen() const { return session_.scopeOpen(); }

// Chooses between guiding and commanding. For types 0, 3 and 4 the GoTo button reads Locate and
// goToTouched only switches the chart's guide; for other types it starts or cancels a slew.
bool ScopeControlViewController::pushToMount() const
{
    const int type = session_.telescope().mountType;
    return type == 0 || type == 3 || type == 4;
}

std::string ScopeControlViewController::goToPushToLabel() const
{
    return pushToMount() ? TextScopeControlViewController("Locate") : TextScopeControlViewController("GoTo");
}

// Both widgets fill the same area. During a swap they lie on top of each other, so the crossfade
// shows no jump in size.
void ScopeControlViewController::layoutPanel()
{
    connectButton_->setGeometry(0, 0, width(), height());
    controlView_->setGeometry(0, 0, width(), height());
}

void ScopeControlViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    layoutPanel();
}

// --- Refresh -------------------------------------------------------------------------------------

void ScopeControlViewController::updateScopeController()
{
    // The one refresh that the other methods fall back on, and it may be called at any time. The
    // order counts: a finished hibernation disconnects first, then the end of an alignment GoTo is
    // handled and leaves early, and only after that are the open or closed look and the stored
    // rate applied.
    const auto p = preset();
    CTelescope& t = session_.telescope();
    // A hibernating Wi-Fi AUX mount disconnects once its axes have come to rest.
    if (dravAlignState == 9 && telescopeOpen() && !t.isSlewing) {
        // The Hibernate choice in disconnectScopeAfterQuestions sets state 9. It is cleared before
        // finishDisconnect, because that calls this method again and would enter this branch a
        // second time if the telescope still read as open.
        dravAlignState = 0;
        saveCorvantaAuxAlignmentFile();
        showActivity(false);
        finishDisconnect();
    }
    if (dravAlignState == 6 || dravAlignState == 7) updateScopeControllerForLumisightAlign();
    // A GoTo still queued has not begun: the mount at rest is no GoTo ended.
    if (slewingToAlignmentStar && !t.isSlewing && !alignmentGoToQueued_) {
        // Clearing the flag before the call means one arrival is handled once. The rest of this
        // refresh is skipped, so the open or closed look waits for the next one.
        slewingToAlignmentStar = false;
        updateScopeControllerForTelescopeDoingAlignment();
        return;
    }
    if (slewingToAlignmentStar && alignmentType() >= 3 && alignmentType() <= 5 && dravAlignState != 4 &&
        dravAlignState != 5)
        qvAlignMessageLabel_->setText(
            TrScopeControlViewController("Starting Lumisight alignment. The telescope will slew to some positions and "
                                         "determine alignment references. Press Cancel to abort alignment."));
    if (p && p->isCorvantaHalcyonSettings()) updateUIForHalcyonStatus(HalcyonCachedTaskState());
    if (telescopeOpen())
        updateScopeControllerForTelescopeOpen();
    else
        updateScopeControllerForTelescopeClosed();
    if (p) {
        const int rate = p->scopeMotionRate();
        // The control is touched only when the stored rate lies in 1 to 4 and differs from the
        // selected segment, so repeated refreshes do not keep setting the same value.
        if (rate >= 1 && rate <= 4 && slewRateControl_->selectedSegmentIndex() != rate)
            slewRateControl_->setSelectedSegmentIndex(rate);
        if (hooks_.setSlewRateButtonTitle) {
            char title[16];
            // Rate 3 gives "3x". A 32-bit int needs at most 11 characters, so with the x and the
            // terminator 13 of the 16 bytes are used at worst.
            std::snprintf(title, sizeof title, "%dx", rate);
            hooks_.setSlewRateButtonTitle(title);
        }
    }
}

// Applies the look of an open telescope. It runs on each refresh, so what it calls has to cope
// with repetition: showControlPanel and showSlewButtons return early when their widgets are
// already up.
void ScopeControlViewController::updateScopeControllerForTelescopeOpen()
{
    CTelescope& t = session_.telescope();
    if (session_.connectingScope()) {
        connectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
        hideControlPanel();
    } else {
        // Both buttons read "Disconnect" once connected (the closed appearance titled them "Connect").
        disconnectButton_->setText(TrScopeControlViewController("Disconnect"));
        connectButton_->setText(TrScopeControlViewController("Disconnect"));
        showControlPanel();
    }
    if (lmagStatusView_->isVisible()) updateLumisightAutoGuiderUI();
    // Stop is shown in two cases, a mount that slews and a chart that guides the user to a target.
    // Without a guide hook only the slew counts.
    const bool locating = hooks_.locateGuide && hooks_.locateGuide();
    goToButton_->setText(t.isSlewing || locating ? TrScopeControlViewController("Stop")
                                                 : QString::fromStdString(goToPushToLabel()));
    lockButton_->setText(session_.chart().telescopeLocked() ? TrScopeControlViewController("Unlock")
                                                            : TrScopeControlViewController("Lock"));
    enableButtons();
    // Without a visibility hook the control counts as visible, so a host that sets no hook still
    // gets the pads.
    const bool visible = !hooks_.scopeControlVisible || hooks_.scopeControlVisible();
    if (t.canGoto() && visible) showSlewButtons();
}

// Applies the look of a closed telescope, including the time while a connection is being made. The
// bar gives way to the connect button, and what depends on a mount is closed: pads, strips, the
// More panel and the coordinates panel.
void ScopeControlViewController::updateScopeControllerForTelescopeClosed()
{
    if (session_.connectingScope()) {
        connectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
    } else {
        disconnectButton_->setText(TrScopeControlViewController("Connect"));
        connectButton_->setText(TrScopeControlViewController("Connect"));
    }
    hideControlPanel();
    if (lmagStatusView_->isVisible()) updateLMAGTrackingStatusWithRaError(0, 0, 0, 0);
    goToButton_->setText(QString::fromStdString(goToPushToLabel()));
    lockButton_->setText(TrScopeControlViewController("Lock"));
    enableButtons();
    const bool visible = !hooks_.scopeControlVisible || hooks_.scopeControlVisible();
    // A push-to mount is left out here, so its pads are not faded by this call. The strips, which
    // normally go with the pads, then need the loop below.
    if (!pushToMount() && visible) hideSlewButtons();
    // Strips that did not go with the pads (which a push-to mount keeps) go at once.
    for (QWidget* w : {lmagStatusView_, lumisightStatusView_})
        if (w->isVisible() && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) w->hide();
    if (morePanel_->isVisible()) hideMorePanel();
    if (goToCoordsVC_) goToCoordsVC_->cancelTouched();
}

// Asks for a reason only for a dock preset with a closed telescope, so an open one can still be
// disconnected. An empty reason enables the button and clears the tooltip; any other text disables
// it and becomes the tooltip.
void ScopeControlViewController::updateConnectButtonAvailability()
{
    const auto p = preset();
    const bool dock = p && p->isLumisightExplorerSettings();
    const std::string reason =
        dock && !telescopeOpen() && hooks_.cradloUnavailableReason ? hooks_.cradloUnavailableReason() : std::string();
    connectButton_->setEnabled(reason.empty());
    connectButton_->setToolTip(QString::fromStdString(reason));
}

// Sets the enabled states afresh from the preset, the session and the mount's capabilities.
// Nothing is remembered between calls, so whatever changes one of these has to lead to another
// call.
void ScopeControlViewController::enableButtons()
{
    updateConnectButtonAvailability();
    const auto p = preset();
    const bool dock = p && p->isLumisightExplorerSettings();
    alignButton_->setVisible(!dock);
    lockButton_->setVisible(!dock);
    // The dock is handled before the connecting and fade tests, so its Disconnect, More and GoTo
    // buttons stay enabled during both. Align, Lock and the rate control are off for it.
    if (dock) {
        disconnectButton_->setEnabled(true);
        moreButton_->setEnabled(true);
        goToButton_->setEnabled(true);
        alignButton_->setEnabled(false);
        lockButton_->setEnabled(false);
        slewRateControl_->setEnabled(false);
        return;
    }
    // While connecting and while the pads or the rate panel fade, only Disconnect changes.
    if (session_.connectingScope() || buttonAnimationRunning_) {
        // The other buttons keep their last state here. buttonAnimationEnded calls enableButtons
        // again, which turns Disconnect back on after a fade; after connecting the next refresh
        // does it.
        disconnectButton_->setEnabled(false);
        return;
    }
    CTelescope& t = session_.telescope();
    const bool open = telescopeOpen();
    disconnectButton_->setEnabled(true);
    // A push-to mount cannot be sent to a target but still needs this button, which starts the
    // chart's guide for it.
    goToButton_->setEnabled(open && (t.canGoto() || pushToMount()));
    alignButton_->setEnabled(open && t.canSync());
    lockButton_->setEnabled(open);
    moreButton_->setEnabled(open);
    slewRateControl_->setEnabled(open && t.canMoveAxes() && t.canSetAxisRate());
}

// Records the wish for the bar even when a swap is running and nothing can start now; the end of
// that swap compares the wish with what it showed. force skips the test for a bar already showing,
// which showEvent needs for its fresh fade.
void ScopeControlViewController::showControlPanel(bool force)
{
    controlBarWanted_ = true;
    if (controlViewAnimationRunning_) return;
    // isHidden reads the bar's own flag, unlike isVisible, which is also false when a parent is
    // hidden. The test therefore holds while the whole panel is off the screen.
    if (!force && !controlView_->isHidden() && kit::LoopAnimation::opacity(controlView_) > 1 - kOpacityEpsilon) return;
    swapControlBar(true);
}

// The counterpart of showControlPanel. If the telescope closes while the bar is fading in, this
// sets the wish to false and returns; the swap then ends with show true and the wish false, and
// starts the opposite swap.
void ScopeControlViewController::hideControlPanel(bool force)
{
    controlBarWanted_ = false;
    if (controlViewAnimationRunning_) return;
    if (!force && (controlView_->isHidden() || kit::LoopAnimation::opacity(controlView_) < kOpacityEpsilon)) return;
    swapControlBar(false);
}

// Crossfades the bar and the connect button. Only the incoming widget's fade carries the ending,
// which hides the outgoing one, gives it back its mouse input and full opacity, and so leaves it
// ready to be faded again.
void ScopeControlViewController::swapControlBar(bool show)
{
    QWidget* incoming = show ? controlView_ : connectButton_;
    QWidget* outgoing = show ? connectButton_ : controlView_;
    controlViewAnimationRunning_ = true;
    // The opacity is set before show(), otherwise the widget would appear in full before the fade
    // begins.
    kit::LoopAnimation::setOpacity(incoming, 0);
    incoming->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    incoming->show();
    // What fades out takes no more clicks; they reach what fades in under it.
    outgoing->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    kit::LoopAnimation::fade(outgoing, 0, kFadeSeconds);
    kit::LoopAnimation::fade(incoming, 1, kFadeSeconds, [this, outgoing, show] {
        outgoing->hide();
        outgoing->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        kit::LoopAnimation::setOpacity(outgoing, 1);
        // Cleared before the wish is checked, because showControlPanel and hideControlPanel return
        // at once while it is set and the correction would be lost.
        controlViewAnimationRunning_ = false;
        // A change of the telescope's state during the swap is shown now.
        if (controlBarWanted_ != show) {
            if (controlBarWanted_)
                showControlPanel();
            else
                hideControlPanel();
        }
    });
}

// Fills the connect button's menu from the presets hook, leaving out null entries and imagers.
// Without the hook the menu is empty. The tick is worked out at build time, so the menu is rebuilt
// after a choice and whenever the panel is shown.
void ScopeControlViewController::rebuildScopeControlEquipmentSettingsPopup()
{
    presetMenu_->clear();
    const auto selected = preset();
    const std::vector<EquipmentSettings::Ptr> presets =
        hooks_.presets ? hooks_.presets() : std::vector<EquipmentSettings::Ptr>{};
    for (const EquipmentSettings::Ptr& candidate : presets) {
        if (!candidate || candidate->isImagerSettings()) continue;
        QAction* action = presetMenu_->addAction(QString::fromStdString(candidate->titleString()));
        action->setData(QString::fromStdString(candidate->objectId()));
        action->setCheckable(true);
        // Presets match by pointer or by a shared object id, so a second object for the same
        // stored preset is ticked too. Two presets that both lack an id do not match through their
        // empty ids.
        const bool same = selected && (selected == candidate || (!candidate->objectId().empty() &&
                                                                 selected->objectId() == candidate->objectId()));
        action->setChecked(same);
        QObject::connect(action, &QAction::triggered, [this, candidate] {
            // The telescope may have opened while the menu was up, and the preset must not change
            // under an open connection.
            if (telescopeOpen()) return;
            if (hooks_.selectPreset) hooks_.selectPreset(candidate);
            rebuildScopeControlEquipmentSettingsPopup();
        });
    }
    connectButton_->setContextMenuPolicy(telescopeOpen() ? Qt::NoContextMenu : Qt::CustomContextMenu);
}

// Locks or unlocks manual motion while an alignment needs the mount to itself; motionLocked_ keeps
// the state for other methods.
void ScopeControlViewController::disableUIForLumisight(bool flag)
{
    motionLocked_ = flag;
    // Disabling a pad releases what it holds: a lock never keeps the mount moving.
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) {
        pad->setEnabled(!flag);
        pad->setWindowOpacity(flag ? 0.6 : 1.0);
        pad->setProperty("dimmed", flag);
        pad->update();
    }
    // The rate control is blocked through its mouse input and not through setEnabled, because
    // enableButtons rewrites the enabled state on each refresh and would lift the lock.
    slewRateControl_->setAttribute(Qt::WA_TransparentForMouseEvents, flag);
}

// Passes on one kind of notice, the task controller's status. Other messages are dropped, so
// unrelated traffic does not cause a refresh.
void ScopeControlViewController::halcyonListenerHandleMessage(int type, int source, int command, const std::string&)
{
    if (type == kNotification && source == kTaskController && command == kGetStatus) updateScopeController();
}

// Called once a connection stands. For an AUX mount the question whether it is aligned goes to the
// mount first, and the answer decides between opening the alignment panel and carrying on with the
// alignment it has.
void ScopeControlViewController::telescopeConnectionOpened()
{
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) pad->connectionChanged();
    const auto p = preset();
    if (p && p->isCorvantaAuxSettings()) {
        // A mount connected for a new alignment (or without one to load) starts the walk.
        connectionChangedB();
        session_.query([](CTelescope&) { return AuxIsAligned(); }, this,
                       [this](bool aligned) {
                           if (qvNeedNewAlignment_ || !aligned) {
                               // The request for a new alignment is used up here. Left set, it
                               // would open the alignment panel again on the next plain
                               // connection.
                               qvNeedNewAlignment_ = false;
                               resetCancelLabel();
                               qvAlignAlignButton_->setEnabled(true);
                               qvAlignCancelOrDoneButton_->setEnabled(true);
                               updateAlignStatus();
                               openAlignPanel();
                           } else {
                               dravAlignState = 0;
                           }
                           // Pads shown before the mount's flags were read get the autoguider strips now.
                           if (slewButtonsRight_->isVisible() &&
                               !slewButtonsRight_->testAttribute(Qt::WA_TransparentForMouseEvents))
                               showAutoGuiderStrips();
                           // The refresh at the end of the method does not wait for the mount's
                           // answer, so what the answer changed is shown by this one.
                           updateScopeController();
                       });
    }
    updateScopeController();
}

// Motion is released before the pads are told about the change. The GoTo flag is cleared before
// the refresh, since updateScopeController would otherwise take the mount at rest for a GoTo that
// has arrived.
void ScopeControlViewController::telescopeConnectionClosed(bool)
{
    releaseAllMotion();
    slewingToAlignmentStar = false;
    if (qvAlignMainView_->isVisible()) closeAlignPanel();
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) pad->connectionChanged();
    updateScopeController();
}

void ScopeControlViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // setUIHidden brings the panel back with this flag set. The listener stayed registered through
    // that kind of hiding, so it is not added again and no fresh fade is prepared.
    if (changingUIHidden_) return;
    session_.addTelescopeConnectionListener(this);
    const auto p = preset();
    // The alignment file is read only while the alignment panel is closed, so an alignment in
    // progress keeps its state.
    if (p && p->isCorvantaAuxSettings() && !qvAlignMainView_->isVisible()) {
        resetCancelLabel();
        readCorvantaAuxAlignmentFile();
    }
    // What the telescope's state shows fades in afresh (a swap still running ends in it).
    if (!controlViewAnimationRunning_) {
        // Opacity 0 together with hide() makes the forced call below start from nothing. When a
        // swap is running this is skipped, and the call below only records which widget is wanted.
        QWidget* shown = telescopeOpen() ? controlView_ : connectButton_;
        kit::LoopAnimation::setOpacity(shown, 0);
        shown->hide();
    }
    if (telescopeOpen())
        showControlPanel(true);
    else
        hideControlPanel(true);
    rebuildScopeControlEquipmentSettingsPopup();
    updateScopeController();
}

// Undoes showEvent: the pads go away and the listener is removed, so a hidden panel gets no
// connection events. It adds itself again when it is next shown.
void ScopeControlViewController::hideEvent(QHideEvent* event)
{
    // A panel taken off the screen stops what its pads were doing.
    releaseAllMotion();
    // Hiding through setUIHidden is temporary. The panel stays a listener and keeps its alignment
    // state; setUIHidden has already removed the pads itself.
    if (changingUIHidden_) {
        kit::KVViewController::hideEvent(event);
        return;
    }
    if (dravAlignState == 2) dravAlignState = 0;
    removeSlewButtons();
    hideMorePanel();
    session_.removeTelescopeConnectionListener(this);
    kit::KVViewController::hideEvent(event);
}

void ScopeControlViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    adjustButtonColor();
}

// Builds the style sheets again from the theme's colours. They hold colours as text, so a theme
// change has no effect on these widgets until this runs.
void ScopeControlViewController::adjustButtonColor()
{
    const bool night = kit::AppTheme::isNightVision();
    const QColor tint = kit::AppTheme::defaultTintColor();
    const QColor background = kit::AppTheme::controlBackgroundColor();
    // Disabled titles: the tint's hue and saturation at half brightness.
    float hue = 0, saturation = 0, value = 0;
    tint.getHsvF(&hue, &saturation, &value);
    // Qt reports hue -1 for a gray tint. It is raised to 0, which does not change the colour
    // because the saturation is 0 then. A tint of value 0.8 gives a disabled title of value 0.4.
    const QColor disabled = QColor::fromHsvF(std::max(hue, 0.0f), saturation, value / 2);
    const QString buttons = QString(
                                "QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }"
                                "QPushButton:disabled { color: %2; }")
                                .arg(tint.name(), disabled.name());
    // HexArgb keeps the alpha channel in the text; the plain name() would drop it and make a
    // translucent background opaque.
    const QString panelBackground =
        QString("background: %1; border-radius: 8px;").arg(background.name(QColor::HexArgb));
    // The object name lets the sheet's # rule match the bar alone. A rule without it would give
    // the buttons inside the bar the same background and rounded corners.
    controlView_->setObjectName("ScopeControlBar");
    controlView_->setAttribute(Qt::WA_StyledBackground);
    controlView_->setStyleSheet("#ScopeControlBar { " + panelBackground + " } " + buttons);
    // A sheet set on the button itself outranks the one it inherits from the bar, so Disconnect
    // keeps its red title whatever the tint is.
    disconnectButton_->setStyleSheet(
        QString("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }"
                "QPushButton:disabled { color: %2; }")
            .arg(night ? QColor(170, 0, 0).name() : QColor(255, 69, 58).name(), disabled.name()));
    const QColor connectBackground = night ? QColor(60, 0, 0) : kit::AppTheme::themeTintColor();
    connectButton_->setStyleSheet(
        QString("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; font-weight: bold; }")
            .arg(night ? QColor(200, 0, 0).name() : QColor(Qt::white).name(), connectBackground.name()));
    morePanel_->setAttribute(Qt::WA_StyledBackground);
    morePanel_->setStyleSheet("#ScopeMorePanel { " + panelBackground + " } QLabel { color: " + tint.name() +
                              "; background: transparent; } " + buttons);
    ratePanel_->setAttribute(Qt::WA_StyledBackground);
    ratePanel_->setStyleSheet("#ScopeRatePanel { " + panelBackground + " }");
    for (kit::KVSwitch* s : {reverseNSSwitch_, reverseEWSwitch_}) s->colorize();
    for (SplitSlewButtons* pad : {slewButtonsLeft_, slewButtonsRight_}) pad->colorize();
    // The alignment panel and the autoguider strips: the panels' background, the tint's text.
    const QString labels = "QLabel { color: " + tint.name() + "; background: transparent; } ";
    const QString framedButtons =
        QString(
            "QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 6px; "
            "padding: 4px 8px; } QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(tint.name(), disabled.name());
    qvAlignMainView_->setStyleSheet("#QVAlignPanel { " + panelBackground + " } " + labels + framedButtons);
    lmagStatusView_->setStyleSheet("#LumisightAutoguiderStrip { " + panelBackground + " } " + labels + buttons);
    lumisightStatusView_->setStyleSheet("#LumisightStatusStrip { " + panelBackground + " } " + labels);
}

// --- Actions -------------------------------------------------------------------------------------

void ScopeControlViewController::goToTouched()
{
    // Three cases, tested in this order: a Lumisight preset toggles the chart's guide, a push-to
    // mount toggles the guide and also pans the chart, and other mounts start a slew or cancel the
    // one in progress.
    const auto p = preset();
    if (p && p->deviceProtocolType() == EquipmentSettings::kLumisight) {
        if (hooks_.setLocateGuide) hooks_.setLocateGuide(!(hooks_.locateGuide && hooks_.locateGuide()));
        return;
    }
    if (pushToMount()) {
        // A push-to mount is never commanded: the chart guides the user to the target.
        if (hooks_.locateGuide && hooks_.locateGuide()) {
            if (hooks_.setLocateGuide) hooks_.setLocateGuide(false);
            // This branch returns without a refresh, so the title is set back from Stop here.
            goToButton_->setText(QString::fromStdString(goToPushToLabel()));
        } else {
            if (hooks_.startPanToTelescope) hooks_.startPanToTelescope();
            if (hooks_.setLocateGuide) hooks_.setLocateGuide(true);
        }
        return;
    }
    if (session_.telescope().isSlewing) {
        session_.cancelScopeSlew();
        goToButton_->setText(QString::fromStdString(goToPushToLabel()));
    } else {
        session_.slewScope();
    }
    updateScopeController();
}

void ScopeControlViewController::alignTouched() { session_.alignScopeWithConfirm(); }

// Toggles the chart's lock on the telescope and sets the title at once instead of waiting. The
// next refresh with an open telescope takes the title from the chart again, so a lock that did not
// come about does not stay on the button.
void ScopeControlViewController::lockTouched()
{
    CSkyChart& chart = session_.chart();
    if (chart.telescopeLocked()) {
        lockButton_->setText(TrScopeControlViewController("Lock"));
        chart.setTelescopeLocked(false);
    } else {
        lockButton_->setText(TrScopeControlViewController("Unlock"));
        if (hooks_.stopCompassOrGyro) hooks_.stopCompassOrGyro();
        // With a pan hook this method does not set the lock itself; it does so only when there is
        // no hook to call.
        if (hooks_.startPanToTelescope)
            hooks_.startPanToTelescope();
        else
            chart.setTelescopeLocked(true);
    }
}

// Opens or closes the More panel, or for a dock preset hands over to the hook's menu. The panel is
// filled and placed on each opening, so it follows the current preset, mount and window size.
void ScopeControlViewController::toggleMorePanel()
{
    const auto p = preset();
    if (p && p->isLumisightExplorerSettings()) {
        if (hooks_.showCradloMenu) hooks_.showCradloMenu(moreButton_);
        return;
    }
    if (morePanel_->isVisible()) {
        hideMorePanel();
        return;
    }
    // The switches show the preset's stored reversal.
    const QSignalBlocker blockNS(reverseNSSwitch_), blockEW(reverseEWSwitch_);
    // The blockers above silence the switches while they are set, so showing the stored values
    // does not run slewReversalChanged and write them back.
    reverseNSSwitch_->setOn(p && p->scopeReverseNS());
    reverseEWSwitch_->setOn(p && p->scopeReverseEW());
    // The polar alignment button needs an AUX preset together with either the preset's wedge
    // setting or mount type 2.
    const bool equatorialAux = p && p->deviceProtocolType() == EquipmentSettings::kCorvantaAux &&
                               (p->scopeQVWedgeAlignment() || session_.telescope().mountType == 2);
    hvpaButton_->setVisible(equatorialAux);
    // The size is taken after the button's visibility is settled, because a hidden button takes no
    // room and the panel's bottom edge has to meet the top of the bar.
    morePanel_->adjustSize();
    QWidget* host = morePanel_->parentWidget();
    const QPoint panelTop = mapTo(host, QPoint(0, 0));
    // Centred in the host: a panel 200 wide in a host 1000 wide starts at x 400.
    morePanel_->move((host->width() - morePanel_->width()) / 2, panelTop.y() - morePanel_->height());
    morePanel_->raise();
    morePanel_->show();
    // The rate panel lies in the same place just above the bar, so it gives way here.
    // hideMorePanel brings it back if the left pad is showing.
    ratePanel_->hide();
}

// Returns true when there was an open panel to close, so a caller can tell whether the call did
// anything.
bool ScopeControlViewController::hideMorePanel()
{
    if (!morePanel_->isVisible()) return false;
    morePanel_->hide();
    if (slewButtonsLeft_->isVisible()) ratePanel_->show();
    return true;
}

// Does nothing while the mount slews or while a coordinates panel exists, so there is at most one.
// It appears 30 pixels below the given status bar edge, centred across the host, and
// goToCoordsViewDismissed clears the pointer when it closes.
void ScopeControlViewController::showGoToCoords(int statusBarBottom)
{
    if (session_.telescope().isSlewing || goToCoordsVC_) return;
    QWidget* host = morePanel_->parentWidget();
    goToCoordsVC_ = new GoToCoordsViewController(session_, host);
    goToCoordsVC_->setDismissedHandler([this] { goToCoordsViewDismissed(); });
    goToCoordsVC_->showViewAt(QPoint((host->width() - goToCoordsVC_->width()) / 2, statusBarBottom + 30));
    hideMorePanel();
}

void ScopeControlViewController::goToCoordsViewDismissed()
{
    if (!goToCoordsVC_) return;
    // The panel calls this through its own dismissed handler, so it may still be running.
    // deleteLater puts the deletion off until control is back in the event loop, and clearing the
    // pointer allows a new panel.
    goToCoordsVC_->deleteLater();
    goToCoordsVC_ = nullptr;
}

// Stores the reversal in the preset only. The pads read it through their sources, so they need no
// call here.
void ScopeControlViewController::slewReversalChanged(bool northSouth, bool on)
{
    const auto p = preset();
    if (!p) return;
    if (northSouth)
        p->setScopeReverseNS(on);
    else
        p->setScopeReverseEW(on);
}

// --- Connect and disconnect ------------------------------------------------------------------------

void ScopeControlViewController::connectTouched()
{
    // A dock preset has no link to open or close here; the hook toggles its tracking. Starting
    // asks the user first to place the phone, while stopping needs no question.
    const auto p = preset();
    if (p && p->isLumisightExplorerSettings()) {
        if (telescopeOpen()) {
            if (hooks_.toggleCradloTracking) hooks_.toggleCradloTracking();
            return;
        }
        SessionAlert a{TextScopeControlViewController("Place iPhone in Lumisight dock"),
                       TextScopeControlViewController(
                           "Ensure your iPhone is now in the Lumisight Explorer telescope dock and that the telescope "
                           "is stationary."),
                       {}};
        a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
        a.actions.push_back({TextScopeControlViewController("Ok"), SessionAlert::Style::Default, [this] {
                                 if (hooks_.toggleCradloTracking) hooks_.toggleCradloTracking();
                             }});
        session_.presentAlert(std::move(a));
        return;
    }
    toggleTelescopeConnection(true);
}

// Shares connectTouched with the connect button. The test keeps a click that lands after the
// telescope has closed from starting a new connection.
void ScopeControlViewController::disconnectTouched()
{
    if (telescopeOpen()) connectTouched();
}

// Decides what a connect click means: nothing new while connecting, a disconnect when open,
// otherwise a connection. stopFirst is passed on to disconnectScope and says whether to ask about
// a slew in progress.
void ScopeControlViewController::toggleTelescopeConnection(bool stopFirst)
{
    // Blocks a second click while the request is being worked out. enableButtons turns the button
    // on again at a later refresh.
    disconnectButton_->setEnabled(false);
    if (session_.connectingScope()) {
        connectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
        return;
    }
    if (telescopeOpen()) {
        disconnectScope(stopFirst);
        return;
    }
    const auto p = preset();
    // Other protocols connect at once. An AUX mount first asks whether to align, since a new
    // alignment discards the one it has.
    if (!p || p->deviceProtocolType() != EquipmentSettings::kCorvantaAux) {
        connectScope(false);
        return;
    }
    SessionAlert sheet{TextScopeControlViewController("Alignment Required?"), "", {}};
    sheet.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
    sheet.actions.push_back({TextScopeControlViewController("Connect and Align"), SessionAlert::Style::Default,
                             [this] { connectScope(true); }});
    sheet.actions.push_back(
        {TextScopeControlViewController("Connect"), SessionAlert::Style::Default, [this] { connectScope(false); }});
    session_.presentAlert(std::move(sheet));
}

void ScopeControlViewController::connectScope(bool withNewAlignment)
{
    // The question may be answered late, after the telescope has been opened some other way.
    if (telescopeOpen()) return;
    if (hooks_.stopTimeFlow) hooks_.stopTimeFlow();
    const auto p = preset();
    connectButton_->setText(TrScopeControlViewController("Connecting\u2026"));
    if (p && p->isCorvantaAuxSettings()) {
        if (withNewAlignment) {
            resetCancelLabel();
            positionLumisightInitialized = false;
            // telescopeConnectionOpened reads this flag and opens the alignment panel even if the
            // mount reports that it is aligned.
            qvNeedNewAlignment_ = true;
            session_.perform([](CTelescope& t) {
                AuxResetAlignment(t);
                return 0;
            });
        } else {
            // Whether the mount hibernates comes from its alignment file, read on the link queue first.
            readCorvantaAuxAlignmentFile([this, p] {
                // The question needs both a pending wake-up, known from the file just read, and a
                // preset that allows hibernation. Otherwise the connection starts without asking.
                if (AuxWakeUpPending() && p->scopeQVHibernateEnabled()) {
                    SessionAlert a{TextScopeControlViewController("Wake Up Telescope"),
                                   TextScopeControlViewController(
                                       "Do you want to wake up the telescope at your current position?"),
                                   {}};
                    a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, [this] {
                                             // Cancel declines the wake-up and not the connection,
                                             // which goes ahead with either answer.
                                             AuxCancelWakeUp();
                                             session_.connectScope();
                                         }});
                    a.actions.push_back({TextScopeControlViewController("Wake Up"), SessionAlert::Style::Default,
                                         [this] { session_.connectScope(); }});
                    session_.presentAlert(std::move(a));
                    return;
                }
                session_.connectScope();
            });
            // The callback connects once the file has been read. Falling through to the call below
            // would start a second connection before that.
            return;
        }
    }
    session_.connectScope();
}

// The common end of the disconnect paths. Releases are sent while the link is still up, because
// after disconnectScope they could not reach the mount.
void ScopeControlViewController::finishDisconnect()
{
    releaseAllMotion();
    session_.disconnectScope();
    session_.playSound("ScopeDisconnect.caf");
    updateScopeController();
}

// Walks through the questions that may precede a disconnect. Each alert returns at once and its
// chosen action carries on, so the method ends at the first question it asks: a slew in progress,
// then parking for two kinds of mount, then hibernation for AUX mounts.
void ScopeControlViewController::disconnectScope(bool offerStop)
{
    if (!telescopeOpen()) return;
    releaseAllMotion();
    CTelescope& t = session_.telescope();
    if (offerStop && t.isSlewing) {
        SessionAlert a{
            TextScopeControlViewController("Telescope Slewing"),
            TextScopeControlViewController(
                "A slew is currently in progress. Do you want to stop the current slew before disconnecting?"),
            {}};
        a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
        a.actions.push_back({TextScopeControlViewController("Disconnect without Stopping"),
                             SessionAlert::Style::Default, [this] { disconnectScope(false); }});
        a.actions.push_back(
            {TextScopeControlViewController("Stop and Disconnect"), SessionAlert::Style::Destructive, [this] {
                 // The stop is handed over before the method is entered again. Passing false skips
                 // the slew question, which would otherwise come back if isSlewing is still set
                 // because the mount has not answered yet.
                 session_.perform([](CTelescope& scope) { return scope.stop(); });
                 disconnectScope(false);
             }});
        session_.presentAlert(std::move(a));
        return;
    }
    connectButton_->setText(TrScopeControlViewController("Disconnect"));
    const auto p = preset();
    const std::string parkQuestion =
        TextScopeControlViewController("Do you want to stop tracking and park the telescope after disconnecting?");
    if (t.scopeId == EquipmentSettings::kSiTech) {
        SessionAlert a{TextScopeControlViewController("Disconnect Telescope"), parkQuestion, {}};
        a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
        a.actions.push_back({TextScopeControlViewController("Park"), SessionAlert::Style::Default, [this] {
                                 // Carries the outcome and the position from the query to the
                                 // callback as one value.
                                 struct Read {
                                     int result = ScopeSuccess;
                                     double ra = 0, dec = 0;
                                 };
                                 session_.query(
                                     [](CTelescope& scope) {
                                         Read r;
                                         // Tracking ends before the position is read, so the mount
                                         // is no longer following the sky when its park position
                                         // is taken.
                                         scope.setTracking(false);
                                         r.result = scope.getRaDec(&r.ra, &r.dec);
                                         return r;
                                     },
                                     this,
                                     [this](const Read& r) {
                                         // The preset is asked for again, because it may have
                                         // changed or gone while the mount was answering.
                                         const auto parked = preset();
                                         // Only a position actually read is stored as the park position.
                                         if (parked && r.result == ScopeSuccess) {
                                             double azimuth = 0, altitude = 0;
                                             session_.telescope().j2000ToHorizon(r.ra, r.dec, &azimuth, &altitude);
                                             parked->setScopeParked(true);
                                             // The horizon angles arrive in radians and are stored
                                             // in degrees: an altitude of pi/2 is stored as 90.
                                             parked->setScopeParkAzm(azimuth * kRadToDeg);
                                             parked->setScopeParkAlt(altitude * kRadToDeg);
                                         }
                                         // A failed read costs only the park position; the
                                         // disconnect takes place either way.
                                         finishDisconnect();
                                     });
                             }});
        a.actions.push_back({TextScopeControlViewController("Disconnect without Parking"), SessionAlert::Style::Default,
                             [this] { finishDisconnect(); }});
        session_.presentAlert(std::move(a));
        return;
    }
    if (t.scopeId == EquipmentSettings::kAstroPhysics) {
        // The mount's version and home flag are read on the link queue; the question follows.
        session_.query(
            [](CTelescope& scope) {
                // A failed version check gives -1, which the callback takes as a sign not to offer
                // parking. Otherwise the flag itself is returned.
                return AstroPhysicsCheckVersion(scope) == 0 ? AstroPhysicsCheckStatusBit(scope) : -1;
            },
            this,
            [this, parkQuestion](int h) {
                if (h < 0)
                    disconnectScopeAfterQuestions(preset());
                else
                    askAstroPhysicsPark(parkQuestion, h);
            });
        return;
    }
    disconnectScopeAfterQuestions(p);
}

// Offers the parking choices. The actions other than Cancel first stop the session's regular
// polling and end in finishDisconnect, so a park or home command is queued before the link is
// closed.
void ScopeControlViewController::askAstroPhysicsPark(const std::string& parkQuestion, int h)
{
    SessionAlert a{TextScopeControlViewController("Disconnect Telescope"), parkQuestion, {}};
    a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
    // Makes one handler per position; the number is copied into the handler and handed unchanged
    // to AstroPhysicsPark.
    auto park = [this](int position) {
        return [this, position] {
            session_.stopScopeUpdateThreadOrTimer();
            session_.perform([position](CTelescope& scope) {
                AstroPhysicsPark(scope, position);
                return 0;
            });
            finishDisconnect();
        };
    };
    a.actions.push_back(
        {TextScopeControlViewController("Park at Current Position"), SessionAlert::Style::Default, park(0)});
    a.actions.push_back({TextScopeControlViewController("Park at Position 3"), SessionAlert::Style::Default, park(3)});
    a.actions.push_back({TextScopeControlViewController("Park at Position 4"), SessionAlert::Style::Default, park(4)});
    auto plain = [this] {
        session_.stopScopeUpdateThreadOrTimer();
        finishDisconnect();
    };
    // Finding home is offered only when the flag read 0.
    if (h == 0) {
        a.actions.push_back({TextScopeControlViewController("Find Home"), SessionAlert::Style::Default, [this] {
                                 session_.stopScopeUpdateThreadOrTimer();
                                 session_.perform([](CTelescope& scope) { return AstroPhysicsSendHa(scope); });
                                 finishDisconnect();
                             }});
    }
    a.actions.push_back(
        {TextScopeControlViewController("Disconnect without Parking"), SessionAlert::Style::Default, plain});
    session_.presentAlert(std::move(a));
}

// The last step for mounts without a parking question. An aligned AUX mount with hibernation
// enabled gets a choice, another AUX mount is stopped and disconnected, and the rest are
// disconnected as they are.
void ScopeControlViewController::disconnectScopeAfterQuestions(const EquipmentSettings::Ptr& p)
{
    if (p && p->deviceProtocolType() == EquipmentSettings::kCorvantaAux && AuxIsAligned() &&
        p->scopeQVHibernateEnabled()) {
        SessionAlert a{
            TextScopeControlViewController("Disconnect Telescope"),
            TextScopeControlViewController("Do you want to stop tracking and hibernate at your current position?"),
            {}};
        a.actions.push_back({TextScopeControlViewController("Cancel"), SessionAlert::Style::Cancel, nullptr});
        a.actions.push_back({TextScopeControlViewController("Hibernate"), SessionAlert::Style::Default, [this] {
                                 session_.perform([](CTelescope& scope) {
                                     // The three commands share one queued step. The GoTo's target
                                     // is the position read just before it, so the mount is sent
                                     // to where it already stands.
                                     AuxSetHibernate(scope, true);
                                     float azimuth = 0, altitude = 0;
                                     AuxGetAltAz(scope, azimuth, altitude);
                                     return AuxGotoAltAz(scope, azimuth, altitude);
                                 });
                                 // The refresh after the poll disconnects once the axes are at rest.
                                 dravAlignState = 9;
                                 showActivity(true);
                             }});
        a.actions.push_back({TextScopeControlViewController("Disconnect"), SessionAlert::Style::Default, [this] {
                                 // The alignment is saved before the link closes; the Hibernate
                                 // path does the same in updateScopeController once the axes rest.
                                 saveCorvantaAuxAlignmentFile();
                                 finishDisconnect();
                             }});
        session_.presentAlert(std::move(a));
        handleLMAGTrackingStatus();
        return;
    }
    if (p && p->deviceProtocolType() == EquipmentSettings::kCorvantaAux) {
        session_.perform([](CTelescope& scope) { return scope.stop(); });
        // finishDisconnect refreshes the panel, and with this flag still set the refresh would
        // treat the stopped mount as having reached its alignment star.
        slewingToAlignmentStar = false;
        finishDisconnect();
        handleLMAGTrackingStatus();
        return;
    }
    finishDisconnect();
}

// --- Motion ----------------------------------------------------------------------------------------

void ScopeControlViewController::stopMount()
{
    // A GoTo still on the link queue is stopped behind it, without waiting for the mount.
    if (alignmentGoToQueued_)
        session_.cancelScopeSlew();
    else
        session_.perform([](CTelescope& scope) { return scope.stop(); });
    // Cleared at once, so the refresh that sees the mount at rest does not count an aborted GoTo
    // as an arrival.
    slewingToAlignmentStar = false;
}

// The work done for one pad event when its turn comes. A release is sent directly. A press on a
// slewing mount stops the slew first, and if that stop fails the move is not sent and the stop's
// error is returned.
int ScopeControlViewController::scopeConnectionMoveWithParams(CTelescope& telescope,
                                                              const ScopeButtonMoveParams& params)
{
    if (!params.pressed) return telescope.move(params.direction, false);
    int result = ScopeSuccess;
    if (telescope.isSlewing) result = telescope.stop();
    if (result == ScopeSuccess) result = telescope.move(params.direction, true);
    return result;
}

// Turns a pad event into a move command, either sent at once or queued with a due time. The order
// of events is kept in both ways.
void ScopeControlViewController::handleMoveButton(int direction, bool pressed)
{
    const auto p = preset();
    CTelescope& t = session_.telescope();
    // While an AUX mount is on its way to an alignment star, a pad event means abort. It stops the
    // mount and is not passed on as a move.
    if (p && p->deviceProtocolType() == EquipmentSettings::kCorvantaAux && slewingToAlignmentStar &&
        (t.isSlewing || alignmentGoToQueued_)) {
        stopMount();
        return;
    }
    // A press on an idle mount waits 0.05 s (a quick tap still sends press then release); every
    // command keeps its place behind those already waiting, so a release never overtakes its press.
    fnd::RunLoop& loop = fnd::RunLoop::main();
    const double now = loop.now();
    const ScopeButtonMoveParams params{direction, pressed};
    // A press handed to the link queue counts as motion before the mount has answered it.
    const bool moving = t.motionFlags != 0 || pressesSent_ > 0;
    // Sending directly is allowed only with an empty queue, otherwise this event would pass the
    // ones still waiting.
    if (pendingMoves_.empty() && moving) {
        moveButtonAfterDelay(params);
        return;
    }
    // With the 0.05 s delay, a press at 10.00 on an idle mount is due at 10.05 and its release at
    // 10.02 is due at 10.07. If the mount is moving by then, the release would be due at 10.02 and
    // is raised to 10.05, the time of the entry before it.
    double due = moving ? now : now + kTapDelay;
    if (!pendingMoves_.empty()) due = std::max(due, pendingMoves_.back().due);
    pendingMoves_.push_back({params, due});
    // Each entry schedules its own drain. A drain that finds its entry already sent by an earlier
    // one simply does nothing.
    loop.performAfter(due - now, this, kDrainSelector, [this] { drainPendingMoves(); });
}

// Sends from the front whatever is due. Due times never fall along the queue, so the first entry
// that is not due ends the search.
void ScopeControlViewController::drainPendingMoves()
{
    const double now = fnd::RunLoop::main().now();
    // The small allowance covers rounding in the delay: a timer that fires a hair before the
    // stored due time would otherwise leave its entry waiting with no drain left to send it.
    while (!pendingMoves_.empty() && pendingMoves_.front().due <= now + 1e-9) {
        const ScopeButtonMoveParams params = pendingMoves_.front().params;
        // The entry is copied and removed before it is sent, so nothing reached from the send can
        // find it in the queue again.
        pendingMoves_.pop_front();
        moveButtonAfterDelay(params);
    }
}

// Hands one move to the session and reports a refusal. Only a press can raise the alert; a failed
// release is not reported, and neither are other errors.
void ScopeControlViewController::moveButtonAfterDelay(const ScopeButtonMoveParams& params)
{
    const bool pressed = params.pressed;
    // Counts presses handed over and not yet released, which handleMoveButton reads as motion. The
    // floor of 0 absorbs a release without a press; a count of -1 would hide the next press.
    pressesSent_ = pressed ? pressesSent_ + 1 : std::max(0, pressesSent_ - 1);
    session_.perform([params](CTelescope& t) { return scopeConnectionMoveWithParams(t, params); }, this,
                     [this, pressed](int result) {
                         if (pressed && result == ScopeCommandNotSupported)
                             commandFailure(
                                 "Your scope doesn't support this command.  Use the scope's hand controller to move "
                                 "the scope instead.");
                     });
}

// Takes the untranslated source text and looks it up here, so callers pass a plain literal.
void ScopeControlViewController::commandFailure(const char* message)
{
    // The alert takes the focus: nothing stays pressed behind it.
    releaseAllMotion();
    session_.playSound("ScopeError.mp3");
    session_.presentAlert(
        {TextScopeControlViewController("Command Failure"), TextScopeControlViewController(message), {}});
}

// Called where the pads could miss the end of a press: when an alert opens, the window loses
// focus, the panel hides or the link closes.
void ScopeControlViewController::releaseAllMotion()
{
    slewButtonsLeft_->releaseAll();
    slewButtonsRight_->releaseAll();
}

// Installs this object as the widget's event filter, so its key, focus and close events pass
// through eventFilter first. Null is ignored, and Qt drops the filter when this object is
// destroyed.
void ScopeControlViewController::watchKeysAndFocusOf(QWidget* widget)
{
    if (widget) widget->installEventFilter(this);
}

bool ScopeControlViewController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the event here, so an arrow key used by a pad does not also reach
        // the watched widget.
        if (isVisible() && handleArrowKey(key->key(), event->type() == QEvent::KeyPress, key->isAutoRepeat()))
            return true;
        break;
    }
    case QEvent::ShortcutOverride: {
        // The pads keep the arrow keys while they show, before the window's pan shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting this event tells Qt to deliver the key as an ordinary key press instead of a
        // shortcut. That press then arrives in the case above and goes to the pad.
        if (isVisible() && key->modifiers() == Qt::NoModifier && arrowKeyHasPad(key->key())) event->accept();
        break;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    // Once the window is inactive or gone, the release of a held key goes elsewhere, and the mount
    // would keep moving without this.
    case QEvent::Close: releaseAllMotion(); break;
    default: break;
    }
    return kit::KVViewController::eventFilter(watched, event);
}

// Left and Right belong to the left pad, Up and Down to the right one. Other keys have no pad and
// give null.
SplitSlewButtons* ScopeControlViewController::padForArrowKey(int key) const
{
    return (key == Qt::Key_Left || key == Qt::Key_Right) ? slewButtonsLeft_
           : (key == Qt::Key_Up || key == Qt::Key_Down)  ? slewButtonsRight_
                                                         : nullptr;
}

bool ScopeControlViewController::arrowKeyHasPad(int key) const
{
    const SplitSlewButtons* pad = padForArrowKey(key);
    return pad && pad->isVisible() && pad->isEnabled();
}

bool ScopeControlViewController::handleArrowKey(int key, bool pressed, bool autoRepeat)
{
    SplitSlewButtons* pad = padForArrowKey(key);
    const bool leaving = pad && pad->testAttribute(Qt::WA_TransparentForMouseEvents);
    // The conditions differ for press and release. A disabled or fading pad takes no new press,
    // but a release still goes through, so a key held down when the pad was locked can be let go.
    if (!pad || !pad->isVisible() || (pressed && (!pad->isEnabled() || leaving))) return false;
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    // sendEvent delivers before it returns, which is why an event on the stack will do.
    QCoreApplication::sendEvent(pad, &event);
    return true;
}

// Sets the rate from outside the control. The control and the preset follow only after the mount
// has accepted it, unlike slewRateChanged, which stores the choice first.
void ScopeControlViewController::setScopeMotionRate(int rate)
{
    if (rate < 1 || rate > 4) return;
    session_.perform([rate](CTelescope& t) { return t.setSlewRate(rate); }, this,
                     [this, rate](int result) {
                         if (result != ScopeSuccess) return;
                         slewRateControl_->setSelectedSegmentIndex(rate);
                         if (const auto p = preset()) p->setScopeMotionRate(rate);
                     });
}

// Handles a click on the rate control. The caption segment and the rate already stored send
// nothing; the control just goes back to the stored rate if that is in 1 to 4.
void ScopeControlViewController::slewRateChanged(int segment)
{
    const auto p = preset();
    if (segment < 1 || segment > 4 || (p && p->scopeMotionRate() == segment)) {
        if (p && p->scopeMotionRate() >= 1 && p->scopeMotionRate() <= 4)
            slewRateControl_->setSelectedSegmentIndex(p->scopeMotionRate());
        return;
    }
    // The choice is kept even with no telescope open. The return below then leaves out only the
    // command.
    if (p) p->setScopeMotionRate(segment);
    if (hooks_.setSlewRateButtonTitle) hooks_.setSlewRateButtonTitle(std::to_string(segment) + "x");
    if (!telescopeOpen()) return;
    session_.perform(
        [segment](CTelescope& t) { return t.setSlewRate(segment); }, this,
        [this](int result) {
            if (result == ScopeCommandNotSupported)
                commandFailure(
                    "Your scope doesn't support this command.  Use the scope's hand controller to set the motion "
                    "rate.");
        });
}

// Places both pads at the sides of the host, centred in height: in a host 800 high, a pad of 280
// starts at y 260. Tilt mode uses a much shorter pad.
void ScopeControlViewController::sizeAndPositionButtons()
{
    QWidget* host = slewButtonsLeft_->parentWidget();
    if (!host) return;
    const bool tilt = hooks_.tiltToSlew && hooks_.tiltToSlew();
    // A desktop window has the room of a tablet.
    const int w = tilt ? 58 : 68, h = tilt ? 60 : 280;
    const int y = (host->height() - h) / 2;
    // Each pad reaches 8 pixels past the host's edge, so 60 of its 68 pixels show. In a host 1000
    // wide the right pad starts at x 940.
    slewButtonsLeft_->setGeometry(-8, y, w, h);
    slewButtonsRight_->setGeometry(host->width() - w + 8, y, w, h);
    slewButtonsLeft_->update();
    slewButtonsRight_->update();
}

// Fades in the pads and the rate panel if the mount can move its axes. Refreshes call it
// repeatedly; a pad that is not hidden, even one still fading, ends the call.
void ScopeControlViewController::showSlewButtons()
{
    if (uiHidden_) return;
    if (!slewButtonsLeft_->isHidden() || !slewButtonsRight_->isHidden()) return;
    CTelescope& t = session_.telescope();
    if (!telescopeOpen() || !t.canMoveAxes()) return;
    sizeAndPositionButtons();
    QWidget* host = ratePanel_->parentWidget();
    const QPoint panelTop = mapTo(host, QPoint(0, 0));
    // The panel is 40 high and starts 44 above the bar, which leaves a gap of 4 pixels.
    ratePanel_->setGeometry(panelTop.x(), panelTop.y() - 44, width(), 40);
    // In tilt mode the right pad alone starts and stops the motion.
    const bool tilt = hooks_.tiltToSlew && hooks_.tiltToSlew();
    // Keeps enableButtons and toggleSlewRatePanel from acting during the fade. The rate panel is
    // the last in the list and takes part in tilt mode too, so its fade carries the ending that
    // clears the flag.
    buttonAnimationRunning_ = true;
    for (QWidget* w : {static_cast<QWidget*>(slewButtonsLeft_), static_cast<QWidget*>(slewButtonsRight_),
                       static_cast<QWidget*>(ratePanel_)}) {
        if (w == slewButtonsLeft_ && tilt) continue;
        kit::LoopAnimation::setOpacity(w, 0);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        w->show();
        w->raise();
        kit::LoopAnimation::fade(w, 1, kFadeSeconds,
                                 w == ratePanel_ ? [this] { buttonAnimationEnded(); } : std::function<void()>());
    }
    showAutoGuiderStrips();
}

void ScopeControlViewController::showAutoGuiderStrips()
{
    // Returns when the configuration has no such autoguider or the strip is already up, so the
    // repeated calls from the connection and pad code do not restart the fade.
    if (!telescopeConfig_.telCanDoLumisightAutoGuiderB || lmagStatusView_->isVisible()) return;
    // The autoguider strip spans the chart under the status bar; the status strip sits under it,
    // between the pads.
    QWidget* host = lmagStatusView_->parentWidget();
    const QRect bar = hooks_.statusBarFrame ? hooks_.statusBarFrame() : QRect();
    // Without a status bar frame the strip starts at the host's top. With a bar at y 0 and 24 high
    // it starts at y 32.
    const int top = bar.isNull() ? 0 : bar.y() + bar.height();
    lmagStatusView_->setGeometry(8, top + 8, host->width() - 16, lmagStatusView_->height());
    const int pad = slewButtonsLeft_->width();
    // In a host 1000 wide with pads of 68 this strip runs from x 76 to 924, clear of the right
    // pad, which starts at 940.
    lumisightStatusView_->setGeometry(pad + 8, lmagStatusView_->y() + lmagStatusView_->height() + 8,
                                      host->width() - 2 * pad - 16, lumisightStatusView_->height());
    for (QWidget* w : {lmagStatusView_, lumisightStatusView_}) {
        // The status strip shows only while the camera senses stars (updateLumisightAutoGuiderUI).
        if (w == lumisightStatusView_ && !lumisightStatusWanted_) continue;
        kit::LoopAnimation::setOpacity(w, 0);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        w->show();
        w->raise();
        kit::LoopAnimation::fade(w, 1, kFadeSeconds);
    }
}

// Fades out the pads, the rate panel and any visible strips. They stay shown until the fade ends,
// so being transparent for the mouse is what marks them as leaving for handleArrowKey and the
// refresh.
void ScopeControlViewController::hideSlewButtons()
{
    if (slewButtonsLeft_->isHidden() && slewButtonsRight_->isHidden()) return;
    // The pads let go at once and take no more presses while they fade out.
    releaseAllMotion();
    buttonAnimationRunning_ = true;
    for (QWidget* w : {static_cast<QWidget*>(slewButtonsLeft_), static_cast<QWidget*>(ratePanel_)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        kit::LoopAnimation::fade(w, 0, kFadeSeconds);
    }
    // The autoguider strips go with the pads.
    for (QWidget* w : {lmagStatusView_, lumisightStatusView_}) {
        if (!w->isVisible()) continue;
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        kit::LoopAnimation::fade(w, 0, kFadeSeconds);
    }
    // The right pad carries the ending because it is the pad that shows in tilt mode as well. The
    // ending hides the widgets first and then sets the buttons' states again.
    slewButtonsRight_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    kit::LoopAnimation::fade(slewButtonsRight_, 0, kFadeSeconds, [this] {
        removeSlewButtons();
        buttonAnimationEnded();
    });
}

// Takes the pads, the rate panel and the strips away without a fade and resets their mouse input
// and opacity, so the next showing starts from a known state.
void ScopeControlViewController::removeSlewButtons()
{
    // Hiding releases what the pads hold; setting the opacity ends a running fade.
    for (QWidget* w : {static_cast<QWidget*>(slewButtonsLeft_), static_cast<QWidget*>(slewButtonsRight_), ratePanel_,
                       lmagStatusView_, lumisightStatusView_}) {
        w->hide();
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        kit::LoopAnimation::setOpacity(w, 1);
    }
    // Cleared here as well, so a fade cut short does not leave the buttons locked.
    buttonAnimationRunning_ = false;
}

void ScopeControlViewController::buttonAnimationEnded()
{
    buttonAnimationRunning_ = false;
    enableButtons();
}

// Shows or hides the rate panel alone. It shares the flag with the pads' fades, so a click during
// one of those, or with the interface hidden, is ignored.
void ScopeControlViewController::toggleSlewRatePanel()
{
    if (buttonAnimationRunning_ || uiHidden_) return;
    buttonAnimationRunning_ = true;
    if (ratePanel_->isHidden()) {
        kit::LoopAnimation::setOpacity(ratePanel_, 0);
        ratePanel_->show();
        ratePanel_->raise();
        kit::LoopAnimation::fade(ratePanel_, 1, kFadeSeconds, [this] { buttonAnimationEnded(); });
        return;
    }
    // The fading panel takes no more clicks. The ending below restores its mouse input and
    // opacity, because the next showing resets only the opacity.
    ratePanel_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    kit::LoopAnimation::fade(ratePanel_, 0, kFadeSeconds, [this] {
        ratePanel_->hide();
        ratePanel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        kit::LoopAnimation::setOpacity(ratePanel_, 1);
        buttonAnimationEnded();
    });
}

// Hides or restores the panel together with the rest of the interface. An unchanged value does
// nothing, so a second hide cannot overwrite what was remembered by the first.
void ScopeControlViewController::setUIHidden(bool hidden)
{
    if (hidden == uiHidden_) return;
    uiHidden_ = hidden;
    // Tells showEvent and hideEvent that the change is temporary, so the connection listener stays
    // in place. It must cover both hide() and show(), which run those handlers.
    changingUIHidden_ = true;
    if (hidden) {
        releaseAllMotion();
        removeSlewButtons();
        // Read before hide(), so a panel that was not on the screen beforehand is not brought up
        // when the interface returns.
        shownBeforeUIHidden_ = isVisible();
        hide();
    } else if (shownBeforeUIHidden_ && (!hooks_.scopeControlVisible || hooks_.scopeControlVisible())) {
        show();
    }
    changingUIHidden_ = false;
    // showSlewButtons refuses to work while uiHidden_ is set, so the pads come back through this
    // refresh.
    if (!hidden) updateScopeController();
}

// The mode decides the pads' size and whether the left one shows. showSlewButtons leaves pads
// alone that are already up, so they are removed first.
void ScopeControlViewController::tiltToSlewChanged()
{
    removeSlewButtons();
    showSlewButtons();
}

// Asks the right pad, since it alone controls motion in tilt mode, and returns its answer.
bool ScopeControlViewController::stopTiltToSlew() { return slewButtonsRight_->stopTiltToSlew(); }

}  // namespace app
