// Triangle tests, rotations from matched pairs, and the two searches of the plate solver.
#include "A3Matching.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "A3Detection.h"
#include "A3Image.h"
#include "A3Workspace.h"
#include "Photometry.h"
#include "SkyConstants.h"

namespace {

// Squared straight-line distance. For unit vectors an angle t apart it is 4 sin^2(t / 2), so it
// grows with the angle up to 180 degrees and compares sides without trigonometry.
double Chord2(const double* a, const double* b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Meant for positive values: 0.9 against 1.0 gives 0.1. Two zeros give NaN, which matters for how
// callers phrase their tests.
double RelativeDifference(double a, double b) { return std::fabs(a - b) / std::max(a, b); }

double Angle(const double* a, const double* b)
{
    const Vector3 u = {a[0], a[1], a[2]}, v = {b[0], b[1], b[2]};
    return AngleBetween(&u, &v);
}

// Where the matrix puts a reference: its image-frame direction and pixel; false behind the camera.
bool ProjectReference(const A3Image* image, const Matrix3& matrix, const A3Reference& reference, double d[3], double* x,
                      double* y)
{
    Vector3 v = {reference.vector[0], reference.vector[1], reference.vector[2]};
    MatrixTransform(&matrix, &v);
    // The direction is written even when the result is false; only x and y are then left unset.
    d[0] = v.x, d[1] = v.y, d[2] = v.z;
    return A3VectorToPixel(image, d, x, y);
}

bool InRectangle(const A3MatchParams* params, double x, double y)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not.
    return x >= params->left && x < double(params->left) + params->width && y >= params->top &&
           y < double(params->top) + params->height;
}

// Seconds since a search began, against its time limit.
class SearchClock {
public:
    // Uses the steady clock, so a change of the system time neither ends nor prolongs a search.
    explicit SearchClock(float limit) : limit_(limit), start_(std::chrono::steady_clock::now()) {}
    bool expired() const
    {
        // A limit of 0 or less means no limit.
        return limit_ > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() > double(limit_);
    }

private:
    float limit_;
    std::chrono::steady_clock::time_point start_;
};

void ClearMatches(A3Image* image)
{
    for (int k = 0; k < image->objectCount; k++) {
        image->objects[k].reference = nullptr;
        image->objects[k].matchError = 0;
    }
}

// A search that ended without a solution leaves no match behind.
bool Failed(A3Image* image, A3MatchParams* params)
{
    ClearMatches(image);
    params->matchedCount = 0;
    params->meanMatchError = 0;
    params->logOdds = 0;
    return false;
}

// The pixel distance between an object and where the matrix puts its reference.
double PixelResidual(const A3Image* image, const Matrix3& matrix, const A3Object& o)
{
    double d[3], x, y;
    // A reference behind the camera counts as infinitely far off, which makes its pair the worst
    // one. The object must have a reference.
    if (!ProjectReference(image, matrix, *o.reference, d, &x, &y)) return INFINITY;
    return std::hypot(x - o.x, y - o.y);
}

// The final fit, leaving out pairs that do not agree with the others (a blend, a star the
// references lack with a neighbour taken in its place): each pair's residual is taken from a fit
// without it, so that the matrix's freedom cannot hide it; the worst pair goes while it is more
// than three times the median of those residuals and a pixel off, for at most a third of the pairs.
void FitWithoutOutliers(A3Image* image, A3MatchParams* params)
{
    A3FitRotation(image, &image->imageMatrix);
    // The count falls as pairs go, so the bound tightens by itself. From 12 pairs the tests are 0
    // < 12, 3 < 11, 6 < 10 and 9 < 9, which stops after three removals.
    for (int round = 0; 3 * round < params->matchedCount; round++) {
        std::vector<double>& residuals = A3ImageWorkspace(image).residuals;
        residuals.clear();
        int worst = -1;
        double largest = 0;
        for (int k = 0; k < image->objectCount; k++) {
            A3Object& o = image->objects[k];
            if (!o.reference) continue;
            A3Reference* reference = o.reference;
            // A3FitRotation skips objects without a reference, so unlinking this one for a moment
            // leaves it out of the fit. The link must be back before PixelResidual reads it.
            o.reference = nullptr;
            // Starts as the full fit, so if the fit without this pair cannot be solved, the
            // residual is taken from the full one.
            Matrix3 without = image->imageMatrix;
            A3FitRotation(image, &without);
            o.reference = reference;
            const double r = PixelResidual(image, without, o);
            residuals.push_back(r);
            if (r > largest) largest = r, worst = k;
        }
        // With fewer than six pairs the median says too little to condemn one of them.
        if (residuals.size() < 6) return;
        // Reorders the residuals, which is why the worst pair was remembered by its object index.
        // For an even count this is the upper of the two middle values.
        std::nth_element(residuals.begin(), residuals.begin() + residuals.size() / 2, residuals.end());
        // A median of 0.2 pixels gives a threshold of 1 pixel, one of 0.5 gives 1.5. The floor of
        // 1 also ensures that worst is a valid index past this point, since it is set whenever
        // largest rises above 0.
        if (!(largest > std::max(3 * residuals[residuals.size() / 2], 1.0))) return;
        image->objects[worst].reference = nullptr;
        image->objects[worst].matchError = 0;
        params->matchedCount--;
        // Refits at once, so the matrix left behind never includes the removed pair, whichever way
        // the next round ends.
        A3FitRotation(image, &image->imageMatrix);
    }
}

// Whether the fitted matrix turns the sky as a camera does: its image axes (second and third rows)
// of one length and square to each other, within two pixels over the frame's half diagonal. A
// stretch or shear beyond that is the least-squares fit bending to wrong pairs that agree with
// each other.
bool Rigid(const A3Image* image)
{
    const Matrix3& m = image->imageMatrix;
    const double ny = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
    const double nz = std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2]);
    const double dot = m[1][0] * m[2][0] + m[1][1] * m[2][1] + m[1][2] * m[2][2];
    // For a frame of 4000 x 3000 the half diagonal is 2500 pixels, so the tolerance is 2 / 2500 =
    // 0.0008.
    const double tolerance = 2.0 / std::max(std::hypot(image->width, image->height) / 2, 1.0);
    // The lengths are tested first because they are divisors; a NaN in the matrix fails the
    // comparisons.
    return ny > 0 && nz > 0 && std::fabs(ny / nz - 1) <= tolerance && std::fabs(dot / (ny * nz)) <= tolerance;
}

// After a triangle matched: reject a scale beyond the tolerance of the one known before, match
// everything, refine, and accept the solution when enough objects match, the fit is rigid and the
// odds of the verification hold; otherwise the scale from before the attempt comes back.
bool TryTriangle(A3Image* image, A3MatchParams* params, int required, int i, int j, int k, int l, int m, int n)
{
    // A3TestTriangle overwrites the scale whenever the sides agree, so the value must be saved
    // before the attempt.
    const double scaleBefore = image->scale;
    const double tolerance = params->scaleTolerance > 0 ? params->scaleTolerance : kA3DefaultScaleTolerance;
    // The order matters: A3MatchTriangle sets the scale that the second condition checks. When no
    // scale was known before, any scale from the triangle is let through to the later tests.
    if (A3MatchTriangle(image, i, j, k, l, m, n) &&
        (!(scaleBefore > 0) || std::fabs(image->scale / scaleBefore - 1) <= tolerance)) {
        A3MatchObjects(image, params);
        // Five is the least that A3RequiredMatches can ask for, so with fewer matches refining is
        // not worth its cost.
        if (params->matchedCount > 4) {
            // The first matrix rests on three pairs only. Fitting all matched pairs shifts the
            // projected references, so the matching is repeated with the better matrix before the
            // count is judged.
            A3FitRotation(image, &image->imageMatrix);
            A3MatchObjects(image, params);
            if (params->matchedCount >= required) {
                FitWithoutOutliers(image, params);
                // These three objects fit by construction and carry no evidence, so the odds leave
                // them out.
                const int triangle[3] = {i, j, k};
                const double odds = A3SolutionLogOdds(image, params, triangle);
                // The count is tested again because FitWithoutOutliers may have removed pairs.
                if (params->matchedCount >= required && Rigid(image) && odds >= kA3AcceptLogOdds) {
                    params->logOdds = odds;
                    // The centre and position angle are touched only on success; rejected attempts
                    // leave those fields as they were.
                    A3CenterFromImageMatrix(image);
                    return true;
                }
            }
        }
    }
    // Only the scale and the object vectors that depend on it are restored, since the next
    // triangle test compares those vectors. Matches and the image matrix keep the attempt's
    // values; Failed clears the matches when the search ends.
    if (image->scale != scaleBefore) {
        image->scale = scaleBefore;
        if (scaleBefore > 0) A3UpdateObjectVectors(image);
    }
    return false;
}

// The entries of a sorted row whose separation lies strictly between low and high.
std::pair<const A3Separation*, const A3Separation*> Window(const A3Separation* row, int count, double low, double high)
{
    // The row must be sorted by ascending separation. Both ends are excluded: for 0.25, 0.5 and
    // 0.75 with limits 0.25 and 0.75, only 0.5 is returned. An empty window has two equal
    // pointers.
    const A3Separation* end = row + count;
    const A3Separation* first =
        std::upper_bound(row, end, low, [](double v, const A3Separation& e) { return v < double(e.separation); });
    const A3Separation* last =
        std::lower_bound(first, end, high, [](const A3Separation& e, double v) { return double(e.separation) < v; });
    return {first, last};
}

}  // namespace

double A3PixelSeparation(const A3Object* a, const A3Object* b, double centerX, double centerY, double scale)
{
    // The same geometry as A3PixelToVector, but at a trial scale, so the objects' stored vectors
    // are neither needed nor changed.
    Vector3 u = {1.0, (a->x - centerX) * scale, (centerY - a->y) * scale};
    Vector3 v = {1.0, (b->x - centerX) * scale, (centerY - b->y) * scale};
    VectorNormalize(&u);
    VectorNormalize(&v);
    return AngleBetween(&u, &v);
}

double A3ScaleFromSeparation(const A3Object* a, const A3Object* b, double centerX, double centerY, double angle)
{
    const double pixels = std::hypot(double(a->x) - b->x, double(a->y) - b->y);
    // Objects at the same position, or an angle that is zero, negative or not finite, give no
    // scale; callers recognise this by the infinite result.
    if (!(pixels > 0) || !(angle > 0) || !std::isfinite(angle)) return INFINITY;
    // The small-angle guess: 0.1 radians over 100 pixels starts at 0.001. It is exact only near
    // the centre, as pixels further out span smaller angles.
    double scale = angle / pixels;
    // Converges in a few steps; the bound stops a pair that never does.
    for (int step = 0; step < 100 && scale < 1; step++) {
        const double g = A3PixelSeparation(a, b, centerX, centerY, scale);
        if (!(g > 0)) return INFINITY;
        // Corrects the scale by wanted over obtained angle: if the trial spans 0.099 instead of
        // 0.1, it grows by about one per cent.
        scale *= angle / g;
        if (std::fabs(angle / g - 1) <= 0.000001) break;
    }
    return scale < 1 ? scale : INFINITY;
}

bool A3TestTriangle(A3Image* image, int i, int j, int k, int l, int m, int n)
{
    // The order of the indices is the pairing: i goes with l, j with m and k with n.
    const A3Object* o[3] = {&image->objects[i], &image->objects[j], &image->objects[k]};
    const A3Reference* r[3] = {&image->references[l], &image->references[m], &image->references[n]};
    // Sides: 0-1, 0-2, 1-2.
    const int sides[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    double referenceChord2[3];
    for (int s = 0; s < 3; s++) referenceChord2[s] = Chord2(r[sides[s][0]]->vector, r[sides[s][1]]->vector);

    // Without a scale the object vectors mean nothing, so the sides are compared by shape alone:
    // chord per pixel must agree within 10 per cent over the three sides.
    if (!(std::isfinite(image->scale) && image->scale > 0)) {
        double ratio[3];
        for (int s = 0; s < 3; s++) {
            // A squared chord of 2 is a separation of 90 degrees; wider pairs are refused.
            if (!(referenceChord2[s] <= 2)) return false;
            const A3Object *a = o[sides[s][0]], *b = o[sides[s][1]];
            const double dx = a->x - b->x, dy = a->y - b->y, pixels2 = dx * dx + dy * dy;
            if (!(pixels2 > 0)) return false;
            ratio[s] = std::sqrt(referenceChord2[s] / pixels2);
        }
        if (RelativeDifference(ratio[0], ratio[1]) > 0.1 || RelativeDifference(ratio[0], ratio[2]) > 0.1 ||
            RelativeDifference(ratio[1], ratio[2]) > 0.1)
            return false;
    } else {
        for (int s = 0; s < 3; s++) {
            // Relies on the object vectors having been computed at the current scale. The 25 per
            // cent applies to squared chords, which is about 13 per cent in length.
            const double objectChord2 = Chord2(o[sides[s][0]]->vector, o[sides[s][1]]->vector);
            // The negated form also rejects the NaN that two zero chords produce.
            if (!(RelativeDifference(objectChord2, referenceChord2[s]) <= 0.25)) return false;
        }
    }
    double scale[3];
    for (int s = 0; s < 3; s++) {
        // Turns the chord back into an angle: a chord of 1 gives 2 * asin(0.5), or 60 degrees.
        const double angle = 2 * std::asin(std::sqrt(referenceChord2[s]) / 2);
        scale[s] = A3ScaleFromSeparation(o[sides[s][0]], o[sides[s][1]], image->centerX, image->centerY, angle);
        if (!std::isfinite(scale[s])) return false;
    }
    // The rough test above spares most triples this costlier step. Here each side yields its own
    // scale, and all must agree within one per cent: 0.00100 and 0.00102 differ by almost two per
    // cent and are refused.
    if (RelativeDifference(scale[0], scale[1]) > 0.01 || RelativeDifference(scale[0], scale[2]) > 0.01 ||
        RelativeDifference(scale[1], scale[2]) > 0.01)
        return false;
    // Written only once every test has passed, so a refused triangle leaves the scale alone.
    image->scale = (scale[0] + scale[1] + scale[2]) / 3;
    return true;
}

bool A3RotationFromThreePairs(const double* const references[3], const double* const objects[3], Matrix3* matrix)
{
    // Copies, because the solver works in place and the callers' vectors must stay intact.
    double q[3][3], p[3][3];
    double *qRows[3] = {q[0], q[1], q[2]}, *pRows[3] = {p[0], p[1], p[2]};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            q[r][c] = references[r][c];
            p[r][c] = objects[r][c];
        }
    // Each row states that a reference vector times the transposed matrix equals the object
    // vector. Three references lying in one plane through the origin have no unique solution; the
    // matrix is then left unchanged.
    if (!SolveGaussJordan(qRows, 3, pRows, 3)) return false;
    // The solution is the transpose of the wanted matrix, hence the swapped indices. Nothing
    // forces it to be a pure rotation.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) matrix->m[r][c] = pRows[c][r];
    return true;
}

bool A3MatchTriangle(A3Image* image, int i, int j, int k, int l, int m, int n)
{
    if (!A3TestTriangle(image, i, j, k, l, m, n)) return false;
    // The test has just changed the scale, so the vectors must be recomputed before they serve as
    // targets of the rotation.
    A3UpdateObjectVectors(image);
    const int objectIndex[3] = {i, j, k}, referenceIndex[3] = {l, m, n};
    const double* references[3];
    const double* objects[3];
    for (int s = 0; s < 3; s++) {
        A3Object& o = image->objects[objectIndex[s]];
        o.reference = &image->references[referenceIndex[s]];
        references[s] = o.reference->vector;
        objects[s] = o.vector;
    }
    return A3RotationFromThreePairs(references, objects, &image->imageMatrix);
}

bool A3FitRotation(A3Image* image, Matrix3* matrix)
{
    // Sums for the least-squares matrix that takes reference vectors to object vectors, over all
    // objects that have a reference at the moment of the call.
    double a[3][3] = {}, b[3][3] = {};
    double *aRows[3] = {a[0], a[1], a[2]}, *bRows[3] = {b[0], b[1], b[2]};
    int pairs = 0;
    for (int k = 0; k < image->objectCount; k++) {
        const A3Object& o = image->objects[k];
        if (!o.reference) continue;
        AccumulateNormalEquations(3, 3, o.reference->vector, o.vector, aRows, bRows);
        pairs++;
    }
    // Fewer than three independent directions leave the system singular. The matrix then keeps its
    // contents, which FitWithoutOutliers relies on.
    if (pairs == 0 || !SolveGaussJordan(aRows, 3, bRows, 3)) return false;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) matrix->m[r][c] = bRows[c][r];
    return true;
}

void A3MatchObjects(A3Image* image, A3MatchParams* params)
{
    // Needed because the loop below sets a reference only where it finds one; old links would
    // otherwise be counted.
    ClearMatches(image);
    int matched = 0;
    double errors = 0;
    const double radius2 = double(params->matchRadius) * params->matchRadius;
    for (int k = 0; k < image->objectCount; k++) {
        A3Object& o = image->objects[k];
        double best = kPiFull;
        for (int r = 0; r < image->referenceCount; r++) {
            A3Reference& ref = image->references[r];
            double d[3], x, y;
            if (!ProjectReference(image, image->imageMatrix, ref, d, &x, &y) || !InRectangle(params, x, y)) continue;
            const double dx = x - o.x, dy = y - o.y;
            // The radius in pixels decides who may match, the angle below who matches best. With a
            // radius of 3, an offset of 2 and 2 passes, as 8 < 9.
            if (!(dx * dx + dy * dy < radius2)) continue;
            const double angle = Angle(d, o.vector);
            // On equal angles the earlier reference stays. A reference is not reserved, so two
            // objects may share one, and the count is one of objects.
            if (angle < best) {
                best = angle;
                o.reference = &ref;
                o.matchError = float(angle);
            }
        }
        if (o.reference) {
            matched++;
            errors += o.matchError;
        }
    }
    params->matchedCount = matched;
    params->meanMatchError = matched > 0 ? float(errors / matched) : 0.0f;
}

double A3SolutionLogOdds(A3Image* image, const A3MatchParams* params, const int skip[3])
{
    const int objects = image->objectCount;
    // Twenty objects look at up to 40 references, three objects at 10. They are taken in array
    // order, so the order of the references decides which ones count.
    const int wanted = std::max(2 * objects, 10);
    std::vector<std::pair<double, double>>& places = A3ImageWorkspace(image).places;
    places.clear();
    for (int r = 0; r < image->referenceCount && int(places.size()) < wanted; r++) {
        double d[3], x, y;
        if (ProjectReference(image, image->imageMatrix, image->references[r], d, &x, &y) && InRectangle(params, x, y))
            places.emplace_back(x, y);
    }
    const double radius2 = double(params->matchRadius) * params->matchRadius;
    const double area = std::max(double(params->width) * params->height, 1.0);
    // The chance that a random position lies within the match radius of some place: 40 places, a
    // radius of 3 and a rectangle of 1000 x 1000 give about 0.0011. The clamp keeps the logarithms
    // finite.
    const double chance = std::clamp(double(places.size()) * kPiFull * radius2 / area, 1e-6, 0.5);
    const double right = 0.5;
    // With a chance of 0.0011 a hit adds about 6.1 and a miss takes away about 0.7. At the upper
    // clamp of 0.5 both are 0, so a field crowded with references proves nothing.
    const double hit = std::log(right / chance), miss = std::log((1 - right) / (1 - chance));
    double odds = 0;
    for (int k = 0; k < objects; k++) {
        if (k == skip[0] || k == skip[1] || k == skip[2]) continue;
        const A3Object& o = image->objects[k];
        bool found = false;
        // Looks at projected places rather than stored matches, so a pair dropped as an outlier
        // can still count here if it lies within the radius.
        for (const auto& [x, y] : places)
            if ((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) < radius2) {
                found = true;
                break;
            }
        odds += found ? hit : miss;
    }
    return odds;
}

int A3RequiredMatches(int objectCount, int referenceCount)
{
    // Half the shorter list, within 5 and 10: 30 objects and 14 references need 7, a list of 6
    // still needs 5, and 50 on both sides need 10.
    return std::clamp(std::min(objectCount, referenceCount) / 2, 5, 10);
}

bool A3SolveBruteForce(A3Image* image, A3MatchParams* params)
{
    // A3TestTriangle compares these vectors when the scale is known, so they must belong to it
    // from the start.
    if (image->scale > 0) A3UpdateObjectVectors(image);
    const SearchClock clock(params->timeLimit);
    const int objects = image->objectCount, references = image->referenceCount;
    const int required = A3RequiredMatches(objects, references);
    for (int i = 0; i < objects; i++)
        for (int j = i + 1; j < objects; j++)
            for (int k = j + 1; k < objects; k++) {
                // Object triples are taken once each, but references in every order, because the
                // order is the pairing: 10 references give 10 * 9 * 8 = 720 attempts per object
                // triple.
                for (int l = 0; l < references; l++) {
                    // Checked per first reference too: one object triple against thousands of
                    // references would otherwise overrun the limit by far.
                    if (clock.expired()) goto failed;
                    for (int m = 0; m < references; m++) {
                        if (m == l) continue;
                        if ((m & 63) == 0 && clock.expired()) goto failed;
                        for (int n = 0; n < references; n++) {
                            if (n == l || n == m) continue;
                            if (TryTriangle(image, params, required, i, j, k, l, m, n)) return true;
                        }
                    }
                }
                if (clock.expired()) goto failed;
            }
// Reached both when time runs out and when all triples have been tried.
failed:
    return Failed(image, params);
}

A3Separation** A3ReferenceDistanceTable(A3Image* image)
{
    const int count = image->referenceCount;
    if (count <= 0 || count > kA3MaxDistanceTableReferences) return nullptr;
    A3Workspace& workspace = A3ImageWorkspace(image);
    std::vector<A3Separation*>& rows = workspace.tableRows;
    std::vector<A3Separation>& entries = workspace.tableEntries;
    // Sized before the row pointers are set, as resizing may move the entries. The table belongs
    // to the workspace: the caller must not free it, and the next call overwrites it.
    entries.resize(size_t(count) * size_t(count));
    rows.resize(size_t(count) + 1);
    for (int l = 0; l < count; l++) rows[size_t(l)] = entries.data() + size_t(l) * size_t(count);
    rows[size_t(count)] = nullptr;
    A3Separation** table = rows.data();
    // Each separation is measured once, into both rows, before the rows are sorted (an inlined
    // comparison: the table of a few thousand references is most of a whole-sky solve's setup).
    for (int l = 0; l < count; l++) {
        // The zero separation from itself never falls in a window, whose lower limit is at least 0
        // and excluded.
        table[l][l] = {l, 0.0f};
        for (int m = l + 1; m < count; m++) {
            const float separation = float(Angle(image->references[l].vector, image->references[m].vector));
            table[l][m] = {m, separation};
            // Position m still means reference m here. Sorting ends that, so afterwards a
            // reference is known only by the entry's index field.
            table[m][l] = {l, separation};
        }
    }
    for (int l = 0; l < count; l++)
        std::sort(table[l], table[l] + count,
                  [](const A3Separation& a, const A3Separation& b) { return a.separation < b.separation; });
    return table;
}

int A3CompareSeparations(const void* a, const void* b)
{
    const float p = static_cast<const A3Separation*>(a)->separation;
    const float q = static_cast<const A3Separation*>(b)->separation;
    return p < q ? -1 : p > q ? 1 : 0;
}

bool A3SolveWithDistanceTable(A3Image* image, A3MatchParams* params, A3Separation** table)
{
    const int objects = image->objectCount, references = image->referenceCount;
    const int required = A3RequiredMatches(objects, references);
    // With fewer objects than required matches no solution could be accepted, so the search does
    // not start.
    if (objects < required || !table) return Failed(image, params);
    if (image->scale > 0) A3UpdateObjectVectors(image);
    const SearchClock clock(params->timeLimit);
    // At most the first ten objects form triangles, which makes 120 triples at most; the remaining
    // objects still take part in the matching.
    const int last = std::min(objects - 1, 9);
    // The highest index runs outermost, so triples from the front of the list come first: 2-1-0,
    // then 3-1-0, 3-2-0 and 3-2-1.
    for (int i = 2; i <= last; i++)
        for (int j = 1; j < i; j++)
            for (int k = 0; k < j; k++) {
                const A3Object *oi = &image->objects[i], *oj = &image->objects[j], *ok = &image->objects[k];
                // The sides k-j, j-i and i-k. They stay valid through the loops below because
                // TryTriangle restores a known scale and its vectors after a rejected attempt.
                const double d = Angle(ok->vector, oj->vector), e = Angle(oj->vector, oi->vector),
                             f = Angle(oi->vector, ok->vector);
                for (int l = 0; l < references; l++) {
                    if ((l & 15) == 0 && clock.expired()) goto failed;
                    // Candidates for object j: references whose distance from l is within 10 per
                    // cent of d, so a side of 0.10 accepts 0.09 to 0.11.
                    const auto [m0, m1] = Window(table[l], references, 0.9 * d, 1.1 * d);
                    for (const A3Separation* pm = m0; pm < m1; pm++) {
                        const int m = pm->index;
                        // Candidates for object i, found from m's row by the side j-i. Reference l
                        // itself can turn up here and is excluded below.
                        const auto [n0, n1] = Window(table[m], references, 0.9 * e, 1.1 * e);
                        for (const A3Separation* pn = n0; pn < n1; pn++) {
                            const int n = pn->index;
                            // Whether l lies in n's window of 0.9 f to 1.1 f, read from the
                            // separation itself rather than searched for in n's row.
                            const double closing =
                                double(float(Angle(image->references[n].vector, image->references[l].vector)));
                            const bool closes = n != l && closing > 0.9 * f && closing < 1.1 * f;
                            // Objects are passed as k, j, i so that they line up with l, m, n.
                            if (closes && TryTriangle(image, params, required, k, j, i, l, m, n)) return true;
                        }
                    }
                }
                if (clock.expired()) goto failed;
            }
failed:
    return Failed(image, params);
}
