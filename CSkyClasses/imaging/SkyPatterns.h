// The all-sky pattern index and the solver that needs no hint: frames of 1 to 30 degrees are
// recognised anywhere on the sky, at any scale, rotation and parity.
//
// The index holds the catalogue's stars in cells of a degree (brightest first in each) and quads:
// four stars whose two farthest apart, A and B, span the quad, the other two lying in the circle
// on AB. A quad's code is where C and D fall when A is put at 0 and B at 1 (complex plane of the
// gnomonic projection about AB's midpoint, east and north as real and imaginary parts): it does not
// change with the quad's place, scale or rotation. Quads are made at scales of 0.45 to 25 degrees
// from the brightest stars around every cell of the scale, so that a frame anywhere holds a few
// whole quads of its brightest stars.
//
// The solver forms quads of the frame's brightest objects, brightest first, looks their codes up
// (both parities), and takes a matching quad's stars as a hypothesis: a similarity between the
// gnomonic projection about the frame's centre and the pixels. A hypothesis is accepted only when
// enough of the other objects fall on catalogue stars that a chance alignment is out of the
// question, given the number of hypotheses tried (a false-alarm test on the binomial odds).
//
// File (little-endian): "ZSKYPAT1", star count and quad count as 32-bit integers; stars of 12
// bytes (RA, Dec in radians, magnitude, as floats), in cell order; quads of 32 bytes (four 32-bit
// star numbers from 0, then the code's four floats).
// Failure: Load returns false (index left empty) on a missing, short or malformed file; Solve
// returns false when no hypothesis passes or the budget of hypotheses runs out.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skypatterns {

struct Star {
    float ra;  // J2000, radians
    float dec;
    float magnitude;
};

struct Quad {
    uint32_t stars[4];  // A, B, C, D
    float code[4];  // C and D: real and imaginary parts
};

// Equal-area cells of about a size: bands of declination, each cut into as many cells of right
// ascension as its circumference holds.
struct SkyGrid {
    explicit SkyGrid(double cellSize);
    int bands;
    std::vector<int> cellsInBand;
    std::vector<int> firstCell;  // of each band, and the total count after the last
    int cell(double ra, double dec) const;
    int count() const { return firstCell.back(); }
    // The cells that may hold points within radius of (ra, dec), appended to out.
    void around(double ra, double dec, double radius, std::vector<int>& out) const;
    // The centre of a cell.
    void center(int cell, double* ra, double* dec) const;
};

struct Index {
    std::vector<Star> stars;  // by star cell, brightest first within a cell
    std::vector<uint32_t> cellStart;  // first star of each star cell, then the star count
    std::vector<Quad> quads;  // by code bin
    std::vector<uint32_t> binStart;  // first quad of each code bin, then the quad count
    bool empty() const { return quads.empty(); }
};

// The index of a star list (any order).
Index Build(std::vector<Star> stars);
bool Write(const Index& index, const std::string& path);
bool Load(const std::string& path, Index* index);
// The index of a file that a process shares, loaded on first use of the path (safe from any
// thread; the index is never changed after); null when it cannot be loaded.
const Index* Shared(std::string_view path);

struct SolveParams {
    int width = 0, height = 0;
    double centerX = 0, centerY = 0;  // the pixel whose sky position is reported
    // The scale's range, radians per pixel; 0: unknown (fields of 0.3 to 70 degrees are tried).
    double minimumScale = 0, maximumScale = 0;
    int maximumObjects = 40;  // brightest first
    int maximumHypotheses = 20000;  // the verifications tried before giving up
};

struct Solution {
    double ra = 0, dec = 0;  // of the centre pixel
    double scale = 0;  // radians per pixel
    double positionAngle = 0;  // of the frame's up direction, from north through east
    bool mirrored = false;  // east to the right with north up
    int matched = 0;  // objects on catalogue stars
    double logOdds = 0;  // natural log of the odds against a chance alignment
    int hypotheses = 0;  // verified before the answer
};

// Solves the objects' pixel positions (x, y), brightest first.
bool Solve(const Index& index, const float* x, const float* y, int count, const SolveParams& params,
           Solution* solution);

}  // namespace skypatterns
