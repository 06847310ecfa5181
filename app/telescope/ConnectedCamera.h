// The base of camera and imager connections: a device described by a camera preset that adopts
// CameraProtocol. It keeps the state the interface shows while the camera changes state: after
// the interface asks for a change it expects a state (startWaitingForNextCameraState) and shows
// that state for up to 10 seconds on the main run loop's clock, or until the camera reports a
// state of its own. It turns camera states into status texts.
#pragma once

#include "CameraProtocol.h"
#include "ConnectedDevice.h"

#include <cstdint>
#include <string>

namespace app {

class ConnectedCamera : public ConnectedDevice, public CameraProtocol {
public:
    // Camera states.
    enum : int32_t {
        kConnecting = 0,
        kInitializing = 1,
        kIdle = 2,
        kImaging = 3,
        kCalibrating = 4,
        kSolving = 5,
        kBusy = 6,
        kBusyOther = 7,
        kNoState = 8,
    };
    static constexpr double kWaitForNextStateSeconds = 10;

    explicit ConnectedCamera(EquipmentSettings::Ptr preset);

    void startWaitingForNextCameraState(int32_t state);
    void stopWaitingForNextCameraState();
    bool isWaitingForNextCameraState() const { return waitForNextCameraStateTimeout_ > 0; }
    // The camera's state, or the expected one while the camera still reports its previous state
    // and the wait has not run out.
    int32_t stateForUI();
    std::string statusStringForCameraState(int32_t state) const;

    bool cameraCanResume() const { return canResumeCapture(); }
    bool cameraAllowsPauseResume() const
    {
        return respondsTo(Optional::pauseCapture) && respondsTo(Optional::resumeCapture);
    }
    bool cameraAllowsStop() const { return respondsTo(Optional::endCapture) && respondsTo(Optional::cancelCapture); }
    bool cameraAllowsSnapshot() const { return respondsTo(Optional::takeSnapshot); }
    bool cameraAllowsSolve() const { return canAstrometrySolve(); }

    // The connection's own connected flag: the device's.
    bool isConnected() const override { return ConnectedDevice::isConnected(); }
    // Starts the camera without feedback.
    void startup(StartupCallback callback) { startupShowingFeedback_callback(false, std::move(callback)); }

    int32_t prevCameraState() const { return prevCameraState_; }
    void setPrevCameraState(int32_t state) { prevCameraState_ = state; }
    int32_t nextCameraState() const { return nextCameraState_; }
    void setNextCameraState(int32_t state) { nextCameraState_ = state; }
    double waitForNextCameraStateTimeout() const { return waitForNextCameraStateTimeout_; }
    void setWaitForNextCameraStateTimeout(double seconds) { waitForNextCameraStateTimeout_ = seconds; }

private:
    int32_t prevCameraState_ = kNoState;
    int32_t nextCameraState_ = kNoState;
    double waitForNextCameraStateTimeout_ = 0;
};

}  // namespace app
