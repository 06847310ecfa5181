// Parameters of the pointing model (L and B are the axis-2 and axis-1 angles given by scale
// and zero point alone):
//   0 axis-1 scale (rad/count)   1 axis-1 zero        2 axis-2 scale      3 axis-2 zero
//   4 tilt of axis 2 in the X-Z plane                 5 tilt of axis 2 in the Y-Z plane
//   6 non-perpendicularity of the axes
//   7 axis 1 in cos B    8 axis 2 in cos L    9 axis 2 in sin L   10 axis 1 in sin B
//  11 axis 1 in cos 2B  12 axis 1 in sin 2B  13 axis 2 in cos 2L  14 axis 2 in sin 2L
//  15 axis 1 in cos 2L  16 axis 1 in sin 2L
#include "PointingModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "SkyConstants.h"

namespace {

double Clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// x reduced to -pi..pi.
double ReduceSigned(double x) { return std::remainder(x, kTwoPiFull); }

// x moved by whole turns to within pi of reference.
double NearestTurn(double x, double reference) { return reference + ReduceSigned(x - reference); }

}  // namespace

void PointingModelAxesToSky(const PointingModel& p, double& axis1Angle, double& axis2Angle, double rawAxis2,
                            double rawAxis1)
{
    const double L = p[2] * rawAxis2 + p[3];
    const double B = p[0] * rawAxis1 + p[1];
    const double Lc = L + p[8] * std::cos(L) + p[9] * std::sin(L) + p[13] * std::cos(2 * L) + p[14] * std::sin(2 * L);
    const double Bc = B + p[7] * std::cos(B) + p[10] * std::sin(B) + p[11] * std::cos(2 * B) + p[12] * std::sin(2 * B) +
                      p[15] * std::cos(2 * L) + p[16] * std::sin(2 * L);
    double B2 = Bc;
    double A = 0.0;
    if (p[6] != 0.0) {
        // The axes meet at 90° - p6: the latitude shrinks and the longitude shifts by about
        // p6 tan B, so the shift takes the sign of B as well as that of p6 (the inverse below
        // subtracts tan p6 tan b).
        B2 = std::asin(Clamp1(std::cos(p[6]) * std::sin(Bc)));
        A = std::acos(Clamp1(std::cos(Bc) / std::cos(B2)));
        if ((p[6] < 0.0) != (Bc < 0.0)) A = -A;
    }
    double X = std::cos(B2) * std::cos(Lc + A);
    double Y = std::cos(B2) * std::sin(Lc + A);
    double Z = std::sin(B2);
    // Tilt of axis 2: first in the X-Z plane, then in the Y-Z plane.
    const double c4 = std::cos(p[4]), s4 = std::sin(p[4]);
    const double x1 = c4 * X - s4 * Z;
    const double z1 = s4 * X + c4 * Z;
    X = x1;
    Z = z1;
    const double c5 = std::cos(p[5]), s5 = std::sin(p[5]);
    const double y2 = c5 * Y - s5 * Z;
    const double z2 = s5 * Y + c5 * Z;
    Y = y2;
    Z = z2;
    axis2Angle = std::atan2(Y, X);
    axis1Angle = std::asin(Clamp1(Z));
}

void PointingModelSkyToAxes(const PointingModel& p, double& rawAxis2, double& rawAxis1, double axis1Angle,
                            double axis2Angle)
{
    double X = std::cos(axis1Angle) * std::cos(axis2Angle);
    double Y = std::cos(axis1Angle) * std::sin(axis2Angle);
    double Z = std::sin(axis1Angle);
    const double c5 = std::cos(p[5]), s5 = std::sin(p[5]);
    const double y1 = c5 * Y + s5 * Z;
    const double z1 = -s5 * Y + c5 * Z;
    Y = y1;
    Z = z1;
    const double c4 = std::cos(p[4]), s4 = std::sin(p[4]);
    const double x2 = c4 * X + s4 * Z;
    const double z2 = -s4 * X + c4 * Z;
    X = x2;
    Z = z2;
    double L = std::atan2(Y, X);
    const double b = std::asin(Clamp1(Z));
    const double B = std::asin(Clamp1(Z / std::cos(p[6])));
    L -= std::tan(p[6]) * std::tan(b);
    // One step: the harmonic terms are evaluated at the corrected angles, not iterated.
    rawAxis2 =
        (L - (p[13] * std::cos(2 * L) + p[14] * std::sin(2 * L) + p[8] * std::cos(L) + p[9] * std::sin(L)) - p[3]) /
        p[2];
    rawAxis1 = (B -
                (p[11] * std::cos(2 * B) + p[12] * std::sin(2 * B) + p[10] * std::sin(B) + p[16] * std::sin(2 * L) +
                 p[7] * std::cos(B) + p[15] * std::cos(2 * L)) -
                p[1]) /
               p[0];
}

NormalEquations* NormalEquationsCreate(int n)
{
    if (n < 1) return nullptr;
    const std::size_t numbers = static_cast<std::size_t>(n) * n + n;
    void* block = std::calloc(1, sizeof(NormalEquations) + numbers * sizeof(double));
    if (!block) return nullptr;
    auto* eq = static_cast<NormalEquations*>(block);
    eq->n = n;
    eq->observations = 0;
    eq->matrix = reinterpret_cast<double*>(static_cast<char*>(block) + sizeof(NormalEquations));
    eq->vector = eq->matrix + static_cast<std::size_t>(n) * n;
    return eq;
}

int NormalEquationsAdd(NormalEquations* eq, const double* row, double value, double weight)
{
    const double w2 = weight * weight;
    const int n = eq->n;
    for (int i = 0; i < n; ++i) {
        eq->vector[i] += w2 * value * row[i];
        for (int j = 0; j < n; ++j) eq->matrix[i * n + j] += w2 * row[i] * row[j];
    }
    return ++eq->observations;
}

int NormalEquationsSolve(const NormalEquations* eq, double* solution)
{
    const int n = eq->n;
    if (eq->observations < n) return -1;
    const std::unique_ptr<double[]> inverse = MatrixInvert(eq->matrix, n);
    if (!inverse) return -2;
    MatrixMultiply(solution, inverse.get(), n, n, eq->vector, 1);
    return 0;
}

void NormalEquationsFree(NormalEquations* equations) { std::free(equations); }

void MatrixMultiply(double* out, const double* left, int inner, int rows, const double* right, int columns)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) sum += left[r * inner + k] * right[k * columns + c];
            out[r * columns + c] = sum;
        }
}

std::unique_ptr<double[]> MatrixInvert(const double* m, int n)
{
    if (n < 1) return nullptr;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const int w = 2 * n;
    std::unique_ptr<double[]> a(new (std::nothrow) double[nn * 2]);
    std::unique_ptr<double[]> x(new (std::nothrow) double[nn]);
    std::unique_ptr<double[]> t(new (std::nothrow) double[nn * 2]);
    if (!a || !x || !t) return nullptr;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < w; ++j) a[i * w + j] = j < n ? m[i * n + j] : (j - n == i ? 1.0 : 0.0);
    // Forward elimination with partial pivoting (the first of equal candidates wins).
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i * w + k]) > std::fabs(a[pivot * w + k])) pivot = i;
        if (a[pivot * w + k] == 0.0) return nullptr;
        if (pivot != k)
            for (int j = k; j < w; ++j) std::swap(a[pivot * w + j], a[k * w + j]);
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i * w + k] / a[k * w + k];
            if (f == 0.0) continue;
            for (int j = k; j < w; ++j) a[i * w + j] -= f * a[k * w + j];
        }
    }
    // Back substitution on the right half.
    for (int k = n - 1; k >= 0; --k) {
        const double d = a[k * w + k];
        for (int j = n; j < w; ++j) a[k * w + j] /= d;
        for (int i = 0; i < k; ++i) {
            const double f = a[i * w + k];
            if (f == 0.0) continue;
            for (int j = n; j < w; ++j) a[i * w + j] -= f * a[k * w + j];
            a[i * w + k] = 0.0;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x[i * n + j] = a[i * w + n + j];
    // One refinement: X = X - X (M X - I).
    double* mx = t.get();
    double* correction = t.get() + nn;
    MatrixMultiply(mx, m, n, n, x.get(), n);
    for (int i = 0; i < n; ++i) mx[i * n + i] -= 1.0;
    MatrixMultiply(correction, x.get(), n, n, mx, n);
    for (std::size_t i = 0; i < nn; ++i) x[i] -= correction[i];
    return x;
}

int PointingModelRefine(PointingModel& model, int count, const double* rawAxis2, const double* rawAxis1,
                        const double* targetAxis1, const double* targetAxis2, const PointingMask& mask)
{
    int fitted[kPointingModelSize];
    int n = 0;
    for (int j = 0; j < kPointingModelSize; ++j)
        if (mask[j]) fitted[n++] = j;
    NormalEquations* eq = NormalEquationsCreate(n);
    if (!eq) return -1;
    double rowL[kPointingModelSize];
    double rowB[kPointingModelSize];
    for (int r = 0; r < count; ++r) {
        double Bp, Lp;
        PointingModelAxesToSky(model, Bp, Lp, rawAxis2[r], rawAxis1[r]);
        const double c = std::cos(Bp);
        for (int k = 0; k < n; ++k) {
            const int j = fitted[k];
            const double h = (j == kAltRate || j == kAzRate) ? 1e-6 : 0.001;
            PointingModel varied = model;
            double Bm, Lm, Bq, Lq;
            varied[j] = model[j] - h;
            PointingModelAxesToSky(varied, Bm, Lm, rawAxis2[r], rawAxis1[r]);
            varied[j] = model[j] + h;
            PointingModelAxesToSky(varied, Bq, Lq, rawAxis2[r], rawAxis1[r]);
            rowL[k] = c * std::sin(Lq - Lm) / (2 * h);
            rowB[k] = std::sin(Bq - Bm) / (2 * h);
        }
        NormalEquationsAdd(eq, rowL, -c * std::sin(Lp - targetAxis2[r]), 1.0);
        NormalEquationsAdd(eq, rowB, -std::sin(Bp - targetAxis1[r]), 1.0);
    }
    double solution[kPointingModelSize];
    if (NormalEquationsSolve(eq, solution) == 0)
        for (int k = 0; k < n; ++k) model[fitted[k]] += solution[k];
    NormalEquationsFree(eq);
    return 0;
}

double EncoderScaleFromReferences(int count, double* r, const double* t, int ticksPerRev)
{
    const double T = std::abs(static_cast<double>(ticksPerRev));
    const double a = ReduceSigned(t[1] - t[0]);
    double e = r[1] - r[0] + T;
    while (e > T / 2) e -= T;
    double f = T / kTwoPiFull;
    if (a * e < 0.0) f = -f;
    for (int i = 1; i < count; ++i) {
        const double predicted = r[0] + (t[i] - t[0]) * f;
        r[i] += T * std::round((predicted - r[i]) / T);
    }
    return 1.0 / f;
}

double PointingModelFit(int axis2Ticks, int axis1Ticks, const PointingMask* mask, PointingModel& model, int count,
                        double* rawAxis2, double* rawAxis1, const double* targetAxis2, const double* targetAxis1)
{
    if (axis2Ticks == 0 || axis1Ticks == 0) return 0.0;
    model.fill(0.0);
    if (count >= 2) {
        model[kAzRate] = EncoderScaleFromReferences(count, rawAxis2, targetAxis2, axis2Ticks);
        model[kAltRate] = EncoderScaleFromReferences(count, rawAxis1, targetAxis1, axis1Ticks);
    } else {
        model[kAzRate] = kTwoPiFull / axis2Ticks;
        model[kAltRate] = kTwoPiFull / axis1Ticks;
    }
    if (count <= 0) return 0.0;
    // Zero points: running means of target minus scaled reading, each term first brought to
    // within half a turn of the mean so far.
    double zero2 = 0.0, zero1 = 0.0;
    for (int i = 0; i < count; ++i) {
        const double term2 = targetAxis2[i] - rawAxis2[i] * model[kAzRate];
        const double term1 = targetAxis1[i] - rawAxis1[i] * model[kAltRate];
        if (i == 0) {
            zero2 = term2;
            zero1 = term1;
        } else {
            zero2 += (NearestTurn(term2, zero2) - zero2) / (i + 1);
            zero1 += (NearestTurn(term1, zero1) - zero1) / (i + 1);
        }
    }
    model[kAzZero] = zero2;
    model[kAltZero] = zero1;
    if (count == 1) return 0.0;
    if (mask)
        for (int step = 0; step < 10; ++step)
            PointingModelRefine(model, count, rawAxis2, rawAxis1, targetAxis1, targetAxis2, *mask);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double Bp, Lp;
        PointingModelAxesToSky(model, Bp, Lp, rawAxis2[i], rawAxis1[i]);
        const double dL = ReduceSigned(Lp - targetAxis2[i]) * std::cos(Bp);
        const double dB = Bp - targetAxis1[i];
        sum += dL * dL + dB * dB;
    }
    return std::sqrt(sum / count);
}
