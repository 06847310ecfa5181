/*
 * Lays the controls and read-outs over the sky chart and keeps them in step with the controller,
 * the settings and the window's size. The chart widget is a child at the bottom of the stack, and
 * layoutForCurrentOrientation() does most of the placing; its order matters, as later pieces
 * measure from the toolbar, the time button and the status bar. The controller can be null or
 * change through setController(), so methods fetch the chart, settings and view from it when they
 * need them. Most toolbar buttons open a ScreenDirectory entry by key, and the constructor
 * registers openers there that the destructor clears. For sharing, shareAction() asks the view for
 * a picture and snapshotTaken() keeps it for a limited time while the share sheet uses it.
 */
#include "ChartScreen.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "ChartScreenToolbar.h"
#include "ChartScreenVoice.h"
#include "ChartState.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyCoordinates.h"
#include "GraphViewController.h"
#include "HUDFormats.h"
#include "KeptPicture.h"
#include "KVLabel.h"
#include "KVRoundedButton.h"
#include "KVToolbarButton.h"
#include "Localized.h"
#include "LoopAnimation.h"
#include "MainMenuViewController.h"
#include "NotificationCenter.h"
#include "ObserveMenuController.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "SelectableTimeLabel.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "SnapshotShareSheet.h"
#include "SpeedPanelViewController.h"
#include "StatusBar.h"
#include "TimeFlowView.h"
#include "TimeViewController.h"
#include "ToolbarOrdering.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace app {

namespace {

// Space left free at the toolbar's left, right and bottom: a window 800 wide gives a toolbar of
// 800 - 2 * 8 = 784.
constexpr int kToolbarMargin = 8;

// The natural width of the main menu, measured at its first showing and kept for the process.
int gMainMenuNaturalWidth = 0;

QImage ImageFromFrame(const pgl::Frame& frame)
{
    // An empty frame becomes a null image, which saving, copying and mailing each test for before
    // they use the picture.
    if (frame.empty()) return {};
    // This constructor only wraps the frame's bytes, four to a pixel, so a row is width * 4 bytes
    // long. The copy() below makes an image that owns its pixels and may outlive the frame.
    QImage image(frame.rgba.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
    return image.copy();
}

QLabel* MakeHUDLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    return label;
}

// Where a 12-hour clock's two-letter marker starts in a formatted time: "am" in any case, else
// "pm"; -1 when the text has neither (a language with other markers).
int AmPmMarkerStart(const QString& time)
{
    // Positions are searched in the lowered text but used on the original: "9:41 PM" becomes "9:41
    // pm", "am" is not found, and "pm" gives 5.
    const QString lower = time.toLower();
    const qsizetype am = lower.indexOf(QLatin1String("am"));
    return int(am >= 0 ? am : lower.indexOf(QLatin1String("pm")));
}

// Whether the hints may turn the view to the selection: in orbit, or where it stands above the
// horizon. One under the ground (the Sun at night) would turn the first view to the ground, so
// the start view toward the sky stays.
bool HintsMayCentreSelection(CSkyChart* chart)
{
    // Without a chart or a selection there is nothing to turn to, so the hints leave the view
    // alone.
    if (!chart || !chart->selectedObject()) return false;
    if (chart->isInOrbitMode()) return true;
    double azimuth = 0, altitude = 0;
    // Both must hold: the coordinates could be worked out, and the altitude is strictly above 0.
    // An object exactly on the horizon does not count.
    return chart->getObjectCoordinates(chart->selectedObject(), kCoordHorizon, &azimuth, &altitude) && altitude > 0;
}

}  // namespace

// controller_ starts as null and the given controller is attached by setController() as the last
// step, because that call already updates the labels, buttons, time-flow view and voice part
// created on the way.
ChartScreen::ChartScreen(ChartViewController* controller, QWidget* chartWidget, fnd::UserDefaults& defaults,
                         QWidget* parent)
    : QWidget(parent), controller_(nullptr), defaults_(defaults), chartWidget_(chartWidget)
{
    setObjectName("ChartView");
    if (chartWidget_) {
        chartWidget_->setParent(this);
        // Lowest among the children, so that the bars and buttons are painted over the chart and
        // get the mouse before it.
        chartWidget_->lower();
    }
    // First-run values, written just where nothing is stored yet, so a choice the user has made
    // survives the next start.
    for (const auto& [key, value] : {std::pair{"DisplayZoomButtons", false},
                                     {"DisplayCompassAndARButtons", true},
                                     {"DisplayOnscreenInfoButton", true}})
        if (defaults_.objectForKey(key).is_null()) defaults_.setBool(key, value);
    defaults_.synchronize();
    // The appearance settings' switches of the screen's elements take effect at once.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, fnd::UserDefaults::kDidChangeNotification, &defaults_, [this](const fnd::Notification& note) {
            // The notification names the changed key in its userInfo. A new layout runs for the
            // three keys that layoutForCurrentOrientation() reads, itself or through
            // updateZoomButtons(); a note without a key gives an empty string, which is not in the
            // set.
            static const std::set<std::string> kLayoutKeys = {"DisplayLocationAndDate", "DisplayZoomButtons",
                                                              "DisplayCompassAndARButtons"};
            if (kLayoutKeys.contains(note.userInfo.value("key", std::string()))) layoutForCurrentOrientation();
        });

    onScreenStatusBar_ = new StatusBar(this);
    centerCoordsLabel_ = MakeHUDLabel(onScreenStatusBar_);
    fovLabel_ = MakeHUDLabel(onScreenStatusBar_);
    auto* statusLayout = new QHBoxLayout(onScreenStatusBar_);
    statusLayout->setContentsMargins(14, 2, 14, 2);
    statusLayout->setSpacing(16);
    statusLayout->addWidget(centerCoordsLabel_);
    statusLayout->addWidget(fovLabel_);
    // The labels let their clicks through to the bar, whose thirds decide.
    centerCoordsLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fovLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    onScreenStatusBar_->onLeftThird = [this] { toggleLeftSpeedPanel(); };
    onScreenStatusBar_->onRightThird = [this] { toggleRightSpeedPanel(); };
    onScreenStatusBar_->onMiddle = [this] { showStatusObjectInfo(); };
    fpsLabel_ = MakeHUDLabel(this);
    locationLabel_ = new kit::KVLabel({}, this);
    dateLabel_ = new kit::KVLabel({}, this);

    // The time-flow bar and the date-and-time page are screens of this library: their entries
    // open them on this screen.
    timeFlowView_ = new TimeFlowView(this);
    // Dates before year 1 are edited in the settings' date and time page; a program without
    // the settings screen shows the time panel, whose numeric page takes them too.
    timeFlowView_->showAdvancedTimeControls = [this] {
        if (!ScreenDirectory::shared().open("dateAndTimeSettings", this)) showTimePanel();
    };
    // The directory is shared by the whole program and can outlast this screen, so the openers
    // hold a guarded pointer, which turns null when the screen is destroyed, and then do nothing.
    QPointer<ChartScreen> self(this);
    ScreenDirectory::shared().setOpener("timeFlow", [self](QWidget*) {
        if (self) self->timeFlowView_->toggleTimeFlowView();
    });
    ScreenDirectory::shared().setOpener("timePanel", [self](QWidget*) {
        if (self) self->showTimePanel();
    });
    ScreenDirectory::shared().setOpener("graphView", [self](QWidget* from) {
        if (self) ShowGraphView(self, from);
    });
    timeDateButton_ = new kit::KVRoundedButton({}, this);
    ScreenDirectory::shared().describe(*timeDateButton_, "timeFlow");
    connect(timeDateButton_, &QPushButton::clicked, this, [this] { timeFlowView_->toggleTimeFlowView(); });
    compassButton_ = new kit::KVRoundedButton({}, this);
    compassButton_->setImage_forState(ChartArtwork::imageNamed("v7-Compass", 20));
    ScreenDirectory::shared().describe(*compassButton_, "compass");
    slewRateButton_ = new kit::KVRoundedButton("1x", this);
    slewRateButton_->hide();
    connect(slewRateButton_, &QPushButton::clicked, this, [this] { slewRateButtonTapped(); });
    zoomInButton_ = new kit::KVRoundedButton("+", this);
    zoomOutButton_ = new kit::KVRoundedButton("-", this);
    // Both buttons share one pair of handlers, with sign telling in from out. The init-capture
    // gives each lambda its own copy, as the loop's variable is gone by the time a button is
    // pressed.
    for (auto [button, sign] : {std::pair{zoomInButton_, 1}, {zoomOutButton_, -1}}) {
        connect(button, &QPushButton::pressed, this, [this, sign = sign] {
            hideLeftSpeedPanel();
            hideRightSpeedPanel();
            controller_->startZoomWithSign(sign);
        });
        connect(button, &QPushButton::released, this, [this] {
            if (ChartView* view = controller_->chartView()) {
                // Zooming goes on for a short delay after the release. A stop still waiting from
                // an earlier release is dropped first, so quick repeated clicks leave a single
                // stop, timed from the last release.
                fnd::RunLoop::main().cancelPreviousPerformRequests(view, "stopZoom");
                fnd::RunLoop::main().performAfter(ChartView::kStopZoomDelay, view, "stopZoom",
                                                  [view] { view->stopZoom(); });
            }
        });
    }

    toolbar_ = new ChartScreenToolbar(this);
    // The tags are the numbers by which the titles, the images and the toolbar order find a
    // button. Tags 100 and 111 pass no directory key, since this screen handles their clicks
    // itself.
    connect(addToolbarButton(100, nullptr), &QPushButton::clicked, this, [this] { toggleMainMenu(); });
    addToolbarButton(101, "search");
    addToolbarButton(102, "objectInfo");
    addToolbarButton(103, "settings");
    addToolbarButton(104, "timeFlow");
    addToolbarButton(105, "scopeControls");
    addToolbarButton(106, "help");
    connect(addToolbarButton(111, nullptr), &QPushButton::clicked, this, [this] { toggleNightVision(); });
    addToolbarButton(112, "calendar");
    addToolbarButton(113, "centerSelection");
    addToolbarButton(118, "tonight");
    addToolbarButton(120, "selectionMenu");
    addToolbarButton(126, "focuser");
    addToolbarButton(127, "halcyonCamera");
    addToolbarButton(128, "photoGallery");
    addToolbarButton(130, "cameraControl");
    setupPointingAndSelection();
    setupSharingButtons();
    voice_ = std::make_unique<ChartScreenVoice>(this);
    setButtonTitles();
    setButtonsImages();
    layoutToolbarIcons();
    updateButtonAvailability();
    // The bars and buttons over the chart keep their pictures between frames: a pan repaints the
    // chart under them on every frame, and they would otherwise be painted again each time. The
    // read-out of the centre changes with every such frame and is painted as it comes.
    for (QWidget* overlay :
         std::initializer_list<QWidget*>{toolbar_, timeDateButton_, compassButton_, zoomInButton_, zoomOutButton_,
                                         slewRateButton_, fpsLabel_, locationLabel_, dateLabel_})
        new ui::KeptPicture(overlay);

    // A starting size, so that the updates made by setController() do not run on a widget of
    // arbitrary dimensions.
    resize(800, 600);
    setController(controller);
}

// Moves the screen to another controller, or to none when given null. The old one is released just
// when it still points at this screen; if another screen has taken it over meanwhile, that link is
// left as it is.
void ChartScreen::setController(ChartViewController* controller)
{
    if (controller_ && controller_->screen() == this) controller_->setScreen(nullptr);
    // The speed panels were built for the former controller, so they go before the pointer
    // changes; loadSpeedPanelViewControllerIfNeeded() makes new ones for the new controller.
    speedPanel_.reset();
    controller_ = controller;
    if (controller_) controller_->setScreen(this);
    // The place's read-out follows the chart's place (after the controller, which takes the
    // place's daylight-saving rule first).
    disconnect(placeConnection_);
    // The old connection is cut above in any case. With no controller or no chart state none
    // replaces it, so a place change in the former chart can no longer reach this screen.
    if (ChartState* state = controller_ ? controller_->chartState() : nullptr)
        placeConnection_ = connect(state, &ChartState::placeChanged, this, [this] { locationChanged(); });
    timeFlowView_->timeLabel()->setChartViewController(controller_);
    timeFlowView_->timeFlowChanged();
    if (controller_ && controller_->settings()->timeFlowVisible) timeFlowView_->showTimeFlow(true);
    // These updates run for a null controller too. locationChanged(), timeDateChanged() and
    // updateHUD() then return early and leave the former texts standing.
    adjustColorScheme();
    updateZoomButtons();
    locationChanged();
    timeDateChanged();
    updateHUD();
    // The read-out shows as the settings' switch says from the start.
    if (controller_) showHUDIndicator(controller_->hudIndicatorShown());
    if (voice_) voice_->adjustRecordBtnVisibility();
    if (controller_) {
        controller_->updateUIForRelayoState(false);
        controller_->updateUIForObservingStatusStatistics();
        controller_->updateUIForSpecialEventButtonVisibility();
    }
}

ChartScreen::~ChartScreen()
{
    // The share sheets go first (the open one, and any closed one whose deletion is still queued):
    // each hands the brightness back through this screen when it is destroyed.
    for (QDialog* sheet : findChildren<QDialog*>("ShareSheet", Qt::FindDirectChildrenOnly)) delete sheet;
    // The observer's lambda and the delayed requests capture this screen, so both are withdrawn
    // before its members go. The requests meant here are the ones posted with the screen as
    // target, such as "reCenterOnScope" and "releaseLastSnapShot".
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    delete timePanel_;
    // The directory lives on, so the openers tied to this screen are replaced by null.
    ScreenDirectory::shared().setOpener("timeFlow", nullptr);
    ScreenDirectory::shared().setOpener("coview", nullptr);
    ScreenDirectory::shared().setOpener("relayo", nullptr);
    ScreenDirectory::shared().setOpener("timePanel", nullptr);
    ScreenDirectory::shared().setOpener("graphView", nullptr);
    // Same test as in setController(): a controller that already serves another screen must keep
    // it.
    if (controller_ && controller_->screen() == this) controller_->setScreen(nullptr);
}

// Creates a button and files it under its tag. With a directory key the click opens that entry;
// with null the caller has to connect the click itself, which is why the button is returned.
kit::KVToolbarButton* ChartScreen::addToolbarButton(int tag, const char* directoryKey)
{
    auto* button = new kit::KVToolbarButton({}, this);
    button->setMinimumWidth(64);
    toolbar_->addButton(tag, button);
    if (directoryKey) {
        // Copied into a string because the click handler and buttonKeys_ keep the key long after
        // this call.
        const std::string key = directoryKey;
        buttonKeys_[button] = key;
        connect(button, &QPushButton::clicked, this, [this, key] { ScreenDirectory::shared().open(key, this); });
    }
    return button;
}

// Describes each keyed button again from the directory. showEvent() repeats this, so a change in
// the directory's entries since the last showing reaches the buttons.
void ChartScreen::updateButtonAvailability()
{
    for (const auto& [button, key] : buttonKeys_)
        if (auto* b = dynamic_cast<QAbstractButton*>(button)) ScreenDirectory::shared().describe(*b, key);
}

// Can be null when the toolbar has no button with tag 100, so callers test it.
kit::KVToolbarButton* ChartScreen::mainMenuButton() const { return toolbar_->button(100); }

void ChartScreen::setButtonTitles()
{
    const std::pair<int, const char*> titles[] = {
        {128, "Gallery"},  {101, "Search"},    {102, "Object Info"}, {113, "Center"},         {100, "Menu"},
        {103, "Settings"}, {104, "Time"},      {111, "Night"},       {106, "Help"},           {112, "Calendar"},
        {118, "Tonight"},  {120, "Selection"}, {130, "Camera"},      {127, "Halcyon Camera"},
    };
    // Tags without a button are passed over, so the table may name more buttons than the toolbar
    // holds.
    for (const auto& [tag, title] : titles)
        if (kit::KVToolbarButton* b = toolbar_->button(tag)) b->setText(Localized(title));
}

void ChartScreen::setButtonsImages()
{
    // The entry for tag 100 depends on mainMenuShowing_. Code that opens or closes the menu must
    // change that flag before it calls this method, or the icon stays the wrong way round.
    const std::pair<int, const char*> images[] = {
        {100, mainMenuShowing_ ? "v7-Close-outlined" : "v7-Menu"},
        {101, "v7-Search"},
        {118, "v7-Tonight"},
        {104, "v7-Time"},
        {111, "v7-Night-vision"},
        {120, "v7-Select-solid"},
        {103, "v7-Preferences"},
        {112, "v7-Calendar"},
        {106, "v7-Help"},
        {102, "v7-Info"},
        {113, "v7-Center"},
        {130, "Camera-WiFi"},
        {105, "v7-Telescope"},
        {126, "Focuser.png"},
        {127, "halcyon-camera"},
        {128, "v7-Gallery"},
    };
    // Icons and titles in the default tint (the maker's orange in its theme, white in the others),
    // made the buttons' own theme colours: a toolbar button re-tints its icon and title with those
    // whenever it re-colours itself, which would otherwise turn them white again.
    const QColor tint = kit::AppTheme::defaultTintColor();
    for (const auto& [tag, image] : images) {
        if (kit::KVToolbarButton* b = toolbar_->button(tag)) {
            b->colors()->setThemeTintColor(tint);
            b->colors()->setThemeTitleColor(tint);
            b->setImage_forState(ChartArtwork::tinted(ChartArtwork::imageNamed(image), tint));
        }
    }
}

ZenitharaAppDelegate* ChartScreen::delegate() const
{
    // Null without a controller, and also when the controller's delegate is of another type.
    // Callers then fall back on the default toolbar order or switch the theme themselves.
    return controller_ ? dynamic_cast<ZenitharaAppDelegate*>(controller_->delegate()) : nullptr;
}

void ChartScreen::layoutToolbarIcons()
{
    if (const ZenitharaAppDelegate* delegate = this->delegate())
        toolbar_->layoutToolbarIcons(delegate->toolbarIconTags());
    else
        toolbar_->layoutToolbarIcons(kDefaultToolbarOrder);
}

// Takes the chart back after another screen has made it a child of its own. Does nothing when the
// chart is already here, so it can be called more than once.
void ChartScreen::restoreChartWidget()
{
    if (!chartWidget_ || chartWidget_->parentWidget() == this) return;
    chartWidget_->setParent(this);
    chartWidget_->setGeometry(rect());
    // Adding the chart as a child puts it on top of its new siblings, and a change of parent hides
    // a widget in Qt. Hence lower() and show() are both needed here.
    chartWidget_->lower();
    chartWidget_->show();
}

// --- Layout --------------------------------------------------------------------------------------

void ChartScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An open menu was placed for the old size, so it is closed. This clears mainMenuShowing_ at
    // once, and the layout below then leaves the menu to its slide-out instead of moving it back
    // above the toolbar.
    hideMenus();
    timeFlowView_->dismissTimeDateEdit();
    layoutForCurrentOrientation();
    // The place label shows the coordinates on a wide window only.
    locationChanged();
    updateHUD();
}

void ChartScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (controller_ && controller_->chartView()) controller_->chartView()->setDrawingDisabled(false);
    fpsLabel_->setVisible(controller_ && controller_->settings()->showFPS);
    // Empties the label so that a frame rate from the last showing does not stand there until
    // updateFPS() brings a new one.
    fpsLabel_->clear();
    updateButtonAvailability();
    setButtonTitles();
    setButtonsImages();
    layoutForCurrentOrientation();
    updateHUD();
    // What follows is for the first showing of this screen object; the updates above are repeated
    // at each showing.
    if (appeared_) return;
    appeared_ = true;
    // The hints show once per installation, when the screen first appears.
    if (!defaults_.boolForKey("QuickQVHelpShownV7Lite")) {
        // Both flags are stored before the hints open, so a program that ends in the middle of
        // them does not show them again at the next start.
        defaults_.setBool("QuickQVHelpShownV7Lite", true);
        defaults_.setBool("QuickQVHelpShown", true);
        defaults_.synchronize();
        showCoachMarks();
    }
}

void ChartScreen::layoutForCurrentOrientation()
{
    const int w = width(), h = height();
    // While another screen has borrowed the chart widget, its geometry is that screen's business.
    if (chartWidget_ && chartWidget_->parentWidget() == this) chartWidget_->setGeometry(0, 0, w, h);
    const int toolbarWidth = std::max(0, w - 2 * kToolbarMargin);
    // The choice and order of the icons must be settled before preferredHeight() is asked, as the
    // height is measured for the buttons then in place.
    layoutToolbarIcons();
    const int toolbarHeight = toolbar_->preferredHeight(toolbarWidth);
    // With a window of 800 by 600 and a toolbar 56 high this gives x 8, y 600 - 56 - 8 = 536 and
    // width 784. Later steps measure upward from that y.
    toolbar_->setGeometry(kToolbarMargin, h - toolbarHeight - kToolbarMargin, toolbarWidth, toolbarHeight);

    timeDateButton_->setGeometry(10, 10, timeDateButtonWidth(), 32);
    // Needs the toolbar's new position. It also moves the time button to its final x, which the
    // status bar reads next, so it cannot run later.
    updateZoomAndFlyButtonsConstraintsForOrientation();
    onScreenStatusBar_->adjustSize();
    const QSize bar = onScreenStatusBar_->sizeHint();
    // On a narrow window the bar sits beside the time button when it fits, else under it.
    int barX = (w - bar.width()) / 2, barY = 10;
    if (!isWide()) {
        // Room to the right of the time button, less a gap of 5 and 100 kept for the buttons at
        // the far side. In a window 400 wide with the time button's right edge at 99, room is 400
        // - 204 = 196: a bar 180 wide stays in the row, at x = max(107, 110) = 110, and one 220
        // wide moves down to y 60.
        const int room = w - (timeDateButton_->geometry().right() + 5 + 100);
        if (bar.width() < room)
            barX = std::max(timeDateButton_->geometry().right() + 8, barX);
        else
            barY = 60;
    }
    // A bar wider than the window would get a negative x; it starts at 0 and is cut to the
    // window's width instead.
    onScreenStatusBar_->setGeometry(std::max(0, barX), barY, std::min(bar.width(), w), 32);
    fpsLabel_->adjustSize();
    // The indent of 14 equals the bar's left content margin, so the frame rate lines up with the
    // bar's first label.
    fpsLabel_->move(onScreenStatusBar_->x() + 14, onScreenStatusBar_->geometry().bottom() + 4);

    const bool showPlace = defaults_.boolForKey("DisplayLocationAndDate") && !(controller_ && controller_->isARMode());
    locationLabel_->setVisible(showPlace);
    dateLabel_->setVisible(showPlace);
    locationLabel_->adjustSize();
    dateLabel_->adjustSize();
    // The frame-rate label is placed even while hidden, so the place and date do not jump when it
    // is switched on or off.
    const int placeY = std::max(onScreenStatusBar_->geometry().bottom(), fpsLabel_->geometry().bottom()) + 8;
    locationLabel_->move(12, placeY);
    dateLabel_->move(12, placeY + locationLabel_->height() + 2);

    updateZoomButtons();
    compassButton_->setVisible(defaults_.boolForKey("DisplayCompassAndARButtons") &&
                               !(controller_ && controller_->doingLiveAdjust()));
    layoutPointingAndSelection();
    layoutSharingButtons();
    layoutSpeedPanels();
    // Puts an open menu back above the toolbar, whose height or position may just have changed.
    if (mainMenu_ && mainMenuShowing_) mainMenu_->setGeometry(mainMenuFrameAboveToolbar());
    if (timeFlowView_->isShown()) timeFlowView_->positionTimeFlowView();
    updateLabelArea();
    if (controller_) controller_->requestFrame();
}

// Works from its arguments alone. Its results are distances from the window's edges, which the
// caller may still raise to clear the toolbar. On a narrow upright window with a toolbar and the
// telescope panel showing, the first value is 188 with the connect button hidden (100 + 88), 138
// with it showing (50 + 88) and 88 without such a button.
ChartScreen::ButtonPlacement ChartScreen::zoomAndFlyButtonPlacement(bool phone, bool portrait, bool hasToolbar,
                                                                    const ScopePanelState& scope, bool timeFlowVisible,
                                                                    bool bottomInset)
{
    // The telescope panel's connect button lifts the buttons over it: 100 while it is hidden,
    // 50 while it shows.
    const int P = !scope.hasConnectButton ? 0 : scope.connectButtonHidden ? 100 : 50;
    const bool slewPadsOnly = scope.visible && scope.hasConnectButton && scope.connectButtonHidden;
    // The telescope panel takes precedence over the time-flow bar. Outside the upright narrow case
    // this value alone makes way for them: 92 with neither, 180 with the time flow, 142 for a
    // panel whose connect button shows.
    const int listBottom = scope.visible ? P + 92 : timeFlowVisible ? 180 : 92;
    if (phone && portrait && hasToolbar) {
        if (scope.visible) return {P + 88, P + 96, P + 92, P + 92, 20, 20, 10};
        if (timeFlowVisible) return {176, 184, 180, 180, 20, 20, 10};
        return {88, 96, 92, 92, 20, 20, 10};
    }
    const bool phoneLandscape = phone && !portrait;
    int margin = 20;
    // A narrow window on its side is the one case where the side margin leaves 20; it grows to 60
    // or 100 when the panel shows with its connect button hidden.
    if (phoneLandscape) margin = bottomInset ? (slewPadsOnly ? 100 : 30) : (slewPadsOnly ? 60 : 20);
    return {88, 96, listBottom, listBottom, margin, phoneLandscape ? 30 : 20, phoneLandscape ? 20 : 10};
}

void ChartScreen::updateZoomAndFlyButtonsConstraintsForOrientation()
{
    ScopePanelState scope;
    // The callback, when set, supplies the whole state. Otherwise the settings tell just whether
    // the panel is visible, and the connect-button fields keep their default values.
    if (scopePanelState)
        scope = scopePanelState();
    else if (controller_ && controller_->settings())
        scope.visible = controller_->settings()->scopeControlVisible;
    const bool timeFlow = timeFlowView_->isShown();
    // "Phone" here means a window that is not wide, and no bottom inset is assumed.
    const ButtonPlacement at =
        zoomAndFlyButtonPlacement(!isWide(), isPortrait(), !toolbar_->isHidden(), scope, timeFlow, false);
    const int w = width(), h = height(), side = 40, gap = 8;
    // Never into the toolbar, whatever its height, nor on a narrow window into the time-flow bar
    // above it.
    int floor = h - toolbar_->y() + gap;
    if (timeFlow && !isWide()) floor = std::max(floor, h - timeFlowView_->y() + gap);
    // Turns a distance from the bottom into the y of a 40-pixel button. In a window 600 high with
    // the toolbar at y 536, floor is 72, so a distance of 88 holds and gives 472. A taller toolbar
    // at y 492 makes floor 116, and the button moves up to 444, ending 8 above the toolbar.
    const auto bottomAt = [&](int distance) { return h - std::max(distance, floor) - side; };
    const int right = w - at.sideMargin - side;
    zoomOutButton_->setGeometry(right, bottomAt(at.zoomOutBottom), side, side);
    zoomInButton_->setGeometry(right, zoomOutButton_->y() - side - gap, side, side);
    slewRateButton_->setGeometry(right - side - gap, zoomOutButton_->y(), side, side);
    // One test stands for all four buttons, so they have to be created together.
    if (flyOutButton_) {
        flyOutButton_->setGeometry(right, bottomAt(at.flyOutBottom), side, side);
        flyInButton_->setGeometry(right, flyOutButton_->y() - side - gap, side, side);
        homeButton_->setGeometry(20, bottomAt(at.homeBottom), side, side);
        currentListButton_->setGeometry(20, bottomAt(at.listBottom), side, side);
    }
    compassButton_->setGeometry(w - at.compassTrailing - side, 10, side, side);
    timeDateButton_->move(at.timeButtonLeading, timeDateButton_->y());
    updateLabelArea();
}

int ChartScreen::timeDateButtonWidth() const
{
    // Measured in the font the style sheet gives the button, which its polish sets.
    timeDateButton_->ensurePolished();
    // The larger of the button's own hint and its drawn title plus 32. A title 61.3 wide rounds up
    // to 62 and asks for 94, which wins over a hint of 80.
    return std::max(timeDateButton_->sizeHint().width(), int(std::ceil(timeDateButton_->titleWidth())) + 32);
}

bool ChartScreen::shouldHideZoomButtons() const
{
    // The user's switch decides first. When it is on, the buttons still give way in orbit, in AR
    // mode and while another screen adjusts the chart; without a controller none of these can be
    // asked, so they show.
    if (!defaults_.boolForKey("DisplayZoomButtons")) return true;
    if (!controller_) return false;
    const CSkyChart* chart = controller_->pSkyChart();
    return (chart && chart->isInOrbitMode()) || controller_->isARMode() || controller_->doingLiveAdjust();
}

void ChartScreen::updateZoomButtons()
{
    const bool hide = shouldHideZoomButtons();
    zoomInButton_->setHidden(hide);
    zoomOutButton_->setHidden(hide);
}

// --- Read-outs -----------------------------------------------------------------------------------

void ChartScreen::updateHUD()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    // The angle that one pixel covers, turned from radians into degrees. With the window's shape
    // it decides whether the coordinates are written in their short form.
    const double degreesPerPixel = chart->mechanics().screenDistanceToAngle(1) * kRadToDegFull;
    const bool shortForm = UseShortHUDForm(degreesPerPixel, !isWide(), isPortrait());
    centerCoordsLabel_->setText(CenterCoordsText(*chart, shortForm));
    fovLabel_->setText(FieldOfViewText(float(chart->mechanics().getFieldWidth() * kRadToDegFull),
                                       float(chart->mechanics().getFieldHeight() * kRadToDegFull)));
    // Fits the bar to the new texts but leaves its x alone; centring it again is left to the
    // layout.
    onScreenStatusBar_->adjustSize();
    updateLabelArea();
}

void ChartScreen::fovChanged()
{
    // The texts come first, because their width decides how wide the bar is and whether it fits
    // beside the time button in the layout that follows.
    updateHUD();
    layoutForCurrentOrientation();
}

void ChartScreen::updateFPS(double framesPerSecond)
{
    if (controller_ && controller_->settings()->showFPS)
        fpsLabel_->setText(QString::asprintf("FPS: %.1f", framesPerSecond));
}

void ChartScreen::showHUDIndicator(bool on)
{
    // While another screen borrows the chart, doingLiveAdjustChanged() has hidden the read-outs;
    // going on would bring the frame rate back too early.
    if (controller_ && controller_->doingLiveAdjust()) return;
    fpsLabel_->setVisible(controller_ && controller_->settings()->showFPS);
    // A faded read-out stays on screen, barely visible, so that it still answers taps.
    onScreenStatusBar_->setProperty("hudAlpha", on ? 1.0 : 0.02);
    // The value stored as "hudAlpha" has no effect by itself; this call reads it back and turns it
    // into colours.
    adjustColorScheme();
}

void ChartScreen::locationChanged()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    // In orbit the place on the ground is not read out afresh, so the label keeps its last text.
    if (!chart || chart->isInOrbitMode()) return;
    locationLabel_->setText(LocationText(*chart, controller_->settings()->locationName, isWide()));
    locationLabel_->adjustSize();
}

void ChartScreen::timeDateChanged()
{
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (!chart) return;
    // Zeroed, so that a formatter that writes nothing leaves an empty string and not stray bytes.
    char date[256] = {}, time[256] = {};
    chart->mechanics().formatCurrentDate(date, sizeof date);
    chart->mechanics().formatCurrentTime(time, sizeof time);
    dateLabel_->setText(QString::fromUtf8(date));
    dateLabel_->adjustSize();
    const QString title = QString::fromUtf8(time);
    // An unchanged title is left alone, which spares the button a new title and width when the
    // clock's text reads the same as before.
    if (title != timeDateButton_->text()) {
        // A 12-hour clock's AM or PM marker is drawn at half size.
        const int marker = std::strstr(chart->mechanics().timeFormat(), "%p") ? AmPmMarkerStart(title) : -1;
        timeDateButton_->setTitle_withSmallRange(title, marker, marker < 0 ? 0 : 2);
        timeDateButton_->resize(timeDateButtonWidth(), 32);
    }
    // The bar's own time text is refreshed while the bar shows; forceUpdate asks for it even when
    // the bar is hidden.
    if (timeFlowView_->isShown() || timeFlowView_->timeLabel()->forceUpdate) timeFlowView_->updateTimeFlowTimeStr();
}

void ChartScreen::timeFlowChanged() { timeFlowView_->timeFlowChanged(); }

TimeViewController* ChartScreen::showTimePanel()
{
    if (!controller_) return nullptr;
    // An open panel is reused and brought to the front. Closing deletes the window, so this test
    // relies on timePanel_ reading null afterwards; the next call then builds a new one. Without a
    // controller the method returns null.
    if (!timePanel_) {
        timePanel_ = new TimeViewController(controller_, this);
        // Stays a child of this screen for ownership but becomes a window of its own.
        timePanel_->setWindowFlag(Qt::Dialog);
        timePanel_->setAttribute(Qt::WA_DeleteOnClose);
        // A window of its own: Escape closes it, as it closes a dialog.
        auto* close = new QAction(timePanel_);
        close->setShortcut(QKeySequence::Cancel);
        // Escape then works whichever field inside the panel has the focus.
        close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(close, &QAction::triggered, timePanel_, &QWidget::close);
        timePanel_->addAction(close);
    }
    timePanel_->show();
    timePanel_->raise();
    return timePanel_;
}

void ChartScreen::adjustColorScheme()
{
    const QColor hud = kit::AppTheme::getHUDColor();
    // The property does not exist until showHUDIndicator() has run once; until then the read-outs
    // are drawn at full strength.
    const double alpha =
        onScreenStatusBar_->property("hudAlpha").isValid() ? onScreenStatusBar_->property("hudAlpha").toDouble() : 1.0;
    QColor text = hud;
    text.setAlphaF(float(alpha));
    const QString style =
        QString("color: rgba(%1,%2,%3,%4);").arg(text.red()).arg(text.green()).arg(text.blue()).arg(text.alphaF());
    centerCoordsLabel_->setStyleSheet(style);
    fovLabel_->setStyleSheet(style);
    // The frame rate takes the plain colour without the alpha, so it does not fade with the status
    // bar.
    fpsLabel_->setStyleSheet(QString("color: %1;").arg(hud.name()));
    QColor barColor = kit::AppTheme::controlBackgroundColor();
    // Multiplied with the theme's own alpha, not put in its place: a half-transparent bar at 0.02
    // ends at 0.01, and at 1.0 it looks as the theme asks.
    barColor.setAlphaF(float(barColor.alphaF() * alpha));
    onScreenStatusBar_->setBackgroundColor(barColor);
    const QString highlight = QString("color: %1;").arg(kit::AppTheme::themeHighlightColor().name());
    locationLabel_->setStyleSheet(highlight);
    dateLabel_->setStyleSheet(highlight);
    styleBanners();
    for (kit::KVRoundedButton* b : {timeDateButton_, compassButton_, zoomInButton_, zoomOutButton_, slewRateButton_})
        b->setBackgroundColor(kit::AppTheme::controlBackgroundColor());
    if (voice_) voice_->recordButton()->setBackgroundColor(kit::AppTheme::controlBackgroundColor());
    toolbar_->adjustColorScheme();
    timeFlowView_->timeFlowColorize();
    // Tints are baked into the icons, so the pictures have to be made again for the new theme.
    setButtonsImages();
    if (mainMenu_) mainMenu_->updateLabelsAndIcons();
    if (controller_ && controller_->chartView()) controller_->chartView()->adjustColorScheme();
    sharingButtonsChanged();
    update();
}

void ChartScreen::doingLiveAdjustChanged(bool on)
{
    updateZoomButtons();
    voice_->adjustRecordBtnVisibility();
    timeDateButton_->setHidden(on);
    // The read-outs and the frame rate hide while another screen borrows the chart and show
    // again when it comes back.
    onScreenStatusBar_->setHidden(on);
    fpsLabel_->setHidden(on);
    if (setScopeUIHidden) setScopeUIHidden(on);
    // Repeats the rule of layoutForCurrentOrientation(), so that the compass comes back just when
    // the user's switch allows it.
    compassButton_->setHidden(on || !defaults_.boolForKey("DisplayCompassAndARButtons"));
    if (ChartView* view = controller_ ? controller_->chartView() : nullptr) {
        if (on || !defaults_.boolForKey("DisplayOnscreenInfoButton"))
            view->hideOnscreenInfoButton();
        else
            view->showOnscreenInfoButton();
    }
}

// --- Menus ---------------------------------------------------------------------------------------

void ChartScreen::toggleMainMenu()
{
    // The flag may outlast the menu object. Clearing it here makes the next click open a new menu
    // instead of trying to close one that is gone.
    if (!mainMenu_) mainMenuShowing_ = false;
    if (mainMenuShowing_)
        hideMainMenu();
    else
        showMainMenu();
}

QRect ChartScreen::mainMenuFrameAboveToolbar() const
{
    if (!mainMenu_) return {};
    // The height is the menu's current one, so the menu must have been sized before. For a toolbar
    // at y 536 and 784 wide, and a menu 400 high with a natural width of 360, the frame is 360
    // wide at y 536 - 400 - 8 = 128. A wide window lines it up with the menu button; otherwise it
    // is centred.
    const int h = mainMenu_->height();
    const int w = std::min(toolbar_->width(), gMainMenuNaturalWidth);
    int x = (width() - w) / 2;
    if (isWide())
        if (kit::KVToolbarButton* button = mainMenuButton()) x = button->mapTo(this, QPoint(0, 0)).x();
    return QRect(x, toolbar_->y() - h - 8, w, h);
}

void ChartScreen::showMainMenu()
{
    timeFlowView_->showTimeFlow(false);
    hideLeftSpeedPanel();
    hideRightSpeedPanel();
    if (!mainMenu_) {
        mainMenu_ = new MainMenuViewController(this, this);
        mainMenu_->adjustSize();
        // Below the toolbar in the stack, so the menu slides out from behind it and does not cover
        // the buttons.
        mainMenu_->stackUnder(toolbar_);
    }
    if (gMainMenuNaturalWidth == 0) gMainMenuNaturalWidth = mainMenu_->sizeHint().width();
    // Set before the slide and before setButtonsImages(): the first reads it when it ends, the
    // second picks the close icon by it.
    mainMenuShowing_ = true;
    mainMenu_->mainMenuShown();
    mainMenu_->show();
    const QRect end = mainMenuFrameAboveToolbar();
    // Same x and size as the end frame, but with its top at the window's lower edge, so the menu
    // starts out of sight.
    const QRect start(end.x(), height(), end.width(), end.height());
    mainMenu_->setGeometry(start);
    slideMainMenu(start, end);
    setButtonsImages();
}

void ChartScreen::slideMainMenu(QRect from, QRect to)
{
    MainMenuViewController* menu = mainMenu_;
    kit::LoopAnimation::run(
        menu, "slide", kMenuSlideSeconds,
        [menu, from, to](double t) {
            // Linear between the two positions, rounded to whole pixels: from y 600 to y 128, t =
            // 0.5 gives 364. Width and height take their final values from the first step.
            const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            menu->setGeometry(mix(from.x(), to.x()), mix(from.y(), to.y()), to.width(), to.height());
        },
        [this] {
            // Asked at the end of the slide, not at its start, so a menu that has been opened
            // again by then stays visible.
            if (!mainMenuShowing_) mainMenu_->hide();
        });
}

void ChartScreen::hideMainMenu()
{
    if (!mainMenu_) return;
    mainMenuShowing_ = false;
    // Starts from where the menu is now, so closing it halfway through its opening slide does not
    // make it jump.
    const QRect from = mainMenu_->geometry();
    int x = (width() - from.width()) / 2;
    if (isWide())
        if (kit::KVToolbarButton* button = mainMenuButton()) x = button->mapTo(this, QPoint(0, 0)).x();
    slideMainMenu(from, QRect(x, height(), from.width(), from.height()));
    setButtonsImages();
}

// Returns whether a menu was closed, so that the caller can tell a touch that was used up from one
// that should still act on the chart. The units panel does not count toward the result.
bool ChartScreen::hideMenus()
{
    // A touch on the chart also closes the time-flow units panel, but that touch still selects.
    timeFlowView_->hideTimeFlowUnitsView();
    // Read before hideSelectionMenu() runs, since the answer must tell what was open on entry.
    const bool panel = selectionMenuShowing_;
    if (panel) hideSelectionMenu();
    if (!mainMenuShowing_) return panel;
    hideMainMenu();
    return true;
}

void ChartScreen::showObservingMore(QWidget* anchor)
{
    hideMenus();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Localized("Observe"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new ObserveMenuController(dialog);
    layout->addWidget(menu);
    // The menu is a child of the dialog, so this callback cannot outlive the dialog it closes; the
    // dialog in turn deletes itself on closing.
    menu->onClose = [dialog] { dialog->close(); };
    if (isWide()) {
        // A popover of width 420 and the chart's height less 150, its arrow pointing down at the
        // anchor.
        dialog->setWindowFlag(Qt::Popup);
        // A screen 600 high gives 450; below 350 the height stays at 200.
        const QSize size(420, std::max(200, height() - 150));
        dialog->resize(size);
        // Without an anchor the popover's left edge goes to the middle of the screen's lower edge.
        // Its bottom meets the chosen point, as the height is subtracted below.
        const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(width() / 2, height()));
        dialog->move(at.x(), at.y() - size.height());
    } else {
        dialog->resize(size());
        dialog->move(mapToGlobal(QPoint(0, 0)));
    }
    // open() returns at once, so nothing here may count on the dialog having been closed.
    dialog->open();
}

void ChartScreen::loadSpeedPanelViewControllerIfNeeded()
{
    // An existing panel is kept. None is built without a controller, while another screen adjusts
    // the chart or in view-settings mode.
    if (speedPanel_ || !controller_ || controller_->doingLiveAdjust() || controller_->viewSettingsMode()) return;
    speedPanel_ = std::make_unique<SpeedPanelViewController>(controller_, this);
    layoutSpeedPanels();
}

void ChartScreen::layoutSpeedPanels()
{
    if (!speedPanel_) return;
    QWidget *left = speedPanel_->leftView(), *right = speedPanel_->rightView();
    const QRect bar = onScreenStatusBar_->geometry();
    // QRect::bottom() is the last row inside the bar, hence the + 1 before the gap of 8: a bar at
    // y 10 and 32 high has bottom 41, and the panels start at 50.
    const int top = bar.bottom() + 1 + 8;
    const QSize l = left->sizeHint(), r = right->sizeHint();
    if (isWide()) {
        // Under the status bar's two ends.
        left->setGeometry(bar.left(), top, l.width(), l.height());
        // Lines up the right edges, with + 1 again for the inclusive right(): a bar from 250 to
        // 549 and a panel 200 wide give x 350.
        right->setGeometry(bar.right() + 1 - r.width(), top, r.width(), r.height());
    } else {
        // Centred, no wider than the toolbar.
        const int T = toolbar_->width();
        // Each width is capped separately, and both panels are centred on the same axis, so they
        // share one area on a narrow window.
        const int wl = std::min(T, l.width()), wr = std::min(T, r.width());
        left->setGeometry((width() - wl) / 2, top, wl, l.height());
        right->setGeometry((width() - wr) / 2, top, wr, r.height());
    }
}

void ChartScreen::toggleLeftSpeedPanel()
{
    // isHidden() tells whether the panel itself was hidden, regardless of whether the screen
    // around it is on display. With no panel built yet the hide branch runs.
    QWidget* panel = speedPanel_ ? speedPanel_->leftView() : nullptr;
    if (panel && panel->isHidden())
        showLeftSpeedPanel();
    else
        hideLeftSpeedPanel();
}

void ChartScreen::toggleRightSpeedPanel()
{
    QWidget* panel = speedPanel_ ? speedPanel_->rightView() : nullptr;
    if (panel && panel->isHidden())
        showRightSpeedPanel();
    else
        hideRightSpeedPanel();
}

void ChartScreen::toggleNightVision()
{
    hideLeftSpeedPanel();
    hideRightSpeedPanel();
    // Built again, in the new colours, by the loader.
    speedPanel_.reset();
    // Settings are saved before the theme changes, except in view-settings mode, where the present
    // view is not kept as the default.
    if (controller_ && !controller_->viewSettingsMode()) controller_->saveDefaultSettings();
    // The delegate makes the switch when there is one. Otherwise the theme is flipped here, and
    // this screen has to recolour itself.
    if (ZenitharaAppDelegate* delegate = this->delegate()) {
        delegate->toggleNightVision();
    } else {
        kit::AppTheme::setAppTheme(kit::AppTheme::isNightVision() ? kit::AppTheme::kDefault
                                                                  : kit::AppTheme::kNightVision);
        adjustColorScheme();
    }
}

void ChartScreen::reCenterOnScope()
{
    // On the next pass, after the menu's slide-out has started.
    fnd::RunLoop::main().performAfter(0, this, "reCenterOnScope", [this] {
        // Looked up when the request runs, as the controller may have been changed or removed
        // since it was posted.
        CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
        if (!chart) return;
        chart->setTelescopeLocked(true);
        chart->centerOnTelescope();
        controller_->requestFrame();
    });
}

void ChartScreen::showStatusObjectInfo() { ScreenDirectory::shared().open("objectInfo", this); }

// --- Sharing -------------------------------------------------------------------------------------

QString ChartScreen::shareSubject() { return Localized("Image from %@").replace("%@", "Zenithara 7"); }

void ChartScreen::shareAction()
{
    if (kit::AppTheme::isNightVision()) {
        kit::Utility::showAlertWithTitle_message(
            Localized("Sharing"), Localized("This feature is not available while in Night Vision mode."));
        return;
    }
    ChartView* view = controller_ ? controller_->chartView() : nullptr;
    if (!view) return;
    // The flag has to be up before the forced draw, since that is the draw meant to yield the
    // picture.
    view->setNeedSnapshot(true);
    view->drawImmediately(true);
}

void ChartScreen::snapshotTaken(const pgl::Frame& picture)
{
    lastSnapshot_ = ImageFromFrame(picture);
    shareLastSnapshot();
    // The lifetime starts afresh with each picture. Without the cancel, the timer of an earlier
    // snapshot would release the new one too soon.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "releaseLastSnapShot");
    fnd::RunLoop::main().performAfter(kSnapshotLifetime, this, "releaseLastSnapShot",
                                      [this] { releaseLastSnapShot(); });
}

void ChartScreen::shareLastSnapshot()
{
    Settings* settings = controller_ ? controller_->settings() : nullptr;
    brightnessBeforeShare_ = settings ? settings->screenBrightness : 1.0f;
    if (settings && brightnessBeforeShare_ < 1.0f) settings->setScreenBrightness(1.0f);
    closeShareSheet();
    QDialog* sheet = kit::OpenSnapshotShareSheet(
        this, lastSnapshot_, shareSubject(),
        {[this](QWidget* parent) {
             // A chooseSaveFile callback, when set, takes the place of the system's file dialog.
             return chooseSaveFile
                        ? chooseSaveFile(parent)
                        : QFileDialog::getSaveFileName(parent, shareSubject(), "Zenithara.png", "PNG (*.png)");
         },
         [this](const QString& path) { return saveSnapshotToFile(path); }, [this] { copySnapshotToClipboard(); },
         [this] { return emailSnapshot(); }});
    // Tied to the sheet's destruction, so it runs whichever way the sheet was closed. The settings
    // are fetched again at that time, because the controller may have gone while the sheet was
    // open.
    connect(sheet, &QObject::destroyed, this, [this] {
        Settings* s = controller_ ? controller_->settings() : nullptr;
        if (s && brightnessBeforeShare_ < 1.0f) s->setScreenBrightness(brightnessBeforeShare_);
    });
    shareSheet_ = sheet;
}

void ChartScreen::closeShareSheet()
{
    if (shareSheet_) shareSheet_->close();
}

bool ChartScreen::saveSnapshotToFile(const QString& path) const
{
    // False for a missing picture, without touching the file. The format is named outright, so the
    // result is a PNG whatever the path ends in.
    return !lastSnapshot_.isNull() && lastSnapshot_.save(path, "PNG");
}

void ChartScreen::copySnapshotToClipboard() const
{
    if (!lastSnapshot_.isNull()) QApplication::clipboard()->setImage(lastSnapshot_);
}

bool ChartScreen::emailSnapshot() const
{
    if (lastSnapshot_.isNull()) return false;
    // The picture goes to a file of the caches folder that the mail client attaches.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // A fixed name, so each mailing writes over the file of the one before and the folder does not
    // fill up.
    const QString path = folder + "/Zenithara-share.png";
    if (!saveSnapshotToFile(path)) return false;
    // A sendEmail callback, when set, replaces the external program. The result of startDetached()
    // below tells that the program started, not that a mail was sent.
    if (sendEmail) return sendEmail(shareSubject(), path);
    // Arguments go to the program as a list: nothing of them reaches a shell.
    return QProcess::startDetached("xdg-email", {"--subject", shareSubject(), "--attach", path});
}

// --- First-use hints -----------------------------------------------------------------------------

std::vector<CoachMark> ChartScreen::coachMarks()
{
    // The marks copy the geometry of the toolbar and buttons as it is now, so the layout and the
    // texts must be up to date first.
    layoutForCurrentOrientation();
    updateHUD();
    const QRect chartFrame = chartWidget_ ? chartWidget_->geometry() : rect();
    const int W = chartFrame.width(), H = chartFrame.height();
    const bool landscape = !isPortrait();
    // Marks 4 and 5 circle the object at the centre of the chart where it is drawn once centred;
    // without one (or drawn at the very edge) a square just below the centre stands in.
    QRect objectSquare(W / 2 - 30, H / 2 + 15, 60, 60);
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    if (chart && controller_->chartView()) {
        // The view counts in its own pixels, s of them to a widget unit. At s = 2 the centre of an
        // 800 by 600 chart is asked for at 800, 600, and an object reported at 810, 590 gets a
        // square from 375, 265.
        const double s = controller_->chartView()->scaleFactor();
        // This changes the selection: the object at the centre becomes the selected one, so the
        // hints have something to circle. If none is found, the square set above remains.
        if (chart->selectObjectAtPoint(true, float(W / 2 * s), float(H / 2 * s))) {
            // Centred before the position is read, so the square is taken from the place where the
            // object ends up.
            if (HintsMayCentreSelection(chart)) controller_->centerSelectedObject();
            float x = 0, y = 0;
            if (chart->selectedObjectScreenPosition(&x, &y) && x > 20 && y > 20)
                objectSquare = QRect(int(std::lround(x / s)) - 30, int(std::lround(y / s)) - 30, 60, 60);
        }
    }
    // The caption area is the chart's frame moved down by H / 2.5, which is 240 for a height of
    // 600.
    const QRect captionBelow = chartFrame.translated(0, int(H / 2.5));
    std::vector<CoachMark> marks;
    // The order is fixed: showCoachMarks() addresses the two object hints as indexes 3 and 4, so a
    // mark added before them means changing those numbers too.
    marks.push_back({chartFrame, captionBelow,
                     landscape ? Localized("Zenithara is a cosmic travel guide that lets you explore the universe from "
                                           "your computer. The Sky Chart shows the sky at your current location, date, "
                                           "and time.")
                               : Localized("Zenithara is a cosmic travel guide that lets you explore the universe from "
                                           "your computer. Its main view is a sky chart which shows the sky "
                                           "at your current location, date, and time."),
                     CoachMark::Shape::Default, false, false});
    marks.push_back({chartFrame, captionBelow, Localized("Drag the chart with the mouse to move the field of view."),
                     CoachMark::Shape::Default, true, true});
    marks.push_back({chartFrame, captionBelow,
                     Localized("Turn the mouse wheel to zoom in or zoom out. Opt to display onscreen zoom buttons "
                               "in the Settings."),
                     CoachMark::Shape::Default, true, false});
    marks.push_back(
        {objectSquare, std::nullopt,
         Localized("Click an object on the screen to put it in the crosshairs. The object you've clicked is "
                   "the \"selected object\""),
         CoachMark::Shape::Circle, true, false});
    marks.push_back({objectSquare, std::nullopt,
                     Localized("Double-click or press and hold the selected object to view options and perform "
                               "quick actions such as Center and Orbit."),
                     CoachMark::Shape::Circle, true, false});
    marks.push_back({toolbar_->geometry(), std::nullopt,
                     Localized("The Toolbar gives you quick access to most functions. You can customize the toolbar "
                               "in the Settings."),
                     CoachMark::Shape::RoundedRectangle, true, false});
    marks.push_back({timeDateButton_->geometry(), std::nullopt,
                     Localized("Click the time button to display a set of controls to adjust time."),
                     CoachMark::Shape::RoundedRectangle, true, false});
    marks.push_back({compassButton_->geometry(), std::nullopt,
                     Localized("Click the compass button to turn the chart with this computer's motion sensors, "
                               "where it has them."),
                     CoachMark::Shape::Circle, true, false});
    kit::KVToolbarButton* menuButton = mainMenuButton();
    // The toolbar can be arranged without the menu button; the last hint is then left out. The
    // button's position is mapped to this screen, as it may be relative to another parent.
    if (menuButton && !menuButton->isHidden())
        marks.push_back({QRect(menuButton->mapTo(this, QPoint(0, 0)), menuButton->size()), std::nullopt,
                         Localized("Click here to access Settings, Night Vision, Coview, Help and more."),
                         CoachMark::Shape::Default, true, false});
    return marks;
}

CoachMarksView* ChartScreen::showCoachMarks()
{
    auto* overlay = new CoachMarksView(coachMarks(), this);
    // In landscape a caption may take half the width at most; in portrait the overlay's own limit
    // holds.
    if (!isPortrait()) overlay->setMaxCaptionWidth(width() / 2);
    overlay->willNavigateToIndex = [this, overlay](int index) {
        // Before the fourth hint the selection is brought to the middle, where it stands above the
        // horizon, and the two hints about it circle it there.
        if (index != 3 || !HintsMayCentreSelection(controller_ ? controller_->pSkyChart() : nullptr)) return;
        // Uses the same directory entry as the toolbar's centre button, so the chart moves just as
        // it does for a click there.
        ScreenDirectory::shared().open("centerSelection", this);
        const QRect chartFrame = chartWidget_ ? chartWidget_->geometry() : rect();
        // The object now stands in the middle, so the circle is exact: 370, 270 in a chart of 800
        // by 600. It replaces the squares that coachMarks() worked out when the hints were built,
        // as the chart may have moved since.
        const QRect circle(chartFrame.width() / 2 - 30, chartFrame.height() / 2 - 30, 60, 60);
        overlay->setMarkRect(3, circle);
        overlay->setMarkRect(4, circle);
    };
    overlay->start(1.0);
    return overlay;
}

}  // namespace app
