// The camera mode's source on the machine's own camera (Qt Multimedia). A desktop asks no
// permission, so the camera counts as authorised; its field of view is unknown (0), and the chart
// then keeps its own field.
#pragma once

#include "CameraSource.h"
#include "VideoCapture.h"

#include <memory>

namespace app {

class DeviceCameraSource : public CameraSource {
public:
    explicit DeviceCameraSource(std::unique_ptr<dev::VideoCapture> capture) : capture_(std::move(capture)) {}
    // The machine's camera, or null when it has none.
    static std::unique_ptr<DeviceCameraSource> makeForMachine();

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

private:
    std::unique_ptr<dev::VideoCapture> capture_;
};

}  // namespace app
