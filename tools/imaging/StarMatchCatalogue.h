// Catalogue files of the star-pattern matcher, made from the default star catalogue by the build
// (starmatch_catalogue) and from smaller star lists by the tests: stars of 10 bytes (RA, Dec as
// floats in radians, magnitude x 100 as a 16-bit integer) and quads of 40 bytes sorted by key (four
// star numbers from 1, the key, the five ratios), all little-endian. The quads are made on the sky
// the way the matcher forms them on the detector: each star with the first three (in catalogue
// order) of the stars closer than the reach, the camera's neighbour distance on the sky.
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

// The matcher holds at most this many stars and this many quads.
constexpr size_t kMaxRecords = 50000;
// The faintest star the matcher confirms a solution with (its magnitude x 100 rounds to 869).
constexpr double kConfirmingMagnitude = 8.69;
// The matcher's neighbour distance on the detector, in pixels.
constexpr double kNeighbourPixels = 282.35;

struct Quad {
    int32_t stars[4];
    double ratios[5];
    double key;
};

// The five ratios and the key of four planar points.
inline Quad MakeQuad(const double x[4], const double y[4])
{
    std::array<double, 6> d;
    int n = 0;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) d[n++] = std::hypot(x[i] - x[j], y[i] - y[j]);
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
// Neighbours are looked for in a declination band around the anchor (stars sorted by declination),
// and the first three of them in catalogue order are taken.
inline std::vector<Quad> SkyQuads(const std::vector<starfield::CatalogStar>& stars, double reach, size_t anchors)
{
    // Unit vectors: the neighbour test is a dot product.
    std::vector<std::array<double, 3>> unit;
    unit.reserve(stars.size());
    for (const auto& s : stars)
        unit.push_back({std::cos(s.dec) * std::cos(s.ra), std::cos(s.dec) * std::sin(s.ra), std::sin(s.dec)});
    std::vector<size_t> byDec(stars.size());
    for (size_t k = 0; k < byDec.size(); k++) byDec[k] = k;
    std::sort(byDec.begin(), byDec.end(), [&](size_t a, size_t b) { return stars[a].dec < stars[b].dec; });
    const double cosReach = std::cos(reach);
    std::vector<Quad> quads;
    std::vector<size_t> near;
    for (size_t a = 0; a < stars.size() && a < anchors; a++) {
        const auto from = std::lower_bound(byDec.begin(), byDec.end(), stars[a].dec - reach,
                                           [&](size_t k, double dec) { return stars[k].dec < dec; });
        near.clear();
        for (auto it = from; it != byDec.end() && stars[*it].dec <= stars[a].dec + reach; ++it) {
            const size_t k = *it;
            if (k != a && unit[a][0] * unit[k][0] + unit[a][1] * unit[k][1] + unit[a][2] * unit[k][2] > cosReach)
                near.push_back(k);
        }
        if (near.size() < 3) continue;
        std::partial_sort(near.begin(), near.begin() + 3, near.end());
        const size_t members[4] = {a, near[0], near[1], near[2]};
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

// Equal-area cells of about cellSize radians on a side: bands of declination, each cut into as many
// right-ascension cells as its circumference holds. Returns the cell of every star.
inline std::vector<size_t> SkyCells(const std::vector<starfield::CatalogStar>& stars, double cellSize)
{
    const int bands = std::max(1, int(std::lround(M_PI / cellSize)));
    std::vector<size_t> firstCell(size_t(bands) + 1, 0);
    std::vector<int> cellsInBand(static_cast<size_t>(bands));
    for (int b = 0; b < bands; b++) {
        const double middle = -M_PI / 2 + (b + 0.5) * M_PI / bands;
        cellsInBand[size_t(b)] = std::max(1, int(std::lround(2 * M_PI * std::cos(middle) / cellSize)));
        firstCell[size_t(b) + 1] = firstCell[size_t(b)] + size_t(cellsInBand[size_t(b)]);
    }
    std::vector<size_t> cells;
    cells.reserve(stars.size());
    for (const auto& s : stars) {
        const int b = std::clamp(int((s.dec + M_PI / 2) / M_PI * bands), 0, bands - 1);
        const double ra = s.ra - 2 * M_PI * std::floor(s.ra / (2 * M_PI));
        const int c = std::clamp(int(ra / (2 * M_PI) * cellsInBand[size_t(b)]), 0, cellsInBand[size_t(b)] - 1);
        cells.push_back(firstCell[size_t(b)] + size_t(c));
    }
    return cells;
}

// The whole-sky catalogue for a camera of the given scale (radians per pixel). The matcher holds
// only so many stars, and the sky is far denser along the Milky Way than at the galactic poles:
// so the brightest stars of every patch of sky are taken, the same number in each patch (as many
// as the patch has, where it has fewer), rather than all stars down to one magnitude. A sparse
// patch then goes deeper, and a camera field anywhere holds about as many catalogue stars. The
// stars are listed brightest first (the matcher's neighbour order), down to the faintest it
// confirms with, and every one of them anchors a quad.
inline void WholeSky(const std::vector<starfield::CatalogStar>& catalog, double pixelScale,
                     std::vector<starfield::CatalogStar>& stars, std::vector<Quad>& quads)
{
    std::vector<starfield::CatalogStar> bright;
    for (const auto& s : catalog)
        if (s.magnitude <= kConfirmingMagnitude) bright.push_back(s);
    std::stable_sort(bright.begin(), bright.end(),
                     [](const auto& a, const auto& b) { return a.magnitude < b.magnitude; });
    // Patches of about the camera's neighbour distance squared.
    const double reach = kNeighbourPixels * pixelScale;
    const std::vector<size_t> cells = SkyCells(bright, 2 * reach);
    const size_t cellCount = cells.empty() ? 0 : *std::max_element(cells.begin(), cells.end()) + 1;
    std::vector<size_t> perCell(cellCount, 0);
    for (size_t c : cells) perCell[c]++;
    // The largest equal share that fits.
    const auto taken = [&](size_t share) {
        size_t n = 0;
        for (size_t count : perCell) n += std::min(count, share);
        return n;
    };
    size_t share = 0;
    while (share < bright.size() && taken(share + 1) <= kMaxRecords) share++;
    std::vector<size_t> used(cellCount, 0);
    stars.clear();
    for (size_t k = 0; k < bright.size(); k++)
        if (used[cells[k]]++ < share) stars.push_back(bright[k]);
    quads = SkyQuads(stars, reach, kMaxRecords);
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
