/*
 * Turns spoken commands into presses and actions on the chart screen, and looks after the speech
 * manager and the record button. The Show event of the screen, a change of the user default or a
 * new device maker leads to adjustRecordBtnVisibility(), which makes or releases the manager and
 * then sets the button's state. The manager is handed raw pointers to the recognizer and
 * microphone kept in devices_, so it has to go before they do. Commands come back through the
 * VoiceControlTarget overrides, where functions of the telescope panel or results list that are
 * not set count as "no" or do nothing.
 */
#include "ChartScreenVoice.h"

#include "AppTheme.h"
#include "ChartArtwork.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartViewController.h"
#include "KVRoundedButton.h"
#include "KVToolbarButton.h"
#include "Localized.h"
#include "NotificationCenter.h"
#include "PocketSphinxRecognizer.h"
#include "QtAudioInput.h"
#include "ScreenDirectory.h"
#include "SpeechMgr.h"
#include "TimeFlowView.h"
#include "UserDefaults.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QEvent>
#include <QPushButton>

#include <utility>

namespace app {

namespace {

constexpr int kImageSide = 20;

// Buttons of the chart screen's toolbar, by their tags.
constexpr std::pair<const char*, int> kToolbarButtons[] = {
    {"mainMenuButton", 100},
    {"searchButton", 101},
    {"infoButton", 102},
    {"settingsButton", 103},
    {"timeButton", 104},
    {"scopeButton", 105},
    {"helpButton", 106},
    {"nightVisionButton", 111},
    {"calendarButton", 112},
    {"centerButton", 113},
    {"tonightAtAGlanceButton", 118},
    {"selectionButton", 120},
    {"focuserButton", 126},
};

// Buttons of the main menu: the screens they open.
constexpr std::pair<const char*, const char*> kMenuScreens[] = {
    {"plannerButton", "planner"},           {"observingListsButton", "observingLists"},
    {"observationsButton", "observations"}, {"observingSessionsButton", "observingSessions"},
    {"sitesButton", "observingSites"},      {"scopeDisplayButton", "scopeDisplay"},
    {"equipmentButton", "myEquipment"},
};

// Names that pressButton() passes on to the telescope panel's button function; a name absent from
// all the tables and from the checks after them is answered with false.
constexpr const char* kPanelButtons[] = {"connectButton", "disconnectButton", "goToButton", "alignButton",
                                         "lockButton"};

// Presses the button and tells whether there was one to press. QAbstractButton::click() does
// nothing on a disabled button, so without the check a refused command would be reported as done.
// The slots joined to the button's clicked signal directly have already run when this returns
// true.
bool Click(QAbstractButton* button)
{
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

}  // namespace

ChartScreenVoice::Devices ChartScreenVoice::systemDevices()
{
    Devices devices;
    devices.recognizer = std::make_unique<dev::PocketSphinxRecognizer>();
    devices.microphone = std::make_unique<dev::QtAudioInput>();
    return devices;
}

ChartScreenVoice::ChartScreenVoice(ChartScreen* screen, DeviceMaker makeDevices)
    : screen_(screen), makeDevices_(std::move(makeDevices)), recordButton_(new kit::KVRoundedButton({}, screen))
{
    recordButton_->setObjectName("recordButton");
    recordButton_->setToolTip(QObject::tr("Voice Control"));
    recordButton_->hide();
    connect(recordButton_, &QPushButton::clicked, this, [this] { toggleRecording(); });
    updateRecordButton();
    // Lets eventFilter() see the screen's own Show event, which is when the speech manager can
    // first be made.
    screen_->installEventFilter(this);
    // The switch of the appearance settings turns voice control on and off at once.
    defaultsObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, fnd::UserDefaults::kDidChangeNotification, &screen_->defaults(), [this](const fnd::Notification& note) {
            // The notification comes for any key of these defaults; a missing key reads as an
            // empty string and is ignored like the other settings.
            if (note.userInfo.value("key", std::string()) == kEnabledKey) adjustRecordBtnVisibility();
        });
}

ChartScreenVoice::~ChartScreenVoice()
{
    // The observer's function captures this, so it is removed first: a change of the defaults
    // during the teardown must not reach a half-destroyed object.
    fnd::NotificationCenter::defaultCenter().removeObserver(defaultsObserver_);
    // The manager closes the microphone and cancels its task before the devices go.
    speechMgr_.reset();
}

void ChartScreenVoice::setDeviceMaker(DeviceMaker makeDevices)
{
    // The present manager still works with devices from the former maker. It is released here, and
    // adjustRecordBtnVisibility() makes a new one from the new maker if voice control is on and
    // the screen is visible.
    makeDevices_ = std::move(makeDevices);
    releaseSpeechMgr();
    adjustRecordBtnVisibility();
}

bool ChartScreenVoice::eventFilter(QObject* watched, QEvent* event)
{
    // Qt marks a widget visible before it delivers Show, so the isVisible() test in
    // adjustRecordBtnVisibility() already passes here. The event is watched, not consumed: the
    // base class's answer lets it go on to the screen.
    if (watched == screen_ && event->type() == QEvent::Show) adjustRecordBtnVisibility();
    return QObject::eventFilter(watched, event);
}

void ChartScreenVoice::makeSpeechMgr()
{
    ChartViewController* controller = screen_->controller();
    // A manager is bound to the controller it was made with. The same controller keeps it, so
    // repeated calls don't interrupt listening; another controller means a new manager with new
    // devices.
    if (speechMgr_ && speechController_ == controller) return;
    releaseSpeechMgr();
    // Without a controller the old manager is still released above, and speechMgr_ stays null
    // until a later call finds one.
    if (!controller) return;
    // The devices must be in devices_ before the manager is made, because it receives plain
    // pointers into them and devices_ keeps the ownership.
    devices_ = makeDevices_ ? makeDevices_() : systemDevices();
    speechController_ = controller;
    speechMgr_ = std::make_unique<SpeechMgr>(controller, this, devices_.recognizer.get(), devices_.microphone.get());
}

void ChartScreenVoice::releaseSpeechMgr()
{
    // Listening is ended while the manager and both devices are still whole; after that the order
    // is manager, then devices, then the remembered controller.
    if (speechMgr_ && speechMgr_->isRecording()) speechMgr_->stopRecording();
    // The manager lets go of the recognizer and the microphone before they go.
    speechMgr_.reset();
    devices_ = {};
    speechController_ = nullptr;
}

void ChartScreenVoice::adjustRecordBtnVisibility()
{
    const bool enabled = screen_->defaults().boolForKey(kEnabledKey);
    // Made once the screen is on screen; released as soon as voice control is off.
    if (!enabled)
        releaseSpeechMgr();
    else if (screen_->isVisible())
        makeSpeechMgr();
    const ChartViewController* controller = screen_->controller();
    // These modes hide the button but leave the manager alive, so leaving the mode needs no new
    // recognizer or microphone.
    const bool suppressed =
        controller && (controller->doingLiveAdjust() || controller->viewSettingsMode() || controller->isARMode());
    // With the switch on but no manager yet, as before the screen is first shown, the button stays
    // hidden, so there is nothing to click that could not listen.
    recordButton_->setVisible(enabled && speechMgr_ && !suppressed);
    updateRecordButton();
    layoutRecordButton();
}

void ChartScreenVoice::toggleRecording()
{
    if (!speechMgr_) return;
    if (!speechMgr_->isRecording()) {
        // The lit image is set before the start call, so the button doesn't wait for isRecording()
        // to turn true. updateRecordButton() later picks the image from the real state.
        recordButton_->setImage_forState(ChartArtwork::imageNamed("MicrophoneOn.png", kImageSide));
        speechMgr_->startRecordingWithInitialSound();
    } else {
        speechMgr_->stopRecording();
    }
}

void ChartScreenVoice::layoutRecordButton()
{
    // Below the compass button and the camera button that stands under it.
    const kit::KVRoundedButton* compass = screen_->compassButton();
    const int gap = 8;
    // Two steps of button side plus gap below the compass: with the compass at y = 100 the button
    // stands at 100 + 2 * (40 + 8) = 196.
    recordButton_->setGeometry(compass->x(), compass->y() + 2 * (kButtonSide + gap), kButtonSide, kButtonSide);
    recordButton_->setBackgroundColor(kit::AppTheme::controlBackgroundColor());
    recordButton_->raise();
}

void ChartScreenVoice::updateRecordButton()
{
    const bool recording = speechMgr_ && speechMgr_->isRecording();
    recordButton_->setImage_forState(
        ChartArtwork::imageNamed(recording ? "MicrophoneOn.png" : "Microphone.png", kImageSide));
}

// Tries the name against the toolbar, menu and panel tables in turn, then against the buttons
// handled one by one. The first match decides: a known button that is missing or disabled gives
// false at once, just as an unknown name does, so the caller can't tell the two apart.
bool ChartScreenVoice::pressButton(const std::string& name)
{
    for (const auto& [button, tag] : kToolbarButtons)
        if (name == button) return Click(screen_->toolbar()->button(tag));
    for (const auto& [button, key] : kMenuScreens)
        if (name == button) return ScreenDirectory::shared().open(key, screen_);
    // The panel's function may not be set, and calling an empty std::function throws, so it is
    // tested before the call. The function may also return null, which Click() takes.
    for (const char* button : kPanelButtons)
        if (name == button) return scopePanel_.button && Click(scopePanel_.button(name));
    ChartViewController* controller = screen_->controller();
    if (name == "compassButton") return Click(screen_->compassButton());
    if (name == "homeButton") return Click(screen_->homeButton());
    if (name == "orbitModeButton") {
        // This action is called directly and not through a click, so the enabled state that
        // Click() would have checked is asked of the controller here.
        if (!controller || !controller->orbitModeButtonEnabled()) return false;
        controller->orbitModeTapped();
        return true;
    }
    if (name == "observingButton") {
        screen_->showObservingMore();
        return true;
    }
    if (name == "shareButton") {
        screen_->shareAction();
        return true;
    }
    if (name == "graphButton") {
        ChartViewController* controller = screen_->controller();
        if (!controller) return false;
        controller->showGraphView();
        return true;
    }
    return false;
}

bool ChartScreenVoice::timeFlowViewShown() const { return screen_->timeFlowView()->isShown(); }

bool ChartScreenVoice::scopePanelShown() const { return scopePanel_.shown && scopePanel_.shown(); }

bool ChartScreenVoice::goToButtonEnabled() const
{
    QAbstractButton* goTo = scopePanel_.button ? scopePanel_.button("goToButton") : nullptr;
    return goTo && goTo->isEnabled();
}

bool ChartScreenVoice::telescopeOpen() const { return scopePanel_.telescopeOpen && scopePanel_.telescopeOpen(); }

bool ChartScreenVoice::telescopeSlewing() const
{
    return scopePanel_.telescopeSlewing && scopePanel_.telescopeSlewing();
}

void ChartScreenVoice::setScopeMotionRate(int rate)
{
    if (scopePanel_.setScopeMotionRate) scopePanel_.setScopeMotionRate(rate);
}

bool ChartScreenVoice::chartScreenInFront() const
{
    // The chart screen is in front when the top screen is in its window.
    QWidget* top = kit::Utility::topMostController();
    // No top screen at all also counts as the chart screen being in front.
    return !top || top->window() == screen_->window();
}

void ChartScreenVoice::performDoneOnFrontScreen()
{
    // As the front screen's Done button: its window closes.
    QWidget* top = kit::Utility::topMostController();
    // The exact opposite of chartScreenInFront(): when the chart screen is in front nothing
    // happens, so a spoken "done" can't close the chart's own window.
    if (top && top->window() != screen_->window()) top->window()->close();
}

void ChartScreenVoice::showSearchResults(SkyObjectID* ids, int count, std::function<void()> picked)
{
    // Without a presenter the results are dropped and picked is not called. ids is passed on as
    // the caller's own array, which the presenter reorders on a pick.
    if (presentResults_) presentResults_(screen_, ids, count, std::move(picked));
}

void ChartScreenVoice::showAlert(const std::string& title, const std::string& message)
{
    kit::Utility::showAlertWithTitle_message(Localized(title.c_str()), Localized(message.c_str()));
}

void ChartScreenVoice::showMessage(const std::string& text, double seconds)
{
    if (ZenitharaAppDelegate* delegate = screen_->delegate())
        delegate->showMessage(Localized(text.c_str()).toStdString(), seconds);
    else
        screen_->showMessage({}, text, seconds);
}

void ChartScreenVoice::playInterfaceSound(const std::string& name, float volume)
{
    if (ZenitharaAppDelegate* delegate = screen_->delegate()) delegate->playInterfaceSound_volume(name, volume);
}

}  // namespace app
