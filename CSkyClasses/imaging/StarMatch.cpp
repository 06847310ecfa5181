// The star-pattern matcher: catalogue loading, quad recognition, the affine fit and confirmation.
#include "StarMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "SkyConstants.h"
#include "SkyMath.h"

// Recognises four-star patterns of a frame in a catalogue table and finds an affine map from the
// sky, projected about a catalogue star, to pixels. The two load functions must fill the star and
// quad tables before StarMatchSolve, which forms one quad per detected star, looks it up by a key
// made of distance ratios, and hands close matches to TryQuad. There each pairing is fitted and
// then confirmed by further stars. Tables, attempts and result all live in this one object,
// without a lock, and StarMatchSkyToPixel relies on the centre and affine the last attempt left in
// it.
StarMatchState gStarMatch;

namespace {

constexpr double kNeighbourDistance = 282.35294117736936;  // pixels
constexpr double kKeyWindow = 0.02;
// Bounds the root of the summed squares over all five ratios, not each one: five differences of
// 0.004 give 0.0089 and pass, five of 0.005 give 0.0112 and fail.
constexpr double kRatioTolerance = 0.01;
constexpr double kPriorRadius = 5.0 * kDegToRad11;  // 5 degrees
constexpr double kMaxResidual = 4.0;  // pixels
// Compared with hundredths of a magnitude, so 869 (8.69) is kept and 870 (8.70) is skipped.
constexpr double kConfirmMagnitude = 8.697939276228325;
constexpr double kConfirmRadius2 = 234089999.8916412;  // (15300 arcseconds)^2
constexpr double kConfirmDistance = 4.0;  // pixels

float ReadFloat(const uint8_t* p)
{
    // Each byte is widened before its shift, because a plain byte promotes to signed int and a
    // shift by 24 could reach the sign bit. Assembling by value makes the result independent of
    // the machine's byte order.
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

int32_t ReadInt32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Reads up to maximum records of size bytes from offset, calling store(record, index) for each
// complete one; closes the file; returns the number read.
template <typename Store>
int ReadRecords(FILE* file, long offset, long length, int size, int maximum, Store store)
{
    // The callers store the returned count directly, so a null file or a failed seek empties the
    // table rather than keeping the former one.
    if (!file) return 0;
    int count = 0;
    if (length > 0 && offset >= 0 && std::fseek(file, offset, SEEK_SET) == 0) {
        // Only whole records count: a length of 95 with records of 40 bytes gives 2. The maximum
        // keeps store from writing past the fixed tables.
        const long wanted = std::min<long>(length / size, maximum);
        // The size passed in must not exceed this buffer; quad records fill it exactly.
        uint8_t record[40];
        while (count < wanted && std::fread(record, size_t(size), 1, file) == 1) store(record, count++);
    }
    // The file is closed even when nothing was read, so a caller must not use or close it again,
    // and stars and quads each need their own open file.
    std::fclose(file);
    return count;
}

double Distance(const StarMatchPoint& p, const StarMatchPoint& q)
{
    return std::hypot(double(p.x) - q.x, double(p.y) - q.y);
}

// The five ratios and the key of four points.
double QuadRatios(const StarMatchPoint* points, double ratios[5])
{
    double d[6];
    int n = 0;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) d[n++] = Distance(points[i], points[j]);
    // Sorting drops the order of the points, and dividing by the longest distance drops the scale,
    // so the ratios are also blind to rotation and mirroring. A unit square gives 1 and four times
    // 0.7071, a key of 3.828. The points must not all coincide, or the division is 0 by 0.
    std::sort(d, d + 6, [](double a, double b) { return a > b; });
    double key = 0;
    for (int k = 0; k < 5; k++) {
        ratios[k] = d[k + 1] / d[0];
        key += ratios[k];
    }
    return key;
}

// The index at which the scan of the window above low begins.
int WindowStart(double low)
{
    const StarMatchQuad* q = gStarMatch.quads;
    const int count = gStarMatch.quadCount;
    // Reads the first quad, so the table must not be empty; StarMatchSolve checks that. With fewer
    // than three quads the loop below would not run and mid would mean nothing.
    if (low <= q[0].key || count < 3) return 0;
    int lo = 0, hi = count - 1, mid = 0;
    // Bisection that relies on ascending keys. It returns the last probe, which is either the
    // first key above low or the entry just before it. For keys 3.0, 3.1, 3.2, 3.3, a low of 3.15
    // returns 2, the first inside; 3.25 also returns 2, one early, which the ratio test then sorts
    // out.
    while (lo + 1 < hi) {
        mid = (lo + hi) / 2;
        if (q[mid].key <= low)
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

double Separation(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
    // Rounding can carry the cosine just past 1 for nearly equal places, where acos would return
    // NaN.
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The catalogue star of a quad (numbered from 1), or null.
const StarMatchStar* QuadStar(const StarMatchQuad& quad, int k)
{
    const int number = quad.stars[k];
    return number >= 1 && number <= gStarMatch.starCount ? &gStarMatch.stars[number - 1] : nullptr;
}

// Resets only the position and the flag; the affine, its decomposition and the pairs keep the
// values of the last attempt.
void ClearResult()
{
    gStarMatch.resultRA = 0;
    gStarMatch.resultDec = 0;
    gStarMatch.valid = false;
}

// Catalogue stars within the confirmation circle around the projection centre, at most 30, and
// every detected star outside the quad that falls within 4 pixels of one of them, appended.
void Confirm(const int quadIndex[4])
{
    StarMatchState& s = gStarMatch;
    SetOrthoCenter(s.centerRA, s.centerDec, kStarMatchArcsecondsPerRadian);
    StarMatchCatalogEntry kept[kStarMatchMaxConfirmingStars];
    int keptCount = 0;
    // Takes the first stars that qualify in table order, not the nearest or the brightest, and
    // stops when the list is full.
    for (int k = 0; k < s.starCount && keptCount < kStarMatchMaxConfirmingStars; k++) {
        const StarMatchStar& star = s.stars[k];
        if (star.magnitude100 / 100.0 > kConfirmMagnitude) continue;
        double xi, eta;
        // The squared radius is compared to spare a root. The negated test also drops a star whose
        // projection returns NaN.
        if (!(OrthoProject(&xi, &eta, star.ra, star.dec) > 0) || xi * xi + eta * eta > kConfirmRadius2) continue;
        kept[keptCount++] = {xi, eta, star.magnitude100 / 100.0, star.ra, star.dec};
    }
    const int detected = std::clamp(s.detectedCount, 0, kStarMatchMaxDetected);
    for (int d = 0; d < detected && s.pairCount < kStarMatchMaxPairs; d++) {
        // The quad's own stars were used for the fit and would nearly all land on their catalogue
        // stars, so counting them would let a quad confirm itself.
        if (std::find(quadIndex, quadIndex + 4, d) != quadIndex + 4) continue;
        const StarMatchPoint& p = s.detected[d];
        for (int k = 0; k < keptCount && s.pairCount < kStarMatchMaxPairs; k++) {
            double x, y;
            StarMatchStandardToPixel(&s.affine, kept[k].xi, kept[k].eta, &x, &y);
            if (std::hypot(x - p.x, y - p.y) >= kConfirmDistance) continue;
            // Pairs are appended behind the quad's four, and entry n of both lists belongs to pair
            // n, so the lists must grow together.
            const int n = s.pairCount++;
            s.catalogEntries[n] = kept[k];
            s.detectedEntries[n] = p;
            s.pairs[n] = {n, n, 1};
        }
    }
}

// Tries the 24 assignments of a matching quad's stars to the detected quad; true when one is
// confirmed (result set).
bool TryQuad(const StarMatchQuad& quad, const int quadIndex[4])
{
    StarMatchState& s = gStarMatch;
    const StarMatchStar* stars[4];
    for (int k = 0; k < 4; k++)
        if (!(stars[k] = QuadStar(quad, k))) return false;
    // Must start in ascending order, since next_permutation runs from here to the last ordering
    // and stops; any other start would skip assignments.
    int permutation[4] = {0, 1, 2, 3};
    do {
        // The centre stays on the quad's first star whatever the assignment; only the pairing with
        // detected stars changes. With permutation 1, 0, 2, 3 the first detected star is paired
        // with the quad's second star.
        s.centerRA = stars[0]->ra;
        s.centerDec = stars[0]->dec;
        SetOrthoCenter(s.centerRA, s.centerDec, kStarMatchArcsecondsPerRadian);
        for (int k = 0; k < 4; k++) {
            const StarMatchStar& star = *stars[permutation[k]];
            StarMatchCatalogEntry& entry = s.catalogEntries[k];
            OrthoProject(&entry.xi, &entry.eta, star.ra, star.dec);
            entry.magnitude = star.magnitude100 / 100.0;
            entry.ra = star.ra;
            entry.dec = star.dec;
            s.detectedEntries[k] = s.detected[quadIndex[k]];
            s.pairs[k] = {k, k, 1};
        }
        // Drops pairs that Confirm added in an earlier attempt, so that it appends from index 4
        // again.
        s.pairCount = 4;
        // Four pairs give eight equations for six unknowns, so a wrong assignment generally leaves
        // a residual to judge by.
        s.residual = StarMatchFitAffine(s.catalogEntries, s.detectedEntries, s.pairs, 4, &s.affine, nullptr);
        StarMatchAffineParameters(&s.affine, &s.decomposition);
        // The absolute axis ratio may run from 0.5 to 1.5, and its sign is ignored so that
        // mirrored frames pass. A NaN in any of the three values fails its comparison and rejects
        // the fit.
        const bool accepted = s.residual < kMaxResidual && std::fabs(std::fabs(s.decomposition.axisRatio) - 1) <= 0.5 &&
                              std::fabs(s.decomposition.shear) <= 0.05;
        // In a do-while loop, continue goes to the condition, so the next permutation is still
        // taken.
        if (!accepted) continue;
        Confirm(quadIndex);
        // One star beyond the quad is enough to confirm; the affine is then fitted again over all
        // pairs before the position is taken.
        if (s.pairCount > 4) {
            s.residual =
                StarMatchFitAffine(s.catalogEntries, s.detectedEntries, s.pairs, s.pairCount, &s.affine, nullptr);
            StarMatchAffineParameters(&s.affine, &s.decomposition);
            double xi, eta;
            StarMatchPixelToStandard(&s.affine, s.referenceX, s.referenceY, &xi, &eta);
            SetOrthoCenter(s.centerRA, s.centerDec, kStarMatchArcsecondsPerRadian);
            OrthoUnproject(&s.resultRA, &s.resultDec, xi, eta);
            // The scale is in pixels per arcsecond, so this is the arcseconds that 1280 pixels
            // span: a scale of 0.1 gives 12800.
            s.resultSize1280 = 1280 / s.decomposition.scale;
            s.valid = true;
            return true;
        }
        ClearResult();
    } while (std::next_permutation(permutation, permutation + 4));
    return false;
}

}  // namespace

void StarMatchLoadStars(FILE* file, long offset, long length)
{
    gStarMatch.starCount = ReadRecords(file, offset, length, 10, kStarMatchMaxStars, [](const uint8_t* r, int i) {
        StarMatchStar& star = gStarMatch.stars[i];
        star.ra = ReadFloat(r);
        star.dec = ReadFloat(r + 4);
        // The cast to a signed 16-bit value keeps bright stars negative: bytes 6E FF read as -146,
        // magnitude -1.46.
        star.magnitude100 = int16_t(uint16_t(r[8]) | uint16_t(r[9]) << 8);
    });
}

void StarMatchLoadQuads(FILE* file, long offset, long length)
{
    // A record is four star numbers, the key and five ratios, 40 bytes in all. The file must hold
    // quads in ascending key order, as the search bisects on it, and the numbers count from 1 in
    // the order of the star table.
    gStarMatch.quadCount = ReadRecords(file, offset, length, 40, kStarMatchMaxQuads, [](const uint8_t* r, int i) {
        StarMatchQuad& quad = gStarMatch.quads[i];
        for (int k = 0; k < 4; k++) quad.stars[k] = ReadInt32(r + 4 * k);
        quad.key = ReadFloat(r + 16);
        for (int k = 0; k < 5; k++) quad.ratios[k] = ReadFloat(r + 20 + 4 * k);
    });
}

int StarMatchSolve()
{
    StarMatchState& s = gStarMatch;
    s.candidateCount = 0;
    s.pairCount = 0;
    s.valid = false;
    const int detected = std::clamp(s.detectedCount, 0, kStarMatchMaxDetected);
    if (detected == 0 || s.quadCount <= 0) return 0;
    // A star list with a place that is not a number solves nothing, nor does a prior that is not.
    for (int k = 0; k < detected; k++)
        if (!std::isfinite(s.detected[k].x) || !std::isfinite(s.detected[k].y)) return 0;
    if (s.usePrior && !(std::isfinite(s.priorRA) && std::isfinite(s.priorDec))) return 0;
    for (int anchor = 0; anchor < detected; anchor++) {
        int quadIndex[4] = {anchor};
        int found = 1;
        // Takes the first three neighbours in list order, not the nearest, so the order of
        // detected stars shapes the quad. Anchor 5 with neighbours 0, 3, 8 and 9 gives 5, 0, 3, 8.
        for (int k = 0; k < detected && found < 4; k++)
            if (k != anchor && Distance(s.detected[anchor], s.detected[k]) < kNeighbourDistance) quadIndex[found++] = k;
        if (found < 4) continue;
        const StarMatchPoint quadPoints[4] = {s.detected[quadIndex[0]], s.detected[quadIndex[1]],
                                              s.detected[quadIndex[2]], s.detected[quadIndex[3]]};
        // Stars at one point have no shape to match.
        bool coincident = false;
        for (int i = 0; i < 4; i++)
            for (int j = i + 1; j < 4; j++)
                if (!(Distance(quadPoints[i], quadPoints[j]) > 0)) coincident = true;
        if (coincident) continue;
        double ratios[5];
        const double key = QuadRatios(quadPoints, ratios);
        const double low = key - kKeyWindow, high = key + kKeyWindow;
        if (low > s.quads[s.quadCount - 1].key) continue;
        for (int q = WindowStart(low); q < s.quadCount && s.quads[q].key < high; q++) {
            const StarMatchQuad& quad = s.quads[q];
            double distance2 = 0;
            for (int k = 0; k < 5; k++) distance2 += (quad.ratios[k] - ratios[k]) * (quad.ratios[k] - ratios[k]);
            // Written as a negation so that a NaN ratio in the table is skipped too.
            if (!(std::sqrt(distance2) < kRatioTolerance)) continue;
            const StarMatchStar* first = QuadStar(quad, 0);
            if (!first) continue;
            // The prior is held against the quad's first star only, and before TryQuad, which may
            // run 24 fits.
            if (s.usePrior && !(Separation(first->ra, first->dec, s.priorRA, s.priorDec) < kPriorRadius)) continue;
            s.candidateCount++;
            if (TryQuad(quad, quadIndex)) {
                // A confirmed match whose position is not finite is withdrawn and the search goes
                // on.
                if (std::isfinite(s.resultRA) && std::isfinite(s.resultDec)) return 1;
                s.valid = false;
            }
        }
    }
    return 0;
}

void StarMatchSkyToPixel(double* x, double* y, double ra, double dec)
{
    StarMatchState& s = gStarMatch;
    SetOrthoCenter(s.centerRA, s.centerDec, kStarMatchArcsecondsPerRadian);
    double xi, eta;
    OrthoProject(&xi, &eta, ra, dec);
    StarMatchStandardToPixel(&s.affine, xi, eta, x, y);
    // The pixel is carried back to the sky, because a place far from the centre can project onto
    // the frame without returning to itself. The pixel is written either way; the flag is only
    // ever cleared here, so one bad place marks the solution until the next solve.
    double backXi, backEta, backRA, backDec;
    StarMatchPixelToStandard(&s.affine, *x, *y, &backXi, &backEta);
    OrthoUnproject(&backRA, &backDec, backXi, backEta);
    if (std::fabs(NormalizeAnglePi(backRA - ra)) > 0.01 || std::fabs(backDec - dec) > 0.1) s.valid = false;
}

// Least squares by normal equations. Pairs not in use still get a residual but weigh neither in
// the fit nor in the returned root mean square; residuals may be null. With no pair in use the
// result is NaN, which fails the caller's limit.
double StarMatchFitAffine(const StarMatchCatalogEntry* catalog, const StarMatchPoint* detected,
                          const StarMatchPair* pairs, int pairCount, StarMatchAffine* affine, double* residuals)
{
    double m[3][3] = {}, rx[3] = {}, ry[3] = {};
    int n = 0;
    for (int k = 0; k < pairCount; k++) {
        if (!pairs[k].inUse) continue;
        const StarMatchCatalogEntry& c = catalog[pairs[k].catalogIndex];
        const StarMatchPoint& p = detected[pairs[k].detectedIndex];
        const double row[3] = {c.xi, c.eta, 1.0};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) m[i][j] += row[i] * row[j];
            rx[i] += row[i] * p.x;
            ry[i] += row[i] * p.y;
        }
        n++;
    }
    // Both axes share one matrix, but solving overwrites it, so the second solve needs a copy.
    double my[3][3];
    std::memcpy(my, m, sizeof m);
    StarMatchSolve3x3(m, rx);
    StarMatchSolve3x3(my, ry);
    *affine = {rx[0], rx[1], ry[0], ry[1], rx[2], ry[2]};
    double sum = 0;
    for (int k = 0; k < pairCount; k++) {
        const StarMatchCatalogEntry& c = catalog[pairs[k].catalogIndex];
        const StarMatchPoint& p = detected[pairs[k].detectedIndex];
        double x, y;
        StarMatchStandardToPixel(affine, c.xi, c.eta, &x, &y);
        const double r = std::hypot(x - p.x, y - p.y);
        if (residuals) residuals[k] = r;
        if (pairs[k].inUse) sum += r * r;
    }
    return n > 0 ? std::sqrt(sum / n) : NAN;
}

// Gauss-Jordan elimination with full pivoting: rhs becomes the solution and m its own inverse.
// Returns 0 when the best remaining pivot is exactly zero, leaving both partly reduced.
int StarMatchSolve3x3(double m[3][3], double rhs[3])
{
    int used[3] = {0, 0, 0}, pivotRow[3], pivotColumn[3];
    for (int step = 0; step < 3; step++) {
        double largest = -1;
        int row = 0, column = 0;
        for (int j = 0; j < 3; j++) {
            if (used[j]) continue;
            for (int k = 0; k < 3; k++)
                if (!used[k] && std::fabs(m[j][k]) >= largest) {
                    largest = std::fabs(m[j][k]);
                    row = j;
                    column = k;
                }
        }
        used[column] = 1;
        if (row != column) {
            // Moves the pivot onto the diagonal, so that one used mark serves for both row and
            // column.
            for (int k = 0; k < 3; k++) std::swap(m[row][k], m[column][k]);
            std::swap(rhs[row], rhs[column]);
        }
        pivotRow[step] = row;
        pivotColumn[step] = column;
        if (m[column][column] == 0) return 0;
        const double inverse = 1 / m[column][column];
        // Setting the pivot to 1 before scaling leaves its inverse in place, which is how the
        // inverse builds up without a second matrix; the zero set in the other rows serves the
        // same end.
        m[column][column] = 1;
        for (int k = 0; k < 3; k++) m[column][k] *= inverse;
        rhs[column] *= inverse;
        for (int r = 0; r < 3; r++) {
            if (r == column) continue;
            const double factor = m[r][column];
            m[r][column] = 0;
            for (int k = 0; k < 3; k++) m[r][k] -= m[column][k] * factor;
            rhs[r] -= rhs[column] * factor;
        }
    }
    // Row swaps left the inverse's columns out of order; they are undone last first. The solution
    // in rhs needs no such step.
    for (int step = 2; step >= 0; step--)
        if (pivotRow[step] != pivotColumn[step])
            for (int r = 0; r < 3; r++) std::swap(m[r][pivotRow[step]], m[r][pivotColumn[step]]);
    return 1;
}

void StarMatchAffineParameters(const StarMatchAffine* affine, StarMatchAffineDecomposition* out)
{
    const double a = affine->a, b = affine->b, c = affine->c, d = affine->d;
    const double theta = std::atan2(-b, a), scale = std::sqrt(a * a + b * b);
    // The determinant over the squared scale, negative for a mirrored frame: a = 2, d = -2 with b
    // = c = 0 gives scale 2, ratio -1 and shear 0.
    const double ratio = (a * d - b * c) / (scale * scale);
    const double sn = std::sin(theta), cs = std::cos(theta);
    out->angle = theta;
    out->scale = scale;
    out->axisRatio = ratio;
    // Both forms give the same shear; the one dividing by the larger of sine and cosine is used,
    // so the divisor never comes near zero.
    out->shear = std::fabs(sn) > std::fabs(cs) ? (cs - d / (scale * ratio)) / sn : (c / (scale * ratio) - sn) / cs;
    out->e = affine->e;
    out->f = affine->f;
}

void StarMatchStandardToPixel(const StarMatchAffine* affine, double xi, double eta, double* x, double* y)
{
    *x = affine->a * xi + affine->b * eta + affine->e;
    *y = affine->c * xi + affine->d * eta + affine->f;
}

void StarMatchPixelToStandard(const StarMatchAffine* affine, double x, double y, double* xi, double* eta)
{
    const double det = affine->a * affine->d - affine->c * affine->b;
    // A singular map has no inverse; the answer is then the projection centre itself.
    if (det == 0) {
        *xi = *eta = 0;
        return;
    }
    const double dx = x - affine->e, dy = y - affine->f;
    *xi = (affine->d * dx - affine->b * dy) / det;
    *eta = (-affine->c * dx + affine->a * dy) / det;
}
