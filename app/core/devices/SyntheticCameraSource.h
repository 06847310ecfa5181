// A camera that makes its frames: a landscape of the given size whose upper part is a blue sky
// and lower part a dark brown ground, with a white mark in the top-left corner so that turned
// frames can be told apart, or the frame its owner sets. A frame is delivered on the caller's
// thread by deliverFrame(). Its night exposure is the maximum exposure its owner sets (none:
// automatic exposure only).
#pragma once

#include "CameraSource.h"

#include <vector>

namespace app {

class SyntheticCameraSource : public CameraSource {
public:
    SyntheticCameraSource(int width = 1280, int height = 720, double fieldOfView = 60);

    bool hasCamera() const override { return true; }
    double setNightExposure(bool on, float /*lensPosition*/) override
    {
        nightExposure_ = on;
        return on ? maximumExposure_ : 0;
    }
    void setMaximumExposure(double seconds) { maximumExposure_ = seconds; }
    bool nightExposure() const { return nightExposure_; }
    // Replaces the frame (rows of width x 4 bytes, back to back).
    void setPixels(const std::vector<uint8_t>& bgra);
    double fieldOfView() const override { return fov_; }
    void start(FrameHandler handler) override { handler_ = std::move(handler); }
    void stop() override { handler_ = nullptr; }
    bool running() const override { return handler_ != nullptr; }

    // Hands one frame to the running session; false when none runs.
    bool deliverFrame();
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return width_ * 4 + kRowPadding; }

    // Rows are padded, as capture buffers often are.
    static constexpr int kRowPadding = 64;
    static constexpr int kMarkSize = 16;

private:
    int width_, height_;
    double fov_;
    std::vector<uint8_t> pixels_;
    FrameHandler handler_;
    double maximumExposure_ = 0;
    bool nightExposure_ = false;
};

}  // namespace app
