// Pixel statistics, local peaks, object measurement and the star finder.
#include "A3Detection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "A3Image.h"
#include "A3Workspace.h"
#include "SkyConstants.h"

void A3StatsAdd(A3Stats* stats, float value, int column, int row)
{
    stats->count++;
    const float oldMean = stats->mean;
    stats->mean = oldMean + (value - oldMean) / float(stats->count);
    stats->squaredDeviations += (value - stats->mean) * (value - oldMean);
    stats->sum += value;
    if (value < stats->minimum) {
        stats->minimum = value;
        stats->minimumRow = row;
        stats->minimumColumn = column;
    }
    if (value > stats->maximum) {
        stats->maximum = value;
        stats->maximumRow = row;
        stats->maximumColumn = column;
    }
    if (value >= 0 && value < 256) stats->histogram[int(value)]++;
}

void A3StatsFinish(A3Stats* stats)
{
    if (stats->count > 1) stats->standardDeviation = std::sqrt(stats->squaredDeviations / float(stats->count - 1));
    const int half = stats->count / 2;
    int total = 0, highest = 0;
    stats->median = 0;
    stats->mode = 0;
    bool medianFound = false;
    for (int bin = 0; bin < 256; bin++) {
        total += stats->histogram[bin];
        if (!medianFound) {
            if (total < half)
                stats->median = float(bin);
            else
                medianFound = true;
        }
        if (stats->histogram[bin] > highest) {
            highest = stats->histogram[bin];
            stats->mode = float(bin);
        }
    }
}

void A3ImageStatistics(const A3Image* image, A3Stats* stats, int left, int top, int width, int height)
{
    std::memset(stats, 0, sizeof *stats);
    stats->minimum = std::numeric_limits<float>::infinity();
    stats->maximum = -std::numeric_limits<float>::infinity();
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(left) + width, image->width);
    const int64_t y1 = std::min<int64_t>(int64_t(top) + height, image->height);
    if (x0 >= x1 || y0 >= y1) return A3StatsFinish(stats);
    // One pass fills the histogram; the sums, extremes and spread follow from it (exactly, where
    // a running sum in single precision drifts over millions of pixels), and the first places of
    // the extremes from a search that stops at them.
    for (int64_t r = y0; r < y1; r++) {
        const uint8_t* line = image->pixels[r];
        for (int64_t c = x0; c < x1; c++) stats->histogram[line[c]]++;
    }
    const int64_t count = (x1 - x0) * (y1 - y0);
    int lowest = 0, highest = 255;
    while (stats->histogram[lowest] == 0) lowest++;
    while (stats->histogram[highest] == 0) highest--;
    double sum = 0;
    for (int v = lowest; v <= highest; v++) sum += double(v) * stats->histogram[v];
    const double mean = sum / double(count);
    double squares = 0;
    for (int v = lowest; v <= highest; v++) squares += stats->histogram[v] * (v - mean) * (v - mean);
    stats->count = int32_t(count);
    stats->sum = float(sum);
    stats->mean = float(mean);
    stats->squaredDeviations = float(squares);
    const auto firstPlace = [&](int value, int32_t* row, int32_t* column) {
        for (int64_t r = y0; r < y1; r++) {
            const uint8_t* line = image->pixels[r];
            if (const void* at = std::memchr(line + x0, value, size_t(x1 - x0))) {
                *row = int32_t(r);
                *column = int32_t(static_cast<const uint8_t*>(at) - line);
                return;
            }
        }
    };
    stats->minimum = float(lowest);
    stats->maximum = float(highest);
    firstPlace(lowest, &stats->minimumRow, &stats->minimumColumn);
    firstPlace(highest, &stats->maximumRow, &stats->maximumColumn);
    A3StatsFinish(stats);
}

bool A3IsLocalPeak(const A3Image* image, int row, int column, int radius)
{
    if (radius <= 0) return false;
    const int centre = image->pixels[row][column];
    bool darker = false;
    const int r0 = std::max(row - radius, 0), r1 = std::min(row + radius, image->height - 1);
    for (int r = r0; r <= r1; r++) {
        const int dy = r - row;
        const int half = int(std::sqrt(double(radius * radius - dy * dy)));
        const uint8_t* line = image->pixels[r];
        const int c0 = std::max(column - half, 0), c1 = std::min(column + half, image->width - 1);
        for (int c = c0; c <= c1; c++) {
            if (line[c] > centre) return false;
            if (line[c] < centre) darker = true;
        }
    }
    return darker;
}

namespace {

// The largest h with h * h <= n (n not negative).
int64_t IntegerSqrt(int64_t n)
{
    auto h = int64_t(std::sqrt(double(n)));
    while (h * h > n) h--;
    while ((h + 1) * (h + 1) <= n) h++;
    return h;
}

// Calls visit(column, row) for the pixels of the image whose squared distance from (column, row)
// lies in (inner2, outer2], row by row and along each row, as a scan of the square about it would
// find them: each row's pixels are the one or two runs between the ring's edges, found from the
// row's offset rather than tested pixel by pixel.
template <typename Visit>
void ForEachPixelInRing(const A3Image* image, int column, int row, int64_t inner2, int64_t outer2, Visit visit)
{
    const int reach = int(std::sqrt(double(outer2)));
    const int r0 = std::max(row - reach, 0), r1 = std::min(row + reach, image->height - 1);
    const int64_t c0 = std::max(column - reach, 0), c1 = std::min(column + reach, image->width - 1);
    for (int r = r0; r <= r1; r++) {
        const int64_t dy2 = int64_t(r - row) * (r - row);
        if (dy2 > outer2) continue;
        const int64_t half = IntegerSqrt(outer2 - dy2);
        const int64_t first = std::max(column - half, c0), last = std::min(column + half, c1);
        // The hole: the pixels of the row within the inner distance.
        const int64_t hole = inner2 - dy2 >= 0 ? IntegerSqrt(inner2 - dy2) : -1;
        if (hole < 0) {
            for (int64_t c = first; c <= last; c++) visit(int(c), r);
            continue;
        }
        for (int64_t c = first; c <= std::min(last, column - hole - 1); c++) visit(int(c), r);
        for (int64_t c = std::max(first, column + hole + 1); c <= last; c++) visit(int(c), r);
    }
}

}  // namespace

void A3AnnulusBackground(const A3Image* image, int column, int row, const A3FindParams* params, A3Object* object)
{
    const int64_t inner = params->objectRadius, outer = params->annulusRadius;
    // Whole-number sums: exact, and free of a division per pixel.
    int64_t count = 0, sum = 0, squares = 0;
    ForEachPixelInRing(image, column, row, inner * inner, outer * outer, [&](int c, int r) {
        const int64_t v = image->pixels[r][c];
        count++;
        sum += v;
        squares += v * v;
    });
    object->background = count > 0 ? float(double(sum) / double(count)) : 0.0f;
    // n (n - 1) times the variance: n sum(v^2) - sum(v)^2, exact.
    const int64_t spread = count * squares - sum * sum;
    object->noise = count > 1 ? float(std::sqrt(double(spread) / (double(count) * double(count - 1)))) : 0.0f;
    object->annulusPixels = int32_t(count);
}

bool A3MeasureObject(const A3Image* image, int column, int row, const A3FindParams* params, A3Object* object)
{
    A3AnnulusBackground(image, column, row, params, object);
    const double background = object->background;
    const int64_t radius = params->objectRadius;

    // Flux and centroid count the light within a window about the candidate three times the
    // radius of the area above half the peak (two pixels at least): over the whole disc the noise
    // alone would add a flux that grows with the disc and pull the centroid towards its middle.
    double peak = 0;
    int halfArea = 0;
    ForEachPixelInRing(image, column, row, -1, radius * radius,
                       [&](int c, int r) { peak = std::max(peak, image->pixels[r][c] - background); });
    ForEachPixelInRing(image, column, row, -1, radius * radius, [&](int c, int r) {
        if (image->pixels[r][c] - background >= peak / 2) halfArea++;
    });
    const double window = std::max(2.0, 3 * std::sqrt(halfArea / kPiFull));
    const int64_t window2 = std::min(int64_t(window * window), radius * radius);
    int pixels = 0;
    double flux = 0, sumX = 0, sumY = 0;
    ForEachPixelInRing(image, column, row, -1, window2, [&](int c, int r) {
        const double v = image->pixels[r][c] - background;
        if (v < 0) return;
        pixels++;
        flux += v;
        sumX += v * c;
        sumY += v * r;
    });
    if (pixels == 0 || flux < 1) return false;
    object->peak = float(peak);
    object->flux = float(flux);
    object->objectPixels = pixels;
    const double x = sumX / flux, y = sumY / flux;
    object->x = float(x);
    object->y = float(y);
    if (peak < params->minimumPeak * object->noise || flux / pixels < params->minimumMeanSignal * object->noise)
        return false;

    double w = 0, sxx = 0, syy = 0, sxy = 0;
    ForEachPixelInRing(image, column, row, -1, radius * radius, [&](int c, int r) {
        const double v = image->pixels[r][c] - background;
        if (v < 0) return;
        const double weight = v * v, dx = c - x, dy = r - y;
        w += weight;
        sxx += weight * dx * dx;
        syy += weight * dy * dy;
        sxy += weight * dx * dy;
    });
    sxx /= w;
    syy /= w;
    sxy /= w;
    // The second moments along the direction theta and across it.
    const double theta = std::atan2(2 * sxy, sxx - syy) / 2;
    const double c2 = std::cos(theta) * std::cos(theta), s2 = std::sin(2 * theta);
    const double along = (1 - c2) * syy + c2 * sxx + s2 * sxy;
    const double across = (1 - c2) * sxx + c2 * syy - s2 * sxy;
    object->angle = float(theta);
    object->majorAxis = float(2 * std::sqrt(std::max(along, 0.0)));
    object->minorAxis = float(2 * std::sqrt(std::max(across, 0.0)));

    if (params->maximumMajorAxis > 0 && object->majorAxis > params->maximumMajorAxis) return false;
    return params->maximumElongation <= 0 || object->majorAxis / object->minorAxis <= params->maximumElongation;
}

namespace {

constexpr int kBlock = 32;
// Sixteen grey values, compared lane by lane.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Median and lower-half spread (median minus 16th percentile, at least half a grey level) of the
// blocks of the image, row by row, in the workspace's arrays.
struct BlockBackground {
    int columns = 0;
    const std::vector<float>& median;
    const std::vector<float>& spread;

    BlockBackground(const A3Image* image, A3Workspace& workspace)
        : median(workspace.blockMedian), spread(workspace.blockSpread)
    {
        columns = (image->width + kBlock - 1) / kBlock;
        const int rows = (image->height + kBlock - 1) / kBlock;
        std::vector<float>& medians = workspace.blockMedian;
        std::vector<float>& spreads = workspace.blockSpread;
        medians.resize(size_t(columns) * size_t(rows));
        spreads.resize(medians.size());
        for (int br = 0; br < rows; br++)
            for (int bc = 0; bc < columns; bc++) {
                int histogram[256] = {}, count = 0;
                const int r1 = std::min((br + 1) * kBlock, image->height),
                          c1 = std::min((bc + 1) * kBlock, image->width);
                for (int r = br * kBlock; r < r1; r++)
                    for (int c = bc * kBlock; c < c1; c++, count++) histogram[image->pixels[r][c]]++;
                int low = -1, middle = -1, total = 0;
                for (int bin = 0; bin < 256 && middle < 0; bin++) {
                    total += histogram[bin];
                    if (low < 0 && 100 * int64_t(total) >= 16 * int64_t(count)) low = bin;
                    if (2 * total >= count) middle = bin;
                }
                const size_t k = size_t(br) * size_t(columns) + size_t(bc);
                medians[k] = float(middle);
                spreads[k] = std::max(float(middle - low), 0.5f);
            }
    }
    size_t at(int row, int column) const { return size_t(row / kBlock) * size_t(columns) + size_t(column / kBlock); }
};

// A peak whose four neighbours stay within a tenth of its height above the background is a single
// pixel's light (a hot pixel or a particle hit): even a sharp star spreads more into them.
bool LonePixel(const A3Image* image, int row, int column, double background)
{
    const double height = image->pixels[row][column] - background;
    const int brightest = std::max({image->pixels[row - 1][column], image->pixels[row + 1][column],
                                    image->pixels[row][column - 1], image->pixels[row][column + 1]});
    return brightest - background < 0.1 * height;
}

}  // namespace

int A3FindObjects(A3Image* image, const A3FindParams* params)
{
    if (!image->pixels) return image->objectCount;
    const auto start = std::chrono::steady_clock::now();
    const auto expired = [&] {
        return params->timeLimit > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                   double(params->timeLimit);
    };
    const int outer = params->annulusRadius, radius = params->objectRadius;
    const int64_t rowEnd = std::min<int64_t>(int64_t(params->top) + params->height, int64_t(image->height) - 1 - outer);
    const int64_t columnEnd =
        std::min<int64_t>(int64_t(params->left) + params->width, int64_t(image->width) - 1 - outer);
    const int64_t rowStart = std::max({int64_t(params->top), int64_t(outer), int64_t(1)});
    const int64_t columnStart = std::max({int64_t(params->left), int64_t(outer), int64_t(1)});
    const bool testAltitude = std::isfinite(params->minimumAltitude) && std::isfinite(image->centerRA) &&
                              std::isfinite(image->centerDec) && std::isfinite(image->positionAngle) &&
                              std::isfinite(image->scale) && image->scale > 0;
    const size_t maximumCandidates =
        size_t(params->maximumCandidates > 0 ? params->maximumCandidates : kA3DefaultMaximumCandidates);

    // Candidates: pixels above half the peak threshold over their block that top their neighbours
    // (strictly to the left and above, so that a flat top gives one). One pass counts them by
    // height and keeps them in scan order (up to a bound: past it a second pass finds them again),
    // then the highest within the bound are taken.
    A3Workspace& workspace = A3ImageWorkspace(image);
    const BlockBackground background(image, workspace);
    const float half = std::max(params->minimumPeak, 0.0f) / 2;
    // The lowest grey value that can pass each block's threshold (256: none), for the test of
    // sixteen pixels at once below.
    std::vector<uint16_t>& lowest = workspace.blockLowest;
    lowest.resize(background.median.size());
    const auto passes = [&](int v, size_t k) {
        const float height = float(v) - background.median[k];
        return !(height <= 0 || height < half * background.spread[k]);
    };
    for (size_t k = 0; k < lowest.size(); k++) {
        // From below the threshold upwards: the height grows with the value.
        int v = std::clamp(int(background.median[k] + half * background.spread[k]) - 2, 0, 256);
        while (v <= 255 && !passes(v, k)) v++;
        lowest[k] = uint16_t(v);
    }
    auto visit = [&](auto take) {
        for (int64_t row = rowStart; row < rowEnd; row++) {
            if ((row & 63) == 0 && expired()) return false;
            const uint8_t *up = image->pixels[row - 1], *line = image->pixels[row], *down = image->pixels[row + 1];
            const auto test = [&](int64_t c) {
                const int v = line[c];
                if (v == 0 || v <= line[c - 1] || v < line[c + 1] || v <= up[c - 1] || v <= up[c] || v <= up[c + 1] ||
                    v < down[c - 1] || v < down[c] || v < down[c + 1])
                    return;
                const size_t k = background.at(int(row), int(c));
                if (passes(v, k)) take(int(row), int(c), int(float(v) - background.median[k]));
            };
            int64_t c = columnStart;
            for (; c < columnEnd && c % 16 != 0; c++) test(c);
            // Sixteen pixels of one block at a time: the same tests, all at once, find whether any
            // of them can be a candidate; most runs of the sky hold none.
            for (; c + 16 <= columnEnd; c += 16) {
                const uint16_t floor = lowest[background.at(int(row), int(c))];
                if (floor > 255) continue;
                const auto at = [](const uint8_t* p) {
                    Bytes16 v;
                    std::memcpy(&v, p, sizeof v);
                    return v;
                };
                const Bytes16 v = at(line + c);
                const auto maybe = (v > at(line + c - 1)) & (v >= at(line + c + 1)) & (v > at(up + c - 1)) &
                                   (v > at(up + c)) & (v > at(up + c + 1)) & (v >= at(down + c - 1)) &
                                   (v >= at(down + c)) & (v >= at(down + c + 1)) & (v >= uint8_t(floor)) & (v != 0);
                uint64_t halves[2];
                std::memcpy(halves, &maybe, sizeof halves);
                if ((halves[0] | halves[1]) == 0) continue;
                for (int64_t k = c; k < c + 16; k++) test(k);
            }
            for (; c < columnEnd; c++) test(c);
        }
        return true;
    };
    int64_t counts[256] = {};
    std::vector<A3Candidate>& found = workspace.foundCandidates;
    found.clear();
    bool inTime = visit([&](int row, int column, int height) {
        counts[height]++;
        if (found.size() < kA3StoredCandidates) found.push_back({row, column, height});
    });
    const bool allFound = int64_t(found.size()) == std::accumulate(counts, counts + 256, int64_t(0));
    // Every candidate from the cutoff up fits; those just below it fill the room that is left.
    int cutoff = 255;
    int64_t kept = counts[255];
    while (cutoff > 1 && kept + counts[cutoff - 1] <= int64_t(maximumCandidates)) kept += counts[--cutoff];
    int64_t room = std::max<int64_t>(int64_t(maximumCandidates) - kept, 0);
    std::vector<A3Candidate>& candidates = workspace.candidates;
    candidates.clear();
    candidates.reserve(std::min<size_t>(maximumCandidates, size_t(kept + room)));
    const auto keep = [&](int row, int column, int height) {
        if (candidates.size() >= maximumCandidates) return;
        if (height >= cutoff || (height == cutoff - 1 && room-- > 0)) candidates.push_back({row, column, height});
    };
    if (inTime && allFound)
        for (const A3Candidate& c : found) keep(c.row, c.column, c.height);
    else if (inTime)
        inTime = visit(keep);

    // Heights are whole grey levels (1 to 255): a counting sort, highest first, keeps the scan's
    // order among equal heights as a stable sort does, in the workspace's second array.
    {
        size_t next[256] = {}, at = 0;
        for (const A3Candidate& c : candidates) next[c.height]++;
        for (int h = 255; h >= 0; h--) {
            const size_t n = next[h];
            next[h] = at;
            at += n;
        }
        std::vector<A3Candidate>& sorted = workspace.sortedCandidates;
        sorted.resize(candidates.size());
        for (const A3Candidate& c : candidates) sorted[next[c.height]++] = c;
        candidates.swap(sorted);
    }

    for (size_t n = 0; inTime && n < candidates.size(); n++) {
        if ((n & 31) == 0 && expired()) break;
        const int row = candidates[n].row, column = candidates[n].column;
        if (!A3IsLocalPeak(image, row, column, radius)) continue;
        A3Object candidate = {};
        if (!A3MeasureObject(image, column, row, params, &candidate)) continue;
        if (LonePixel(image, row, column, candidate.background)) continue;
        if (testAltitude &&
            A3PixelToHorizon(image, candidate.x, candidate.y, nullptr, nullptr) < params->minimumAltitude)
            continue;
        int index = -1;
        bool keep = true;
        for (int k = 0; k < image->objectCount; k++) {
            const double dx = image->objects[k].x - double(column), dy = image->objects[k].y - double(row);
            if (dx * dx + dy * dy < double(radius) * radius) {
                index = k;
                keep = candidate.flux > image->objects[k].flux;
                break;
            }
        }
        if (keep) A3InsertObject(image, &candidate, index);
    }
    if (image->objectCount > 1) {
        workspace.sortedObjects.resize(size_t(image->objectCount));
        A3StableSort(image->objects, size_t(image->objectCount), workspace.sortedObjects.data(),
                     [](const A3Object* a, const A3Object* b) { return A3CompareObjects(a, b); });
    }
    return image->objectCount;
}

int A3InsertObject(A3Image* image, const A3Object* object, int index)
{
    if (index < 0 || index >= image->objectCount) {
        // The array doubles (from 16) and is kept for the image's next frame.
        if (image->objectCount >= image->objectCapacity) {
            const int32_t room = std::max(16, 2 * image->objectCapacity);
            auto* grown = static_cast<A3Object*>(std::realloc(image->objects, sizeof(A3Object) * size_t(room)));
            if (!grown) return 0;
            image->objects = grown;
            image->objectCapacity = room;
        }
        index = image->objectCount++;
    }
    A3Object& stored = image->objects[index];
    stored = *object;
    A3PixelToVector(image, stored.x, stored.y, stored.vector);
    return image->objectCount;
}

void A3UpdateObjectVectors(A3Image* image)
{
    for (int k = 0; k < image->objectCount; k++) {
        A3Object& o = image->objects[k];
        A3PixelToVector(image, o.x, o.y, o.vector);
    }
}

int A3CompareObjects(const void* a, const void* b)
{
    const auto* p = static_cast<const A3Object*>(a);
    const auto* q = static_cast<const A3Object*>(b);
    if (p->flux != q->flux) return p->flux > q->flux ? -1 : 1;
    if (p->peak != q->peak) return p->peak > q->peak ? -1 : 1;
    if (p->majorAxis != q->majorAxis) return p->majorAxis > q->majorAxis ? -1 : 1;
    return 0;
}
