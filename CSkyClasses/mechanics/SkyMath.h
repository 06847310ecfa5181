// Vectors, rotation matrices, angles and spherical conversions used by every part of the engine,
// plus the small least-squares and orthographic kits of the plate solver.
#pragma once

#include <cstddef>

#include "SkyConstants.h"

// A position (AU), velocity (AU/day) or direction (unit vector). z points to the frame's pole,
// x to longitude 0 and y to longitude +90 degrees.
struct Vector3 {
    double x, y, z;
};

// A 3x3 row-major rotation; vectors transform as v' = M.v and the inverse is the transpose.
struct Matrix3 {
    double m[3][3];
    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }
};

// Angles
double Atan2Positive(double y, double x);
double NormalizeAngle2Pi(double a);
double NormalizeHours24(double hours);
double NormalizeDegrees360(double degrees);
double NormalizeAnglePi(double a);
double SexagesimalToDecimal(int units, int minutes, double seconds, char sign);
void DecimalToSexagesimal(double value, short* units, short* minutes, double* seconds, char* sign);
void DecimalToUnitsMinutes(double value, short* units, double* minutes, char* sign);
double AngularSeparationLonLat(double lon1, double lat1, double lon2, double lat2);
double AngularSeparation(const Vector3* u, const Vector3* v);
double PositionAngle(const Vector3* u, const Vector3* v);

// Spherical and cartesian
void SphericalToCartesian(Vector3* out, double lon, double lat, double radius);
void SphericalToCartesianOut(double* x, double* y, double* z, double lon, double lat, double radius);
double CartesianToSphericalOut(double* lon, double* lat, double* radius, double x, double y, double z);
double CartesianToSpherical(const Vector3* v, double* lon, double* lat, double* radius);
void SphericalStateToCartesian(double* x, double* y, double* z, double* vx, double* vy, double* vz, double lon,
                               double lat, double r, double dlon, double dlat, double dr);
void CartesianStateToSpherical(double* lon, double* lat, double* r, double* dlon, double* dlat, double* dr, double x,
                               double y, double z, double vx, double vy, double vz);
void CartesianStateToSphericalVec(const Vector3* position, const Vector3* velocity, double* lon, double* lat, double* r,
                                  double* dlon, double* dlat, double* dr);

// Vectors: an output may be the same object as an input.
double VectorLength(const Vector3* v);
double VectorDistance(const Vector3* a, const Vector3* b);
void VectorSubtract(const Vector3* a, const Vector3* b, Vector3* out);
void VectorAdd(const Vector3* a, const Vector3* b, Vector3* out);
void VectorScaleAdd(const Vector3* a, const Vector3* b, Vector3* out, double s);
void VectorScale(Vector3* v, double s);
double VectorNormalize(Vector3* v);
void VectorCross(const Vector3* a, const Vector3* b, Vector3* out);
double VectorDot(const Vector3* a, const Vector3* b);
void VectorCopy(Vector3* destination, const Vector3* source);

// Matrices
void MatrixIdentity(Matrix3* m);
void MatrixCopy(Matrix3* destination, const Matrix3* source);
void MatrixTranspose(const Matrix3* source, Matrix3* destination);
void MatrixTransform(const Matrix3* m, Vector3* v);
void MatrixTransformTransposed(const Matrix3* m, Vector3* v);
void MatrixPreMultiply(const Matrix3* a, Matrix3* b);
void MatrixPreMultiplyTransposed(const Matrix3* a, Matrix3* b);
// M = Rn...R2.R1 from n pairs of (int axis code 0/1/2, double angle).
void RotationMatrix(Matrix3* m, int count, ...);
// Column-major 4x4 form for the graphics layer; with no output a process-wide buffer is filled.
double* MatrixToGL4x4(const Matrix3* m, double* out = nullptr);

// Least-squares kit: row-pointer matrices end with a null row pointer.
void** AllocRowMatrix(size_t elementSize, size_t rows, size_t columns);
void FreeRowMatrix(void** matrix);
int AllocNormalEquations(int n, int m, double*** a, double*** b);
void AccumulateNormalEquations(int n, int m, const double* x, const double* y, double** a, double** b);
int SolveGaussJordan(double** a, int n, double** b, int m);

// Orthographic kit (one process-wide centre).
void SetOrthoCenter(double lon0, double lat0, double scale);
double OrthoProject(double* x, double* y, double lon, double lat);
void OrthoUnproject(double* lon, double* lat, double x, double y);
