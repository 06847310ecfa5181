/*
 * Builds column-major 4 x 4 matrices, in plain float arrays and in GLMatrix4, eases values between
 * two edges, and turns a pair of shader files into a linked GL program. Both rotation routes end
 * in one template that expects a unit axis: the float route normalises the axis first, the
 * GLMatrix4 route takes it as given. The shader loader reads files into one shared buffer and
 * hands the text to GL before the next file overwrites it, so it must run on one thread at a time
 * with a GL context current.
 */
#include "ChartMatrices.h"
#include "SkyConstants.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

void Matrix44fIdentity(float* out)
{
    // In sixteen floats the diagonal falls on the multiples of five: 0, 5, 10 and 15.
    for (int i = 0; i < 16; i++) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void Matrix44fMultiply(float* out, const float* a, const float* b)
{
    // The product is gathered here and copied last, because writing straight into out would
    // destroy factors still to be read when out is a or b.
    float r[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            // Row of a times column of b: out[12], for instance, is a[0] b[12] + a[4] b[13] + a[8]
            // b[14] + a[12] b[15].
            for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    memcpy(out, r, sizeof r);
}

void Matrix44fOrtho(float* out, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    memset(out, 0, 16 * sizeof(float));
    // Opposite bounds must differ, or these divisions fail. With left 0 and right 200, x = 50
    // becomes 50 * 0.01 - 1 = -0.5.
    out[0] = 2 / (right - left);
    out[5] = 2 / (top - bottom);
    out[10] = -2 / (farZ - nearZ);
    out[12] = -(right + left) / (right - left);
    out[13] = -(top + bottom) / (top - bottom);
    out[14] = -(farZ + nearZ) / (farZ - nearZ);
    out[15] = 1;
}

namespace {

// The column-major rotation by (cosine, sine) about a unit axis.
template <typename T>
void AxisRotation(T* out, T c, T s, T x, T y, T z)
{
    // A quarter turn about z (c = 0, s = 1, t = 1) gives r[1] = 1 and r[4] = -1, so the x axis
    // goes to y. An axis that is not of unit length would scale and skew the result.
    const T t = 1 - c;
    const T r[16] = {t * x * x + c,
                     t * x * y + s * z,
                     t * x * z - s * y,
                     0,
                     t * x * y - s * z,
                     t * y * y + c,
                     t * y * z + s * x,
                     0,
                     t * x * z + s * y,
                     t * y * z - s * x,
                     t * z * z + c,
                     0,
                     0,
                     0,
                     0,
                     1};
    memcpy(out, r, sizeof r);
}

}  // namespace

void Matrix44fRotation(float* out, float angle, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis would make the divisions below yield NaN in the matrix.
    if (length == 0) {
        Matrix44fIdentity(out);
        return;
    }
    AxisRotation(out, std::cos(angle), std::sin(angle), x / length, y / length, z / length);
}

double SmoothStep(double e0, double e1, double x)
{
    // The edges must differ, but may be given in falling order. From 2 to 4, x = 2.5 gives u =
    // 0.25 and 0.0625 * 2.5 = 0.15625.
    double u = (x - e0) / (e1 - e0);
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return u * u * (3 - 2 * u);
}

float SmoothStepf(float e0, float e1, float x)
{
    float u = (x - e0) / (e1 - e0);
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return u * u * (3 - 2 * u);
}

void GLMatrix4Rotate(GLMatrix4* m, double degrees, double x, double y, double z)
{
    const float radians = static_cast<float>(degrees * kDegToRad11);
    GLMatrix4 r;
    // The template type is spelled out because float cosines meet double axis components, which
    // deduction would reject.
    AxisRotation<double>(r.m, std::cos(radians), std::sin(radians), x, y, z);
    GLMatrix4Multiply(m, r, *m);
}

void GLMatrix4RotateAxis(GLMatrix4* m, const Vector3* axis, double degrees)
{
    GLMatrix4Rotate(m, degrees, axis->x, axis->y, axis->z);
}

void GLMatrix4Perspective(GLMatrix4* out, double fovDegrees, double aspect, double nearZ, double farZ)
{
    // Half the field is what counts: 90 degrees gives t = 1, so m[5] is 1 and, at aspect 2, m[0]
    // is 0.5.
    const double t = std::tan(static_cast<float>(fovDegrees * kDegToRad11 / 2));
    memset(out->m, 0, sizeof out->m);
    out->m[0] = 1 / (t * aspect);
    out->m[5] = 1 / t;
    out->m[10] = -(farZ + nearZ) / (farZ - nearZ);
    // Puts -z into w, so that the division by w shrinks distant things.
    out->m[11] = -1;
    out->m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    GLMatrix4RefreshFloats(out);
}

namespace {

// One shared buffer, whole lines only; false when the file is missing or longer than 8,191 bytes.
char gShaderText[8192];

bool LoadShaderFileSource(const char* path, GLuint shader)
{
    FILE* file = fopen(path, "r");
    if (!file) return false;
    size_t used = 0;
    char line[8192];
    bool fits = true;
    gShaderText[0] = 0;
    while (fgets(line, sizeof line, file)) {
        const size_t n = strlen(line);
        // The equality keeps a byte for the terminator: 8,191 characters fit, 8,192 do not.
        if (used + n >= sizeof gShaderText) {
            fits = false;
            break;
        }
        memcpy(gShaderText + used, line, n + 1);
        used += n;
    }
    fclose(file);
    if (!fits) return false;
    const char* text = gShaderText;
    // GL copies the text here, which frees the shared buffer for the next shader.
    glShaderSource(shader, 1, &text, nullptr);
    return true;
}

}  // namespace

unsigned gltLoadShaderPairWithAttributes(const char* vertexPath, const char* fragmentPath, int count, ...)
{
    GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    auto fail = [&]() {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0u;
    };
    if (!LoadShaderFileSource(vertexPath, vertex)) {
        fprintf(stderr, "gltLoadShaderPairWithAttributes: The shader at %s could ot be found.\n", vertexPath);
        return fail();
    }
    if (!LoadShaderFileSource(fragmentPath, fragment)) {
        fprintf(stderr, "gltLoadShaderPairWithAttributes: The shader at %s  could not be found.\n", fragmentPath);
        return fail();
    }
    char log[1024];
    for (auto [shader, path] : {std::pair{vertex, vertexPath}, std::pair{fragment, fragmentPath}}) {
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == GL_FALSE) {
            // An empty string stays printable should GL write no log.
            log[0] = 0;
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            fprintf(
                stderr,
                "gltLoadShaderPairWithAttributes: The shader at %s failed to compile with the following error:\n%s\n",
                path, log);
            return fail();
        }
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; i++) {
        const int index = va_arg(args, int);
        const char* name = va_arg(args, const char*);
        // Attribute bindings take effect at the next link, so they have to precede glLinkProgram.
        glBindAttribLocation(program, GLuint(index), name);
    }
    va_end(args);
    glLinkProgram(program);
    // Attached shaders are merely marked here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        log[0] = 0;
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        fprintf(
            stderr,
            "gltLoadShaderPairWithAttributes: The programs %s and %s failed to link with the following errors:\n%s\n",
            vertexPath, fragmentPath, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
