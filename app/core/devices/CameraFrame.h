// The camera frame the chart draws behind the sky in camera mode: a captured BGRA frame turned
// to the screen's orientation, with each pixel's alpha worked out by the chart from its horizon
// (a grid of 10-pixel cells) and from how much the pixel looks like sky. Written by the capture
// thread and read by the render loop, both under the chart view's drawing lock.
#pragma once

#include "MotionManager.h"

#include <cstdint>
#include <vector>

class CSkyChart;

namespace app {

class CameraFrame {
public:
    static constexpr int kCellSize = 10;

    // Turns the frame (width x height pixels, rows bytesPerRow apart) for the orientation:
    // upright orientations give a height x width image. Without a horizon grid or memory the
    // frame keeps the camera's size and has no pixels.
    void process(const uint8_t* bgra, int width, int height, int bytesPerRow, DeviceOrientation orientation,
                 CSkyChart& chart, double fieldOfView);
    void clear();

    // Output position of source pixel (x, y) of a width x height frame.
    static void turnedPosition(DeviceOrientation orientation, int width, int height, int x, int y, int* ox, int* oy);

    const uint8_t* data() const { return data_.empty() ? nullptr : data_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerRow() const { return bytesPerRow_; }
    int64_t bytes() const { return bytes_; }
    double fieldOfView() const { return fov_; }

private:
    std::vector<uint8_t> data_;
    int width_ = 0, height_ = 0, bytesPerRow_ = 0;
    int64_t bytes_ = 0;
    double fov_ = 0;
};

}  // namespace app
