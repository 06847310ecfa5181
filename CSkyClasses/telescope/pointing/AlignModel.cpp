/*
 * Fits a pointing model that turns sky positions into mount axis angles and back, and can identify
 * three unknown stars from their angles. The functions share one state, so AlignModelInit comes
 * first; each reference added afterwards refits the terms and the error figures. The way to the
 * mount precesses, refracts and rotates a position into the mount frame and then takes the fitted
 * terms out; the way back runs through the same frames in reverse. For identification, three
 * observations are recorded first, and AlignModelIdentifyStars then makes the best matching triple
 * the new references.
 */
#include "AlignModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SkyConstants.h"

namespace {

// The model's unit conversions are defined from pi to eleven decimals (3.14159265359), not from
// kPi or kPiFull; the fitted terms and the refraction step keep them, so that a model gives the
// same corrections as it always has.
// Identification thresholds.
constexpr double kFiveOfSixLimit = 0.07;
constexpr double kPairErrorLimit = 0.0062;
// A sum of five absolute differences in radians, about 6.7 degrees in total.
constexpr double kFiveOfSixScoreLimit = 0.117;
constexpr double kIdentifiedRmsLimit = 0.0015994000000000002;  // 5.5 arcminutes

struct Vec3 {
    double x, y, z;
};

Vec3 Normalised(Vec3 v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by 0.
    return n > 0 ? Vec3{v.x / n, v.y / n, v.z / n} : v;
}

// Brings an angle into 0..2pi by one turn at most.
double Reduce(double x)
{
    if (x < 0) return x + kTwoPiFull;
    if (x >= kTwoPiFull) return x - kTwoPiFull;
    return x;
}

// A difference brought into -pi..pi by one turn at most.
double Fold(double x)
{
    if (x > kPiFull) return x - kTwoPiFull;
    if (x < -kPiFull) return x + kTwoPiFull;
    return x;
}

// The observations are kept apart from the references: AlignModelReset wipes the references and
// terms but not the observations, so identification can refit the same three many times.
struct Model {
    AlignModelState state;
    AlignModelReference references[kAlignModelMaxReferences];
    AlignModelRecord observations[kAlignModelMaxObservations];
    int observationCount;
    std::string identification = "None";
};

// The single instance is zeroed on the first call and then shared without a lock, so calls from
// several threads need their own ordering.
Model& M()
{
    static Model model{};
    return model;
}

bool SouthernWedge() { return M().state.equatorial && M().state.latitude < 0; }

int EnabledReferences()
{
    int n = 0;
    for (int i = 0; i < M().state.referenceCount; ++i) n += M().references[i].enabled ? 1 : 0;
    return n;
}

// A direction gives two independent values. Two references (4 values) carry 4 terms, three (6
// values) carry 5, and four or more carry all 6.
int TermCountFor(int enabled) { return enabled < 3 ? 4 : (enabled == 3 ? 5 : 6); }

// The column by which term i moves the mount-frame vector at polar angle f, azimuth e.
Vec3 Column(int i, double f, double e)
{
    const double sf = std::sin(f), cf = std::cos(f), se = std::sin(e), ce = std::cos(e);
    switch (i) {
    // Terms 0 and 1 are the derivatives of (sin f cos e, sin f sin e, cos f) by e and by f, so
    // they act as small zero offsets of the two axes.
    case 0: return {-se * sf, ce * sf, 0};
    case 1: return {cf * ce, cf * se, -sf};
    // Terms 2 and 3 are small rotations about the y and x axes, which is why AlignModelRefit can
    // hand them over to tilt1 and tilt2.
    case 2: return {cf, 0, -sf * ce};
    case 3: return {0, cf, -se * sf};
    // Term 4 pushes the vector sideways by the same amount at every polar angle; term 5 scales
    // that push with cos f.
    case 4: return {-se, ce, 0};
    default: return {-cf * se, cf * ce, 0};
    }
}

// Polar angle and azimuth of a mount-frame vector with the pier-side rule.
void VectorToPolar(Vec3 v, double pierSide, double& f, double& e)
{
    e = std::atan2(v.y, v.x);
    f = std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z);
    // (-f, e + pi) names the same direction as (f, e), so only the axis angles change, not the
    // point on the sky.
    if (pierSide < 0) {
        f = -f;
        e = Reduce(e + kPiFull);
    }
}

// Takes off the axis zeros and applies the two sense flags. With both flags set and zeros of 0,
// axis1 = 0.5 gives f = 1.0708, and axis2 = 1 gives e = -1, reduced to 5.2832.
void AxisAnglesToPolar(double axis1, double axis2, double& f, double& e)
{
    const AlignModelState& s = M().state;
    f = s.axis1Complemented ? kPiFull / 2 - (axis1 - s.axis1Zero) : axis1 - s.axis1Zero;
    e = Reduce(s.axis2Reversed ? -(axis2 - s.axis2Zero) : axis2 - s.axis2Zero);
}

// Builds the raw direction from the axis angles and adds the terms one after another, normalising
// before each. The columns stay at the raw f and e, so term order matters only through the
// normalising.
Vec3 MountAnglesToVector(double axis1, double axis2)
{
    const AlignModelState& s = M().state;
    double f, e;
    AxisAnglesToPolar(axis1, axis2, f, e);
    Vec3 v{std::sin(f) * std::cos(e), std::sin(f) * std::sin(e), std::cos(f)};
    for (int i = 0; i < s.termCount; ++i) {
        v = Normalised(v);
        const Vec3 c = Column(i, f, e);
        v = {v.x + s.terms[i] * c.x, v.y + s.terms[i] * c.y, v.z + s.terms[i] * c.z};
    }
    return Normalised(v);
}

// Inverts MountAnglesToVector by iteration: the columns need the raw angles, which are the
// unknowns, so each pass subtracts the terms at the latest estimate from the original v and reads
// better angles from the result. With all terms 0 the first pass already gives the answer.
void VectorToMountAngles(Vec3 v, double pierSide, double& axis1, double& axis2)
{
    const AlignModelState& s = M().state;
    double f, e;
    VectorToPolar(v, pierSide, f, e);
    Vec3 previous = v;
    for (int pass = 0; pass < 7; ++pass) {
        Vec3 w = v;
        for (int i = 0; i < s.termCount; ++i) {
            const Vec3 c = Column(i, f, e);
            w = {w.x - s.terms[i] * c.x, w.y - s.terms[i] * c.y, w.z - s.terms[i] * c.z};
        }
        w = Normalised(w);
        VectorToPolar(w, pierSide, f, e);
        const double dx = w.x - previous.x, dy = w.y - previous.y, dz = w.z - previous.z;
        previous = w;
        // The limit is a squared step: 1e-12 means a move of 1e-6 radians, about 0.2 arcseconds.
        // Otherwise seven passes end the loop.
        if (dx * dx + dy * dy + dz * dz <= 1e-12) break;
    }
    axis1 = Reduce(s.axis1Complemented ? kPiFull / 2 - f + s.axis1Zero : s.axis1Zero + f);
    axis2 = Reduce(s.axis2Zero + (s.axis2Reversed ? -e : e));
}

// J2000 position to the unit vector in the mount frame at the given time.
Vec3 SkyToMount(double ra, double dec, double siderealTime, double julianDate)
{
    const AlignModelState& s = M().state;
    // ra and dec are copies, so the caller keeps its J2000 position while the rest works with the
    // position of date.
    AlignModelPrecess(2451545.0, julianDate, ra, dec);
    const double H = siderealTime - ra;
    const double sp = std::sin(s.latitude), cp = std::cos(s.latitude);
    // The axes are x north, y west and z up, so the azimuth grows from north through west;
    // axis2Reversed serves an axis that counts the other way.
    const Vec3 h = Normalised({cp * std::sin(dec) - sp * std::cos(dec) * std::cos(H), std::sin(H) * std::cos(dec),
                               std::sin(dec) * sp + std::cos(dec) * cp * std::cos(H)});
    const double A = Reduce(std::atan2(h.y, h.x));
    const double zd = std::atan2(std::sqrt(h.x * h.x + h.y * h.y), h.z) -
                      AlignModelRefraction(std::atan2(std::sqrt(h.x * h.x + h.y * h.y), h.z));
    Vec3 v{std::sin(zd) * std::cos(A), std::sin(zd) * std::sin(A), std::cos(zd)};
    if (s.equatorial) {
        // Turning by the colatitude puts the celestial pole on the z axis: (cos latitude, 0, sin
        // latitude) becomes (0, 0, 1).
        const double c = kPiFull / 2 - s.latitude;
        v = {v.x * std::cos(c) - v.z * std::sin(c), v.y, v.x * std::sin(c) + v.z * std::cos(c)};
    }
    // The turn by tilt2 about x comes first, then tilt1 about y. MountToHorizon undoes them in the
    // opposite order, so a change here needs its mirror there.
    const double c1 = std::cos(s.tilt1), s1 = std::sin(s.tilt1);
    const double c2 = std::cos(s.tilt2), s2 = std::sin(s.tilt2);
    const double g = v.y * s2 + v.z * c2;
    return {v.x * c1 - g * s1, v.y * c2 - v.z * s2, v.x * s1 + g * c1};
}

// The horizon-frame direction of a mount-frame vector (tilts and wedge undone).
Vec3 MountToHorizon(Vec3 v)
{
    const AlignModelState& s = M().state;
    const double c1 = std::cos(s.tilt1), s1 = std::sin(s.tilt1);
    const double c2 = std::cos(s.tilt2), s2 = std::sin(s.tilt2);
    const double g = -v.x * s1 + v.z * c1;
    v = {v.x * c1 + v.z * s1, v.y * c2 + g * s2, -v.y * s2 + g * c2};
    if (s.equatorial) {
        const double c = kPiFull / 2 - s.latitude;
        v = {v.x * std::cos(c) + v.z * std::sin(c), v.y, -v.x * std::sin(c) + v.z * std::cos(c)};
    }
    return v;
}

// Undoes the steps of SkyToMount from the last to the first: tilts and wedge, refraction, horizon
// to equator, and precession back to J2000.
void MountToSky(Vec3 v, double siderealTime, double julianDate, double& ra, double& dec)
{
    const AlignModelState& s = M().state;
    v = MountToHorizon(v);
    const double A = std::atan2(v.y, v.x);
    double zd = std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z);
    zd += AlignModelRefraction(zd);
    const Vec3 u{std::sin(zd) * std::cos(A), std::sin(zd) * std::sin(A), std::cos(zd)};
    const double sp = std::sin(s.latitude), cp = std::cos(s.latitude);
    // With H the hour angle, n holds sin dec, -cos dec cos H and cos dec sin H. The arctangent
    // below therefore gives -H, and adding the sidereal time gives the right ascension.
    const Vec3 n = Normalised({u.x * cp + u.z * sp, u.x * sp - u.z * cp, u.y});
    dec = std::atan2(n.x, std::sqrt(n.y * n.y + n.z * n.z));
    ra = siderealTime + std::atan2(-n.z, -n.y);
    AlignModelPrecess(julianDate, 2451545.0, ra, dec);
    ra = Reduce(ra);
}

Vec3 MeasuredDirection(const AlignModelReference& r) { return SkyToMount(r.ra, r.dec, r.siderealTime, r.julianDate); }

// Gauss-Jordan elimination with full pivoting, in place: a becomes its inverse and b the
// solution. False when a pivot was 0 (then 1e12 stands in for its reciprocal).
bool GaussJordan(double a[6][6], double b[6], int n)
{
    int indexRow[6], indexColumn[6], pivoted[6] = {0, 0, 0, 0, 0, 0};
    bool ok = true;
    for (int pass = 0; pass < n; ++pass) {
        double biggest = 0.0;
        int row = 0, column = 0;
        for (int j = 0; j < n; ++j) {
            if (pivoted[j]) continue;
            // The test uses >= so that even a 0 can be chosen; each pass then marks a fresh column
            // when the rest of the matrix is zero.
            for (int k = 0; k < n; ++k)
                if (!pivoted[k] && std::fabs(a[j][k]) >= biggest) {
                    biggest = std::fabs(a[j][k]);
                    row = j;
                    column = k;
                }
        }
        ++pivoted[column];
        if (row != column) {
            for (int l = 0; l < n; ++l) std::swap(a[row][l], a[column][l]);
            std::swap(b[row], b[column]);
        }
        indexRow[pass] = row;
        indexColumn[pass] = column;
        double inverse;
        if (a[column][column] == 0.0) {
            inverse = 1e12;
            ok = false;
        } else {
            inverse = 1.0 / a[column][column];
        }
        // Writing 1 here before scaling lets the inverse grow in the same array, with no separate
        // identity matrix.
        a[column][column] = 1.0;
        for (int l = 0; l < n; ++l) a[column][l] *= inverse;
        b[column] *= inverse;
        for (int r = 0; r < n; ++r) {
            if (r == column) continue;
            const double factor = a[r][column];
            a[r][column] = 0.0;
            for (int l = 0; l < n; ++l) a[r][l] -= a[column][l] * factor;
            b[r] -= b[column] * factor;
        }
    }
    // Row swaps made during elimination appear as column swaps in the inverse, so they are undone
    // here, last one first. The solution b needs no such step.
    for (int l = n - 1; l >= 0; --l)
        if (indexRow[l] != indexColumn[l])
            for (int k = 0; k < n; ++k) std::swap(a[k][indexRow[l]], a[k][indexColumn[l]]);
    return ok;
}

// Least-squares fit of the terms to the enabled references. It returns false with fewer than two
// of them, and the terms are then 0.
bool Solve()
{
    AlignModelState& s = M().state;
    for (int i = 0; i < s.termCount; ++i) s.terms[i] = 0.0;
    if (EnabledReferences() < 2) return false;
    const int n = s.termCount;
    double matrix[6][6] = {};
    double rhs[6] = {};
    for (int r = 0; r < s.referenceCount; ++r) {
        const AlignModelReference& ref = M().references[r];
        if (!ref.enabled) continue;
        const Vec3 m = MeasuredDirection(ref);
        const Vec3 b = MountAnglesToVector(ref.axis1, ref.axis2);  // the terms are 0 here
        double f, e;
        AxisAnglesToPolar(ref.axis1, ref.axis2, f, e);
        Vec3 columns[6];
        for (int k = 0; k < n; ++k) columns[k] = Column(k, f, e);
        // The gap between the sky direction and the raw mount direction is what the terms have to
        // explain. Summing products with the columns builds the normal equations, three components
        // per reference.
        const double dm[3] = {m.x - b.x, m.y - b.y, m.z - b.z};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < n; ++k) {
                const double ck = (&columns[k].x)[j];
                rhs[k] += dm[j] * ck;
                for (int l = 0; l < n; ++l) matrix[k][l] += ck * (&columns[l].x)[j];
            }
    }
    GaussJordan(matrix, rhs, n);
    // matrix now holds the inverse. A large element means that the references pin some term down
    // poorly, for example because they lie close together.
    double largest = 0.0;
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) largest = std::max(largest, std::fabs(matrix[k][l]));
    s.largestInverseElement = largest;
    for (int k = 0; k < n; ++k) s.terms[k] = rhs[k];
    return true;
}

// Puts the three observations (with the given star rows) in as references and refits.
void RebuildFromObservations(const int rows[3])
{
    // The observations survive this reset. Each addition below refits at once, so after the third
    // the error figures cover all three stars.
    AlignModelReset();
    for (int k = 0; k < 3; ++k) {
        AlignModelRecord& o = M().observations[k];
        o.ra = gAlignModelStars[rows[k]].ra;
        o.dec = gAlignModelStars[rows[k]].dec;
        AlignModelAddReference(o);
    }
}

struct Candidate {
    int row;
    double axis1, axis2;
};

// Compares how far two observations lie from their predicted angles. A constant axis offset
// cancels, so the right pair gives a small sum. Offsets of 0.50 and 0.53 on axis2 and 0.10 and
// 0.14 on axis1 give 0.0009 + 0.0016 = 0.0025, under kPairErrorLimit.
double PairError(const AlignModelRecord& oa, const Candidate& ca, const AlignModelRecord& ob, const Candidate& cb)
{
    const double a2 = Fold(Fold(oa.axis2 - ca.axis2) - Fold(ob.axis2 - cb.axis2));
    const double a1 = Fold(oa.axis1 - ca.axis1) - Fold(ob.axis1 - cb.axis1);
    return a2 * a2 + a1 * a1;
}

}  // namespace

// Tolerates one outlier among six differences and scores the other five by their absolute sum;
// score stays untouched on false. With a limit of 0.07, the values 0.01, 0.02, 0.01, 0.09, 0.02,
// 0.01 drop the fourth and score 0.07. When all six pass, the last one is left out.
bool AlignModelFiveOfSix(const double v[6], double limit, double& score)
{
    bool ok[6];
    int passing = 0;
    for (int i = 0; i < 6; ++i) passing += (ok[i] = std::fabs(v[i]) < limit) ? 1 : 0;
    if (passing < 5) return false;
    auto sum = [&](std::initializer_list<int> indices) {
        double total = 0;
        for (int i : indices) total += std::fabs(v[i]);
        return total;
    };
    if (ok[0] && ok[1] && ok[2] && ok[3])
        score = sum({0, 1, 2, 3}) + (ok[4] ? std::fabs(v[4]) : std::fabs(v[5]));
    else if (ok[0] && ok[1] && ok[2])
        score = sum({0, 1, 2, 4, 5});
    else if (ok[0] && ok[1])
        score = sum({0, 1, 3, 4, 5});
    else if (ok[0])
        score = sum({0, 2, 3, 4, 5});
    else
        score = sum({1, 2, 3, 4, 5});
    return true;
}

AlignModelState& AlignModelCurrentState() { return M().state; }
// The array is handed out for writing. After a change to it, such as switching a reference's
// enabled flag, AlignModelUpdate has to run before the terms and errors match again.
AlignModelReference* AlignModelReferences() { return M().references; }
int AlignModelObservationCount() { return M().observationCount; }
const std::string& AlignModelIdentification() { return M().identification; }

void AlignModelInit(bool german, bool equatorial, int mode, double longitude, double latitude, double utcOffset)
{
    AlignModelState& s = M().state;
    s.german = german;
    s.equatorial = equatorial;
    s.mode = mode;
    s.longitude = longitude;
    s.latitude = latitude;
    s.utcOffset = utcOffset;
    std::printf("Alignment model site: longitude %.5f latitude %.5f UTC offset %.5f\n", longitude, latitude, utcOffset);
    // The reset reads equatorial and latitude through SouthernWedge, so it has to follow the
    // assignments above.
    AlignModelReset();
    M().observationCount = 0;
    M().identification = "None";
}

void AlignModelReset()
{
    AlignModelState& s = M().state;
    s.pressure = 1018;
    s.temperature = 16;
    s.axis2Zero = 0;
    // On a southern wedge f is axis1 - 3pi/2, so axis1 = 3pi/2 is the frame's pole. Otherwise
    // axis1 counts up from the plane, and f is pi/2 - axis1.
    s.axis1Zero = SouthernWedge() ? 3 * kPiFull / 2 : 0;
    s.axis2Reversed = s.axis1Complemented = SouthernWedge() ? 0 : 1;
    s.tilt1 = s.tilt2 = 0;
    std::memset(s.terms, 0, sizeof s.terms);
    s.termCount = 4;
    s.largestInverseElement = s.maxError = s.rmsError = s.maxErrorAll = s.rmsErrorAll = 0;
    std::memset(M().references, 0, sizeof M().references);
    s.referenceCount = 0;
}

// Adds one enabled reference and refits. It returns false, with the model unchanged, when the list
// is full or a number is not finite.
bool AlignModelAddReference(const AlignModelRecord& record)
{
    AlignModelState& s = M().state;
    if (s.referenceCount >= kAlignModelMaxReferences) return false;
    // The model is fitted to every reference: one that is not a number would spoil all of it.
    for (const double v : {record.ra, record.dec, record.axis2, record.axis1, record.siderealTime, record.julianDate})
        if (!std::isfinite(v)) return false;
    AlignModelReference& r = M().references[s.referenceCount++];
    r = AlignModelReference{};
    r.ra = record.ra;
    r.dec = record.dec;
    r.axis2 = record.axis2;
    r.axis1 = record.axis1;
    r.siderealTime = record.siderealTime;
    r.julianDate = record.julianDate;
    r.enabled = 1;
    AlignModelUpdate();
    return true;
}

void AlignModelUpdate()
{
    AlignModelRefit();
    // The errors use the new zeros, tilts and terms, so they come after the fit.
    AlignModelComputeErrors();
}

// Fits in stages: the first enabled reference sets the axis zeros, a first solve finds the tilts,
// and a second solve fits what remains. With one reference only the zeros are set and the result
// is false.
bool AlignModelRefit()
{
    AlignModelState& s = M().state;
    s.termCount = TermCountFor(EnabledReferences());
    // The zeros and tilts go back to their start values first, because MeasuredDirection applies
    // the tilts and would carry the old fit into the new one.
    s.axis2Zero = 0;
    s.tilt1 = s.tilt2 = 0;
    s.axis1Zero = SouthernWedge() ? 3 * kPiFull / 2 : 0;
    AlignModelReference first{};
    for (int i = 0; i < s.referenceCount; ++i)
        if (M().references[i].enabled) {
            first = M().references[i];
            break;
        }
    double f, e;
    VectorToPolar(MeasuredDirection(first), AlignModelPierSideFromAxis(first.axis1), f, e);
    // These two lines are AxisAnglesToPolar solved for the zeros, so the first reference lands
    // exactly on its measured direction before any term is fitted.
    s.axis2Zero = Reduce(first.axis2 + (s.axis2Reversed ? e : -e));
    s.axis1Zero = Reduce(first.axis1 - (s.axis1Complemented ? kPiFull / 2 - f : f));
    Solve();
    // The small-angle terms become true rotations inside SkyToMount. The second solve then sees
    // directions with the tilts already taken out and starts its terms from 0.
    s.tilt1 = s.terms[2];
    s.tilt2 = s.terms[3];
    return Solve();
}

// Compares each reference with the model, disabled ones included; those count only in the figures
// ending in All. With no references the figures are left as they are.
void AlignModelComputeErrors()
{
    AlignModelState& s = M().state;
    if (s.referenceCount == 0) return;
    double maxEnabled = 0, sumEnabled = 0, maxAll = 0, sumAll = 0;
    int enabled = 0;
    for (int i = 0; i < s.referenceCount; ++i) {
        AlignModelReference& r = M().references[i];
        const Vec3 m = MeasuredDirection(r);
        const Vec3 v = MountAnglesToVector(r.axis1, r.axis2);
        // This is the chord between two unit vectors, which for small errors equals the angle in
        // radians.
        r.error = std::sqrt((m.x - v.x) * (m.x - v.x) + (m.y - v.y) * (m.y - v.y) + (m.z - v.z) * (m.z - v.z));
        double ra, dec;
        MountToSky(v, r.siderealTime, r.julianDate, ra, dec);
        // Folding handles the turn at 0: 0.001 - 6.282 = -6.281 becomes 0.0022. The cosine turns
        // the difference into distance on the sky.
        r.raResidual = Fold(ra - r.ra) * std::cos(r.dec);
        r.decResidual = dec - r.dec;
        maxAll = std::max(maxAll, r.error);
        sumAll += r.error * r.error;
        if (r.enabled) {
            ++enabled;
            maxEnabled = std::max(maxEnabled, r.error);
            sumEnabled += r.error * r.error;
        }
    }
    s.maxError = maxEnabled;
    s.rmsError = enabled ? std::sqrt(sumEnabled / enabled) : 0.0;
    s.maxErrorAll = maxAll;
    s.rmsErrorAll = std::sqrt(sumAll / s.referenceCount);
}

void AlignModelSkyToMountAngles(double pierSide, double& axis1, double& axis2, double siderealTime, double julianDate,
                                double ra, double dec)
{
    VectorToMountAngles(SkyToMount(ra, dec, siderealTime, julianDate), pierSide, axis1, axis2);
}

void AlignModelMountAnglesToSky(double& ra, double& dec, double siderealTime, double julianDate, double axis1,
                                double axis2)
{
    MountToSky(MountAnglesToVector(axis1, axis2), siderealTime, julianDate, ra, dec);
}

// For a German mount, gives 1 when a lies less than half a turn behind b, also across the 0 mark:
// a = 6, b = 1 gives d = 5, above pi, hence 1. Equal angles give -1.
double AlignModelPierSide(double a, double b)
{
    if (!M().state.german) return 1;
    const double d = a - b;
    return ((d > -kPiFull && d < 0) || (d > kPiFull && d < kTwoPiFull)) ? 1 : -1;
}

double AlignModelPierSideFromAxis(double axis1)
{
    return (M().state.german && axis1 > kPiFull / 2 && axis1 < kAlignModelThreeHalfPi) ? -1 : 1;
}

void AlignModelRecordObservation(const AlignModelRecord& record)
{
    // Once the list is full, further observations are dropped without notice.
    if (M().observationCount >= kAlignModelMaxObservations) return;
    M().observations[M().observationCount++] = record;
}

void AlignModelPrecess(double jd1, double jd2, double& ra, double& dec)
{
    // T runs in centuries from J2000 to the starting epoch and t from there to the target epoch;
    // equal epochs make all three angles 0. From J2000 over 9131.25 days, t is 0.25 and zeta comes
    // to about 576.57 arcseconds.
    const double T = (jd1 - 2451545.0) / 36525.0;
    const double t = (jd2 - jd1) / 36525.0;
    const double common = 2306.2181 + 1.39656 * T - 0.000139 * T * T;
    const double zeta = (common * t + (0.30188 - 0.000344 * T) * t * t) * kArcsecToRad11;
    const double z = (common * t + (1.09468 + 0.000066 * T) * t * t) * kArcsecToRad11;
    const double theta =
        ((2004.3109 - 0.8533 * T - 0.000217 * T * T) * t - (0.42665 + 0.000217 * T) * t * t) * kArcsecToRad11;
    // Rz(-z) Ry(theta) Rz(-zeta) applied to the unit vector.
    const double x0 = std::cos(dec) * std::cos(ra), y0 = std::cos(dec) * std::sin(ra), z0 = std::sin(dec);
    const double x1 = x0 * std::cos(zeta) - y0 * std::sin(zeta);
    const double y1 = x0 * std::sin(zeta) + y0 * std::cos(zeta);
    const double x2 = x1 * std::cos(theta) - z0 * std::sin(theta);
    const double z2 = x1 * std::sin(theta) + z0 * std::cos(theta);
    const double x3 = x2 * std::cos(z) - y1 * std::sin(z);
    const double y3 = x2 * std::sin(z) + y1 * std::cos(z);
    ra = Reduce(std::atan2(y3, x3));
    dec = std::atan2(z2, std::sqrt(x3 * x3 + y3 * y3));
}

// Works in degrees of altitude and returns radians. With the reset pressure and temperature it
// gives about 1 arcminute at 45 degrees of altitude and about 28.6 at the horizon.
double AlignModelRefraction(double zenithDistance)
{
    const AlignModelState& s = M().state;
    const double h = (kPiFull / 2 - zenithDistance) * kRadToDeg11;
    const double arcminutes = s.pressure * 283.0 / ((s.temperature + 273.0) * 1010.0) * 1.02 /
                              std::tan((h + 10.3 / (h + 5.11) + 0.0019) * kDegToRad11);
    return arcminutes / 60.0 * kDegToRad11;
}

double AlignModelSeparation(double l1, double b1, double l2, double b2)
{
    const double c = std::cos(b1 - b2) - std::cos(b1) * std::cos(b2) * (1 - std::cos(l1 - l2));
    // Rounding can push the cosine of equal or opposite points just past 1, where acos gives NaN.
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// Tries triples of different catalogue rows against the three recorded observations, which must be
// in place before the call. Cheap angle tests come first, and the survivors get a full fit.
// Returns the rms of the chosen triple in radians, or kAlignModelNoIdentification.
double AlignModelIdentifyStars()
{
    Model& model = M();
    AlignModelRecord* o = model.observations;
    const AlignModelState& s = model.state;
    // axis2 serves as longitude and axis1 as latitude, so these separations do not depend on where
    // axis2 has its zero.
    const double D12 = AlignModelSeparation(o[0].axis2, o[0].axis1, o[1].axis2, o[1].axis1);
    const double D23 = AlignModelSeparation(o[1].axis2, o[1].axis1, o[2].axis2, o[2].axis1);
    const double D31 = AlignModelSeparation(o[2].axis2, o[2].axis1, o[0].axis2, o[0].axis1);
    const double dA[3] = {Fold(o[0].axis2 - o[1].axis2), Fold(o[1].axis2 - o[2].axis2), Fold(o[2].axis2 - o[0].axis2)};
    const double dB[3] = {Fold(o[0].axis1 - o[1].axis1), Fold(o[1].axis1 - o[2].axis1), Fold(o[2].axis1 - o[0].axis1)};

    // The old zeros and terms have to go before the predictions below. The observations stay.
    AlignModelReset();
    // Candidates: rows above the horizon at each observation's time, with the axis angles the
    // empty model predicts for them.
    std::vector<Candidate> candidates[3];
    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < kAlignModelStarCount; ++row) {
            const AlignModelStar& star = gAlignModelStars[row];
            // A planet row the driver has not filled in sits at (0, 0) beside the others: three of
            // them would make a perfect, meaningless triple.
            if (row >= kAlignModelFirstPlanetRow && star.ra == 0 && star.dec == 0 && star.magnitude == 0) continue;
            const double zd = std::acos(
                std::clamp(std::sin(star.dec) * std::sin(s.latitude) +
                               std::cos(star.dec) * std::cos(s.latitude) * std::cos(star.ra - o[k].siderealTime),
                           -1.0, 1.0));
            if (zd > kAlignModelHalfPi) continue;
            Candidate c{row, 0, 0};
            AlignModelSkyToMountAngles(AlignModelPierSide(star.ra, o[k].siderealTime), c.axis1, c.axis2,
                                       o[k].siderealTime, o[k].julianDate, star.ra, star.dec);
            candidates[k].push_back(c);
        }

    int best[3] = {-1, -1, -1};
    double bestRms = kAlignModelNoIdentification;
    double bestPair = kAlignModelNoIdentification, bestSeparation = kAlignModelNoIdentification,
           bestFive = kAlignModelNoIdentification;
    double fiveScore = 0.0;  // the last score of a triple that passed the five-of-six test
    int scored = 0;
    for (const Candidate& ci : candidates[0])
        for (const Candidate& cj : candidates[1]) {
            if (cj.row == ci.row) continue;
            for (const Candidate& ck : candidates[2]) {
                if (ck.row == ci.row || ck.row == cj.row) continue;
                const AlignModelStar &si = gAlignModelStars[ci.row], &sj = gAlignModelStars[cj.row],
                                     &sk = gAlignModelStars[ck.row];
                const double S12 = AlignModelSeparation(si.ra, si.dec, sj.ra, sj.dec);
                const double S23 = AlignModelSeparation(sj.ra, sj.dec, sk.ra, sk.dec);
                const double S31 = AlignModelSeparation(sk.ra, sk.dec, si.ra, si.dec);
                const double tA[3] = {Fold(ci.axis2 - cj.axis2), Fold(cj.axis2 - ck.axis2), Fold(ck.axis2 - ci.axis2)};
                const double tB[3] = {Fold(ci.axis1 - cj.axis1), Fold(cj.axis1 - ck.axis1), Fold(ck.axis1 - ci.axis1)};
                // The axis2 entries compare absolute values, so the direction in which axis2
                // counts does not matter; the axis1 entries keep their signs.
                const double six[6] = {dB[0] - tB[0],
                                       dB[1] - tB[1],
                                       dB[2] - tB[2],
                                       std::fabs(dA[0]) - std::fabs(tA[0]),
                                       std::fabs(dA[1]) - std::fabs(tA[1]),
                                       std::fabs(dA[2]) - std::fabs(tA[2])};
                double score = 0.0;
                const bool fiveOfSix = AlignModelFiveOfSix(six, kFiveOfSixLimit, score);
                if (fiveOfSix) fiveScore = score;
                const double p12 = PairError(o[0], ci, o[1], cj);
                const double p13 = PairError(o[0], ci, o[2], ck);
                const double p23 = PairError(o[1], cj, o[2], ck);
                const bool pairs = p12 < kPairErrorLimit && p13 < kPairErrorLimit && p23 < kPairErrorLimit;
                // Either test alone lets a triple through: all three pair errors small, or five of
                // six differences small with a tight sum. This spares most triples the costly
                // refit.
                if (!pairs && !(fiveOfSix && score < kFiveOfSixScoreLimit)) continue;
                const int rows[3] = {ci.row, cj.row, ck.row};
                RebuildFromObservations(rows);
                // s refers to the live state, so this is the error of the fit just made.
                const double rms = s.rmsError;
                if (rms >= kIdentifiedRmsLimit) continue;
                // The first two triples that fit need not beat the best rms; from the third on, a
                // higher or equal rms is rejected.
                if (scored >= 2 && rms >= bestRms) continue;
                ++scored;
                const double pairScore = p12 + p13 + p23;
                const double separationScore = std::fabs(D12 - S12) + std::fabs(D23 - S23) + std::fabs(D31 - S31);
                // A new triple has to win on two of the three measures. All bests are then taken
                // from it, so one may get worse: pair 0.002 to 0.001, five 0.05 to 0.04 and
                // separation 0.01 to 0.02 is accepted.
                const int better = (pairScore < bestPair) + (separationScore < bestSeparation) + (fiveScore < bestFive);
                if (better < 2) continue;
                std::copy(rows, rows + 3, best);
                bestPair = pairScore;
                bestSeparation = separationScore;
                bestFive = fiveScore;
                bestRms = rms;
                char text[160];
                // The rms is shown in arcminutes: 0.001 radians prints as 3.44'.
                std::snprintf(text, sizeof text, "%s, %s, %s, %0.2f'", si.name, sj.name, sk.name,
                              rms * kRadToDeg11 * 60.0);
                model.identification = text;
            }
        }
    // The loop leaves the model fitted to the last triple it tried, so the winner has to be put in
    // again.
    if (best[0] >= 0 && bestRms < kIdentifiedRmsLimit) RebuildFromObservations(best);
    model.observationCount = 0;  // consumed: the next identification records three anew
    return best[0] >= 0 ? bestRms : kAlignModelNoIdentification;
}

// Takes the mount's pole and x axis through MountToHorizon and compares them with the true pole,
// using the site latitude. The results are radians and leave the model unchanged.
void AlignModelPolarAxisError(double& azimuth, double& altitude, double& rotation)
{
    const double phi = M().state.latitude;
    const Vec3 p = MountToHorizon({0, 0, 1});
    const Vec3 q = MountToHorizon({1, 0, 0});
    const double A = std::atan2(p.y, p.x);
    const double d = p.x * std::cos(A) - p.y * std::sin(A);
    // For a pole at azimuth 0 this is the latitude minus the pole's altitude: 0.70 and 0.69 give
    // 0.01.
    const double E = std::atan2(d * std::sin(phi) - p.z * std::cos(phi), d * std::cos(phi) + p.z * std::sin(phi));
    const double g = q.x * std::cos(A) - q.y * std::sin(A);
    azimuth = A;
    altitude = E;
    rotation =
        std::atan2(q.x * std::sin(A) + q.y * std::cos(A), (g * std::sin(phi) - q.z * std::cos(phi)) * std::cos(E) -
                                                              (g * std::cos(phi) + q.z * std::sin(phi)) * std::sin(E));
}

// Removes the fitted tilt from the model, as after the mount's axis has been moved onto the pole.
// Nothing is refitted here; a later AlignModelUpdate works the tilts out again from the stored
// references.
void AlignModelApplyPolarCorrection()
{
    double azimuth, altitude, rotation;
    // The error has to be read before the tilts are cleared, because MountToHorizon uses them.
    AlignModelPolarAxisError(azimuth, altitude, rotation);
    AlignModelState& s = M().state;
    s.tilt1 = s.tilt2 = 0;
    s.terms[2] = s.terms[3] = 0;
    // The turn about the pole goes into the axis2 zero, with its sign set by the hemisphere;
    // latitude 0 takes the southern sign.
    s.axis2Zero += s.latitude > 0 ? -rotation : rotation;
}
