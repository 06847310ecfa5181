#include "ChartFrameGL.h"
#include "FrameFingerprint.h"

#include "BasicLighting.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

// From libGLU; its header would bring in desktop GL declarations that clash with OpenGL ES.
extern "C" const GLubyte* gluErrorString(GLenum code);

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace chartframegl {

void DisableDepthTest() { glDisable(GL_DEPTH_TEST); }

int MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

const char* ErrorText(int code)
{
    const auto* text = reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(code)));
    return text ? text : "unknown error";
}

uint32_t UploadBGRATexture(const unsigned char* pixels, int width, int height, int* error)
{
    while (glGetError() != GL_NO_ERROR) {}
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The BGRA upload extension takes the pixel order as the internal format too.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    FrameFingerprint::noteContentChange();
    GLenum e = glGetError();
    if (e != GL_NO_ERROR || texture == 0) {
        *error = static_cast<int>(e);
        if (texture) {
            glDeleteTextures(1, &texture);
            FrameFingerprint::noteContentChange();
        }
        return 0;
    }
    *error = 0;
    return texture;
}

void DeleteTexture(uint32_t texture)
{
    GLuint name = texture;
    if (name) {
        glDeleteTextures(1, &name);
        FrameFingerprint::noteContentChange();
    }
}

float FlatFillClearComponent(float c)
{
    if (!(c > 0)) return 0;
    if (c >= 1) return 1;
    // A half float keeps 11 significant bits down to 2^-14, then steps of 2^-24.
    int exponent = 0;
    std::frexp(c, &exponent);
    const double step = std::ldexp(1.0, std::max(exponent, -13) - 11);
    const auto half = static_cast<float>(std::nearbyint(c / step) * step);
    // The product has at most 19 significant bits: exact in a float, rounded to even once.
    return std::nearbyint(half * 255.0f) / 255.0f;
}

bool ClearOpaqueRect(const float* rgb, float left, float top, float right, float bottom)
{
    if (glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST) ||
        glIsEnabled(GL_STENCIL_TEST))
        return false;
    GLMatrix4 modelView, projection, mvp;
    GetBasicLightingMatrices(&modelView, &projection);
    GLMatrix4Multiply(&mvp, projection, modelView);
    // Column-major: x' = m0 x + m12, y' = m5 y + m13, w' = 1, z' inside the clip volume.
    const double* m = mvp.m;
    if (m[1] != 0 || m[4] != 0 || m[2] != 0 || m[6] != 0 || m[3] != 0 || m[7] != 0 || m[15] != 1 ||
        std::fabs(m[14]) > 1)
        return false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double vx = viewport[0], vy = viewport[1], vw = viewport[2], vh = viewport[3];
    double x0 = vx + (m[0] * left + m[12] + 1) * vw / 2, x1 = vx + (m[0] * right + m[12] + 1) * vw / 2;
    double y0 = vy + (m[5] * top + m[13] + 1) * vh / 2, y1 = vy + (m[5] * bottom + m[13] + 1) * vh / 2;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // The fill is clipped to the viewport; the clear only to the scissor box.
    x0 = std::max(x0, vx), x1 = std::min(x1, vx + vw);
    y0 = std::max(y0, vy), y1 = std::min(y1, vy + vh);
    if (!(x1 > x0 && y1 > y0)) return false;
    // Edges on whole pixels (to far less than the rasterizer's subpixel step) cover the pixels
    // whose centres they enclose, which are the scissor box's.
    double edges[4] = {x0, y0, x1, y1};
    for (double& e : edges) {
        const double whole = std::nearbyint(e);
        if (std::fabs(e - whole) > 1.0 / 1024) return false;
        e = whole;
    }
    GLfloat previous[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(FlatFillClearComponent(rgb[0]), FlatFillClearComponent(rgb[1]), FlatFillClearComponent(rgb[2]), 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(edges[0]), GLint(edges[1]), GLsizei(edges[2] - edges[0]), GLsizei(edges[3] - edges[1]));
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
    return true;
}

}  // namespace chartframegl
