/*
 * Arithmetic on angles, vectors, 3 by 3 matrices, small linear systems and an orthographic
 * projection, working on values the caller owns. Matrices multiply column vectors from the left,
 * and a further rotation is applied by multiplying from the left again. A least-squares fit
 * allocates its normal equations, accumulates the observations, solves in place and frees the
 * rows. Two pieces of state outlive a call and are unlocked: the projection centre, which must be
 * set before projecting, and the buffer MatrixToGL4x4 falls back on.
 */
#include "SkyMath.h"
#include "ReducedSinCos.h"
#include "SkyConstants.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Angles

double Atan2Positive(double y, double x)
{
    // The y axis gets the engine's own quarter turns, and (0, 0) gives 0 even where signed zeros
    // would make atan2 return pi.
    if (x == 0.0) {
        if (y > 0.0) return kHalfPi;
        if (y < 0.0) return 3.0 * kHalfPi;
        return 0.0;
    }
    double a = atan2(y, x);
    return y < 0.0 ? a + kTwoPi : a;
}

// The floor makes negative input wrap upward: -30 with a period of 360 gives -30 + 360 = 330. A
// negative value too tiny to show beside the period rounds to the period itself.
static double Reduce(double a, double period) { return a - period * floor(a / period); }

double NormalizeAngle2Pi(double a) { return Reduce(a, kTwoPi); }
double NormalizeHours24(double hours) { return Reduce(hours, 24.0); }
double NormalizeDegrees360(double degrees) { return Reduce(degrees, 360.0); }

double NormalizeAnglePi(double a)
{
    a = NormalizeAngle2Pi(a);
    // Exactly kPi stays positive; 350 degrees becomes -10.
    return a > kPi ? a - kTwoPi : a;
}

// The sign comes only from the character, and the sign of units is dropped. This lets zero units
// be negative: 0, 30, 0 with '-' gives -0.5.
double SexagesimalToDecimal(int units, int minutes, double seconds, char sign)
{
    double value = std::abs(units) + minutes / 60.0 + seconds / 3600.0;
    return sign == '-' ? -value : value;
}

// Splits by truncation: -12.5125 gives '-', 12, 30 and 45 seconds. The seconds are not rounded, so
// 59.99 stays as it is and carries nothing into the minutes. A remainder that rounding error makes
// slightly negative is set to zero.
void DecimalToSexagesimal(double value, short* units, short* minutes, double* seconds, char* sign)
{
    *sign = value < 0.0 ? '-' : '+';
    double a = fabs(value);
    double u = floor(a);
    double m = floor((a - u) * 60.0);
    double s = (a - u - m / 60.0) * 3600.0;
    *units = static_cast<short>(u);
    *minutes = static_cast<short>(m);
    *seconds = s > 0.0 ? s : 0.0;
}

void DecimalToUnitsMinutes(double value, short* units, double* minutes, char* sign)
{
    *sign = value < 0.0 ? '-' : '+';
    double a = fabs(value);
    double u = floor(a);
    double m = (a - u) * 60.0;
    *units = static_cast<short>(u);
    *minutes = m < 0.0 ? 0.0 : m;
}

// The haversine form keeps its accuracy for close points, where the arc cosine of a number near 1
// loses digits. Clamping h keeps rounding from pushing the square root or the arc sine out of
// range.
double AngularSeparationLonLat(double lon1, double lat1, double lon2, double lat2)
{
    double sdlat = sin((lat2 - lat1) / 2.0);
    double sdlon = sin((lon2 - lon1) / 2.0);
    double h = sdlat * sdlat + cos(lat1) * cos(lat2) * sdlon * sdlon;
    if (h < 0.0) h = 0.0;
    if (h > 1.0) h = 1.0;
    return 2.0 * asin(sqrt(h));
}

// Both vectors must have unit length: half the chord between them is then the sine of half the
// angle. At 90 degrees the chord is 1.414, its half 0.707, and twice 45 degrees is returned. The
// clamp covers rounding for opposite directions.
double AngularSeparation(const Vector3* u, const Vector3* v)
{
    double half = VectorDistance(u, v) / 2.0;
    if (half > 1.0) half = 1.0;
    return 2.0 * asin(half);
}

// Projects v on the east and north directions of the sky at u, a unit vector, and returns the
// angle from north through east. It is 0 where no angle is defined: with u exactly at a pole, or v
// along the line of u.
double PositionAngle(const Vector3* u, const Vector3* v)
{
    double c = sqrt(1.0 - u->z * u->z);
    if (c == 0.0) return 0.0;
    double east = (u->x * v->y - u->y * v->x) / c;
    double north = c * v->z - (u->x * u->z / c) * v->x - (u->y * u->z / c) * v->y;
    if (east == 0.0 && north == 0.0) return 0.0;
    return Atan2Positive(east, north);
}

// ---------------------------------------------------------------------------------------------
// Spherical and cartesian

void SphericalToCartesian(Vector3* out, double lon, double lat, double radius)
{
    SphericalToCartesianOut(&out->x, &out->y, &out->z, lon, lat, radius);
}

void SphericalToCartesianOut(double* x, double* y, double* z, double lon, double lat, double radius)
{
    double sinLat, cosLat, sinLon, cosLon;
    reducedsincos::SinCos(lat, &sinLat, &cosLat);
    reducedsincos::SinCos(lon, &sinLon, &cosLon);
    double rc = radius * cosLat;
    *x = rc * cosLon;
    *y = rc * sinLon;
    *z = radius * sinLat;
}

// Any of the three output pointers may be null, and the longitude is also the return value. The
// zero vector gives zeros, and a point on the polar axis gets longitude 0.
double CartesianToSphericalOut(double* lon, double* lat, double* radius, double x, double y, double z)
{
    double r = sqrt(x * x + y * y + z * z);
    double la = r == 0.0 ? 0.0 : asin(z / r);
    double lo = (x == 0.0 && y == 0.0) ? 0.0 : Atan2Positive(y, x);
    if (lon) *lon = lo;
    if (lat) *lat = la;
    if (radius) *radius = r;
    return lo;
}

double CartesianToSpherical(const Vector3* v, double* lon, double* lat, double* radius)
{
    return CartesianToSphericalOut(lon, lat, radius, v->x, v->y, v->z);
}

// The velocity is the time derivative of the position formulas, term by term, so dlon is the rate
// of the longitude itself, not multiplied by the cosine of the latitude.
void SphericalStateToCartesian(double* x, double* y, double* z, double* vx, double* vy, double* vz, double lon,
                               double lat, double r, double dlon, double dlat, double dr)
{
    double cl, sl, cb, sb;
    reducedsincos::SinCos(lon, &sl, &cl);
    reducedsincos::SinCos(lat, &sb, &cb);
    *x = r * cb * cl;
    *y = r * cb * sl;
    *z = r * sb;
    *vx = r * (-dlon * cb * sl - dlat * sb * cl) + dr * cb * cl;
    *vy = r * (dlon * cb * cl - dlat * sb * sl) + dr * cb * sl;
    *vz = r * dlat * cb + dr * sb;
}

void CartesianStateToSpherical(double* lon, double* lat, double* r, double* dlon, double* dlat, double* dr, double x,
                               double y, double z, double vx, double vy, double vz)
{
    double rr = sqrt(x * x + y * y + z * z);
    *r = rr;
    // On the polar axis the longitude rate would divide by zero, so there all outputs but r are
    // set to zero, the latitude and radial rate included.
    if (rr == 0.0 || (x == 0.0 && y == 0.0)) {
        *lon = *lat = *dlon = *dlat = *dr = 0.0;
        return;
    }
    double la = asin(z / rr);
    // The velocity's component along the radius. Differentiating sin(lat) = z / r with it gives
    // the latitude rate below, whose cos(lat) divisor is why the axis was handled first.
    double rdot = (x * vx + y * vy + z * vz) / rr;
    *lat = la;
    *lon = Atan2Positive(y, x);
    *dr = rdot;
    *dlat = (rr * vz - rdot * z) / (rr * rr * cos(la));
    *dlon = (x * vy - y * vx) / (x * x + y * y);
}

void CartesianStateToSphericalVec(const Vector3* p, const Vector3* v, double* lon, double* lat, double* r, double* dlon,
                                  double* dlat, double* dr)
{
    CartesianStateToSpherical(lon, lat, r, dlon, dlat, dr, p->x, p->y, p->z, v->x, v->y, v->z);
}

// ---------------------------------------------------------------------------------------------
// Vectors

double VectorLength(const Vector3* v) { return sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

double VectorDistance(const Vector3* a, const Vector3* b)
{
    double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

void VectorSubtract(const Vector3* a, const Vector3* b, Vector3* out)
{
    *out = {a->x - b->x, a->y - b->y, a->z - b->z};
}

void VectorAdd(const Vector3* a, const Vector3* b, Vector3* out) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }

// The factor belongs to a, the first vector, although it is the last argument: out = s a + b.
void VectorScaleAdd(const Vector3* a, const Vector3* b, Vector3* out, double s)
{
    *out = {s * a->x + b->x, s * a->y + b->y, s * a->z + b->z};
}

void VectorScale(Vector3* v, double s)
{
    v->x *= s;
    v->y *= s;
    v->z *= s;
}

// Returns the length before scaling. A zero vector stays unchanged and returns 0, which callers
// can test.
double VectorNormalize(Vector3* v)
{
    double length = VectorLength(v);
    if (length != 0.0) VectorScale(v, 1.0 / length);
    return length;
}

// All components are computed before the assignment, so out may be a or b.
void VectorCross(const Vector3* a, const Vector3* b, Vector3* out)
{
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

double VectorDot(const Vector3* a, const Vector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

void VectorCopy(Vector3* destination, const Vector3* source) { *destination = *source; }

// ---------------------------------------------------------------------------------------------
// Matrices

void MatrixIdentity(Matrix3* m) { *m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

void MatrixCopy(Matrix3* destination, const Matrix3* source) { *destination = *source; }

void MatrixTranspose(const Matrix3* source, Matrix3* destination)
{
    // Built in a temporary so that source and destination may be the same matrix.
    Matrix3 t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) t.m[i][j] = source->m[j][i];
    *destination = t;
}

void MatrixTransform(const Matrix3* m, Vector3* v)
{
    const double(*a)[3] = m->m;
    Vector3 r = {a[0][0] * v->x + a[0][1] * v->y + a[0][2] * v->z, a[1][0] * v->x + a[1][1] * v->y + a[1][2] * v->z,
                 a[2][0] * v->x + a[2][1] * v->y + a[2][2] * v->z};
    *v = r;
}

// For a rotation the transpose is the inverse, so this undoes MatrixTransform with the same
// matrix.
void MatrixTransformTransposed(const Matrix3* m, Vector3* v)
{
    const double(*a)[3] = m->m;
    Vector3 r = {a[0][0] * v->x + a[1][0] * v->y + a[2][0] * v->z, a[0][1] * v->x + a[1][1] * v->y + a[2][1] * v->z,
                 a[0][2] * v->x + a[1][2] * v->y + a[2][2] * v->z};
    *v = r;
}

// The product a b replaces b, the second argument. Applied to a vector, the result acts as the old
// b first and a after it.
void MatrixPreMultiply(const Matrix3* a, Matrix3* b)
{
    Matrix3 t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
    *b = t;
}

void MatrixPreMultiplyTransposed(const Matrix3* a, Matrix3* b)
{
    Matrix3 t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t.m[i][j] = a->m[0][i] * b->m[0][j] + a->m[1][i] * b->m[1][j] + a->m[2][i] * b->m[2][j];
    *b = t;
}

// m = R m for the elementary rotation R about one axis: only the two rows the rotation mixes are
// formed, each element as the full product forms it (the terms with R's zeros add nothing).
static void PreRotate(Matrix3* m, int axis, double angle)
{
    double s, c;
    reducedsincos::SinCos(angle, &s, &c);
    // The rows mixed, a' = c a - s b and b' = s a + c b (axis 1 carries z toward -x).
    int a, b;
    switch (axis) {
    case 0: a = 1, b = 2; break;
    case 1: a = 0, b = 2; break;
    case 2: a = 0, b = 1; break;
    default: return;  // no caller passes another axis code
    }
    for (int j = 0; j < 3; j++) {
        // Both old values are read before either row is written, because each new row needs both.
        const double ra = m->m[a][j], rb = m->m[b][j];
        m->m[a][j] = c * ra + -s * rb;
        m->m[b][j] = s * ra + c * rb;
    }
}

// Expects count pairs of an int axis (0, 1 or 2) and a double angle in radians. The angle must
// really be a double: a plain 0 would be read with the wrong type. The first pair acts first on a
// vector, and axis 2 with a quarter turn carries x to y.
void RotationMatrix(Matrix3* m, int count, ...)
{
    MatrixIdentity(m);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; i++) {
        int axis = va_arg(args, int);
        double angle = va_arg(args, double);
        PreRotate(m, axis, angle);
    }
    va_end(args);
}

// Writes column by column, so row 0 of column 2 lands at index 8. With a null out the result lies
// in a static buffer that the next such call overwrites.
double* MatrixToGL4x4(const Matrix3* m, double* out)
{
    static double shared[16];
    double* g = out ? out : shared;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) g[4 * c + r] = (r < 3 && c < 3) ? m->m[r][c] : (r == 3 && c == 3 ? 1.0 : 0.0);
    return g;
}

// ---------------------------------------------------------------------------------------------
// Least-squares kit

void** AllocRowMatrix(size_t elementSize, size_t rows, size_t columns)
{
    if (rows == 0 || columns == 0 || elementSize == 0) return nullptr;
    // One pointer more than the rows, all null at first: the null after the last filled row tells
    // FreeRowMatrix where to stop, also when an allocation fails halfway.
    void** matrix = static_cast<void**>(calloc(rows + 1, sizeof(void*)));
    if (!matrix) return nullptr;
    for (size_t i = 0; i < rows; i++) {
        matrix[i] = calloc(columns, elementSize);
        if (!matrix[i]) {
            FreeRowMatrix(matrix);
            return nullptr;
        }
    }
    return matrix;
}

void FreeRowMatrix(void** matrix)
{
    if (!matrix) return;
    // SolveGaussJordan may have reordered the row pointers; that does no harm here, as each row is
    // still in the table once.
    for (void** row = matrix; *row; row++) free(*row);
    free(matrix);
}

// Returns 1 with both matrices zeroed and owned by the caller, to be freed with FreeRowMatrix.
// When an allocation fails, it returns 0 and leaves nothing to free.
int AllocNormalEquations(int n, int m, double*** a, double*** b)
{
    if (n <= 0 || m <= 0) return 0;
    *a = reinterpret_cast<double**>(AllocRowMatrix(sizeof(double), n, n));
    if (!*a) return 0;
    *b = reinterpret_cast<double**>(AllocRowMatrix(sizeof(double), n, m));
    if (!*b) {
        FreeRowMatrix(reinterpret_cast<void**>(*a));
        *a = nullptr;
        return 0;
    }
    return 1;
}

// Adds one observation: x holds the n basis values and y the m measured ones. Fitting a line with
// x = {1, 2} and y = 5 adds {1, 2}, {2, 4} to a and 5, 10 to b. The sums must start from zero, and
// need clearing before a new fit because the solver overwrites them.
void AccumulateNormalEquations(int n, int m, const double* x, const double* y, double** a, double** b)
{
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) a[i][j] += x[i] * x[j];
        for (int k = 0; k < m; k++) b[i][k] += x[i] * y[k];
    }
}

// Gauss-Jordan elimination with full pivoting, in place: on return 1, a holds its inverse and b
// the solutions, one per column. On 0 both may be left partly reduced. Rows are exchanged by
// swapping the pointers in a and b, so results must be read through those pointers, not through
// the storage behind them.
int SolveGaussJordan(double** a, int n, double** b, int m)
{
    if (n <= 0) return 0;
    // The bookkeeping of small systems (the fits of rotations and plate models, solved in hot
    // loops) stays on the stack; larger ones take it from the heap.
    constexpr int kOnStack = 16;
    int stackUsed[kOnStack] = {}, stackPivotRow[kOnStack], stackPivotColumn[kOnStack];
    const bool small = n <= kOnStack;
    int* used = small ? stackUsed : static_cast<int*>(calloc(n, sizeof(int)));
    int* pivotRow = small ? stackPivotRow : static_cast<int*>(calloc(n, sizeof(int)));
    int* pivotColumn = small ? stackPivotColumn : static_cast<int*>(calloc(n, sizeof(int)));
    auto release = [&](int result) {
        if (!small) {
            free(used);
            free(pivotRow);
            free(pivotColumn);
        }
        return result;
    };
    if (!used || !pivotRow || !pivotColumn) return release(0);

    for (int step = 0; step < n; step++) {
        double largest = 0.0;
        int row = 0, column = 0;
        for (int j = 0; j < n; j++) {
            if (used[j] == 1) continue;
            for (int k = 0; k < n; k++) {
                if (used[k] == 0) {
                    // Accepting equality lets a remainder of zeros still select an unused row and
                    // column, so that the zero pivot test below ends the solve.
                    if (fabs(a[j][k]) >= largest) {
                        largest = fabs(a[j][k]);
                        row = j;
                        column = k;
                    }
                } else if (used[k] > 1) {
                    // Reached when NaN entries win no comparison: row and column then stay at 0,
                    // and used[0] can rise to 2.
                    return release(0);
                }
            }
        }
        used[column]++;
        if (row != column) {
            // Brings the pivot onto the diagonal. This amounts to renumbering the columns of the
            // inverse, so the pair is recorded and undone at the end.
            std::swap(a[row], a[column]);
            if (m > 0) std::swap(b[row], b[column]);
        }
        pivotRow[step] = row;
        pivotColumn[step] = column;
        if (a[column][column] == 0.0) return release(0);
        double inverse = 1.0 / a[column][column];
        // The column being eliminated is reused to store the inverse. For a 1 by 1 system with a =
        // 4, the 1 put here is scaled by 0.25 and leaves 0.25; the zero set in the other rows
        // below serves the same purpose.
        a[column][column] = 1.0;
        for (int l = 0; l < n; l++) a[column][l] *= inverse;
        for (int l = 0; l < m; l++) b[column][l] *= inverse;
        for (int r = 0; r < n; r++) {
            if (r == column) continue;
            double factor = a[r][column];
            a[r][column] = 0.0;
            for (int l = 0; l < n; l++) a[r][l] -= a[column][l] * factor;
            for (int l = 0; l < m; l++) b[r][l] -= b[column][l] * factor;
        }
    }
    // The column exchanges are undone in reverse order, since later ones were made on top of
    // earlier ones. The rows of b already stand in the order of the unknowns.
    for (int step = n - 1; step >= 0; step--) {
        if (pivotRow[step] == pivotColumn[step]) continue;
        for (int r = 0; r < n; r++) std::swap(a[r][pivotRow[step]], a[r][pivotColumn[step]]);
    }
    return release(1);
}

// ---------------------------------------------------------------------------------------------
// Orthographic kit

namespace {
// The one centre shared by all projection calls, with its sines and cosines kept so that they are
// not recomputed for each point. Until it is set, it is longitude 0, latitude 0 and scale 1.
struct OrthoCenter {
    double lon0 = 0, lat0 = 0, sinLat0 = 0, cosLat0 = 1, sinLon0 = 0, cosLon0 = 1, scale = 1;
} gOrtho;
}  // namespace

void SetOrthoCenter(double lon0, double lat0, double scale)
{
    gOrtho = {lon0, lat0, sin(lat0), cos(lat0), sin(lon0), cos(lon0), scale};
}

// Returns the cosine of the distance from the centre. The coordinates are written for the far
// hemisphere too, so a caller must check for a negative result. Longitude grows toward negative x:
// with centre (0, 0) and scale 100, a point at longitude 30 degrees gives x = -50, y = 0 and
// returns 0.866.
double OrthoProject(double* x, double* y, double lon, double lat)
{
    double dlon = lon - gOrtho.lon0;
    double cl = cos(lat), sl = sin(lat), cd = cos(dlon);
    *x = -gOrtho.scale * cl * sin(dlon);
    *y = gOrtho.scale * (gOrtho.cosLat0 * sl - gOrtho.sinLat0 * cl * cd);
    return gOrtho.sinLat0 * sl + gOrtho.cosLat0 * cl * cd;
}

void OrthoUnproject(double* lon, double* lat, double x, double y)
{
    // The projection's longitudes are wrapped with 2 pi to eleven decimals, as it is defined (the
    // plate solutions made with it stay the same), not with kTwoPi.
    constexpr double twoPi = kOrthoTwoPi;
    double a = -x / gOrtho.scale, b = y / gOrtho.scale;
    // The square of the depth toward the viewer, whose positive root selects the near hemisphere.
    // Outside the disc it is negative and the depth becomes 0; the arctangents below ignore the
    // vector's length, so such a point lands on the limb in its own direction.
    double radicand = 1.0 - a * a - b * b;
    double h = radicand < 0.0 ? 0.0 : sqrt(radicand);
    // Turns the point back by the centre's latitude, and the next two lines by its longitude,
    // giving equatorial axes.
    double l = gOrtho.cosLat0 * h - gOrtho.sinLat0 * b;
    double X = gOrtho.cosLon0 * l - gOrtho.sinLon0 * a;
    double Y = gOrtho.sinLon0 * l + gOrtho.cosLon0 * a;
    double Z = gOrtho.sinLat0 * h + gOrtho.cosLat0 * b;
    *lat = atan2(Z, sqrt(X * X + Y * Y));
    double lo = atan2(Y, X);
    if (lo < 0.0)
        lo += twoPi;
    else if (lo > twoPi)
        lo -= twoPi;
    *lon = lo;
}
