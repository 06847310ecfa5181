// The 4 x 4 matrix handed to the lighting program: sixteen floats (the copy GL receives)
// followed by sixteen doubles (the matrix itself, column-major). Operations compute on the
// doubles; an upload refreshes the floats first.
#pragma once

struct GLMatrix4 {
    float f[16];
    double m[16];
};

void GLMatrix4Identity(GLMatrix4* matrix);
// out = a x b; out may be a or b.
void GLMatrix4Multiply(GLMatrix4* out, const GLMatrix4& a, const GLMatrix4& b);
void GLMatrix4Transpose(GLMatrix4* matrix);
// matrix = T(x, y, z) x matrix.
void GLMatrix4Translate(GLMatrix4* matrix, double x, double y, double z);
// matrix = S(x, y, z) x matrix.
void GLMatrix4Scale(GLMatrix4* matrix, double x, double y, double z);
// The orthographic projection of the box left..right, bottom..top, near..far.
void GLMatrix4Ortho(GLMatrix4* out, double left, double right, double bottom, double top, double nearZ, double farZ);
// The float copy takes the doubles' values.
void GLMatrix4RefreshFloats(GLMatrix4* matrix);
