// The camera strip against the scripted smart telescope on 127.0.0.1: the focuser panel reading
// the limits, position and task state the telescope reports and refreshing on its focuser
// notifications, and the strip's values reaching the telescope as commands and the user defaults
// as stored settings.
#include "AdvancedCameraSettings.h"
#include "CameraSettingsReceiver.h"
#include "HalcyonMessageListeners.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVLabel.h"
#include "KVTextField.h"
#include "QtTestApplication.h"
#include "RecordingHaptics.h"
#include "ScriptedSmartTelescope.h"
#include "VisibleAlert.h"

#include "CTelescope.h"
#include "HalcyonClient.h"
#include "HalcyonJson.h"
#include "LocationDatabase.h"
#include "RunLoop.h"
#include "TelescopeResults.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using nlohmann::json;

namespace {

using Haptic = kit::TapticEngine::Notification::NotificationType;

// Records what the panel hands to its delegate, in call order, so a test can check the latest
// report with back() and, with size(), that a refused value added nothing.
struct FocusReports : app::FocusOptionsDelegate {
    void runAutofocusButtonTapped(int position) override { autofocus.push_back(position); }
    void focusValueUpdated(int position) override { positions.push_back(position); }
    void backFromFocusOptions() override {}
    std::vector<int> positions, autofocus;
};

// Builds a message in the telescope's envelope. The type matters to the tests: the panel refreshes
// on a "Notification" from the focuser, while a "Response" only answers a command.
json Notice(const char* device, const char* command, json members, const char* type = "Notification")
{
    // update() overwrites keys that are already present, so the envelope wins over a member of the
    // same name.
    members.update({{"Source", device}, {"Command", command}, {"Type", type}, {"Destination", "HalcyonMobileApp"}});
    return members;
}

// Commands numbered above this get the focuser's limits in their reply; earlier ones an empty reply.
std::atomic<int> limitsFromSequence{0};

// The smart telescope: every command is answered with ErrorCode 0; the task controller reports
// idle and the focuser its limits 2000 to 30000.
void Answer(ScriptedSmartTelescope& peer, const json& command)
{
    // value() throws on JSON that is not an object, so anything else is dropped without a reply.
    if (!command.is_object()) return;
    const std::string device = command.value("Destination", ""), name = command.value("Command", "");
    // The reply echoes the command's SequenceID, or 0 if it has none. Commands not singled out
    // below get just this plain success.
    json reply = Notice(device.c_str(), name.c_str(),
                        {{"ErrorCode", 0}, {"SequenceID", command.value("SequenceID", 0)}}, "Response");
    if (device == "TaskController" && name == "GetStatus") reply.update({{"State", "IDLE"}, {"IsReady", true}});
    // The comparison is strict: with the threshold at 7, command 7 gets the empty reply and
    // command 8 the limits. At the usual threshold of 0 every positive number gets them, but a
    // command without a SequenceID does not.
    if (device == "Focuser" && name == "GetPositionLimits" && command.value("SequenceID", 0) > limitsFromSequence)
        reply.update({{"Min", 2000}, {"Max", 30000}});
    peer.sendMessage(reply);
}

// Joins a scripted peer, a telescope client and the shared listeners for each test. Cache, user
// defaults, listeners and the limits threshold belong to the whole process, so SetUp and TearDown
// must reset them or one test's state would leak into the next.
class CameraCommands : public ::testing::Test {
protected:
    // The Qt application comes first because the tests create widgets. The script is set before
    // anything connects, so a test can still replace it as long as it does so before open().
    void SetUp() override
    {
        appfixture::QtTestApplication();
        HalcyonClearCache();
        // Stored settings outlive a test. A snapshot mode left on would turn the +100 step into
        // +1000, and a left exposure would shift the 11 that StripValuesAreStoredAndSent expects
        // after one step up.
        for (const char* key :
             {"KeyHalcyonUseManualImaging", "KeyHalcyonSnapShotMode",
              "Camera:GetCaptureParameters:ManualExposureTimeValue",
              "Camera:GetCaptureParameters:ManualExposureTimeUnits", "Camera:GetCaptureParameters:ManualISO"})
            fnd::UserDefaults::standard().removeObjectForKey(key);
        InitLocationDatabase(false);
        peer.setScript(Answer);
        telescope.scopeId = 92;
        telescope.protocolId = 92;
        telescope.setHost("127.0.0.1", peer.port());
        telescope.webSocketURL = peer.url();
        app::HalcyonMessageListeners::shared().attachTo(&telescope);
    }
    // The order matters: the connection is closed and the listeners detached before the loops are
    // drained, and the cache is cleared last, so that work still queued cannot refill it for the
    // next test. TakeAlert discards an alert the test left behind.
    void TearDown() override
    {
        limitsFromSequence = 0;
        telescope.close();
        app::HalcyonMessageListeners::shared().attachTo(nullptr);
        fnd::RunLoop::main().runUntilIdle();
        QApplication::processEvents();
        alerttest::TakeAlert();
        HalcyonClearCache();
    }

    // Returns once the task status is cached and the peer has seen a limits request. Without the
    // second wait, a test that counts limits requests could take its starting count before the
    // opening's own request arrives. A failed ASSERT leaves this helper only, not the calling
    // test.
    void open()
    {
        ASSERT_EQ(telescope.open(nullptr, nullptr), ScopeSuccess);
        ASSERT_TRUE(settle([] { return HalcyonCacheLookup("TaskController", "GetStatus").is_object(); }));
        // The status refresh of an opening asks for the focuser's limits too.
        ASSERT_TRUE(settle([this] { return !received("GetPositionLimits").empty(); }));
    }
    // Runs the main loop until the condition holds (the time-out bounds a failure only).
    bool settle(const std::function<bool()>& condition) { return fnd::RunLoop::main().runUntil(condition, 20); }
    // Sends a message and waits until the main loop has handed it to the listeners.
    void deliver(const json& message)
    {
        // A listener that counts only the message being delivered, compared as whole text, so that
        // other traffic arriving meanwhile does not end the wait early.
        struct Probe : app::HalcyonMessageListener {
            void halcyonListenerHandleMessageWithType_source_command_jsonMessageAsString(
                int, int, int, const std::string& text) override
            {
                if (text == expected) ++heard;
            }
            std::string expected;
            int heard = 0;
        } probe;
        probe.expected = HalcyonJsonText(message);
        // Registered before sending, or the message could be handed out before the probe listens.
        app::HalcyonMessageListeners::shared().addListener(&probe);
        peer.sendMessage(message);
        // EXPECT rather than ASSERT: an early return on a time-out would skip the removal below
        // and leave the listeners with a pointer to a dead local.
        EXPECT_TRUE(settle([&] { return probe.heard > 0; }));
        app::HalcyonMessageListeners::shared().removeListener(&probe);
    }
    // The commands received with that name, parsed.
    std::vector<json> received(const std::string& name) const
    {
        // Parses the peer's whole record afresh on each call, so a condition given to settle()
        // sees new commands. Text that is not JSON yields a discarded value instead of an
        // exception, and the is_object() test skips it.
        std::vector<json> found;
        for (const std::string& text : peer.received()) {
            json command = json::parse(text, nullptr, false);
            if (command.is_object() && command.value("Command", "") == name) found.push_back(command);
        }
        return found;
    }

    // Declared before the telescope and so destroyed after it: the client never outlives the
    // server it talks to.
    ScriptedSmartTelescope peer;
    CTelescope telescope;
    imagingtest::RecordingHaptics haptics;
    // The settings store the strip is handed: the process's own.
    fnd::UserDefaults& store = fnd::UserDefaults::standard();
};

// With nothing cached the panel works on the default limits, keeps its first titles and refuses
// the manual dialog as busy.
TEST_F(CameraCommands, FocuserWithNothingCachedUsesTheDefaults)
{
    // This test never calls open(), so the cache stays as empty as SetUp left it.
    app::HalcyonMessageListeners::shared().attachTo(nullptr);
    app::FocusOptions panel(store, 1000);
    EXPECT_EQ(panel.focuserMinimum(), 1000);
    EXPECT_EQ(panel.focuserMaximum(), 35000);
    EXPECT_EQ(panel.focuserPositionLabel()->text(), "Focuser Position");
    EXPECT_EQ(panel.increaseRoughButton()->text(), "+100");
    // The refusal is shown by way of the loops, so both are run before the alert is taken.
    panel.currentFocuserValueTapped();
    fnd::RunLoop::main().runUntilIdle();
    QApplication::processEvents();
    const auto alert = alerttest::TakeAlert();
    EXPECT_EQ(alert.first, "Halcyon is busy");
    EXPECT_EQ(alert.second, "Focus cannot be set unless Halcyon is idle.");
    panel.updateUI();
    EXPECT_FALSE(panel.increaseFineButton()->isEnabled()) << "no task status cached counts as busy";
}

// The panel asks for the limits when it is made; the reply is a response and takes effect at the
// next focuser notification, which also shows the reported position. Steps past the maximum are
// held at it with the error haptic.
TEST_F(CameraCommands, FocuserFollowsTheTelescopesNotifications)
{
    // Higher than the sequence numbers reached here, so the limits requests of the opening get
    // empty replies and the panel starts without cached limits.
    limitsFromSequence = 1 << 30;
    open();
    const size_t limitRequests = received("GetPositionLimits").size();
    // From here on newer commands get the limits. This must come before the panel is made, because
    // its constructor sends the request that is to be answered.
    limitsFromSequence = HalcyonSequenceCounter().load();
    FocusReports reports;
    app::FocusOptions panel(store, 1000);
    panel.setDelegate(&reports);
    EXPECT_EQ(panel.focuserMaximum(), 35000) << "the limits request has not been answered yet";
    // Waits for "Min" and not just for an entry, since the empty reply to the opening's request
    // may be cached already.
    ASSERT_TRUE(settle([] { return HalcyonCacheLookup("Focuser", "GetPositionLimits").contains("Min"); }));
    EXPECT_EQ(received("GetPositionLimits").size(), limitRequests + 1);

    // The limits are cached by now, yet the maximum stays at 35000: neither a filled cache nor a
    // focuser response is enough to refresh the panel.
    deliver(Notice("Focuser", "GetStatus", {{"Position", 100}}, "Response"));
    EXPECT_EQ(panel.value(), 1000) << "a response does not refresh the panel";
    EXPECT_EQ(panel.focuserMaximum(), 35000);
    deliver(Notice("Mount", "GetStatus", {{"IsTracking", true}}));
    EXPECT_EQ(panel.value(), 1000) << "nor does another device's notification";

    deliver(Notice("Focuser", "GetStatus", {{"Position", 29950}}));
    EXPECT_EQ(panel.value(), 29950);
    EXPECT_EQ(panel.focusValueLabel()->text(), "29950");
    EXPECT_EQ(panel.focuserMaximum(), 30000);
    EXPECT_TRUE(panel.increaseRoughButton()->isEnabled());
    // 29950 + 100 would be 30050, so 30000 is reported with the error haptic. The fine step then
    // counts from the reported 29950 again and gives 29960; counted from 30000 it would have been
    // held at the maximum.
    QTest::mouseClick(panel.increaseRoughButton(), Qt::LeftButton);
    EXPECT_EQ(reports.positions.back(), 30000);
    EXPECT_EQ(haptics.last(), int(Haptic::error));
    QTest::mouseClick(panel.increaseFineButton(), Qt::LeftButton);
    EXPECT_EQ(reports.positions.back(), 29960);
    EXPECT_EQ(haptics.last(), int(Haptic::success));
    EXPECT_EQ(panel.value(), 29950) << "the panel shows what the focuser reports, not what it asked for";
}

// The default limits of 1000 and 35000 with the telescope idle: +100 at 34950 gives 35000 with
// the error haptic, +10 gives 34960 with success. The manual dialog refuses 500 and reports 20000.
TEST_F(CameraCommands, FocuserStepsAndManualPositionOnTheDefaultLimits)
{
    // Limits requests get no reply at all here, so the defaults stay in force. open() still
    // succeeds, as it waits for the request to be received and not for its answer.
    peer.setScript([](ScriptedSmartTelescope& p, const json& command) {
        if (command.value("Command", "") != "GetPositionLimits") Answer(p, command);
    });
    open();
    FocusReports reports;
    app::FocusOptions panel(store, 34950);
    panel.setDelegate(&reports);
    // The idle state goes first, because the focuser notification after it is what refreshes the
    // panel and lets the step buttons be clicked.
    deliver(Notice("TaskController", "GetStatus", {{"State", "IDLE"}}));
    // A notification without a "Position" refreshes the panel but leaves its value at 34950.
    deliver(Notice("Focuser", "GetStatus", {{"IsMoveToOver", true}}));
    EXPECT_EQ(panel.value(), 34950);
    EXPECT_EQ(panel.focuserMinimum(), 1000);
    EXPECT_EQ(panel.focuserMaximum(), 35000);
    QTest::mouseClick(panel.increaseRoughButton(), Qt::LeftButton);
    EXPECT_EQ(reports.positions, std::vector<int>{35000});
    EXPECT_EQ(haptics.last(), int(Haptic::error));
    QTest::mouseClick(panel.increaseFineButton(), Qt::LeftButton);
    EXPECT_EQ(reports.positions.back(), 34960);
    EXPECT_EQ(haptics.last(), int(Haptic::success));

    panel.setFocuserFromText("500");
    // The two reports are those of the clicks above; 500 lies below the minimum of 1000 and adds
    // none.
    EXPECT_EQ(reports.positions.size(), 2u) << "outside the limits nothing is reported";
    EXPECT_EQ(haptics.last(), int(Haptic::error));

    panel.currentFocuserValueTapped();
    fnd::RunLoop::main().runUntilIdle();
    QApplication::processEvents();
    kit::KVAlertController* dialog = nullptr;
    // The dialog is not returned by the call, so it is looked for among all widgets; hidden alert
    // controllers are passed over.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(widget); alert && alert->isVisible()) dialog = alert;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Manually Set Focuser?");
    EXPECT_TRUE(dialog->informativeText().contains("[ 1000 and 35000 ]")) << dialog->informativeText().toStdString();
    auto* field = dialog->findChild<kit::KVTextField*>("FocusValueField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "34950");
    field->setText("20000");
    // The button is found by its text, so the test does not depend on the order of the buttons.
    // The loop then runs before the report is checked.
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == "Set Focuser") QTest::mouseClick(button, Qt::LeftButton);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(reports.positions.back(), 20000);
    EXPECT_EQ(haptics.last(), int(Haptic::success));
}

// Focusing (task state 9) shows "Focusing..." and disables the steps and autofocus; snapshot mode
// makes the steps 100 and 1000.
TEST_F(CameraCommands, FocuserWhileFocusingAndInSnapShotMode)
{
    open();
    app::FocusOptions panel(store, 5000);
    // A task controller notice alone does not refresh the panel, so each change of state is
    // followed by a focuser notification before the controls are checked.
    deliver(Notice("TaskController", "GetStatus", {{"State", "FOCUSING"}}));
    deliver(Notice("Focuser", "GetStatus", {{"Position", 5000}}));
    EXPECT_EQ(panel.focuserPositionLabel()->text(), "Focusing...");
    for (QWidget* control :
         {static_cast<QWidget*>(panel.increaseFineButton()), static_cast<QWidget*>(panel.reduceRoughButton()),
          static_cast<QWidget*>(panel.runAutofocusLabel())})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(panel.reduceRoughButton()->text(), "-100");
    EXPECT_EQ(panel.increaseFineButton()->text(), "+10");

    // Writes to the process's own defaults, so the mode lasts beyond this test until the next
    // SetUp removes its key.
    app::SnapShotModeOptions::enableSnapShotMode(store);
    deliver(Notice("TaskController", "GetStatus", {{"State", "IDLE"}}));
    deliver(Notice("Focuser", "GetStatus", {{"Position", 5000}}));
    EXPECT_EQ(panel.focuserPositionLabel()->text(), "Focuser Position");
    EXPECT_TRUE(panel.runAutofocusLabel()->isEnabled());
    EXPECT_EQ(panel.reduceRoughButton()->text(), "-1000");
    EXPECT_EQ(panel.reduceFineButton()->text(), "-100");
    EXPECT_EQ(panel.increaseFineButton()->text(), "+100");
    EXPECT_EQ(panel.increaseRoughButton()->text(), "+1000");
}

// The strip with its receiver: manual mode, an ISO and an exposure are stored and sent as the
// capture parameters; autofocus and a focuser step send their commands.
TEST_F(CameraCommands, StripValuesAreStoredAndSent)
{
    open();
    // Delivered before the strip is made; the ISO of 1000 picked below lies within these bounds.
    json camera = Notice("Camera", "GetCameraInfo", {{"MinIso", 100}, {"MaxIso", 6400}}, "Response");
    deliver(camera);
    QWidget window;
    window.resize(480, 64);
    // The window owns the strip as its Qt parent and deletes it, so there is no delete here.
    auto* host = new app::AdvancedCameraSettings(store, &window);
    host->setGeometry(0, 0, 480, 64);
    auto receiver = std::make_shared<app::CameraSettingsReceiver>(store);
    host->setDelegate(receiver);
    // Lets a change of panel run its course, then carries out pending deleteLater() calls. Those
    // wait for an event loop, which this test does not run, so they are flushed by hand.
    auto slide = [] {
        fnd::RunLoop::main().runFor(0.3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    QTest::mouseClick(host->existingCameraSettingsBar()->autoButton(), Qt::LeftButton);
    EXPECT_TRUE(app::AdvancedCameraSettings::isManualImagingMode(store));
    // Each setting changed sends one more SetCaptureParameters, so the counts 1, 2 and 3 and the
    // indexes 0, 1 and 2 follow the order of the steps in this test.
    ASSERT_TRUE(settle([this] { return received("SetCaptureParameters").size() == 1; }));
    EXPECT_EQ(received("SetCaptureParameters")[0]["UseManualImaging"], true);
    EXPECT_EQ(received("SetCaptureParameters")[0]["Destination"], "Camera");

    host->displayISOOptions();
    slide();
    QMenu* menu = host->existingISOSettings()->isoValueButton()->menu();
    ASSERT_NE(menu, nullptr);
    // Triggering the action picks the entry without opening the menu. The stored value is checked
    // at once, while the command needs the loop to reach the peer.
    for (QAction* action : menu->actions())
        if (action->text() == "1000") action->trigger();
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("Camera:GetCaptureParameters:ManualISO"), 1000);
    ASSERT_TRUE(settle([this] { return received("SetCaptureParameters").size() == 2; }));
    EXPECT_EQ(received("SetCaptureParameters")[1]["ManualISO"], 1000);
    host->backFromISOSettings();
    slide();

    host->displayExposureOptions();
    slide();
    QTest::mouseClick(host->existingExposureSettings()->increaseButton(), Qt::LeftButton);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("Camera:GetCaptureParameters:ManualExposureTimeValue"), 11);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("Camera:GetCaptureParameters:ManualExposureTimeUnits"), 2);
    ASSERT_TRUE(settle([this] { return received("SetCaptureParameters").size() == 3; }));
    const json exposure = received("SetCaptureParameters")[2];
    EXPECT_EQ(exposure["ManualExposureTimeValue"], 11);
    EXPECT_EQ(exposure["ManualExposureTimeUnits"], 2);
    // With units of 2 the exposure time sent equals the value: 11 gives 11.0.
    EXPECT_EQ(exposure["ManualExposureTime"], 11.0);
    host->backFromExposureSettings();
    slide();

    // The idle state is cached before the focus panel opens, since without it the panel counts as
    // busy and its buttons are disabled.
    deliver(Notice("TaskController", "GetStatus", {{"State", "IDLE"}}));
    host->displayFocusOptions();
    slide();
    app::FocusOptions* focus = host->existingFocusOptions();
    ASSERT_NE(focus, nullptr);
    deliver(Notice("Focuser", "GetStatus", {{"Position", 12000}}));
    QTest::mouseClick(focus->increaseRoughButton(), Qt::LeftButton);
    QTest::mouseClick(focus->runAutofocusLabel(), Qt::LeftButton);
    // Both commands are awaited together, so the order in which they arrive does not matter.
    ASSERT_TRUE(settle([this] { return !received("MoveTo").empty() && !received("RunInfinityAutoFocus").empty(); }));
    EXPECT_EQ(received("MoveTo")[0]["Position"], 12100);
    EXPECT_EQ(received("MoveTo")[0]["Destination"], "Focuser");
    EXPECT_EQ(received("RunInfinityAutoFocus")[0]["Destination"], "TaskController");
    // No notification has reported 12100, only 12000: the strip keeps the position that was asked
    // for, unlike the panel, which waits for the focuser's report.
    EXPECT_EQ(host->focusValue(), 12100);
}

}  // namespace
