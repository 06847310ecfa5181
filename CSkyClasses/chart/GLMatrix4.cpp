/*
 * Builds and combines 4 x 4 matrices stored by column, so element (row, column) is m[column * 4 +
 * row]. The work is done on the doubles in m; of the builders only GLMatrix4Identity also updates
 * the float copy f, so GLMatrix4RefreshFloats must be called after the others before f is read.
 */
#include "GLMatrix4.h"

#include <utility>

void GLMatrix4Identity(GLMatrix4* matrix)
{
    for (int i = 0; i < 16; ++i) matrix->m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    GLMatrix4RefreshFloats(matrix);
}

void GLMatrix4Multiply(GLMatrix4* out, const GLMatrix4& a, const GLMatrix4& b)
{
    // A separate buffer lets out be the same matrix as a or b, which Translate and Scale rely on.
    double product[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    for (int i = 0; i < 16; ++i) out->m[i] = product[i];
}

void GLMatrix4Transpose(GLMatrix4* matrix)
{
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap(matrix->m[column * 4 + row], matrix->m[row * 4 + column]);
}

void GLMatrix4Translate(GLMatrix4* matrix, double x, double y, double z)
{
    GLMatrix4 translation;
    GLMatrix4Identity(&translation);
    translation.m[12] = x;
    translation.m[13] = y;
    translation.m[14] = z;
    // Multiplying from the left applies the shift after what the matrix already does: scaling by
    // 2, then translating by 3, takes x = 1 to 5.
    GLMatrix4Multiply(matrix, translation, *matrix);
}

void GLMatrix4Scale(GLMatrix4* matrix, double x, double y, double z)
{
    GLMatrix4 scale;
    GLMatrix4Identity(&scale);
    scale.m[0] = x;
    scale.m[5] = y;
    scale.m[10] = z;
    GLMatrix4Multiply(matrix, scale, *matrix);
}

void GLMatrix4Ortho(GLMatrix4* out, double left, double right, double bottom, double top, double nearZ, double farZ)
{
    for (double& value : out->m) value = 0.0;
    // Opposite planes must differ, or this divides by zero. With left 0 and right 200, m[0] is
    // 0.01 and m[12] is -1, so x = 0 maps to -1 and x = 200 to 1.
    out->m[0] = 2.0 / (right - left);
    out->m[5] = 2.0 / (top - bottom);
    out->m[10] = -2.0 / (farZ - nearZ);
    out->m[12] = -(right + left) / (right - left);
    out->m[13] = -(top + bottom) / (top - bottom);
    out->m[14] = -(farZ + nearZ) / (farZ - nearZ);
    out->m[15] = 1.0;
}

void GLMatrix4RefreshFloats(GLMatrix4* matrix)
{
    for (int i = 0; i < 16; ++i) matrix->f[i] = static_cast<float>(matrix->m[i]);
}
