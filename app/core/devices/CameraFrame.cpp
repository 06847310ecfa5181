/*
 * Turns each camera frame to the screen's orientation while copying it, and asks the chart for the
 * alpha of each output pixel. process() empties the old image first, then has the chart build its
 * horizon mask, because the per-pixel alpha calls that follow rely on that mask. If the mask or
 * the memory fails, data_ stays empty and data() gives null.
 */
#include "CameraFrame.h"

#include "CSkyChart.h"

#include <new>

namespace app {

namespace {
bool Upright(DeviceOrientation o)
{
    return o == DeviceOrientation::kPortrait || o == DeviceOrientation::kPortraitUpsideDown;
}
}  // namespace

void CameraFrame::turnedPosition(DeviceOrientation orientation, int width, int height, int x, int y, int* ox, int* oy)
{
    switch (orientation) {
    // In a 4 x 3 portrait frame, source pixel (0, 0) goes to (2, 0) and (3, 0) goes to (2, 3).
    case DeviceOrientation::kPortrait: *ox = height - 1 - y, *oy = x; break;
    case DeviceOrientation::kPortraitUpsideDown: *ox = y, *oy = width - 1 - x; break;
    case DeviceOrientation::kLandscapeRight: *ox = width - 1 - x, *oy = height - 1 - y; break;
    default: *ox = x, *oy = y; break;
    }
}

void CameraFrame::process(const uint8_t* bgra, int width, int height, int bytesPerRow, DeviceOrientation orientation,
                          CSkyChart& chart, double fieldOfView)
{
    width_ = width;
    height_ = height;
    bytesPerRow_ = bytesPerRow;
    bytes_ = int64_t(bytesPerRow) * height;
    data_.clear();
    const bool upright = Upright(orientation);
    const int outWidth = upright ? height : width, outHeight = upright ? width : height;
    // The extra column and row close the last cell: 480 pixels give 49 columns, so pixel 479, at
    // 47.9, lies between columns 47 and 48.
    if (bgra && width > 0 && height > 0 &&
        chart.buildHorizonMask(outWidth / kCellSize + 1, outHeight / kCellSize + 1)) {
        try {
            data_.assign(size_t(outWidth) * size_t(outHeight) * 4, 0);
        } catch (const std::bad_alloc&) {
            data_.clear();
        }
    }
    if (!data_.empty()) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = bgra + size_t(y) * size_t(bytesPerRow);
            for (int x = 0; x < width; ++x) {
                int ox, oy;
                turnedPosition(orientation, width, height, x, y, &ox, &oy);
                uint8_t* out = &data_[(size_t(oy) * size_t(outWidth) + size_t(ox)) * 4];
                const uint8_t* in = row + size_t(x) * 4;
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
                out[3] =
                    uint8_t(chart.cameraPixelAlpha(float(ox) / kCellSize, float(oy) / kCellSize, in[2], in[1], in[0]));
            }
        }
        if (upright) {
            width_ = outWidth;
            height_ = outHeight;
            bytesPerRow_ = outWidth * 4;
        }
    }
    fov_ = fieldOfView;
}

void CameraFrame::clear()
{
    data_.clear();
    // clear() alone would keep the vector's capacity.
    data_.shrink_to_fit();
    width_ = height_ = bytesPerRow_ = 0;
    bytes_ = 0;
    fov_ = 0;
}

}  // namespace app
