// The chart screen: the live chart widget with everything laid over it — the read-outs (centre,
// field of view, frame rate, place and date) on the on-screen status bar, the customisable
// toolbar, the zoom buttons, the main menu, snapshot sharing and the first-use hints. It is the
// widget side of ChartViewController: it installs itself as the controller's screen and takes
// the controller's hooks. A window narrower than kWideWidth stands for a phone (menus centred,
// short read-outs when upright), a wider one for a tablet.
#pragma once

#include "ChartScreenHooks.h"
#include "CoachMarksView.h"
#include "CSkyChart.h"
#include "TimeViewController.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;

namespace kit {
class KVLabel;
class KVRoundedButton;
class KVToolbarButton;
}  // namespace kit

namespace fnd {
class UserDefaults;
}

namespace app {

class ChartScreenToolbar;
class ChartScreenVoice;
class ChartViewController;
class ZenitharaAppDelegate;
class MainMenuViewController;
class RadialSelectionMenu;
class SelectionMenuViewController;
class SpeedPanelViewController;
class StatusBar;
class TimeFlowView;

class ChartScreen : public QWidget, public ChartScreenHooks {
public:
    static constexpr int kWideWidth = 700;
    static constexpr double kSnapshotLifetime = 60;
    static constexpr double kMenuSlideSeconds = 0.3;

    // The chart widget (the GL widget in the program, any widget in tests) becomes the screen's
    // bottom child and fills it. The screen's switches and hints are kept in the store.
    ChartScreen(ChartViewController* controller, QWidget* chartWidget, fnd::UserDefaults& defaults,
                QWidget* parent = nullptr);
    ~ChartScreen() override;

    ChartViewController* controller() const { return controller_; }
    // The settings store the screen was made with, handed on to what it opens.
    fnd::UserDefaults& defaults() const { return defaults_; }
    // The application delegate the controller was handed (sounds, messages, night vision, the
    // toolbar's order); null for a screen over a chart on its own.
    ZenitharaAppDelegate* delegate() const;
    // Joins the screen to a controller (null lets go of it): the program makes the screen before
    // the chart exists and lets go before the chart goes.
    void setController(ChartViewController* controller);
    QWidget* chartWidget() const { return chartWidget_; }
    // A screen that borrowed the chart widget gives it back here.
    void restoreChartWidget();

    // Layout: a narrow window is the phone layout, an upright one the portrait orientation.
    bool isWide() const { return width() >= kWideWidth; }
    bool isPortrait() const { return height() > width(); }
    void layoutForCurrentOrientation();

    // ChartScreenHooks.
    void updateHUD() override;
    void fovChanged() override;
    void updateFPS(double framesPerSecond) override;
    void locationChanged() override;
    void timeDateChanged() override;
    void timeFlowChanged() override;
    void showHUDIndicator(bool on) override;
    void snapshotTaken(const pgl::Frame& picture) override;
    void doingLiveAdjustChanged(bool on) override;
    void adjustColorScheme() override;

    // The toolbar, laid out from the application delegate's order.
    ChartScreenToolbar* toolbar() const { return toolbar_; }
    void layoutToolbarIcons();
    // Enables the buttons whose screens can open now, and disables the others with a tooltip
    // saying so (the program may join screens after the screen was made).
    void updateButtonAvailability();
    void setButtonTitles();
    void setButtonsImages();
    kit::KVToolbarButton* mainMenuButton() const;

    // Read-outs and controls laid over the chart.
    QLabel* centerCoordsLabel() const { return centerCoordsLabel_; }
    QLabel* fovLabel() const { return fovLabel_; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    kit::KVLabel* locationLabel() const { return locationLabel_; }
    kit::KVLabel* dateLabel() const { return dateLabel_; }
    StatusBar* onScreenStatusBar() const { return onScreenStatusBar_; }
    kit::KVRoundedButton* zoomInButton() const { return zoomInButton_; }
    kit::KVRoundedButton* zoomOutButton() const { return zoomOutButton_; }
    kit::KVRoundedButton* timeDateButton() const { return timeDateButton_; }
    kit::KVRoundedButton* compassButton() const { return compassButton_; }
    // The telescope shortcut beside the zoom buttons that shows or hides the telescope panel's
    // slew-rate panel; it reads the rate ("2x") and is shown while the telescope panel is. The
    // panel is another screen's: the program sets toggleSlewRatePanel.
    kit::KVRoundedButton* slewRateButton() const { return slewRateButton_; }
    std::function<void()> toggleSlewRatePanel;
    // Hides the telescope panel's controls while live adjust runs (and shows them again).
    std::function<void(bool hidden)> setScopeUIHidden;
    void slewRateButtonTapped()
    {
        if (toggleSlewRatePanel) toggleSlewRatePanel();
    }
    // "DisplayZoomButtons" off, or orbit mode, camera mode or live adjust.
    bool shouldHideZoomButtons() const;

    // The telescope panel over the chart as far as the buttons' places depend on it. The panel is
    // another screen's: the program tells through scopePanelState; without it the panel counts as
    // shown while the settings say so, and without a connect button.
    struct ScopePanelState {
        bool visible = false;
        bool hasConnectButton = false;
        bool connectButtonHidden = false;
    };
    std::function<ScopePanelState()> scopePanelState;
    // Where the zoom, fly, list and home buttons stand: their bottom edges' distances from the
    // bottom of the screen, the side margin of the zoom and fly buttons, and the compass's and
    // the time button's distances from their edges (points). The phone's upright layout leaves
    // room for the telescope panel or the time-flow bar above the toolbar; a phone lying on its
    // side keeps the buttons clear of the rounded corners and of the panel's slew pads.
    struct ButtonPlacement {
        int zoomOutBottom, flyOutBottom, listBottom, homeBottom, sideMargin, compassTrailing, timeButtonLeading;
        bool operator==(const ButtonPlacement&) const = default;
    };
    static ButtonPlacement zoomAndFlyButtonPlacement(bool phone, bool portrait, bool hasToolbar,
                                                     const ScopePanelState& scope, bool timeFlowVisible,
                                                     bool bottomInset);
    // Places the buttons for the window's present shape (a narrow window is a phone, an upright
    // one portrait; a desktop window has no bottom inset). The time-flow bar and the telescope
    // panel call it when they open or close.
    void updateZoomAndFlyButtonsConstraintsForOrientation();

    // Time flow: the bar above the toolbar (the time button and the toolbar's Time button toggle
    // it) and the date-and-time page, which also offers dates before 1 AD.
    TimeFlowView* timeFlowView() const { return timeFlowView_; }
    TimeViewController* showTimePanel();
    TimeViewController* timePanel() const { return timePanel_; }

    // Menus and navigation.
    MainMenuViewController* currentMainMenuController() const { return mainMenu_; }
    bool mainMenuShowing() const { return mainMenuShowing_; }
    void toggleMainMenu();
    void showMainMenu();
    void hideMainMenu();
    // Hides the main menu and the selection panel when shown; true when one was.
    bool hideMenus() override;
    // The selection panel (ChartScreenSelection.cpp): made on first show and kept; it slides up
    // to stand 8 points above the toolbar, and down below the chart when hidden.
    SelectionMenuViewController* currentSelectionMenuController() const { return selectionMenu_; }
    bool selectionMenuShowing() const { return selectionMenuShowing_; }
    void toggleSelectionMenu();
    void showSelectionMenu();
    void hideSelectionMenu();
    // The main menu's resting frame: W = min(toolbar width, natural width), centred on a narrow
    // window, aligned with the menu button on a wide one, 8 points above the toolbar.
    QRect mainMenuFrameAboveToolbar() const;
    // The Observe menu, anchored at the given button on a wide window, filling the window on a
    // narrow one.
    void showObservingMore(QWidget* anchor = nullptr);
    void toggleNightVision();
    void reCenterOnScope();
    // Escape's action (ChartScreenDesktop.cpp): closes the front-most of the hints, the date
    // editor, the time-flow units panel, the radial selection menu, the selection panel, the
    // main menu and the time-flow bar; true when one was open. With nothing open it does nothing.
    bool closeFrontmost();
    // The chart's label area is the view less the bars over it (the toolbar, the read-out, the
    // time and compass buttons, the time-flow bar): their rectangles in the chart's pixels, given
    // to the chart at every layout.
    std::vector<CSkyChart::ExcludedRect> labelExclusionRects() const;
    void updateLabelArea();

    // Voice control: the record button and the speech manager while "VoiceControlEnabled" is on.
    ChartScreenVoice* voice() const { return voice_.get(); }

    // Speed panels. The loader builds them once, hidden, under the status bar (not during live
    // adjust); night vision drops them. Showing and hiding them do nothing and answer false, so
    // that they never reach the screen; a toggle shows a hidden panel and hides any other, and
    // without panels it chooses the hide operation.
    void loadSpeedPanelViewControllerIfNeeded();
    SpeedPanelViewController* speedPanelViewController() const { return speedPanel_.get(); }
    bool showLeftSpeedPanel() { return false; }
    bool hideLeftSpeedPanel() { return false; }
    bool showRightSpeedPanel() { return false; }
    bool hideRightSpeedPanel() { return false; }
    void toggleLeftSpeedPanel();
    void toggleRightSpeedPanel();
    // The middle of the status bar: the selected object's information.
    void showStatusObjectInfo();

    // Sharing: refused in night vision with an alert; otherwise the next frame's picture is taken
    // and offered (save to a file, copy to the clipboard, hand to the e-mail client).
    void shareAction();
    const QImage& lastSnapshot() const { return lastSnapshot_; }
    void releaseLastSnapShot() { lastSnapshot_ = QImage(); }
    // Raised to full brightness while the sheet shows (a dimmed screen returns afterwards).
    void shareLastSnapshot();
    // Seams of the share sheet; the defaults ask with a file dialog, use the system clipboard and
    // start "xdg-email" with the picture attached.
    std::function<QString(QWidget* parent)> chooseSaveFile;
    std::function<bool(const QString& subject, const QString& attachment)> sendEmail;
    // Set by the share sheet's choices; tests drive them directly.
    bool saveSnapshotToFile(const QString& path) const;
    void copySnapshotToClipboard() const;
    bool emailSnapshot() const;
    // The subject of a shared picture: "Image from Zenithara 7".
    static QString shareSubject();
    QWidget* shareSheet() const { return shareSheet_; }

    // First-use hints: shown once per installation when the screen first appears, and again from
    // help's "Quick Start".
    CoachMarksView* showCoachMarks();
    std::vector<CoachMark> coachMarks();

    // ---- Device pointing, orbit mode, selection and list highlights (ChartScreenSelection.cpp).
    void showAlert(const std::string& title, const std::string& message) override;
    void showMessage(const std::string& title, const std::string& text, double seconds) override;
    void pointingModeChanged() override;
    void orbitModeChanged() override;
    bool isWideLayout() const override { return isWide(); }
    void showOrbitPositionText(const std::string& text) override;
    void selectionChanged() override;
    void showSelectionLabel(const std::string& text) override;
    void selectionMenuShowingChanged(bool showing) override;
    void placeSelectionMenu(double x, double y) override;
    void openScreen(const std::string& key) override;
    void highlightChanged() override;
    // The circular Coview, Relayo and special-event buttons with their badges.
    void sharingButtonsChanged() override;
    void showCoachMarksForCoview() override;
    void shareLink(const std::string& link, const std::string& subject) override;
    void ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> chosen) override;
    kit::KVRoundedButton* toggleCoviewButton() const { return coviewButton_; }
    kit::KVRoundedButton* toggleRelayoingButton() const { return relayoButton_; }
    kit::KVRoundedButton* specialEventButton() const { return specialEventButton_; }
    QLabel* coviewActiveUsersBadge() const { return coviewBadge_; }
    QLabel* relayoFollowersBadge() const { return relayoBadge_; }
    // The camera button (shown in compass mode), the orbit buttons (home, fly in and out), the
    // highlighted list's button, the selection's label and the passing message.
    kit::KVRoundedButton* arModeButton() const { return arModeButton_; }
    kit::KVRoundedButton* homeButton() const { return homeButton_; }
    kit::KVRoundedButton* flyInButton() const { return flyInButton_; }
    kit::KVRoundedButton* flyOutButton() const { return flyOutButton_; }
    kit::KVRoundedButton* currentListButton() const { return currentListButton_; }
    QLabel* selectedObjectLabel() const { return selectedObjectLabel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    RadialSelectionMenu* onScreenSelectionMenu() const { return radialMenu_; }
    // The toolbar selection button's pull-down: the selection commands with their titles.
    QMenu* selectionPullDownMenu();
    // The current list's action sheet: its title (the list's, empty for a user list that is gone)
    // and its buttons: show, next object, surprise, Galaxy View, unhighlight, cancel.
    QString currentListActionSheetTitle() const;
    QStringList currentListActionTitles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QMetaObject::Connection placeConnection_;

    kit::KVToolbarButton* addToolbarButton(int tag, const char* directoryKey);
    void updateZoomButtons();
    void layoutSpeedPanels();
    int timeDateButtonWidth() const;
    void closeShareSheet();
    // Moves the main menu between the two frames; a menu no longer showing hides at the end.
    void slideMainMenu(QRect from, QRect to);

    void setupPointingAndSelection();
    void layoutPointingAndSelection();
    // The selection's label and the message banner in the theme's colours (again when it changes
    // while one shows).
    void styleBanners();
    void setupSharingButtons();
    void layoutSharingButtons();

    ChartViewController* controller_;
    fnd::UserDefaults& defaults_;
    QPointer<QWidget> chartWidget_;
    kit::KVRoundedButton *arModeButton_ = nullptr, *homeButton_ = nullptr, *flyInButton_ = nullptr,
                         *flyOutButton_ = nullptr, *currentListButton_ = nullptr;
    QLabel *selectedObjectLabel_ = nullptr, *messageLabel_ = nullptr;
    RadialSelectionMenu* radialMenu_ = nullptr;
    kit::KVRoundedButton *coviewButton_ = nullptr, *relayoButton_ = nullptr, *specialEventButton_ = nullptr;
    QLabel *coviewBadge_ = nullptr, *relayoBadge_ = nullptr, *specialEventBadge_ = nullptr;
    SelectionMenuViewController* selectionMenu_ = nullptr;
    bool selectionMenuShowing_ = false;
    QMenu* selectionPullDown_ = nullptr;
    ChartScreenToolbar* toolbar_;
    StatusBar* onScreenStatusBar_;
    QLabel *centerCoordsLabel_, *fovLabel_, *fpsLabel_;
    kit::KVLabel *locationLabel_, *dateLabel_;
    kit::KVRoundedButton *zoomInButton_, *zoomOutButton_, *timeDateButton_, *compassButton_, *slewRateButton_;
    // The directory entry each toolbar or on-chart button opens.
    std::map<QWidget*, std::string> buttonKeys_;
    MainMenuViewController* mainMenu_ = nullptr;
    TimeFlowView* timeFlowView_ = nullptr;
    QPointer<TimeViewController> timePanel_;
    bool mainMenuShowing_ = false;
    QImage lastSnapshot_;
    QPointer<QWidget> shareSheet_;
    float brightnessBeforeShare_ = 1.0f;
    bool appeared_ = false;
    std::unique_ptr<SpeedPanelViewController> speedPanel_;
    std::unique_ptr<ChartScreenVoice> voice_;
};

}  // namespace app
