// The camera mode's source on the machine's own camera (Qt Multimedia). A desktop asks no
// permission, so the camera counts as authorised; its field of view is unknown (0), and the chart
// then keeps its own field.
#pragma once

#include "CameraSource.h"
#include "VideoCapture.h"

#include <memory>
#include <string>

namespace app {

class DeviceCameraSource : public CameraSource {
public:
    explicit DeviceCameraSource(std::unique_ptr<dev::VideoCapture> capture) : capture_(std::move(capture)) {}
    // The machine's camera, or null when it has none.
    static std::unique_ptr<DeviceCameraSource> makeForMachine();
    // A recorded video played in a loop through the same video path (demonstrations, tests).
    static std::unique_ptr<DeviceCameraSource> makeForVideoFile(const std::string& path);

    bool hasCamera() const override { return capture_ != nullptr; }
    double fieldOfView() const override { return capture_ ? capture_->fieldOfView() : 0; }
    void start(FrameHandler handler) override
    {
        if (capture_) capture_->start(std::move(handler));
    }
    void stop() override
    {
        if (capture_) capture_->stop();
    }
    bool running() const override { return capture_ && capture_->running(); }
    double setNightExposure(bool on, float lensPosition) override
    {
        return capture_ ? capture_->setNightExposure(on, lensPosition) : 0;
    }
    float iso() const override { return capture_ ? capture_->iso() : 0; }
    double frameInterval() const override { return capture_ ? capture_->frameInterval() : 1.0 / 30; }

private:
    std::unique_ptr<dev::VideoCapture> capture_;
};

}  // namespace app
