// The camera connection: the session's life cycle with the Glimmera camera against the device
// library's fake device on 127.0.0.1 (connect, status texts, disconnects, a second preset, a
// refusing device), and the interface's view of the camera's state on the run loop's virtual
// clock.
#include <CameraSession.h>
#include <GlimmeraCamera.h>

#include "FakeDevice.h"

#include <RunLoop.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::ConnectedCamera;

// Builds the JSON body the fake device returns for GET /status. Only the state word and
// canResumeStack vary, so a difference between two tests' results comes from these two values. The
// word is pasted in unescaped and must hold no quote or backslash.
std::string StatusReply(const char* state, bool canResume)
{
    // With "CALIBRATING" and false the text begins {"state": "CALIBRATING", "camera":
    // {"canResumeStack": false. The leading std::string makes each + a concatenation, since two
    // literals can't be added.
    return std::string(R"({"state": ")") + state + R"(", "camera": {"canResumeStack": )" +
           (canResume ? "true" : "false") +
           R"(, "subExposureTime": 10, "totalAccumulatedTime": 120.5, "currentTemp": -4.5, "gain": "LOW",
               "validTemps": [0, -5, -10], "validExposureTimes": [1, 2, 5]},
               "display": {"brightness": 80, "mode": "MONOCHROME"},
               "astrometry": {"timestamp": 1700000000}})";
}

// Writes each callback down as a word, in order of arrival. The list is never cleared, so it
// serves both as the exact sequence to compare and as a running count to wait on.
struct Heard : app::CameraConnectionListener {
    void cameraConnectionOpening() override { steps.push_back("opening"); }
    void cameraConnectionOpened() override { steps.push_back("opened"); }
    void cameraConnectionFailedWithError(const fnd::Error& error) override
    {
        steps.push_back("failed");
        lastError = error.description();
    }
    void cameraConnectionClosed(bool backgroundOnly) override
    {
        steps.push_back(backgroundOnly ? "closed for the background" : "closed");
    }
    std::vector<std::string> steps;
    std::string lastError;
};

// Joins a session, a scripted device and a recording listener. The device needs its /status reply
// set before a test connects, and results arrive only while the main run loop runs.
class CameraSession : public ::testing::Test {
protected:
    CameraSession()
    {
        // With virtual time the ten-second wait tested below costs no real seconds.
        fnd::RunLoop::main().useVirtualClock();
        preset = glimmeraPreset(device, "Glimmera");
        session.setAlertPresenter([this](const app::SessionAlert& a) { alerts.push_back(a); });
        session.addCameraConnectionListener(&heard);
    }

    // Takes the device as a parameter so that a test with two devices can make a preset for each.
    static app::EquipmentSettings::Ptr glimmeraPreset(const FakeDevice& at, const std::string& name)
    {
        auto p = app::EquipmentSettings::createDefaultEquipmentSettings();
        p->initForGlimmera();
        p->setName(name);
        p->setDeviceCommIPAddress("127.0.0.1");
        p->setDeviceCommPortNum(std::stoi(at.baseURL().substr(at.baseURL().rfind(':') + 1)));
        return p;
    }

    // Runs the main loop until the listeners have heard that many steps.
    bool heardSteps(size_t count)
    {
        // The count covers the whole test, not just the steps since the last call, and a count
        // already reached succeeds at once. Extra steps pass too, so tests that care compare the
        // full list afterwards.
        return fnd::RunLoop::main().runUntil([&] { return heard.steps.size() >= count; }, 20);
    }

    FakeDevice device;
    app::EquipmentSettings::Ptr preset;
    // The session asks for the preset through this function, so assigning another one to the
    // member is enough to make the next connect use it.
    app::CameraSession session{[this] { return preset; }};
    Heard heard;
    std::vector<app::SessionAlert> alerts;
};

TEST_F(CameraSession, ConnectsShowsItsStatusAndDisconnects)
{
    device.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_PAUSED", true)});
    // A nonzero value, so that the checks below can tell a background disconnect, which keeps it,
    // from a full one, which resets it to 0.
    session.setPlateSolveFocalLengthForSession(400);
    session.connectToCameraShowingFeedback(true);
    auto camera = std::dynamic_pointer_cast<app::GlimmeraCamera>(session.pCameraConnection());
    ASSERT_NE(camera, nullptr) << "the factory makes the Glimmera camera for its preset";
    // Checked before the run loop has run, while the device's reply can't have been handled yet.
    EXPECT_EQ(camera->statusStringForCameraState(camera->stateForUI()), "Connecting...");
    ASSERT_TRUE(heardSteps(2));
    EXPECT_EQ(heard.steps, (std::vector<std::string>{"opening", "opened"})) << heard.lastError;
    EXPECT_TRUE(camera->isConnected());
    EXPECT_EQ(device.lastRequest().path, "/status");
    EXPECT_EQ(camera->state(), ConnectedCamera::kIdle);
    EXPECT_EQ(camera->statusStringForCameraState(camera->stateForUI()), "Image Stacking Paused");
    EXPECT_TRUE(camera->cameraAllowsPauseResume());
    EXPECT_TRUE(camera->cameraAllowsSnapshot());
    EXPECT_FALSE(camera->cameraAllowsStop());

    // Connecting again to the connected preset does nothing.
    const size_t requests = device.requests().size();
    // Running the loop until idle gives a wrongly started second connection the chance to show up
    // as a new step or request.
    session.connectToCamera();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(session.pCameraConnection(), camera);
    EXPECT_EQ(heard.steps.size(), 2u);
    EXPECT_EQ(device.requests().size(), requests);

    session.disconnectCameraForBackgroundModeOnly(true);
    EXPECT_DOUBLE_EQ(session.plateSolveFocalLengthForSession(), 400);
    EXPECT_FALSE(camera->isConnected());
    session.reconnectCameraAfterBackgrounding();
    // Two steps from the first connection, one for the background close and two for reopening make
    // five.
    ASSERT_TRUE(heardSteps(5));
    EXPECT_EQ(session.pCameraConnection(), camera) << "the same preset reuses its connection";
    session.disconnectCamera();
    EXPECT_DOUBLE_EQ(session.plateSolveFocalLengthForSession(), 0);
    EXPECT_EQ(heard.steps, (std::vector<std::string>{"opening", "opened", "closed for the background", "opening",
                                                     "opened", "closed"}));
    EXPECT_EQ(camera->statusStringForCameraState(camera->stateForUI()), "Not Connected");
    EXPECT_TRUE(alerts.empty());
}

// A camera that cannot resume is ready to start stacking; the device's other states read as the
// interface names them.
TEST_F(CameraSession, StatusTextsOfTheDevicesStates)
{
    // Each row holds the state word the device sends, its resume flag and the text expected for
    // the pair. The flag matters: a paused stack reads as ready to start when it can't be resumed.
    const struct {
        const char* word;
        bool canResume;
        const char* text;
    } cases[] = {
        {"IMAGE_STACK_PAUSED", false, "Ready to start Image Stacking"},
        {"ASTRO_CAMERA_MODE", true, "Image Stacking Paused"},
        {"IMAGE_STACK_RUNNING", false, "Imaging..."},
        {"CALIBRATING", false, "Calibrating..."},
        {"ASTROMETRY_SOLVING", false, "Solving star field... this may take a few seconds."},
        {"INITIALIZING", false, "Initializing..."},
        {"ADJUSTING_CAMERA_TEMP", false, "Adjusting the camera's temperature..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        device.reply("GET", "/status", {200, StatusReply(c.word, c.canResume)});
        // A new camera for each row, used without the session, keeps one row's state out of the
        // next.
        auto camera = std::make_shared<app::GlimmeraCamera>(preset);
        bool done = false;
        camera->startup([&](const fnd::Error* error) {
            EXPECT_EQ(error, nullptr);
            done = true;
        });
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 20));
        // Reads state() rather than stateForUI(), so the text comes from what the device reported
        // and not from an expected state.
        EXPECT_EQ(camera->statusStringForCameraState(camera->state()), c.text);
        camera->shutdown();
    }
}

// stateForUI shows the expected state while the camera still reports its previous one, for at
// most 10 seconds of the run loop's clock, and the camera's own state after that or after a change.
TEST_F(CameraSession, TheExpectedStateShowsForTenSeconds)
{
    device.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_PAUSED", false)});
    session.connectToCamera();
    ASSERT_TRUE(heardSteps(2));
    auto camera = std::dynamic_pointer_cast<app::GlimmeraCamera>(session.pCameraConnection());
    EXPECT_EQ(camera->stateForUI(), ConnectedCamera::kIdle);
    // The device still reports a paused stack, so only the wait can make the interface show
    // imaging. The text is then "Starting Imaging...", not the "Imaging..." of a reported state.
    camera->startWaitingForNextCameraState(ConnectedCamera::kImaging);
    EXPECT_EQ(camera->stateForUI(), ConnectedCamera::kImaging);
    EXPECT_EQ(camera->statusStringForCameraState(camera->stateForUI()), "Starting Imaging...");
    fnd::RunLoop::main().runFor(9.5);
    EXPECT_EQ(camera->stateForUI(), ConnectedCamera::kImaging) << "within 10 s";
    // 9.5 s and 1.0 s add up to 10.5 s, so the two checks lie on either side of the limit.
    fnd::RunLoop::main().runFor(1.0);
    EXPECT_EQ(camera->stateForUI(), ConnectedCamera::kIdle) << "after 10 s";
    EXPECT_FALSE(camera->isWaitingForNextCameraState());

    camera->startWaitingForNextCameraState(ConnectedCamera::kImaging);
    device.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_RUNNING", false)});
    bool refreshed = false;
    camera->refreshStatus([&](const fnd::Error*) { refreshed = true; });
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return refreshed; }, 20));
    // An expired wait would have fallen back to idle, so imaging with no wait pending shows that
    // the state now comes from the device.
    EXPECT_EQ(camera->stateForUI(), ConnectedCamera::kImaging);
    EXPECT_FALSE(camera->isWaitingForNextCameraState()) << "the camera's new state ends the wait";
}

// Another preset disconnects the first connection before it connects its own.
TEST_F(CameraSession, ASecondPresetDisconnectsTheFirst)
{
    FakeDevice other;
    device.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_PAUSED", false)});
    // A different state from the first device's, so kImaging below identifies the second camera.
    other.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_RUNNING", false)});
    session.connectToCamera();
    ASSERT_TRUE(heardSteps(2));
    auto first = session.pCameraConnection();
    preset = glimmeraPreset(other, "Second");
    session.connectToCamera();
    ASSERT_TRUE(heardSteps(4));
    EXPECT_FALSE(first->isConnected());
    ASSERT_NE(session.pCameraConnection(), first);
    EXPECT_TRUE(session.pCameraConnection()->isConnected());
    EXPECT_EQ(session.pCameraConnection()->state(), ConnectedCamera::kImaging);
    EXPECT_EQ(other.requests().size(), 1u);
}

// A device that refuses ends in the listeners' failure and, with feedback, the "Connection Error"
// alert whose "Try Again" connects again; so does a preset no camera kind serves.
TEST_F(CameraSession, ARefusingDeviceEndsInTheConnectionErrorAlert)
{
    device.reply("GET", "/status", {503, R"({"errorCode":-1,"errorMessage":"busy"})"});
    session.connectToCameraShowingFeedback(true);
    ASSERT_TRUE(heardSteps(2));
    // Lets work queued behind the "failed" step finish before the alerts are counted.
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.steps, (std::vector<std::string>{"opening", "failed"}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Connection Error");
    EXPECT_EQ(alerts[0].message,
              "Please check your that your Glimmera is powered on and the connection settings are correct.");
    ASSERT_EQ(alerts[0].actions.size(), 2u);
    EXPECT_EQ(alerts[0].actions[0].title, "Try Again");
    EXPECT_EQ(alerts[0].actions[1].title, "Cancel");
    EXPECT_FALSE(session.pCameraConnection()->isWaitingForNextCameraState());

    device.reply("GET", "/status", {200, StatusReply("IMAGE_STACK_PAUSED", false)});
    // Calls the alert's first action as a tap would. The device must already answer well here, and
    // the two new steps bring the count to four.
    alerts[0].actions[0].handler();
    ASSERT_TRUE(heardSteps(4));
    EXPECT_EQ(heard.steps.back(), "opened");

    // Appends "closed", so a last step of "failed" below must come from the new attempt.
    session.disconnectCamera();
    auto unserved = app::EquipmentSettings::createDefaultEquipmentSettings();
    unserved->initForCorvantaHalcyon();
    preset = unserved;
    session.connectToCamera();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.steps.back(), "failed") << "a preset without a camera does not stay opening";
    EXPECT_EQ(alerts.size(), 1u) << "no alert without feedback";
}

}  // namespace
