// The sky the star-lists fuzz target solves against and its seed writer draws from: 120 stars of
// magnitude 4 to 8.6 scattered (by a fixed sequence) over 6 degrees around RA 57.3, Dec 11.5
// degrees, the matcher's quads of them, and a camera's view of them: the orthographic projection
// the matcher fits, at a scale and turn, as the float pixel pairs a camera's star list holds.
#pragma once

#include "StarMatchCatalogue.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace starlists {

constexpr double kCenterRA = 1.0, kCenterDec = 0.2;  // radians
constexpr double kPixelsPerRadian = 1280 / (4.0 * M_PI / 180);  // a 4-degree field across 1280 pixels

inline std::vector<starfield::CatalogStar> Sky()
{
    std::vector<starfield::CatalogStar> stars;
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 120; i++) {
        const double ra = kCenterRA + (next() - 0.5) * 0.1, dec = kCenterDec + (next() - 0.5) * 0.1;
        stars.push_back({ra, dec, float(4 + 4.6 * next())});
    }
    std::sort(stars.begin(), stars.end(), [](const auto& a, const auto& b) { return a.magnitude < b.magnitude; });
    return stars;
}

inline std::vector<starmatchfiles::Quad> Quads(const std::vector<starfield::CatalogStar>& stars)
{
    return starmatchfiles::SkyQuads(stars, starmatchfiles::kNeighbourPixels / kPixelsPerRadian, 400);
}

// The camera's star list of the sky seen centred on (ra, dec), turned by angle, at most count stars
// (brightest first) inside a 1280 x 720 frame: pairs of x, y.
inline std::vector<float> View(const std::vector<starfield::CatalogStar>& stars, double ra0, double dec0, double angle,
                               size_t count)
{
    std::vector<float> out;
    for (const auto& s : stars) {
        const double c = std::cos(s.dec) * std::cos(s.ra - ra0);
        const double xi = std::cos(s.dec) * std::sin(s.ra - ra0);
        const double eta = std::cos(dec0) * std::sin(s.dec) - std::sin(dec0) * c;
        const double x = 640 + kPixelsPerRadian * (xi * std::cos(angle) - eta * std::sin(angle));
        const double y = 360 - kPixelsPerRadian * (xi * std::sin(angle) + eta * std::cos(angle));
        if (x < 0 || x >= 1280 || y < 0 || y >= 720) continue;
        out.push_back(float(x));
        out.push_back(float(y));
        if (out.size() / 2 >= count) break;
    }
    return out;
}

}  // namespace starlists
