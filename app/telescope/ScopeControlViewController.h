// The telescope control panel over the chart: the connect button (with the telescope preset menu),
// and once connected the control bar (Disconnect, GoTo, Align, Lock, More), the slew-rate panel
// and the two direction pads at the chart's edges. It keeps no telescope state of its own: it
// reads the one telescope, the selected preset and the chart, and commands the mount through the
// telescope session, whose poll refreshes it (updateScopeController).
//
// Motion safety: a press on a pad (mouse, touch, arrow keys) starts a motion and its release
// stops it; a hidden panel, a disabled pad, a lost window focus and a dialog taking the mouse all
// release what is held, and releases are never held back by a busy or locked state.
#pragma once

#include "EquipmentSettings.h"
#include "ScopeSlewButtonDelegate.h"
#include "TelescopeConnectionListener.h"
#include "TelescopeSession.h"

#include <AuxMountConfig.h>
#include <AuxMountDriver.h>
#include <KVViewController.h>

#include <QPointer>
#include <QRect>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CTelescope;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kit {
class KVSegmentedControl;
class KVSwitch;
}  // namespace kit

namespace app {

class GoToCoordsViewController;
class SplitSlewButtons;
class TelescopeSession;

class ScopeControlViewController : public kit::KVViewController,
                                   public ScopeSlewButtonDelegate,
                                   public TelescopeConnectionListener {
public:
    // What the panel needs of the chart screen; every hook may be left empty.
    struct ChartHooks {
        std::function<bool()> locateGuide;  // the chart's push-to locate guide
        std::function<void(bool)> setLocateGuide;
        std::function<void()> startPanToTelescope;
        std::function<void()> stopCompassOrGyro;
        std::function<void(const std::string&)> setSlewRateButtonTitle;
        std::function<bool()> scopeControlVisible;
        std::function<bool()> tiltToSlew;
        std::function<std::vector<EquipmentSettings::Ptr>()> presets;  // the profile's presets in order
        std::function<void(const EquipmentSettings::Ptr&)> selectPreset;
        std::function<void()> stopTimeFlow;
        std::function<void(QWidget* sender)> showCradloMenu;
        std::function<void()> toggleCradloTracking;
        // Why the phone dock cannot work on this machine (no camera, no motion sensors); empty
        // when it can. A dock preset's connect button is then disabled with the reason as its tip.
        std::function<std::string()> cradloUnavailableReason;
        // The alignment panel over the chart (shown in place of the control panel) and the
        // application's activity indicator (fullScreen: it blocks the whole window).
        std::function<void(bool)> showQVAlignPanel;
        std::function<void(bool on, bool fullScreen)> showActivity;
        // An alert with a message and no title.
        std::function<void(const std::string&)> showAlertWithMessage;
        // The on-screen status bar's frame in the chart view (the autoguider strip goes under it).
        std::function<QRect()> statusBarFrame;
        // The names of the hooks left empty.
        std::vector<std::string> unset() const;
    };

    // The pads are placed in chartHost (the chart view); the session is borrowed and outlives
    // the panel.
    ScopeControlViewController(TelescopeSession& session, TelescopeSession::PresetProvider selectedPreset,
                               QWidget* chartHost, QWidget* parent = nullptr);
    ~ScopeControlViewController() override;

    void setChartHooks(ChartHooks hooks)
    {
        hooks_ = std::move(hooks);
        updateConnectButtonAvailability();
    }

    // --- Refresh --------------------------------------------------------------------------------
    void updateScopeController();
    void enableButtons();
    // The connect button of a dock preset, closed, on a machine the dock cannot work on is
    // disabled with the reason as its tip; every other connect button is enabled.
    void updateConnectButtonAvailability();
    // The control bar and the connect button swap places in a 0.25 s cross-fade; a request while
    // one runs waits for its end. force fades in even what is already shown.
    void showControlPanel(bool force = false);
    void hideControlPanel(bool force = false);
    void rebuildScopeControlEquipmentSettingsPopup();
    // Motion locked while the camera or the smart telescope works (pads dimmed to 0.6).
    void disableUIForLumisight(bool flag);
    void updateUIForHalcyonStatus(int state) { disableUIForLumisight(state != 0); }

    // --- Actions --------------------------------------------------------------------------------
    void goToTouched();
    void alignTouched();
    void lockTouched();
    void toggleMorePanel();
    bool hideMorePanel();
    void slewReversalChanged(bool northSouth, bool on);
    // Opens the go-to-coordinates panel under the status bar (statusBarBottom: its bottom edge in
    // the chart view); not while slewing or while one is open.
    void showGoToCoords(int statusBarBottom = 0);
    void goToCoordsViewDismissed();
    GoToCoordsViewController* goToCoordsViewController() const { return goToCoordsVC_; }
    void connectTouched();
    void disconnectTouched();
    void toggleTelescopeConnection(bool stopFirst);
    void connectScope(bool withNewAlignment);
    void disconnectScope(bool offerStop);

    // --- Motion ---------------------------------------------------------------------------------
    void handleMoveButton(int direction, bool pressed) override;
    // One press or release on a telescope: a press stops a slew first and then moves; answers
    // the result (of the stop when it failed, else of the move).
    static int scopeConnectionMoveWithParams(CTelescope& telescope, const ScopeButtonMoveParams& params);
    void setScopeMotionRate(int rate);
    void slewRateChanged(int segment);
    // The pads and the rate panel (and, on a mount with the camera autoguider, the autoguider and
    // status strips) fade in and out over 0.25 s; pads fading out have already let go and take no
    // more presses.
    void showSlewButtons();
    void hideSlewButtons();
    // Fades the rate panel in or out (not while the pads or the rate panel are fading).
    void toggleSlewRatePanel();
    void sizeAndPositionButtons();
    void tiltToSlewChanged();
    // While the chart screen's live adjust runs: the panel, the pads, the rate panel and the
    // strips are hidden (letting go of the mount) and come back as the telescope's state shows
    // them. The panel stays a connection listener meanwhile.
    void setUIHidden(bool hidden);
    bool uiHidden() const { return uiHidden_; }
    bool stopTiltToSlew();
    // Arrow keys from the chart: left/right drive the east-west pad, up/down the north-south pad.
    bool handleArrowKey(int key, bool pressed, bool autoRepeat);
    // Whether the arrow key has a shown, enabled pad to drive (the window's pan shortcuts then
    // leave the key to it).
    bool arrowKeyHasPad(int key) const;
    // Releases every held direction of both pads (and what is queued behind them).
    void releaseAllMotion();
    // Arrow keys reaching the widget drive the pads while the panel is shown; the widget's window
    // losing focus, hiding or closing releases every held direction.
    void watchKeysAndFocusOf(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- Listeners ------------------------------------------------------------------------------
    void telescopeConnectionOpening() override { updateScopeController(); }
    void telescopeConnectionOpened() override;
    void telescopeConnectionFailedWithError(int) override { updateScopeController(); }
    void telescopeConnectionClosed(bool) override;
    void halcyonListenerHandleMessage(int type, int source, int command, const std::string& json);

    // --- Views the chart screen and the tests read ------------------------------------------------
    QPushButton* connectButton() const { return connectButton_; }
    QWidget* controlView() const { return controlView_; }
    QPushButton* disconnectButton() const { return disconnectButton_; }
    QPushButton* goToButton() const { return goToButton_; }
    QPushButton* alignButton() const { return alignButton_; }
    QPushButton* lockButton() const { return lockButton_; }
    QPushButton* moreButton() const { return moreButton_; }
    QWidget* morePanel() const { return morePanel_; }
    QPushButton* goToRADecButton() const { return goToRADecButton_; }
    QPushButton* hvpaButton() const { return hvpaButton_; }
    kit::KVSwitch* reverseNSSwitch() const { return reverseNSSwitch_; }
    kit::KVSwitch* reverseEWSwitch() const { return reverseEWSwitch_; }
    QWidget* ratePanel() const { return ratePanel_; }
    kit::KVSegmentedControl* slewRateControl() const { return slewRateControl_; }
    SplitSlewButtons* slewButtonsLeft() const { return slewButtonsLeft_; }
    SplitSlewButtons* slewButtonsRight() const { return slewButtonsRight_; }
    QMenu* presetMenu() const { return presetMenu_; }
    // Press or release commands waiting for their 0.05 s.
    size_t pendingMoves() const { return pendingMoves_.size(); }
    int dravAlignState = 0;
    bool slewingToAlignmentStar = false;
    // The walk's GoTo is on the session's link queue and its outcome has not come back yet.
    bool alignmentGoToQueued() const { return alignmentGoToQueued_; }
    bool positionLumisightInitialized = false;

    // --- Mount alignment assistant (Wi-Fi AUX mounts) -------------------------------------------
    // The walk: star alignment (three or four stars), manual and equatorial alignment, the camera
    // alignments and the polar alignment after them; dravAlignState holds where it stands.
    int alignmentType() const;
    bool doingManualOrEquatorialAlignment() const;
    bool isEQMountAlign() const;
    // Re-reads the mount's settings and flags after a (re)connection and starts the walk at the
    // start state of the preset's alignment type.
    void connectionChangedB();
    void setQvNeedNewAlignment(bool need) { qvNeedNewAlignment_ = need; }
    // The panel's side of the session's Wi-Fi AUX step after a poll (bound to this panel).
    TelescopeSession::AuxPanelHooks auxPanelHooks();
    bool qvNeedNewAlignment() const { return qvNeedNewAlignment_; }
    void qvActionTouched();
    void qvCancelTouched();
    void warnOfCalibration(bool cameraReady);
    void updateAlignStatus();
    void updateScopeControllerForTelescopeDoingAlignment();
    // Stops the walk's GoTo, running or still queued.
    void stopMount();
    void doFineAlign();
    void fineAlignDone(int result);
    bool doingFineAlignment() const { return dravAlignState == 2; }
    void enableQVAlignActionButton(bool enable);
    void resetCancelLabel();
    void setUpForPossibleHVPA();
    void startHVPA();
    // The disconnect's questions after the mount's state has been read.
    void askAstroPhysicsPark(const std::string& parkQuestion, int homeFlag);
    void disconnectScopeAfterQuestions(const EquipmentSettings::Ptr& p);
    // Queued on the link queue; then (when given) runs on the main run loop once the file is read.
    void readCorvantaAuxAlignmentFile(std::function<void()> then = {});
    void saveCorvantaAuxAlignmentFile();
    static std::string alignmentFailedMessage();
    static std::string alignmentSucceededMessage();
    static std::string halvardPolarAlignmentMessage();
    static std::string setToIndexMarksMessageWithCardinalDirection(const std::string& direction);
    static std::string manuallyMoveScopeMessageWithCardinalDirection(const std::string& direction);
    // "<Documents>/Corvanta.dat".
    static std::string corvantaAuxAlignmentFilePath();
    QWidget* qvAlignMainView() const { return qvAlignMainView_; }
    QLabel* qvAlignMessageLabel() const { return qvAlignMessageLabel_; }
    QLabel* qvAlignStatusLabel() const { return qvAlignStatusLabel_; }
    QPushButton* qvAlignAlignButton() const { return qvAlignAlignButton_; }
    QPushButton* qvAlignCancelOrDoneButton() const { return qvAlignCancelOrDoneButton_; }

    // --- Camera alignment progress and the autoguider strips -------------------------------------
    // Reads the camera alignment engine's state on the link queue and shows it when it comes back.
    void updateScopeControllerForLumisightAlign();
    struct LumisightStatus {
        int cameraState = 0, subState = 0, engineState = 0, starCount = 0, resultCode = 0;
    };
    void showLumisightAlignStatus(const LumisightStatus& status);
    std::string lumisightAlignmentProgressStatusMessage() const;
    static std::string lumisightAlignmentMessageForError(int code);
    static bool shouldContinueLumisightAlignAfterError(int code) { return code != 1; }
    std::string lumisightAlignmentMessageForCameraState(int cameraState, int resultCode, int starCount) const;
    void handleLMAGTrackingStatus();
    void toggleLMAGTrackingTouched();
    void updateLumisightAutoGuiderUI();
    void showAutoGuiderState(bool busy, bool tracking, bool guiding, double raError, double decError, int guideStars,
                             int calibrating, int quality);
    void updateLMAGTrackingStatusWithRaError(float raError, float decError, int numGuideStars, int quality);
    void updateLMAGTrackingStatusWithIdle();
    void updateLMAGTrackingStatusWithCalibration();
    QWidget* lmagStatusView() const { return lmagStatusView_; }
    QWidget* lumisightStatusView() const { return lumisightStatusView_; }
    QLabel* lmagTrackingLabel() const { return lmagTrackingLabel_; }
    QPushButton* lmagTrackingButton() const { return lmagTrackingButton_; }

    static constexpr double kTapDelay = 0.05;
    static constexpr double kFadeSeconds = 0.25;
    // A fade of the pads or the rate panel, or of the control bar and the connect button, runs.
    bool buttonAnimationRunning() const { return buttonAnimationRunning_; }
    bool controlViewAnimationRunning() const { return controlViewAnimationRunning_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // Colours of the current theme (day or night vision); runs on every theme change.
    void applyTheme() override;

private:
    SplitSlewButtons* padForArrowKey(int key) const;
    EquipmentSettings::Ptr preset() const { return selectedPreset_ ? selectedPreset_() : nullptr; }
    bool telescopeOpen() const;
    bool pushToMount() const;
    std::string goToPushToLabel() const;
    void updateScopeControllerForTelescopeOpen();
    void updateScopeControllerForTelescopeClosed();
    void moveButtonAfterDelay(const ScopeButtonMoveParams& params);
    void swapControlBar(bool show);
    void removeSlewButtons();
    void showAutoGuiderStrips();
    void buttonAnimationEnded();
    void drainPendingMoves();
    void commandFailure(const char* message);
    void finishDisconnect();
    void layoutPanel();
    void adjustButtonColor();
    void buildAlignPanel(QWidget* host);
    void buildAutoGuiderStrips(QWidget* host);
    void setAlignActionTitle(const std::string& title);
    void setAlignCancelTitle(const std::string& title);
    void showActivity(bool on, bool fullScreen = false);
    void showAlert(const std::string& message);
    void positionPrompt(bool wedge);
    void closeAlignPanel();
    void openAlignPanel();

    TelescopeSession& session_;
    TelescopeSession::PresetProvider selectedPreset_;
    QPointer<QWidget> chartHost_;
    ChartHooks hooks_;

    QPushButton* connectButton_;
    QMenu* presetMenu_;
    QWidget* controlView_;
    QPushButton *disconnectButton_, *goToButton_, *alignButton_, *lockButton_, *moreButton_;
    QWidget* morePanel_;
    kit::KVSwitch *reverseNSSwitch_, *reverseEWSwitch_;
    QLabel *reverseNSLabel_, *reverseEWLabel_;
    QPushButton *goToRADecButton_, *hvpaButton_;
    QWidget* ratePanel_;
    kit::KVSegmentedControl* slewRateControl_;
    SplitSlewButtons* slewButtonsLeft_;
    SplitSlewButtons* slewButtonsRight_;
    bool motionLocked_ = false;
    bool buttonAnimationRunning_ = false;
    bool controlViewAnimationRunning_ = false;
    // What the last show or hide of the control bar asked for (a swap running when it came
    // honours it at its end).
    bool controlBarWanted_ = false;
    GoToCoordsViewController* goToCoordsVC_ = nullptr;
    bool qvNeedNewAlignment_ = false;
    sTelescopeConfigTg telescopeConfig_{};
    sUserSettingsTg userSettings_{};
    QWidget* qvAlignMainView_ = nullptr;
    QLabel *qvAlignMessageLabel_ = nullptr, *qvAlignStatusLabel_ = nullptr;
    QPushButton *qvAlignAlignButton_ = nullptr, *qvAlignCancelOrDoneButton_ = nullptr;
    QWidget *lmagStatusView_ = nullptr, *lumisightStatusView_ = nullptr;
    QLabel* lmagTrackingLabel_ = nullptr;
    QPushButton* lmagTrackingButton_ = nullptr;
    // The camera senses stars: the status strip shows while the strips are on the chart.
    bool lumisightStatusWanted_ = false;
    bool uiHidden_ = false;
    // The panel was on screen when the interface was hidden; hiding it for that is no disappearance.
    bool shownBeforeUIHidden_ = false;
    bool changingUIHidden_ = false;

    struct PendingMove {
        ScopeButtonMoveParams params;
        double due = 0;  // loop time
    };
    std::deque<PendingMove> pendingMoves_;
    // Presses handed to the link queue and not yet released (the mount's flags follow later).
    int pressesSent_ = 0;
    bool alignmentGoToQueued_ = false;
};

}  // namespace app
