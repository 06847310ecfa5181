/*
 * Paints one BGRA picture at construction and hands that same buffer to the running session's
 * handler on each deliverFrame(), until setPixels() overwrites it.
 */
#include "SyntheticCameraSource.h"

#include <algorithm>

namespace app {

// pixels_ is sized through bytesPerRow(), which reads width_, so width_ has to stay declared
// before pixels_.
SyntheticCameraSource::SyntheticCameraSource(int width, int height, double fieldOfView)
    : width_(width), height_(height), fov_(fieldOfView), pixels_(size_t(bytesPerRow()) * size_t(height), 0)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Rows are stepped by the padded stride: at width 1280 row 1 starts at byte 5184, not
            // 5120.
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

void SyntheticCameraSource::setPixels(const std::vector<uint8_t>& bgra)
{
    const size_t row = size_t(width_) * 4;
    // Only whole rows are copied, so a short input leaves the lower rows unchanged and surplus
    // bytes are ignored.
    for (int y = 0; y < height_ && (size_t(y) + 1) * row <= bgra.size(); ++y)
        std::copy(bgra.begin() + std::ptrdiff_t(size_t(y) * row), bgra.begin() + std::ptrdiff_t((size_t(y) + 1) * row),
                  pixels_.begin() + std::ptrdiff_t(size_t(y) * size_t(bytesPerRow())));
}

bool SyntheticCameraSource::deliverFrame()
{
    if (!handler_) return false;
    handler_(pixels_.data(), width_, height_, bytesPerRow());
    return true;
}

}  // namespace app
