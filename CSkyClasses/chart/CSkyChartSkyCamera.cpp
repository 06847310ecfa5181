// The camera view of augmented-reality mode: a coarse mask of how far each part of the view lies
// above the horizon, sampled every 10 camera pixels, and the opacity of each camera pixel over
// the chart, which lets the chart through where the camera shows sky and never below the horizon.
#include "ChartLayers.h"
#include "CSkyChart.h"

#include <algorithm>

float** CSkyChart::buildHorizonMask(int columns, int rows)
{
    ChartLayers::Horizon::State& horizon = layers_->horizon.state;
    FreeRowMatrix(reinterpret_cast<void**>(horizon.mask));
    horizon.mask = nullptr;
    horizon.maskColumns = horizon.maskRows = 0;
    if (columns <= 0 || rows <= 0) return nullptr;
    auto** mask = reinterpret_cast<float**>(AllocRowMatrix(sizeof(float), size_t(rows), size_t(columns)));
    if (!mask) return nullptr;

    const Vector3 up = {0, 0, 1};
    Vector3 zenith;
    mechanics_.horizonToFundamental(&up, &zenith);
    const double left = mechanics_.getViewportLeft(), top = mechanics_.getViewportTop();
    const double width = mechanics_.getViewportRight() - left, height = mechanics_.getViewportBottom() - top;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < columns; j++) {
            Vector3 v = {0, 0, 0};
            mechanics_.screenToFundamental(&v, left + width * j / columns, top + height * i / rows);
            const double d = VectorDot(&v, &zenith);
            mask[i][j] = d < 0 ? 0.0f : d < 0.1 ? static_cast<float>(10 * d) : 1.0f;
        }
    horizon.mask = mask;
    horizon.maskColumns = columns;
    horizon.maskRows = rows;
    return mask;
}

float CSkyChart::horizonMaskAt(float gx, float gy) const
{
    const ChartLayers::Horizon::State& horizon = layers_->horizon.state;
    if (!horizon.mask) return 0;
    const int i = static_cast<int>(gy), j = static_cast<int>(gx);
    if (i < 0 || j < 0 || i + 1 >= horizon.maskRows || j + 1 >= horizon.maskColumns) return 0;
    const float a = horizon.mask[i][j], b = horizon.mask[i][j + 1];
    const float c = horizon.mask[i + 1][j], d = horizon.mask[i + 1][j + 1];
    if (a == b && a == c && a == d) return a;
    const float fx = gx - j, fy = gy - i;
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

float CSkyChart::cameraPixelAlpha(float gx, float gy, float red, float green, float blue) const
{
    const float f = layers_->horizon.state.cameraOpacity;
    const float a = horizonMaskAt(gx, gy);
    if (a == 0) return 255;
    float h = f < 0.5f ? (0.5f - f) * a : 0.0f;
    if (f != 0) {
        // How much the pixel looks like sky: dark by night, blue by day.
        float l = 0;
        if (layers_->sky.state.sunAltitude <= -6) {
            l = std::clamp(1 - 0.1f * ((red + green + blue) / 3 - 15), 0.0f, 1.0f);
        } else if (blue > 80 && green + blue > 2 * red) {
            l = (blue - 80) * 0.05f * ((green + blue) / (2 * red + 1) - 1);
        }
        l = std::min(l, 1.0f);
        const float o = a < 1 ? a * l : l;
        h = f >= 0.5f ? (1 - f) * o : std::min(o * (1 - f) + h, 0.5f);
    }
    return (1 - h) * 255;
}
