// Catalogue files of the star-pattern matcher, written by tests from the synthetic camera's star
// catalogue: stars of 10 bytes (RA, Dec as floats in radians, magnitude x 100 as a 16-bit integer)
// and quads of 40 bytes sorted by key (four star numbers from 1, the key, the five ratios), all
// little-endian. The quads are made on the sky the way the matcher forms them on the detector:
// each star with the first three (in catalogue order) of the stars closer than the reach.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SyntheticStarField.h"

namespace starmatchfiles {

struct Quad {
    int32_t stars[4];
    double ratios[5];
    double key;
};

// The five ratios and the key of four planar points.
inline Quad MakeQuad(const double x[4], const double y[4])
{
    std::vector<double> d;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) d.push_back(std::hypot(x[i] - x[j], y[i] - y[j]));
    std::sort(d.begin(), d.end(), std::greater<>());
    Quad q = {};
    for (int k = 0; k < 5; k++) {
        q.ratios[k] = d[k + 1] / d[0];
        q.key += q.ratios[k];
    }
    return q;
}

inline double Separation(double ra1, double dec1, double ra2, double dec2)
{
    return std::acos(
        std::min(1.0, std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2)));
}

// The quads of the first anchors stars of the list whose four stars lie within reach (radians).
inline std::vector<Quad> SkyQuads(const std::vector<starfield::CatalogStar>& stars, double reach, size_t anchors)
{
    // Unit vectors: the neighbour test is a dot product.
    std::vector<std::array<double, 3>> unit;
    for (const auto& s : stars)
        unit.push_back({std::cos(s.dec) * std::cos(s.ra), std::cos(s.dec) * std::sin(s.ra), std::sin(s.dec)});
    const double cosReach = std::cos(reach);
    std::vector<Quad> quads;
    for (size_t a = 0; a < stars.size() && a < anchors; a++) {
        std::vector<size_t> members = {a};
        for (size_t k = 0; k < stars.size() && members.size() < 4; k++)
            if (k != a && unit[a][0] * unit[k][0] + unit[a][1] * unit[k][1] + unit[a][2] * unit[k][2] > cosReach)
                members.push_back(k);
        if (members.size() < 4) continue;
        double x[4], y[4];
        for (int k = 0; k < 4; k++) {
            const auto& s = stars[members[k]];
            const double c = std::cos(s.dec) * std::cos(s.ra - stars[a].ra);
            x[k] = std::cos(s.dec) * std::sin(s.ra - stars[a].ra);
            y[k] = std::cos(stars[a].dec) * std::sin(s.dec) - std::sin(stars[a].dec) * c;
        }
        Quad q = MakeQuad(x, y);
        for (int k = 0; k < 4; k++) q.stars[k] = int32_t(members[k] + 1);
        quads.push_back(q);
    }
    return quads;
}

inline void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(bits >> (8 * k)));
}

inline void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}

// Writes the two files; false when either cannot be written.
inline bool Write(const std::vector<starfield::CatalogStar>& stars, std::vector<Quad> quads,
                  const std::string& quadPath, const std::string& starPath)
{
    std::vector<uint8_t> starBytes, quadBytes;
    for (const auto& s : stars) {
        PutFloat(starBytes, float(s.ra));
        PutFloat(starBytes, float(s.dec));
        const int16_t m = int16_t(std::lround(s.magnitude * 100));
        starBytes.push_back(uint8_t(m));
        starBytes.push_back(uint8_t(uint16_t(m) >> 8));
    }
    std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.key < b.key; });
    for (const Quad& q : quads) {
        for (int32_t s : q.stars) PutInt(quadBytes, s);
        PutFloat(quadBytes, float(q.key));
        for (double r : q.ratios) PutFloat(quadBytes, float(r));
    }
    for (auto [path, bytes] : {std::pair{starPath, &starBytes}, std::pair{quadPath, &quadBytes}}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool written = std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
        if (std::fclose(f) != 0 || !written) return false;
    }
    return true;
}

}  // namespace starmatchfiles
