// The counts-to-sky pointing model of mounts that report raw axis counts (encoder boxes,
// push-to SiTech controllers, the model-driven Trekon variant), its fit by least squares to
// alignment references, and the small linear-algebra helpers the fit uses.
//
// The model works in the mount's own two axes: axis 2 is the longitude-like axis (azimuth or
// hour angle), axis 1 the latitude-like axis (altitude or declination). All angles in radians.
#pragma once

#include <array>
#include <memory>

// Seventeen parameters; see PointingModel.cpp for what each one does.
inline constexpr int kPointingModelSize = 17;
using PointingModel = std::array<double, kPointingModelSize>;
// A non-zero byte marks a parameter the fit adjusts.
using PointingMask = std::array<unsigned char, kPointingModelSize>;

// Indices of the named parameters (the names the encoder boxes' alignment log prints).
enum PointingParameter : int {
    kAltRate = 0,
    kAltZero = 1,
    kAzRate = 2,
    kAzZero = 3,
    kTilt1 = 4,
    kTilt2 = 5,
    kNonPerpendicularity = 6,
};

// Raw counts (axis 2, axis 1) to the axis angles the model gives.
void PointingModelAxesToSky(const PointingModel& model, double& axis1Angle, double& axis2Angle, double rawAxis2,
                            double rawAxis1);
// Axis angles to raw counts: the one-step approximate inverse of PointingModelAxesToSky.
void PointingModelSkyToAxes(const PointingModel& model, double& rawAxis2, double& rawAxis1, double axis1Angle,
                            double axis2Angle);

// Fits the model to n references (the raw readings are unwrapped in place). Returns the RMS
// error in radians, or 0 when either tick count is 0 or fewer than 2 references are given. A
// null mask adjusts nothing beyond the scales and zero points.
double PointingModelFit(int axis2Ticks, int axis1Ticks, const PointingMask* mask, PointingModel& model, int count,
                        double* rawAxis2, double* rawAxis1, const double* targetAxis2, const double* targetAxis1);
// One Gauss-Newton step over the masked parameters: 0, or -1 when the normal equations cannot
// be created (no parameter to fit).
int PointingModelRefine(PointingModel& model, int count, const double* rawAxis2, const double* rawAxis1,
                        const double* targetAxis1, const double* targetAxis2, const PointingMask& mask);
// The scale of one axis (radians per count, signed by the counting direction) from the
// references; unwraps the readings 1..n-1 in place to within half a turn of their prediction.
double EncoderScaleFromReferences(int count, double* rawReadings, const double* targetAngles, int ticksPerRev);

// Normal equations of a weighted linear least-squares problem with n unknowns.
struct NormalEquations {
    int n;
    int observations;
    double* matrix;  // n × n, row-major
    double* vector;  // n
};
// One allocation holding the header and all the numbers (zeroed); none when n < 1 or when
// memory runs out. Free it with NormalEquationsFree.
NormalEquations* NormalEquationsCreate(int n);
// Adds the observation "row · x = value" with the given weight; returns the observation count.
int NormalEquationsAdd(NormalEquations* equations, const double* row, double value, double weight);
// 0 on success, -1 with fewer observations than unknowns, -2 when the matrix is singular.
int NormalEquationsSolve(const NormalEquations* equations, double* solution);
void NormalEquationsFree(NormalEquations* equations);

// Inverse of the row-major n × n matrix by Gaussian elimination with partial pivoting and one
// refinement step; none when the matrix is singular or memory runs out.
std::unique_ptr<double[]> MatrixInvert(const double* matrix, int n);
// out (rows × columns) = left (rows × inner) · right (inner × columns), all row-major.
void MatrixMultiply(double* out, const double* left, int inner, int rows, const double* right, int columns);
