// An OpenGL ES 3 context that draws into a framebuffer object of a fixed size, without any
// window system: Mesa's surfaceless platform (or a 1 x 1 pbuffer where that platform is missing)
// keeps the context current, the colour (RGBA8) and depth-stencil renderbuffers hold the frame.
#pragma once

#include "Surface.h"

#include <EGL/egl.h>

#include <memory>
#include <string>

namespace pgl {

class HeadlessSurface : public Surface {
public:
    // Null on failure, with the reason in *error when given. The new surface is current.
    static std::unique_ptr<HeadlessSurface> create(int width, int height, std::string* error = nullptr);
    ~HeadlessSurface() override;

    bool makeCurrent() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned framebuffer() const override { return framebuffer_; }
    void present() override;

    // The version string of the context, e.g. "OpenGL ES 3.2 Mesa 22.3.6".
    std::string version() const;

private:
    HeadlessSurface() = default;
    bool build(int width, int height, std::string* error);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface pbuffer_ = EGL_NO_SURFACE;
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace pgl
