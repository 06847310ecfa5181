#include "ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

// One pass of a one-dimensional convolution along rows (step 4 floats) or columns (step 4 *
// width floats) of premultiplied RGBA; samples beyond the ends are zero.
void convolve(const std::vector<float>& in, std::vector<float>& out, int lines, int length, size_t lineStep,
              size_t sampleStep, const std::vector<float>& kernel)
{
    int half = int(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const float* src = in.data() + size_t(line) * lineStep;
        float* dst = out.data() + size_t(line) * lineStep;
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            int k0 = std::max(-half, -i), k1 = std::min(half, length - 1 - i);
            for (int k = k0; k <= k1; ++k) {
                const float* s = src + size_t(i + k) * sampleStep;
                float w = kernel[size_t(k + half)];
                for (int c = 0; c < 4; ++c) sum[c] += w * s[c];
            }
            float* d = dst + size_t(i) * sampleStep;
            for (int c = 0; c < 4; ++c) d[c] = sum[c];
        }
    }
}

}  // namespace

Bitmap gaussianBlur(const Bitmap& image, double radius)
{
    if (image.isNull() || !std::isfinite(radius) || radius <= 0) return image.clone();
    const int w = image.width(), h = image.height();
    // Three standard deviations each side hold all but 0.3 % of the weight; no need to reach
    // further than the picture itself.
    int half = std::min(int(std::ceil(3 * radius)), std::max(w, h));
    std::vector<float> kernel(size_t(2 * half + 1));
    double total = 0;
    for (int k = -half; k <= half; ++k)
        total += kernel[size_t(k + half)] = float(std::exp(-0.5 * k * k / (radius * radius)));
    for (float& v : kernel) v = float(v / total);

    std::vector<uint8_t> rgba = image.rgba(Alpha::Premultiplied);
    std::vector<float> a(rgba.begin(), rgba.end()), b(a.size());
    convolve(a, b, h, w, size_t(w) * 4, 4, kernel);  // along the rows
    convolve(b, a, w, h, 4, size_t(w) * 4, kernel);  // along the columns
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Premultiplied colour never exceeds its alpha, also after rounding.
        long alpha = std::clamp(std::lround(a[i + 3]), 0L, 255L);
        for (int c = 0; c < 3; ++c) rgba[i + c] = uint8_t(std::clamp(std::lround(a[i + c]), 0L, alpha));
        rgba[i + 3] = uint8_t(alpha);
    }
    return Bitmap::fromRGBA(w, h, rgba.data(), Alpha::Premultiplied);
}

}  // namespace gfx
