// The Glimmera camera (camera presets of protocol 2000) over the GlimmeraApi library: start-up
// reads the device status at "http://<address>[:<port>]/glimmera/api/v1" and, while connected,
// the status is read again every few seconds; the device's state word becomes the camera state.
// Image stacking starts, pauses, resumes and takes snapshots through the camera resource. Every
// reply is handed to the main run loop before it touches the camera, so the camera is used from
// the main thread only.
#pragma once

#include "ConnectedCamera.h"

#include <memory>
#include <optional>
#include <string>

class GlimmeraApiClient;
class GlimmeraStatus;

namespace fnd {
class Timer;
}

namespace app {

class GlimmeraCamera : public ConnectedCamera {
public:
    static constexpr double kStatusPollSeconds = 3;

    explicit GlimmeraCamera(EquipmentSettings::Ptr preset);
    ~GlimmeraCamera() override;

    // The device's API address for a preset; none when the preset has no usable address.
    static std::optional<std::string> baseURLForPreset(const EquipmentSettings& preset);
    // The camera state of a device state word (GlimmeraDeviceState's index); 8 for none.
    static int32_t cameraStateForDeviceState(int64_t deviceState);

    bool isConnected() const override { return ConnectedCamera::isConnected(); }
    void startupShowingFeedback_callback(bool showFeedback, StartupCallback callback) override;
    void shutdown() override;
    void disconnect() override { shutdown(); }
    void beginCapture(DoneCallback done) override;
    void cancelBusyOperation(DoneCallback done) override;
    void setCameraStatusCallback(StatusCallback callback) override { statusCallback_ = std::move(callback); }
    void setCameraImageCallback(ImageCallback callback) override { imageCallback_ = std::move(callback); }
    int32_t state() const override;
    std::string nameForUI() const override;
    std::string busyStatusForUI() const override;
    bool canResumeCapture() const override;
    bool canAstrometrySolve() const override { return false; }
    bool respondsTo(Optional operation) const override;
    void pauseCapture(DoneCallback done) override;
    void resumeCapture(DoneCallback done) override;
    void takeSnapshot(DoneCallback done) override;

    // Reads the status now; the completion runs on the main loop with the error, if any.
    void refreshStatus(std::function<void(const fnd::Error* error)> completion = {});
    const std::shared_ptr<GlimmeraStatus>& lastStatus() const { return status_; }

private:
    std::weak_ptr<GlimmeraCamera> weakSelf();
    void applyStatus(std::shared_ptr<GlimmeraStatus> status);
    // After a capture command: the done callback, then a fresh status.
    DoneCallback thenRefresh(DoneCallback done);

    std::shared_ptr<GlimmeraApiClient> client_;
    std::shared_ptr<GlimmeraStatus> status_;
    std::shared_ptr<fnd::Timer> pollTimer_;
    bool starting_ = false;
    StatusCallback statusCallback_;
    ImageCallback imageCallback_;
};

}  // namespace app
