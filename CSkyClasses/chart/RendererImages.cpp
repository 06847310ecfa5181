#include "RendererImages.h"

#include "GImage.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

using Shader = std::function<void(double u, double v, double* rgb)>;

bool Write(const std::string& path, int w, int h, const Shader& shade)
{
    GImage* image = GImageNew(w, h, 32);
    if (!image) return false;
    for (int y = 0; y < h; y++) {
        unsigned char* row = GImageRow(image, y);
        for (int x = 0; x < w; x++) {
            double rgb[3];
            shade((x + 0.5) / w, (y + 0.5) / h, rgb);
            for (int c = 0; c < 3; c++)
                row[4 * x + c] = static_cast<unsigned char>(std::clamp(rgb[c], 0.0, 1.0) * 255 + 0.5);
            row[4 * x + 3] = 255;
        }
    }
    const bool ok = GImageWriteFile(image, path.c_str()) == 1;
    GImageFree(image);
    return ok;
}

// A repeatable value in 0..1 for integer cell coordinates.
double Hash(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967295.0;
}

// Smoothly interpolated cell noise, wrapping every `period` cells in x.
double Noise(double x, double y, int period)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, j); };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

bool WriteBodyRendererImages(const std::string& folder)
{
    const std::string base = folder + "/";
    // Photosphere: fine granules over a warm white, wrapping around in longitude.
    const bool sun = Write(base + "SunTexture.png", 256, 128, [](double u, double v, double* rgb) {
        const double g = 0.6 * Noise(u * 64, v * 32, 64) + 0.4 * Noise(u * 128, v * 64 + 100, 128);
        const double k = 0.82 + 0.18 * g;
        rgb[0] = k;
        rgb[1] = 0.94 * k;
        rgb[2] = 0.80 * k;
    });
    // Corona over -3..3 Sun radii: brightness falling as r^-2.5 from the limb, brighter along the
    // equator (streamers), crossed by fine rays, gone at the square's edge.
    const bool corona = Write(base + "Corona.png", 256, 256, [](double u, double v, double* rgb) {
        const double x = (u - 0.5) * 6, y = (v - 0.5) * 6, r = std::hypot(x, y);
        double k = 0;
        if (r >= 1.0) {
            const double theta = std::atan2(y, x);
            const double streamers = 0.45 + 0.55 * std::pow(std::fabs(std::cos(theta)), 3);
            const double rays = 0.8 + 0.2 * Noise((theta + kPiFull) / (2 * kPiFull) * 48, 0.5, 48);
            const double edge = 1.0 - std::clamp((r - 2.4) / 0.6, 0.0, 1.0);
            k = std::pow(r, -2.5) * streamers * rays * edge;
        }
        rgb[0] = 0.93 * k;
        rgb[1] = 0.95 * k;
        rgb[2] = k;
    });
    // Beads: four bright points of different sizes per repeat along the ring (u), strongest in
    // the ring's outer part (v near 0), which is what shows past the Moon's limb.
    const bool beads = Write(base + "BeadsMask.png", 128, 32, [](double u, double v, double* rgb) {
        static const double at[4] = {0.12, 0.37, 0.55, 0.81}, size[4] = {0.035, 0.02, 0.05, 0.025};
        double k = 0;
        for (int i = 0; i < 4; i++) {
            const double d = std::fabs(u - at[i]) / size[i];
            k += std::exp(-d * d);
        }
        const double t = (v - 0.3) / 0.18;
        k *= std::exp(-t * t);
        rgb[0] = k;
        rgb[1] = 0.96 * k;
        rgb[2] = 0.92 * k;
    });
    // Shadow: the multiplier from the middle (umbra, 0.15) through the penumbra to 1 at the rim.
    const bool shadow = Write(base + "Shadow.png", 64, 64, [](double u, double v, double* rgb) {
        const double r = std::hypot(u - 0.5, v - 0.5) * 2;
        const double t = std::clamp((r - 0.55) / 0.45, 0.0, 1.0);
        const double k = 0.15 + 0.85 * t * t * (3 - 2 * t);
        rgb[0] = rgb[1] = rgb[2] = k;
    });
    return sun && corona && beads && shadow;
}
