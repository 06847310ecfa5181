// The polynomial plate model: fitting, solving and applying it.
#include "PlateModel.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "SkyMath.h"

namespace {

constexpr int kTerms = 10;
constexpr int kOutputs = 2;
// Above this condition number (of the normal matrix scaled to a unit diagonal) a system counts as
// singular: stars in a line, or too few of them for the order, leave a pivot that is zero but for
// rounding.
constexpr double kSingularCondition = 1e12;

int TermCount(int order) { return order == 1 ? 3 : order == 2 ? 6 : order == 3 ? 10 : 0; }

// The order of the terms matters: the first 3 are the linear model and the first 6 the quadratic
// one, so a lower order simply uses a shorter prefix. PlateLinearParameters also relies on rows 0,
// 1 and 2 belonging to 1, u and v.
void Terms(double u, double v, double t[kTerms])
{
    t[0] = 1;
    t[1] = u;
    t[2] = v;
    t[3] = u * u;
    t[4] = v * v;
    t[5] = u * v;
    t[6] = u * u * u;
    t[7] = v * v * v;
    t[8] = u * u * v;
    t[9] = v * v * u;
}

void Zero(double** matrix, int columns)
{
    if (!matrix) return;
    // All ten rows are cleared, whatever the order to be fitted. PlatePolynomialEvaluate sums all
    // ten terms, so a cubic row left from an earlier fit would distort a linear one.
    for (int r = 0; r < kTerms; r++) std::memset(matrix[r], 0, sizeof(double) * size_t(columns));
}

// Solves a x = b for the first n unknowns, scaled to a unit diagonal; on success b holds x and a
// the inverse of its first n rows and columns.
bool SolveScaled(double** a, double** b, int n)
{
    // The work is done on copies: a and b are written only after every test has passed, so a
    // singular system leaves them as they were.
    double scale[kTerms], s[kTerms][kTerms], y[kTerms][kOutputs];
    double *sRows[kTerms], *yRows[kTerms];
    for (int i = 0; i < n; i++) {
        // Written as a negated comparison so that NaN is turned down too. A diagonal element is a
        // sum of squares and is 0 when no star has been added since the reset.
        if (!(a[i][i] > 0) || !std::isfinite(a[i][i])) return false;
        // Pixel terms differ hugely in size: for one star at x = 1000 the diagonal holds 1 for the
        // constant term and 1e18 for the cubic one. Scaling brings both to 1, so that the
        // condition number tells of the stars' layout and not of the units.
        scale[i] = 1 / std::sqrt(a[i][i]);
    }
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) s[i][j] = a[i][j] * scale[i] * scale[j];
        for (int k = 0; k < kOutputs; k++) y[i][k] = b[i][k] * scale[i];
        sRows[i] = s[i];
        yRows[i] = y[i];
    }
    if (!SolveGaussJordan(sRows, n, yRows, kOutputs)) return false;
    // The norm used is the largest column sum of absolute values. Multiplied by n, the bound on
    // the scaled matrix's own norm, it gives an upper estimate of the condition number.
    double inverseNorm = 0;
    for (int j = 0; j < n; j++) {
        double column = 0;
        for (int i = 0; i < n; i++) column += std::fabs(sRows[i][j]);
        inverseNorm = std::fmax(inverseNorm, column);
    }
    // The scaled matrix has a unit diagonal and entries of at most 1: its norm is at most n.
    if (!(n * inverseNorm < kSingularCondition)) return false;
    for (int i = 0; i < n; i++) {
        // Undoes the scaling: the inverse takes both factors, the solution only its row's. For a =
        // 4 and b = 8 the scale is 0.5, the scaled system reads 1 y = 4, and the results are x = 2
        // and inverse 0.25.
        for (int j = 0; j < n; j++) a[i][j] = sRows[i][j] * scale[i] * scale[j];
        for (int k = 0; k < kOutputs; k++) b[i][k] = yRows[i][k] * scale[i];
    }
    return true;
}

}  // namespace

int PlateFitAlloc(double*** skyToPixelMatrix, double*** skyToPixel, double*** pixelToSkyMatrix, double*** pixelToSky)
{
    double*** outs[4] = {skyToPixelMatrix, skyToPixel, pixelToSkyMatrix, pixelToSky};
    const int columns[4] = {kTerms, kOutputs, kTerms, kOutputs};
    for (int k = 0; k < 4; k++) {
        if (!outs[k]) continue;
        *outs[k] = reinterpret_cast<double**>(AllocRowMatrix(sizeof(double), kTerms, size_t(columns[k])));
        if (!*outs[k]) {
            // Matrices allocated before the failing one are freed and their pointers set to null,
            // so the caller has nothing to release after a 0.
            for (int j = 0; j < k; j++)
                if (outs[j]) {
                    FreeRowMatrix(reinterpret_cast<void**>(*outs[j]));
                    *outs[j] = nullptr;
                }
            return 0;
        }
    }
    return 1;
}

void PlateFitFree(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky)
{
    for (double** m : {skyToPixelMatrix, skyToPixel, pixelToSkyMatrix, pixelToSky})
        FreeRowMatrix(reinterpret_cast<void**>(m));
}

int PlateFitReset(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky)
{
    Zero(skyToPixelMatrix, kTerms);
    Zero(skyToPixel, kOutputs);
    Zero(pixelToSkyMatrix, kTerms);
    Zero(pixelToSky, kOutputs);
    return 1;
}

// The common divisor d is the cosine of the star's distance from the tangent point. The projection
// needs it positive, that is, a star less than 90° away. A star 45° due north gives xi = 0 and eta
// = 1.
void PlateStandardCoordinates(double tangentRA, double tangentDec, double ra, double dec, double* xi, double* eta)
{
    const double sd0 = std::sin(tangentDec), cd0 = std::cos(tangentDec), sd = std::sin(dec), cd = std::cos(dec);
    const double ca = std::cos(ra - tangentRA);
    const double d = sd0 * sd + cd0 * cd * ca;
    *xi = cd * std::sin(ra - tangentRA) / d;
    *eta = (cd0 * sd - sd0 * cd * ca) / d;
}

int PlateFitAddStar(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky,
                    int order, double tangentRA, double tangentDec, double ra, double dec, double x, double y)
{
    const int n = TermCount(order);
    if (n == 0) return 0;
    double xi, eta, terms[kTerms];
    PlateStandardCoordinates(tangentRA, tangentDec, ra, dec, &xi, &eta);
    // One star feeds both fits: its pixel is the output for the terms in (xi, eta), then the roles
    // are exchanged and (xi, eta) is the output for the terms in (x, y).
    const double pixel[kOutputs] = {x, y}, standard[kOutputs] = {xi, eta};
    Terms(xi, eta, terms);
    AccumulateNormalEquations(n, kOutputs, terms, pixel, skyToPixelMatrix, skyToPixel);
    Terms(x, y, terms);
    AccumulateNormalEquations(n, kOutputs, terms, standard, pixelToSkyMatrix, pixelToSky);
    return n;
}

int PlateFitSolve(double** skyToPixelMatrix, double** skyToPixel, double** pixelToSkyMatrix, double** pixelToSky,
                  int order)
{
    const int n = TermCount(order);
    if (n == 0) return 0;
    // Both systems are solved even if the first fails. After a 0 one pair may therefore hold a
    // solution while the other still holds its sums.
    const bool skyToPixelSolved = SolveScaled(skyToPixelMatrix, skyToPixel, n);
    const bool pixelToSkySolved = SolveScaled(pixelToSkyMatrix, pixelToSky, n);
    return skyToPixelSolved && pixelToSkySolved ? 1 : 0;
}

void PlatePolynomialEvaluate(double** coefficients, double* first, double* second, double u, double v)
{
    double terms[kTerms];
    Terms(u, v, terms);
    double a = 0, b = 0;
    for (int k = 0; k < kTerms; k++) {
        a += coefficients[k][0] * terms[k];
        b += coefficients[k][1] * terms[k];
    }
    *first = a;
    *second = b;
}

double PlatePixelToRaDec(double** pixelToSky, double* ra, double* dec, double x, double y, double tangentRA,
                         double tangentDec)
{
    double xi, eta;
    PlatePolynomialEvaluate(pixelToSky, &xi, &eta, x, y);
    // xp is the direction's component in the equatorial plane along the tangent point's meridian.
    // It turns negative beyond the pole, where atan2 moves the RA by 12 h: a tangent Dec of 80°
    // with xi = 0 and eta = 0.5 gives xp = -0.319 and a Dec of 73.4° on the far side.
    const double xp = std::cos(tangentDec) - eta * std::sin(tangentDec);
    const double a = std::atan2(xi, xp) + tangentRA;
    *ra = a - kTwoPi * std::floor(a / kTwoPi);
    *dec = std::atan((std::sin(tangentDec) + eta * std::cos(tangentDec)) / std::sqrt(xi * xi + xp * xp));
    return *dec;
}

void PlateLinearParameters(double** skyToPixel, double** pixelToSky, double* x0, double* y0, double* angle,
                           double* scale)
{
    if (skyToPixel) {
        const double a0 = skyToPixel[0][0], b0 = skyToPixel[0][1], a1 = skyToPixel[1][0], b1 = skyToPixel[1][1];
        const double a2 = skyToPixel[2][0], b2 = skyToPixel[2][1];
        // The determinant of the linear terms is the area ratio, in square pixels per square
        // radian: 1e6 gives a scale of 0.001 radian per pixel. A negative one means a mirrored
        // fit, which has no plain rotation angle.
        const double d = a1 * b2 - a2 * b1;
        if (d > 0) {
            *scale = 1 / std::sqrt(d);
            *angle = Atan2Positive(b1 - a2, a1 + b2);
            *x0 = a0;
            *y0 = b0;
        } else {
            *scale = d;
        }
    }
    if (pixelToSky) {
        const double a0 = pixelToSky[0][0], b0 = pixelToSky[0][1], a1 = pixelToSky[1][0], b1 = pixelToSky[1][1];
        const double a2 = pixelToSky[2][0], b2 = pixelToSky[2][1];
        const double d = a1 * b2 - a2 * b1;
        if (d > 0) {
            // This matrix turns the opposite way to the sky-to-pixel one, so the difference in the
            // angle has its sign reversed and both solutions give the same angle. The pixel of the
            // tangent point is where xi and eta vanish: with angle 0, s = 0.001, a0 = -0.5 and b0
            // = -0.3 it is (500, 300).
            const double s = std::sqrt(d), theta = Atan2Positive(a2 - b1, a1 + b2);
            *scale = s;
            *angle = theta;
            *x0 = (std::sin(theta) * b0 - std::cos(theta) * a0) / s;
            *y0 = (-std::sin(theta) * a0 - std::cos(theta) * b0) / s;
        } else {
            *scale = d;
        }
    }
}
