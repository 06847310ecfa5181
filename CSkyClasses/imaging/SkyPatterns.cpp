// The all-sky pattern index: building, the file, and the solver without a hint.
#include "SkyPatterns.h"

#include "SkyConstants.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace skypatterns {

namespace {

using Complex = std::complex<double>;

constexpr double kDegree = kPiFull / 180;
// Star cells: about a degree.
constexpr double kStarCell = 1 * kDegree;
// The quads' diameters (the index's defaults).
constexpr double kSmallestQuad = 0.45 * kDegree, kLargestQuad = 25 * kDegree;
// Frame quads bent by the projection by more than this (off-axis angle times diameter, radians
// squared) are carried onto the sky before their codes are looked up.
constexpr double kBendingTolerance = 0.004;
// Quad scales: each spans diameters from one to the square root of two times the smallest.
constexpr double kScaleStep = 1.4142135623730951;
// Around every quad cell (as large as the scale's smallest diameter), the brightest stars within
// reach of a quad centred in the cell make up to a number of quads: 5 at the four smallest scales,
// twice as many at every second scale above (the cells are fewer, and a wide frame's brightest
// stars are spread over a range of magnitudes that its own list may lack some of), from twelve
// stars and four more at every scale above the fourth.
constexpr int kMaximumQuadStars = 40;
int QuadsPerCell(int scale) { return scale < 4 ? 5 : std::min(5 << ((scale - 2) / 2), 80); }
int QuadStars(int scale) { return std::min(12 + 4 * std::max(scale - 3, 0), kMaximumQuadStars); }
// A star serves only so many quads of a scale: a star the frame lacks (or a catalogue that lacks
// it) then costs few of the quads around it.
int UsesPerStar(int scale) { return 3 + QuadsPerCell(scale) / 5; }
// Code bins: the code's four parts, each over [0, 1] or [-0.5, 0.5].
constexpr int kBins = 24;
constexpr uint32_t kBinCount = uint32_t(kBins) * kBins * kBins * kBins;
// How far a frame quad's code may lie from a catalogue quad's.
constexpr double kCodeTolerance = 0.02;
// The smallest quad the frame's objects may make, pixels.
constexpr double kMinimumQuadPixels = 30;
// The false alarms the solver accepts over the whole search (natural log of one in 10^9).
const double kAcceptedFalseAlarm = std::log(1e-9);
// Besides the quad's four, at least this many objects must fall on catalogue stars.
constexpr int kMinimumOtherMatches = 4;

struct Unit {
    double v[3];
};

Unit UnitOf(double ra, double dec)
{
    return {{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)}};
}

double Dot(const Unit& a, const Unit& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }

void RaDecOf(const double v[3], double* ra, double* dec)
{
    *ra = std::atan2(v[1], v[0]);
    if (*ra < 0) *ra += 2 * kPiFull;
    *dec = std::atan2(v[2], std::hypot(v[0], v[1]));
}

// The gnomonic projection about a tangent point: east and north as real and imaginary parts.
struct Tangent {
    double ra0, sin0, cos0;
    Tangent(double ra, double dec) : ra0(ra), sin0(std::sin(dec)), cos0(std::cos(dec)) {}
    // False behind the tangent plane.
    bool project(double ra, double dec, Complex* s) const
    {
        const double sd = std::sin(dec), cd = std::cos(dec), dra = ra - ra0;
        const double cra = std::cos(dra);
        const double denominator = sin0 * sd + cos0 * cd * cra;
        if (!(denominator > 1e-6)) return false;
        *s = Complex(cd * std::sin(dra) / denominator, (cos0 * sd - sin0 * cd * cra) / denominator);
        return true;
    }
    void unproject(Complex s, double* ra, double* dec) const
    {
        const double xi = s.real(), eta = s.imag();
        const double d = cos0 - eta * sin0;
        *ra = ra0 + std::atan2(xi, d);
        *ra -= 2 * kPiFull * std::floor(*ra / (2 * kPiFull));
        *dec = std::atan2(sin0 + eta * cos0, std::hypot(xi, d));
    }
};

Tangent Midpoint(const Star& a, const Star& b)
{
    const Unit ua = UnitOf(a.ra, a.dec), ub = UnitOf(b.ra, b.dec);
    const double v[3] = {ua.v[0] + ub.v[0], ua.v[1] + ub.v[1], ua.v[2] + ub.v[2]};
    double ra, dec;
    RaDecOf(v, &ra, &dec);
    return Tangent(ra, dec);
}

// The code of four points, A and B the farthest apart: C and D with A at 0 and B at 1.
void CodeOf(const Complex points[4], float code[4])
{
    const Complex span = points[1] - points[0];
    const Complex c = (points[2] - points[0]) / span, d = (points[3] - points[0]) / span;
    code[0] = float(c.real()), code[1] = float(c.imag()), code[2] = float(d.real()), code[3] = float(d.imag());
}

// Puts A and B, then C and D, in the order that makes C and D's real parts sum to 1 at most and
// C's the smaller, reordering the indices with them.
template <typename Member>
void Canonical(float code[4], Member members[4])
{
    if (code[0] + code[2] > 1) {
        for (int k : {0, 2}) code[k] = 1 - code[k];
        for (int k : {1, 3}) code[k] = -code[k];
        std::swap(members[0], members[1]);
    }
    if (code[0] > code[2]) {
        std::swap(code[0], code[2]);
        std::swap(code[1], code[3]);
        std::swap(members[2], members[3]);
    }
}

int BinOf(double value, double low) { return std::clamp(int(std::floor((value - low) * kBins)), 0, kBins - 1); }

uint32_t BinOf(const float code[4])
{
    uint32_t bin = 0;
    for (int k = 0; k < 4; k++) bin = bin * kBins + uint32_t(BinOf(code[k], k % 2 ? -0.5 : 0));
    return bin;
}

void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutWord(out, bits);
}

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float GetFloat(const uint8_t* p)
{
    const uint32_t bits = GetWord(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Fills the cells' starts of stars sorted by cell, brightest first in each; false when they are not
// so sorted.
bool CellStars(Index* index)
{
    const SkyGrid grid(kStarCell);
    index->cellStart.assign(size_t(grid.count()) + 1, 0);
    int previous = 0;
    for (size_t k = 0; k < index->stars.size(); k++) {
        const Star& s = index->stars[k];
        const int cell = grid.cell(s.ra, s.dec);
        if (cell < previous || (k > 0 && cell == previous && s.magnitude < index->stars[k - 1].magnitude)) return false;
        previous = cell;
        index->cellStart[size_t(cell) + 1]++;
    }
    for (size_t c = 1; c < index->cellStart.size(); c++) index->cellStart[c] += index->cellStart[c - 1];
    return true;
}

// Sorts the stars into their cells, brightest first, and fills the cells' starts.
void SortStars(Index* index)
{
    const SkyGrid grid(kStarCell);
    std::vector<std::pair<int, size_t>> order(index->stars.size());
    for (size_t k = 0; k < order.size(); k++) order[k] = {grid.cell(index->stars[k].ra, index->stars[k].dec), k};
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : index->stars[a.second].magnitude < index->stars[b.second].magnitude;
    });
    std::vector<Star> sorted;
    sorted.reserve(order.size());
    for (const auto& [cell, k] : order) sorted.push_back(index->stars[k]);
    index->stars = std::move(sorted);
    CellStars(index);
}

// Fills the bins' starts of quads sorted by bin; false when they are not sorted.
bool BinQuads(Index* index)
{
    index->binStart.assign(size_t(kBinCount) + 1, 0);
    uint32_t previous = 0;
    for (const Quad& q : index->quads) {
        const uint32_t bin = BinOf(q.code);
        if (bin < previous) return false;
        previous = bin;
        index->binStart[size_t(bin) + 1]++;
    }
    for (size_t b = 1; b < index->binStart.size(); b++) index->binStart[b] += index->binStart[b - 1];
    return true;
}

}  // namespace

SkyGrid::SkyGrid(double cellSize)
{
    bands = std::max(1, int(std::lround(kPiFull / cellSize)));
    firstCell.assign(size_t(bands) + 1, 0);
    cellsInBand.resize(size_t(bands));
    for (int b = 0; b < bands; b++) {
        const double middle = -kPiFull / 2 + (b + 0.5) * kPiFull / bands;
        cellsInBand[size_t(b)] = std::max(1, int(std::lround(2 * kPiFull * std::cos(middle) / cellSize)));
        firstCell[size_t(b) + 1] = firstCell[size_t(b)] + cellsInBand[size_t(b)];
    }
}

int SkyGrid::cell(double ra, double dec) const
{
    const int b = std::clamp(int((dec + kPiFull / 2) / kPiFull * bands), 0, bands - 1);
    const double wrapped = ra - 2 * kPiFull * std::floor(ra / (2 * kPiFull));
    const int n = cellsInBand[size_t(b)];
    return firstCell[size_t(b)] + std::clamp(int(wrapped / (2 * kPiFull) * n), 0, n - 1);
}

void SkyGrid::around(double ra, double dec, double radius, std::vector<int>& out) const
{
    const auto band = [&](double d) { return std::clamp(int((d + kPiFull / 2) / kPiFull * bands), 0, bands - 1); };
    const bool polar = std::fabs(dec) + radius >= kPiFull / 2 || std::sin(radius) >= std::cos(dec);
    const double halfWidth = polar ? kPiFull : std::asin(std::sin(radius) / std::cos(dec));
    const double wrapped = ra - 2 * kPiFull * std::floor(ra / (2 * kPiFull));
    for (int b = band(dec - radius); b <= band(dec + radius); b++) {
        const int n = cellsInBand[size_t(b)];
        if (halfWidth >= kPiFull) {
            for (int c = 0; c < n; c++) out.push_back(firstCell[size_t(b)] + c);
            continue;
        }
        const int from = int(std::floor((wrapped - halfWidth) / (2 * kPiFull) * n));
        const int to = int(std::floor((wrapped + halfWidth) / (2 * kPiFull) * n));
        for (int c = from; c <= std::min(to, from + n - 1); c++)
            out.push_back(firstCell[size_t(b)] + ((c % n) + n) % n);
    }
}

void SkyGrid::center(int cell, double* ra, double* dec) const
{
    const int b = int(std::upper_bound(firstCell.begin(), firstCell.end(), cell) - firstCell.begin()) - 1;
    const int n = cellsInBand[size_t(b)];
    *dec = -kPiFull / 2 + (b + 0.5) * kPiFull / bands;
    *ra = (cell - firstCell[size_t(b)] + 0.5) * 2 * kPiFull / n;
}

Index Build(std::vector<Star> stars)
{
    Index index;
    index.stars = std::move(stars);
    SortStars(&index);
    const SkyGrid starGrid(kStarCell);
    std::vector<Unit> units;
    units.reserve(index.stars.size());
    for (const Star& s : index.stars) units.push_back(UnitOf(s.ra, s.dec));
    std::vector<int> cells;
    std::vector<uint32_t> near;
    int level = 0;
    for (double low = kSmallestQuad; low < kLargestQuad; low *= kScaleStep, level++) {
        const double high = low * kScaleStep;
        const int quadStars = QuadStars(level), quadsPerCell = QuadsPerCell(level), usesPerStar = UsesPerStar(level);
        const SkyGrid grid(low);
        std::vector<uint8_t> uses(index.stars.size(), 0);
        // Stars that a quad centred in the cell may hold.
        const double reach = high / 2 + low;
        const double cosReach = std::cos(reach);
        for (int cell = 0; cell < grid.count(); cell++) {
            double ra, dec;
            grid.center(cell, &ra, &dec);
            const Unit centre = UnitOf(ra, dec);
            cells.clear();
            starGrid.around(ra, dec, reach, cells);
            near.clear();
            for (int c : cells) {
                int taken = 0;
                for (uint32_t k = index.cellStart[size_t(c)]; k < index.cellStart[size_t(c) + 1] && taken < quadStars;
                     k++)
                    if (Dot(units[k], centre) > cosReach) near.push_back(k), taken++;
            }
            const size_t m = std::min<size_t>(near.size(), size_t(quadStars));
            if (m < 4) continue;
            std::partial_sort(near.begin(), near.begin() + long(m), near.end(), [&](uint32_t a, uint32_t b) {
                return index.stars[a].magnitude < index.stars[b].magnitude;
            });
            const Tangent plane(ra, dec);
            Complex at[kMaximumQuadStars];
            bool seen[kMaximumQuadStars];
            for (size_t k = 0; k < m; k++)
                seen[k] = plane.project(index.stars[near[k]].ra, index.stars[near[k]].dec, &at[k]);
            int made = 0;
            // Brightest first: every quad whose faintest member is the l-th star, l growing.
            for (size_t l = 3; l < m && made < quadsPerCell; l++)
                for (size_t i = 0; i < l && made < quadsPerCell; i++)
                    for (size_t j = i + 1; j < l && made < quadsPerCell; j++)
                        for (size_t k = j + 1; k < l && made < quadsPerCell; k++) {
                            const size_t member[4] = {i, j, k, l};
                            if (!(seen[i] && seen[j] && seen[k] && seen[l])) continue;
                            if (uses[near[l]] >= usesPerStar || uses[near[i]] >= usesPerStar ||
                                uses[near[j]] >= usesPerStar || uses[near[k]] >= usesPerStar)
                                continue;
                            int a = 0, b = 1;
                            double longest = -1;
                            for (int p = 0; p < 4; p++)
                                for (int q = p + 1; q < 4; q++)
                                    if (const double d = std::abs(at[member[p]] - at[member[q]]); d > longest)
                                        longest = d, a = p, b = q;
                            // The planar diameter stands for the angle: the cells are far smaller than a radian
                            // at the small scales, and the large ones' bounds need not be sharp.
                            const double diameter = 2 * std::atan(longest / 2);
                            if (diameter < low || diameter >= high) continue;
                            const Complex middle = (at[member[a]] + at[member[b]]) / 2.0;
                            int others[2], o = 0;
                            for (int p = 0; p < 4; p++)
                                if (p != a && p != b) others[o++] = p;
                            if (std::abs(at[member[others[0]]] - middle) >= longest / 2 ||
                                std::abs(at[member[others[1]]] - middle) >= longest / 2)
                                continue;
                            double midRA, midDec;
                            plane.unproject(middle, &midRA, &midDec);
                            if (grid.cell(midRA, midDec) != cell) continue;
                            uint32_t ids[4] = {near[member[a]], near[member[b]], near[member[others[0]]],
                                               near[member[others[1]]]};
                            const Tangent about = Midpoint(index.stars[ids[0]], index.stars[ids[1]]);
                            Complex points[4];
                            bool projected = true;
                            for (int p = 0; p < 4; p++)
                                projected = projected &&
                                            about.project(index.stars[ids[p]].ra, index.stars[ids[p]].dec, &points[p]);
                            if (!projected) continue;
                            Quad quad;
                            CodeOf(points, quad.code);
                            Canonical(quad.code, ids);
                            std::copy(ids, ids + 4, quad.stars);
                            index.quads.push_back(quad);
                            for (uint32_t id : ids) uses[id]++;
                            made++;
                        }
        }
    }
    std::stable_sort(index.quads.begin(), index.quads.end(),
                     [](const Quad& a, const Quad& b) { return BinOf(a.code) < BinOf(b.code); });
    BinQuads(&index);
    return index;
}

bool Write(const Index& index, const std::string& path)
{
    std::vector<uint8_t> bytes = {'Z', 'S', 'K', 'Y', 'P', 'A', 'T', '1'};
    PutWord(bytes, uint32_t(index.stars.size()));
    PutWord(bytes, uint32_t(index.quads.size()));
    for (const Star& s : index.stars) {
        PutFloat(bytes, s.ra);
        PutFloat(bytes, s.dec);
        PutFloat(bytes, s.magnitude);
    }
    for (const Quad& q : index.quads) {
        for (uint32_t s : q.stars) PutWord(bytes, s);
        for (float c : q.code) PutFloat(bytes, c);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

bool Load(const std::string& path, Index* index)
{
    *index = Index();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "ZSKYPAT1", 8) != 0) return false;
    const uint64_t starCount = GetWord(&bytes[8]), quadCount = GetWord(&bytes[12]);
    if (bytes.size() != 16 + starCount * 12 + quadCount * 32) return false;
    Index loaded;
    const uint8_t* p = &bytes[16];
    loaded.stars.resize(size_t(starCount));
    for (Star& s : loaded.stars) {
        s = {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)};
        if (!std::isfinite(s.ra) || !std::isfinite(s.dec) || !std::isfinite(s.magnitude)) return false;
        p += 12;
    }
    loaded.quads.resize(size_t(quadCount));
    for (Quad& q : loaded.quads) {
        for (int k = 0; k < 4; k++)
            if ((q.stars[k] = GetWord(p + 4 * k)) >= starCount) return false;
        for (int k = 0; k < 4; k++) q.code[k] = GetFloat(p + 16 + 4 * k);
        p += 32;
    }
    // The quads number the stars as they lie: the file must hold them in cell order already.
    if (!CellStars(&loaded) || !BinQuads(&loaded)) return false;
    *index = std::move(loaded);
    return true;
}

const Index* Shared(std::string_view path)
{
    // Each file is read once; one that cannot be loaded stays null. A look-up of a file already
    // tried makes no copy of its path.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Index>, std::less<>> shared;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = shared.find(path);
    if (found == shared.end()) {
        auto loaded = std::make_unique<Index>();
        if (!Load(std::string(path), loaded.get())) loaded.reset();
        found = shared.emplace(std::string(path), std::move(loaded)).first;
    }
    return found->second.get();
}

namespace {

// Natural log of the chance that n trials of probability p give k or more successes.
double LogBinomialTail(int n, int k, double p)
{
    if (k <= 0) return 0;
    if (k > n || p <= 0) return -INFINITY;
    if (p >= 1) return 0;
    double largest = -INFINITY;
    std::vector<double> terms;
    for (int j = k; j <= n; j++) {
        const double t = std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) + j * std::log(p) +
                         (n - j) * std::log1p(-p);
        terms.push_back(t);
        largest = std::max(largest, t);
    }
    double sum = 0;
    for (double t : terms) sum += std::exp(t - largest);
    return largest + std::log(sum);
}

// Least-squares similarity z = a s + b over the pairs.
bool FitSimilarity(const std::vector<Complex>& s, const std::vector<Complex>& z, Complex* a, Complex* b)
{
    const size_t n = s.size();
    if (n < 2) return false;
    Complex sMean = 0, zMean = 0;
    for (size_t k = 0; k < n; k++) sMean += s[k], zMean += z[k];
    sMean /= double(n), zMean /= double(n);
    Complex numerator = 0;
    double denominator = 0;
    for (size_t k = 0; k < n; k++) {
        numerator += (z[k] - zMean) * std::conj(s[k] - sMean);
        denominator += std::norm(s[k] - sMean);
    }
    if (!(denominator > 0)) return false;
    *a = numerator / denominator;
    *b = zMean - *a * sMean;
    return std::isfinite(a->real()) && std::isfinite(a->imag()) && std::abs(*a) > 0;
}

struct Reference {
    Complex z;  // pixel, in the hypothesis's parity
    uint32_t star;
};

class Search {
public:
    Search(const Index& index, const float* x, const float* y, int count, const SolveParams& params)
        : index_(index), params_(params), grid_(kStarCell)
    {
        objects_ = std::min(count, std::max(params.maximumObjects, 0));
        side_ = std::max(params.width, params.height);
        for (int k = 0; k < objects_; k++) pixels_.push_back({double(x[k]), double(y[k])});
        minimumScale_ = params.minimumScale > 0 ? params.minimumScale : 0.3 * kDegree / side_;
        maximumScale_ = params.maximumScale > 0 ? params.maximumScale : 70 * kDegree / side_;
        tightRadius_ = std::max(2.5, 0.0008 * side_);
        looseRadius_ = std::max(4.0, 0.01 * side_);
        trials_ = std::log(double(std::max(params.maximumHypotheses, 1)));
    }

    bool run(Solution* solution)
    {
        if (objects_ < 4 + kMinimumOtherMatches || side_ <= 0 || index_.empty()) return false;
        for (int p = 0; p < objects_; p++)
            if (!std::isfinite(pixels_[size_t(p)].x) || !std::isfinite(pixels_[size_t(p)].y)) return false;
        for (int l = 3; l < objects_; l++)
            for (int i = 0; i < l; i++)
                for (int j = i + 1; j < l; j++)
                    for (int k = j + 1; k < l; k++) {
                        const int members[4] = {i, j, k, l};
                        if (quad(members, solution)) return true;
                        if (hypotheses_ >= params_.maximumHypotheses) return false;
                    }
        return false;
    }

private:
    struct Pixel {
        double x, y;
    };

    Complex at(int object, bool mirrored) const
    {
        const Pixel& p = pixels_[size_t(object)];
        return {p.x, mirrored ? -p.y : p.y};
    }

    bool quad(const int members[4], Solution* solution)
    {
        int a = 0, b = 1;
        double longest = -1;
        for (int p = 0; p < 4; p++)
            for (int q = p + 1; q < 4; q++)
                if (const double d = std::abs(at(members[p], false) - at(members[q], false)); d > longest)
                    longest = d, a = p, b = q;
        if (longest < kMinimumQuadPixels) return false;
        int order[4] = {members[a], members[b], 0, 0}, o = 2;
        for (int p = 0; p < 4; p++)
            if (p != a && p != b) order[o++] = members[p];
        const Complex middle = (at(order[0], false) + at(order[1], false)) / 2.0;
        for (int p : {2, 3})
            if (std::abs(at(order[p], false) - middle) >= longest / 2) return false;
        // Codes of the pixels as they stand serve quads small or near the centre; for larger ones
        // the frame's projection bends their shape against that of the quad's own tangent plane, and
        // the pixels are carried onto the sky at each scale of the index where that matters.
        const double offAxis = std::abs(middle - Complex(params_.centerX, params_.centerY)) + longest / 2;
        for (const bool mirrored : {false, true}) {
            Complex points[4];
            for (int p = 0; p < 4; p++) points[p] = at(order[p], mirrored);
            const double straight = std::sqrt(kBendingTolerance * longest / std::max(offAxis, 1.0)) * kScaleStep;
            if (codes(points, order, longest, mirrored, 0, straight, solution)) return true;
            if (hypotheses_ >= params_.maximumHypotheses) return false;
            for (double low = kSmallestQuad; low < kLargestQuad; low *= kScaleStep) {
                const double high = low * kScaleStep, scale = std::sqrt(low * high) / longest;
                if (high / longest < minimumScale_ || low / longest > maximumScale_) continue;
                if (offAxis * scale * high < kBendingTolerance) continue;
                if (!onSky(order, mirrored, scale, points)) continue;
                if (codes(points, order, longest, mirrored, low, high, solution)) return true;
                if (hypotheses_ >= params_.maximumHypotheses) return false;
            }
        }
        return false;
    }

    // The quad's pixels on the sky at the scale (the frame centre anywhere: the shape does not
    // depend on where), projected about the midpoint of A and B.
    bool onSky(const int order[4], bool mirrored, double scale, Complex points[4]) const
    {
        const Tangent frame(0, 0);
        const Complex centre(params_.centerX, mirrored ? -params_.centerY : params_.centerY);
        Star stars[4];
        for (int p = 0; p < 4; p++) {
            double ra, dec;
            frame.unproject((at(order[p], mirrored) - centre) * scale, &ra, &dec);
            stars[p] = {float(ra), float(dec), 0};
        }
        const Tangent about = Midpoint(stars[0], stars[1]);
        for (int p = 0; p < 4; p++)
            if (!about.project(stars[p].ra, stars[p].dec, &points[p])) return false;
        return true;
    }

    // Looks up the quad's code in each order of its members that may be the index's, for quads
    // spanning low to high radians.
    bool codes(const Complex points[4], const int order[4], double longest, bool mirrored, double low, double high,
               Solution* solution)
    {
        float code[4];
        CodeOf(points, code);
        // Both orders of A and B, and of C and D, where the code lies near the bounds that choose
        // between them.
        for (int swapAB = 0; swapAB < 2; swapAB++)
            for (int swapCD = 0; swapCD < 2; swapCD++) {
                float c[4] = {code[0], code[1], code[2], code[3]};
                int ids[4] = {order[0], order[1], order[2], order[3]};
                if (swapAB) {
                    for (int k : {0, 2}) c[k] = 1 - c[k];
                    for (int k : {1, 3}) c[k] = -c[k];
                    std::swap(ids[0], ids[1]);
                }
                if (swapCD) {
                    std::swap(c[0], c[2]), std::swap(c[1], c[3]);
                    std::swap(ids[2], ids[3]);
                }
                if (c[0] + c[2] > 1 + 2 * kCodeTolerance || c[0] > c[2] + 2 * kCodeTolerance) continue;
                if (lookUp(c, ids, longest, mirrored, low, high, solution)) return true;
                if (hypotheses_ >= params_.maximumHypotheses) return false;
            }
        return false;
    }

    bool lookUp(const float code[4], const int ids[4], double pixels, bool mirrored, double low, double high,
                Solution* solution)
    {
        int from[4], to[4];
        for (int k = 0; k < 4; k++) {
            const double low = k % 2 ? -0.5 : 0;
            from[k] = BinOf(code[k] - kCodeTolerance, low);
            to[k] = BinOf(code[k] + kCodeTolerance, low);
        }
        const double tolerance2 = kCodeTolerance * kCodeTolerance;
        for (int b0 = from[0]; b0 <= to[0]; b0++)
            for (int b1 = from[1]; b1 <= to[1]; b1++)
                for (int b2 = from[2]; b2 <= to[2]; b2++)
                    for (int b3 = from[3]; b3 <= to[3]; b3++) {
                        const size_t bin =
                            ((size_t(b0) * kBins + size_t(b1)) * kBins + size_t(b2)) * kBins + size_t(b3);
                        for (uint32_t q = index_.binStart[bin]; q < index_.binStart[bin + 1]; q++) {
                            const Quad& quad = index_.quads[q];
                            double d2 = 0;
                            for (int k = 0; k < 4; k++) d2 += (quad.code[k] - code[k]) * (quad.code[k] - code[k]);
                            if (d2 > tolerance2) continue;
                            const Star& sa = index_.stars[quad.stars[0]];
                            const Star& sb = index_.stars[quad.stars[1]];
                            const double span =
                                std::acos(std::clamp(Dot(UnitOf(sa.ra, sa.dec), UnitOf(sb.ra, sb.dec)), -1.0, 1.0));
                            if (span < low || span >= high) continue;
                            const double scale = span / pixels;
                            if (scale < minimumScale_ || scale > maximumScale_) continue;
                            hypotheses_++;
                            if (verify(quad, ids, mirrored, solution)) return true;
                            if (hypotheses_ >= params_.maximumHypotheses) return false;
                        }
                    }
        return false;
    }

    // The similarity about (ra, dec) fitted to the object-star pairs; false when it cannot be.
    bool fit(const std::vector<std::pair<int, uint32_t>>& pairs, bool mirrored, const Tangent& plane, Complex* a,
             Complex* b)
    {
        std::vector<Complex>& s = projected_;
        std::vector<Complex>& z = measured_;
        s.clear(), z.clear();
        for (const auto& [object, star] : pairs) {
            Complex projected;
            if (!plane.project(index_.stars[star].ra, index_.stars[star].dec, &projected)) return false;
            s.push_back(projected);
            z.push_back(at(object, mirrored));
        }
        return FitSimilarity(s, z, a, b);
    }

    // The references in the frame under the similarity about the plane: the brightest, as many as
    // twice the objects.
    void references(const Tangent& plane, double centerRA, double centerDec, Complex a, Complex b, bool mirrored,
                    std::vector<Reference>& out)
    {
        out.clear();
        const double scale = 1 / std::abs(a);
        const double radius = std::atan(scale * std::hypot(params_.width, params_.height) / 2) * 1.02;
        cells_.clear();
        grid_.around(centerRA, centerDec, radius, cells_);
        const size_t wanted = size_t(2 * objects_);
        // Each cell's brightest, enough of them for the frame's share of the wanted stars.
        const double frameArea = std::max(scale * params_.width * scale * params_.height, 1e-12);
        const size_t perCell = size_t(std::ceil(4.0 * double(wanted) * kStarCell * kStarCell / frameArea)) + 3;
        candidates_.clear();
        for (int c : cells_) {
            const uint32_t end =
                std::min<uint32_t>(index_.cellStart[size_t(c) + 1], index_.cellStart[size_t(c)] + uint32_t(perCell));
            for (uint32_t k = index_.cellStart[size_t(c)]; k < end; k++) {
                Complex s;
                if (!plane.project(index_.stars[k].ra, index_.stars[k].dec, &s)) continue;
                const Complex z = a * s + b;
                const double y = mirrored ? -z.imag() : z.imag();
                if (z.real() < 0 || y < 0 || z.real() >= params_.width || y >= params_.height) continue;
                candidates_.push_back({z, k});
            }
        }
        const size_t kept = std::min(wanted, candidates_.size());
        std::partial_sort(
            candidates_.begin(), candidates_.begin() + long(kept), candidates_.end(),
            [&](const Reference& p, const Reference& q) {
                return index_.stars[p.star].magnitude < index_.stars[q.star].magnitude ||
                       (index_.stars[p.star].magnitude == index_.stars[q.star].magnitude && p.star < q.star);
            });
        out.assign(candidates_.begin(), candidates_.begin() + long(kept));
    }

    // Each object in turn takes the nearest free reference within the radius.
    void match(const std::vector<Reference>& refs, double radius, bool mirrored,
               std::vector<std::pair<int, uint32_t>>& pairs)
    {
        pairs.clear();
        used_.assign(refs.size(), false);
        for (int o = 0; o < objects_; o++) {
            const Complex z = at(o, mirrored);
            double best = radius;
            int found = -1;
            for (size_t r = 0; r < refs.size(); r++)
                if (!used_[r])
                    if (const double d = std::abs(refs[r].z - z); d < best) best = d, found = int(r);
            if (found < 0) continue;
            used_[size_t(found)] = true;
            pairs.push_back({o, refs[size_t(found)].star});
        }
    }

    bool verify(const Quad& quad, const int ids[4], bool mirrored, Solution* solution)
    {
        std::vector<std::pair<int, uint32_t>>& pairs = pairs_;
        pairs.clear();
        for (int k = 0; k < 4; k++) pairs.push_back({ids[k], quad.stars[k]});
        Tangent plane = Midpoint(index_.stars[quad.stars[0]], index_.stars[quad.stars[1]]);
        Complex a, b;
        if (!fit(pairs, mirrored, plane, &a, &b)) return false;
        // The quad's own shape: the four must agree with the similarity.
        const double span = std::abs(at(ids[0], mirrored) - at(ids[1], mirrored));
        for (const auto& [object, star] : pairs) {
            Complex s;
            plane.project(index_.stars[star].ra, index_.stars[star].dec, &s);
            if (std::abs(a * s + b - at(object, mirrored)) > 0.03 * span + 2) return false;
        }
        const Complex centre(params_.centerX, mirrored ? -params_.centerY : params_.centerY);
        double ra = 0, dec = 0;
        const auto recentre = [&]() {
            plane.unproject((centre - b) / a, &ra, &dec);
            plane = Tangent(ra, dec);
            return fit(pairs, mirrored, plane, &a, &b);
        };
        if (!recentre()) return false;
        std::vector<Reference>& refs = references_;
        // A loose match and a refit with every pair, then the tight match that is judged.
        references(plane, ra, dec, a, b, mirrored, refs);
        match(refs, looseRadius_, mirrored, pairs);
        if (int(pairs.size()) < 4 + kMinimumOtherMatches) return false;
        if (!fit(pairs, mirrored, plane, &a, &b) || !recentre()) return false;
        references(plane, ra, dec, a, b, mirrored, refs);
        match(refs, tightRadius_, mirrored, pairs);
        int others = 0;
        for (const auto& pair : pairs)
            if (std::find(ids, ids + 4, pair.first) == ids + 4) others++;
        if (others < kMinimumOtherMatches) return false;
        // The chance that an object falls on one of the references by accident, and that as many
        // of the objects outside the quad as did would, over all the hypotheses the search may try.
        const double chance = std::min(0.5, double(refs.size()) * kPiFull * tightRadius_ * tightRadius_ /
                                                (double(params_.width) * params_.height));
        const double falseAlarm = LogBinomialTail(objects_ - 4, others, chance) + trials_;
        if (!(falseAlarm < kAcceptedFalseAlarm)) return false;
        if (!fit(pairs, mirrored, plane, &a, &b) || !recentre()) return false;
        solution->ra = ra;
        solution->dec = dec;
        solution->scale = 1 / std::abs(a);
        // Up in the frame (a row less) on the sky.
        const Complex up = Complex(0, mirrored ? 1 : -1) / a;
        solution->positionAngle = std::atan2(up.real(), up.imag());
        if (solution->positionAngle < 0) solution->positionAngle += 2 * kPiFull;
        solution->mirrored = mirrored;
        solution->matched = int(pairs.size());
        solution->logOdds = -falseAlarm;
        solution->hypotheses = hypotheses_;
        return true;
    }

    const Index& index_;
    const SolveParams& params_;
    SkyGrid grid_;
    std::vector<Pixel> pixels_;
    int objects_ = 0, side_ = 0, hypotheses_ = 0;
    double minimumScale_, maximumScale_, tightRadius_, looseRadius_, trials_;
    std::vector<int> cells_;
    std::vector<Reference> candidates_, references_;
    // The verification's buffers, kept from hypothesis to hypothesis.
    std::vector<std::pair<int, uint32_t>> pairs_;
    std::vector<Complex> projected_, measured_;
    std::vector<bool> used_;
};

}  // namespace

bool Solve(const Index& index, const float* x, const float* y, int count, const SolveParams& params, Solution* solution)
{
    *solution = Solution();
    Search search(index, x, y, count, params);
    return search.run(solution);
}

}  // namespace skypatterns
