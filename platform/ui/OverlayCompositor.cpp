#include "OverlayCompositor.h"

#include "Context.h"

#include <cairo.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {

// The canvas holds Cairo's premultiplied 32-bit words (B, G, R, A bytes on a little-endian
// machine); the shader swaps the channels back, and blending takes premultiplied colour.
constexpr const char* kVertexShader = R"(#version 300 es
in vec2 a_Position;
out vec2 v_TexCoord;
void main() {
    v_TexCoord = vec2(a_Position.x * 0.5 + 0.5, 0.5 - a_Position.y * 0.5);
    gl_Position = vec4(a_Position, 0.0, 1.0);
}
)";
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 v_TexCoord;
uniform sampler2D u_Overlay;
out vec4 fragColor;
void main() { fragColor = texture(u_Overlay, v_TexCoord).bgra; }
)";

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Overlay shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

Rect Union(const Rect& a, const Rect& b)
{
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// What the subviews paint, in the host's points.
Rect PaintedArea(View& host)
{
    Rect area;
    for (View* v : host.subviews()) {
        if (v->isHidden() || v->alpha() <= 0) continue;
        Rect r = v->paintedRect();
        r.x += v->frame().x;
        r.y += v->frame().y;
        area = Union(area, r);
    }
    return area;
}

}  // namespace

OverlayCompositor::~OverlayCompositor() = default;

bool OverlayCompositor::prepare(int width, int height)
{
    if (!program_) {
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vs || !fs) return false;
        program_ = glCreateProgram();
        glAttachShader(program_, vs);
        glAttachShader(program_, fs);
        glLinkProgram(program_);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program_);
            program_ = 0;
            return false;
        }
        positionLocation_ = glGetAttribLocation(program_, "a_Position");
        samplerLocation_ = glGetUniformLocation(program_, "u_Overlay");
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &buffer_);
        glGenTextures(1, &texture_);
    }
    if (canvas_.width() != width || canvas_.height() != height) {
        canvas_ = gfx::Bitmap(width, height);
        if (canvas_.isNull()) return false;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    return true;
}

bool OverlayCompositor::compose(View& host, int width, int height, double scale)
{
    last_ = {};
    if (width <= 0 || height <= 0 || scale <= 0) return false;
    const Rect points = PaintedArea(host);
    if (points.width <= 0 || points.height <= 0) return false;
    // The painted area in whole pixels, within the surface.
    const int x0 = std::clamp(int(std::floor(points.x * scale)), 0, width);
    const int y0 = std::clamp(int(std::floor(points.y * scale)), 0, height);
    const int x1 = std::clamp(int(std::ceil((points.x + points.width) * scale)), 0, width);
    const int y1 = std::clamp(int(std::ceil((points.y + points.height) * scale)), 0, height);
    if (x1 <= x0 || y1 <= y0 || !prepare(width, height)) return false;

    {
        gfx::Context context(canvas_);
        context.setBlendMode(gfx::BlendMode::Copy);
        context.setFillColor(gfx::Color::clear());
        context.fillRect({double(x0), double(y0), double(x1 - x0), double(y1 - y0)});
        context.setBlendMode(gfx::BlendMode::Normal);
        context.clipToRect({double(x0), double(y0), double(x1 - x0), double(y1 - y0)});
        context.scale(scale, scale);
        for (View* v : host.subviews()) {
            context.save();
            context.translate(v->frame().x, v->frame().y);
            v->drawHierarchy(context);
            context.restore();
        }
    }
    cairo_surface_flush(canvas_.surface());
    const int stride = cairo_image_surface_get_stride(canvas_.surface());
    const unsigned char* pixels = cairo_image_surface_get_data(canvas_.surface());

    // Keep the caller's state: the chart keeps its program, buffers and switches between frames.
    GLint program, arrayBuffer, vertexArray, texture, activeTexture, unpackRow, unpackSkipRows, unpackSkipPixels,
        unpackAlign, blendSrcRGB, blendDstRGB, blendSrcA, blendDstA, viewport[4];
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRow);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpackSkipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpackSkipPixels);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlign);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstA);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    scissor = glIsEnabled(GL_SCISSOR_TEST), cull = glIsEnabled(GL_CULL_FACE);

    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    // A quad over the painted pixels in clip space (y up; row 0 of the canvas at the top).
    const float l = 2.0f * x0 / width - 1, r = 2.0f * x1 / width - 1;
    const float t = 1 - 2.0f * y0 / height, b = 1 - 2.0f * y1 / height;
    const float quad[8] = {l, b, r, b, l, t, r, t};
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLuint(positionLocation_));
    glVertexAttribPointer(GLuint(positionLocation_), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glUseProgram(program_);
    glUniform1i(samplerLocation_, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glActiveTexture(GLenum(activeTexture));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRow);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlign);
    glBlendFuncSeparate(GLenum(blendSrcRGB), GLenum(blendDstRGB), GLenum(blendSrcA), GLenum(blendDstA));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    last_ = {double(x0), double(y0), double(x1 - x0), double(y1 - y0)};
    return true;
}

void OverlayCompositor::releaseGL()
{
    if (program_) glDeleteProgram(program_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (texture_) glDeleteTextures(1, &texture_);
    program_ = buffer_ = vertexArray_ = texture_ = 0;
    canvas_ = gfx::Bitmap();
}

}  // namespace ui
