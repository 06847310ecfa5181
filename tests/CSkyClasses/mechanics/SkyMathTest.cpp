/*
 * Checks the engine's angle, vector, matrix, least-squares and orthographic projection helpers
 * against hand-worked values, exact inverses and round trips. Results mostly come back through
 * pointers, so many checks call a helper and then look at the variables it filled. Exact
 * comparisons mark defined results such as those for zero vectors and poles, while tolerances
 * allow for rounding and for the engine's shortened pi. The tests can run in any order; the
 * projection test first sets a centre that its later calls depend on.
 */
#include "SkyMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SkyMathAngles, Atan2PositiveCoversEveryQuadrantAndTheAxes)
{
    // The y coordinate comes first. Plain atan2 gives -pi/2 here; adding a full turn makes it 3
    // pi/2.
    EXPECT_DOUBLE_EQ(Atan2Positive(-1, 0), 3 * kHalfPi);
    EXPECT_DOUBLE_EQ(Atan2Positive(1, 0), kHalfPi);
    // The origin has no direction, so 0 is the agreed answer.
    EXPECT_EQ(Atan2Positive(0, 0), 0.0);
    // The engine adds its truncated 2 pi, so results sit within 1e-12 of the exact angle.
    EXPECT_NEAR(Atan2Positive(-0.5, -0.5), 5 * M_PI / 4, 1e-11);
    // In the second quadrant atan2 is already positive, so no turn is added.
    EXPECT_NEAR(Atan2Positive(0.5, -0.5), 3 * M_PI / 4, 1e-12);
}

TEST(SkyMathAngles, NormalizationRanges)
{
    EXPECT_EQ(NormalizeAnglePi(kPi), kPi);  // strictly greater than the engine's pi wraps
    EXPECT_NEAR(NormalizeAnglePi(kPi + 0.1), -kPi + 0.1, 1e-12);
    // Several whole turns are removed, and the result is 0 rather than a full turn.
    EXPECT_EQ(NormalizeAngle2Pi(-3 * kTwoPi), 0.0);
    EXPECT_NEAR(NormalizeHours24(-1.5), 22.5, 1e-12);
    EXPECT_NEAR(NormalizeDegrees360(725.0), 5.0, 1e-12);
}

TEST(SkyMathAngles, SexagesimalSplitAndJoin)
{
    short u, m;
    double s;
    char sign;
    // The units are 0 here and a short has no negative zero, so the minus sign can only travel in
    // the separate character: 0.5 * 60 = 30 minutes.
    DecimalToSexagesimal(-0.5, &u, &m, &s, &sign);
    EXPECT_EQ(sign, '-');
    EXPECT_EQ(u, 0);
    EXPECT_EQ(m, 30);
    EXPECT_EQ(s, 0.0);
    // 1/3 of a degree less a hair: the seconds would compute a tiny negative number without the clamp.
    DecimalToSexagesimal(12.0 + 20.0 / 60.0 - 1e-15, &u, &m, &s, &sign);
    EXPECT_GE(s, 0.0);
    // The character alone decides the sign: -12 with '+' counts as 12 + 30/60 = 12.5.
    EXPECT_EQ(SexagesimalToDecimal(-12, 30, 0, '+'), 12.5);
    // 12 + 30/60 + 36/3600 = 12.51, then negated.
    EXPECT_EQ(SexagesimalToDecimal(12, 30, 36, '-'), -12.51);

    double minutes;
    DecimalToUnitsMinutes(-23.75, &u, &minutes, &sign);
    EXPECT_EQ(sign, '-');
    EXPECT_EQ(u, 23);
    EXPECT_NEAR(minutes, 45.0, 1e-12);
}

TEST(SkyMathAngles, SeparationFormsAgreeAndPositionAngleIsEastOfNorth)
{
    // The two directions are about 2.2e-7 radians apart, where the cosine differs from 1 by only
    // 2.5e-14. An arc cosine would lose too many digits to meet the 1e-15 tolerance.
    Vector3 a, b;
    SphericalToCartesian(&a, 1.0, 0.3, 1.0);
    SphericalToCartesian(&b, 1.0 + 1e-7, 0.3 + 2e-7, 1.0);
    double viaLonLat = AngularSeparationLonLat(1.0, 0.3, 1.0 + 1e-7, 0.3 + 2e-7);
    EXPECT_NEAR(AngularSeparation(&a, &b), viaLonLat, 1e-15);
    EXPECT_NEAR(AngularSeparationLonLat(0, 0, kPi, 0), kPi, 1e-12);

    Vector3 place, north, east;
    SphericalToCartesian(&place, 0.5, 0.2, 1);
    SphericalToCartesian(&north, 0.5, 0.25, 1);
    SphericalToCartesian(&east, 0.55, 0.2, 1);
    EXPECT_NEAR(PositionAngle(&place, &north), 0.0, 1e-9);
    // The tolerance is wide because the great circle to a point at the same latitude sets out
    // slightly north of east, here by about 0.05 / 2 * sin(0.2) = 0.005 radians.
    EXPECT_NEAR(PositionAngle(&place, &east), kHalfPi, 1e-2);
    // Every direction from the pole is south, so the angle is fixed at 0.
    Vector3 pole = {0, 0, 1};
    EXPECT_EQ(PositionAngle(&pole, &east), 0.0);
}

TEST(SkyMathSpherical, ConversionsRoundTripAndHandleTheAxis)
{
    Vector3 v = {0, 0, 5};
    double lon, lat, r;
    CartesianToSpherical(&v, &lon, &lat, &r);
    EXPECT_EQ(lon, 0.0);
    EXPECT_DOUBLE_EQ(lat, asin(1.0));
    EXPECT_EQ(r, 5.0);
    Vector3 zero = {0, 0, 0};
    // The distance pointer may be null, since the distance is also the return value. A zero vector
    // gives 0, not NaN.
    EXPECT_EQ(CartesianToSpherical(&zero, &lon, &lat, nullptr), 0.0);
    EXPECT_EQ(lat, 0.0);

    Vector3 w;
    // Longitude 4.0 lies beyond pi, so it comes back through the added full turn and needs a
    // looser tolerance than the latitude.
    SphericalToCartesian(&w, 4.0, -0.7, 2.5);
    CartesianToSpherical(&w, &lon, &lat, &r);
    EXPECT_NEAR(lon, 4.0, 1e-11);
    EXPECT_NEAR(lat, -0.7, 1e-14);
    EXPECT_NEAR(r, 2.5, 1e-14);
}

TEST(SkyMathSpherical, StateConversionRoundTripsRates)
{
    double x, y, z, vx, vy, vz;
    SphericalStateToCartesian(&x, &y, &z, &vx, &vy, &vz, 2.0, 0.4, 3.0, 0.01, -0.002, 0.05);
    double lon, lat, r, dlon, dlat, dr;
    CartesianStateToSpherical(&lon, &lat, &r, &dlon, &dlat, &dr, x, y, z, vx, vy, vz);
    EXPECT_NEAR(lon, 2.0, 1e-13);
    EXPECT_NEAR(lat, 0.4, 1e-13);
    EXPECT_NEAR(r, 3.0, 1e-13);
    EXPECT_NEAR(dlon, 0.01, 1e-13);
    EXPECT_NEAR(dlat, -0.002, 1e-13);
    EXPECT_NEAR(dr, 0.05, 1e-13);

    // On the polar axis the longitude is undefined. The distance is kept, and the other five
    // values are expected to be 0, though the velocity has a radial part; one sum checks them
    // together.
    CartesianStateToSpherical(&lon, &lat, &r, &dlon, &dlat, &dr, 0, 0, 2, 1, 1, 1);
    EXPECT_EQ(r, 2.0);
    EXPECT_EQ(lon + lat + dlon + dlat + dr, 0.0);
}

TEST(SkyMathVectors, ArithmeticAllowsAliasedOutputs)
{
    Vector3 a = {1, 2, 3}, b = {4, 5, 6};
    // The output is also the first operand: y is 3*4 - 1*6 = 6, but would be 30 if the new x of -3
    // had been stored before it was used.
    VectorCross(&a, &b, &a);
    EXPECT_EQ(a.x, -3);
    EXPECT_EQ(a.y, 6);
    EXPECT_EQ(a.z, -3);
    Vector3 c = {1, 2, 3};
    // The factor applies to the first operand: 2*1 + 4 = 6 and 2*3 + 6 = 12.
    VectorScaleAdd(&c, &b, &c, 2.0);
    EXPECT_EQ(c.x, 6);
    EXPECT_EQ(c.z, 12);
    Vector3 zero = {0, 0, 0};
    // The return value is the length before scaling; a zero vector is left as it is instead of
    // being divided by 0.
    EXPECT_EQ(VectorNormalize(&zero), 0.0);
    EXPECT_EQ(zero.x, 0.0);
    Vector3 d = {3, 0, 4};
    EXPECT_EQ(VectorNormalize(&d), 5.0);
    EXPECT_DOUBLE_EQ(d.z, 0.8);
}

TEST(SkyMathMatrices, ElementaryRotationsFollowTheEngineSigns)
{
    Matrix3 m;
    Vector3 v = {0, 0, 1};
    // The arguments are the number of rotations, then pairs of axis (counted from 0) and angle.
    // About axis 1 a positive quarter turn takes +z to -x, the left-handed sense.
    RotationMatrix(&m, 1, 1, kHalfPi);
    MatrixTransform(&m, &v);
    EXPECT_NEAR(v.x, -1, 1e-12);
    EXPECT_NEAR(v.z, 0, 1e-12);

    v = {1, 0, 0};
    // About axis 2 the turn is right-handed, +x to +y, so the sign convention cannot be carried
    // over from axis 1.
    RotationMatrix(&m, 1, 2, kHalfPi);
    MatrixTransform(&m, &v);
    EXPECT_NEAR(v.y, 1, 1e-12);

    // Composition order: R2.R1, so the first pair acts first; the transpose undoes it.
    RotationMatrix(&m, 2, 2, 0.3, 0, 0.2);
    Matrix3 r1, r2;
    RotationMatrix(&r1, 1, 2, 0.3);
    RotationMatrix(&r2, 1, 0, 0.2);
    // The product replaces the second argument, so r1 becomes R2.R1.
    MatrixPreMultiply(&r2, &r1);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(m[i][j], r1[i][j], 1e-15);
    Vector3 w = {0.3, -0.4, 0.5}, original = w;
    MatrixTransform(&m, &w);
    MatrixTransformTransposed(&m, &w);
    EXPECT_NEAR(w.x, original.x, 1e-15);
    EXPECT_NEAR(w.y, original.y, 1e-15);

    Matrix3 t = m;
    MatrixPreMultiplyTransposed(&m, &t);  // M^T.M = I
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(t[i][j], i == j ? 1 : 0, 1e-15);

    double gl[16];
    MatrixToGL4x4(&m, gl);
    // The GL array is stored by columns: row 0, column 1 sits at index 4.
    EXPECT_EQ(gl[4 * 1 + 0], m[0][1]);
    EXPECT_EQ(gl[15], 1.0);
    EXPECT_EQ(gl[3], 0.0);
}

TEST(SkyMathLeastSquares, GaussJordanSolvesAndInverts)
{
    EXPECT_EQ(AllocRowMatrix(sizeof(double), 0, 3), nullptr);

    double **a, **b;
    ASSERT_EQ(AllocNormalEquations(3, 1, &a, &b), 1);
    const double matrix[3][3] = {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}};
    const double rhs[3] = {8, -11, -3};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) a[i][j] = matrix[i][j];
        b[i][0] = rhs[i];
    }
    // Both arguments are overwritten, b by the solution and a by the inverse, which is why the
    // original coefficients stay in matrix for the product check.
    ASSERT_EQ(SolveGaussJordan(a, 3, b, 1), 1);
    EXPECT_NEAR(b[0][0], 2, 1e-12);
    EXPECT_NEAR(b[1][0], 3, 1e-12);
    EXPECT_NEAR(b[2][0], -1, 1e-12);
    // A now holds the inverse: A^-1 . A = I, first row included.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double sum = 0;
            for (int k = 0; k < 3; k++) sum += a[i][k] * matrix[k][j];
            EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-12) << i << "," << j;
        }

    // Two equal rows make the determinant 0, which is reported by returning 0.
    const double singular[3][3] = {{1, 2, 3}, {1, 2, 3}, {0, 1, 4}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) a[i][j] = singular[i][j];
    EXPECT_EQ(SolveGaussJordan(a, 3, b, 1), 0);
    FreeRowMatrix(reinterpret_cast<void**>(a));
    FreeRowMatrix(reinterpret_cast<void**>(b));
    FreeRowMatrix(nullptr);
}

TEST(SkyMathLeastSquares, NormalEquationsFitALine)
{
    double **a, **b;
    ASSERT_EQ(AllocNormalEquations(2, 1, &a, &b), 1);
    for (int i = 0; i < 10; i++) {
        // Each sample adds to sums already in a and b. Nothing clears them here, so the allocation
        // must hand them out zeroed.
        double x[2] = {1.0, double(i)}, y[1] = {3.0 - 0.5 * i};
        AccumulateNormalEquations(2, 1, x, y, a, b);
    }
    ASSERT_EQ(SolveGaussJordan(a, 2, b, 1), 1);
    EXPECT_NEAR(b[0][0], 3.0, 1e-12);
    EXPECT_NEAR(b[1][0], -0.5, 1e-12);
    FreeRowMatrix(reinterpret_cast<void**>(a));
    FreeRowMatrix(reinterpret_cast<void**>(b));
}

TEST(SkyMathOrtho, ProjectThenUnprojectReturnsTheDirection)
{
    // The centre is remembered between calls, so it must be set before projecting or unprojecting.
    SetOrthoCenter(1.2, 0.6, 206264.8062);
    double x, y, lon, lat;
    EXPECT_GT(OrthoProject(&x, &y, 1.21, 0.59), 0.0);
    OrthoUnproject(&lon, &lat, x, y);
    EXPECT_NEAR(lon, 1.21, 1e-9);
    EXPECT_NEAR(lat, 0.59, 1e-9);
    // East (larger longitude) goes to negative x.
    EXPECT_LT(x, 0.0);
    EXPECT_LT(OrthoProject(&x, &y, 1.2 + kPi, -0.6), 0.0);  // the antipode is behind
}

}  // namespace
