// Small matrix helpers of the GL renderers: plain column-major 4 x 4 float matrices (sixteen
// floats) for the Sun, shadow and overlay renderers, the frame matrix's rotations and
// perspective, and smooth steps.
#pragma once

#include "GLMatrix4.h"
#include "SkyMath.h"

void Matrix44fIdentity(float* out);
// out = a x b; out may be a or b.
void Matrix44fMultiply(float* out, const float* a, const float* b);
void Matrix44fOrtho(float* out, float left, float right, float bottom, float top, float nearZ, float farZ);
// A rotation by angle (radians) about the normalised axis; the identity for a zero axis.
void Matrix44fRotation(float* out, float angle, float x, float y, float z);

// u = clamp((x - e0) / (e1 - e0), 0, 1); u^2 (3 - 2u).
double SmoothStep(double e0, double e1, double x);
float SmoothStepf(float e0, float e1, float x);

// m = R x m for a rotation by degrees about an axis given as a unit vector (not normalised here).
void GLMatrix4Rotate(GLMatrix4* m, double degrees, double x, double y, double z);
void GLMatrix4RotateAxis(GLMatrix4* m, const Vector3* axis, double degrees);
// The perspective projection of a vertical field (degrees), aspect ratio and depth range.
void GLMatrix4Perspective(GLMatrix4* out, double fovDegrees, double aspect, double nearZ, double farZ);

// Loads a vertex and a fragment shader file (each at most 8,191 bytes), binds the attribute
// names to their indexes (count pairs of index and name follow) and links them. The program's
// GL name, or 0 with the reason on standard error.
unsigned gltLoadShaderPairWithAttributes(const char* vertexPath, const char* fragmentPath, int count, ...);
