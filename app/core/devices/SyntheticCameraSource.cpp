#include "SyntheticCameraSource.h"

namespace app {

SyntheticCameraSource::SyntheticCameraSource(int width, int height, double fieldOfView)
    : width_(width), height_(height), fov_(fieldOfView), pixels_(size_t(bytesPerRow()) * size_t(height), 0)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint8_t* p = &pixels_[size_t(y) * size_t(bytesPerRow()) + size_t(x) * 4];
            const bool mark = x < kMarkSize && y < kMarkSize;
            const bool sky = y < height_ / 2;
            // Blue, green, red, alpha.
            p[0] = mark ? 255 : sky ? 220 : 30;
            p[1] = mark ? 255 : sky ? 150 : 50;
            p[2] = mark ? 255 : sky ? 90 : 70;
            p[3] = 255;
        }
}

bool SyntheticCameraSource::deliverFrame()
{
    if (!handler_) return false;
    handler_(pixels_.data(), width_, height_, bytesPerRow());
    return true;
}

}  // namespace app
