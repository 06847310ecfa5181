/*
 * Lays the state the interface expects over the state the camera reports, and words the result for
 * the user.
 */
#include "ConnectedCamera.h"

#include <RunLoop.h>

namespace app {

ConnectedCamera::ConnectedCamera(EquipmentSettings::Ptr preset) : ConnectedDevice(std::move(preset)) {}

void ConnectedCamera::startWaitingForNextCameraState(int32_t state)
{
    nextCameraState_ = state;
    // A deadline, not a duration: asked for at 100 seconds, the wait ends at 110. Zero means no
    // wait.
    waitForNextCameraStateTimeout_ = fnd::RunLoop::main().now() + kWaitForNextStateSeconds;
}

void ConnectedCamera::stopWaitingForNextCameraState()
{
    waitForNextCameraStateTimeout_ = 0;
    nextCameraState_ = kNoState;
}

int32_t ConnectedCamera::stateForUI()
{
    const int32_t s = state();
    // While the reported state stands still, the expected one is shown until the deadline. Any
    // change ends the wait, even a change to a state other than the expected one.
    if (s == prevCameraState_) {
        if (waitForNextCameraStateTimeout_ < fnd::RunLoop::main().now())
            stopWaitingForNextCameraState();
        else if (nextCameraState_ != kNoState)
            return nextCameraState_;
    } else {
        stopWaitingForNextCameraState();
        prevCameraState_ = s;
    }
    return s;
}

std::string ConnectedCamera::statusStringForCameraState(int32_t s) const
{
    // Tested before isConnected(), since a device that is still connecting would otherwise read as
    // not connected.
    if (s == kConnecting || nextCameraState_ == kConnecting) return "Connecting...";
    if (!isConnected()) return "Not Connected";
    if (s == kInitializing) return "Initializing...";
    if (nextCameraState_ == kCalibrating) return "Starting Calibration...";
    if (nextCameraState_ == kImaging) return "Starting Imaging...";
    if (nextCameraState_ == kInitializing) return "Initializing...";
    switch (s) {
    case kIdle: return cameraCanResume() ? "Image Stacking Paused" : "Ready to start Image Stacking";
    case kImaging: return "Imaging...";
    case kCalibrating: return "Calibrating...";
    case kSolving: return "Solving star field... this may take a few seconds.";
    case kBusy:
    case kBusyOther: return busyStatusForUI();
    default: return {};
    }
}

}  // namespace app
