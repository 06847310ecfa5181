#include "OrientationFrame.h"

#include "ChartMatrices.h"

void ResetFrame(OrientationFrame* frame) { *frame = {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}}; }

namespace {
void Turn(const float* m, float* v)
{
    const float x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; i++) v[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z;
}
}  // namespace

void RotateFrame(OrientationFrame* frame, float angle, float x, float y, float z)
{
    float m[16];
    Matrix44fRotation(m, angle, x, y, z);
    Turn(m, frame->forward);
    Turn(m, frame->up);
}
