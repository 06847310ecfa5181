// A drawing surface with its own OpenGL ES 3 context: what the chart view draws into. Headless
// surfaces draw into a framebuffer object of their own; the Qt window's OpenGL widget into the
// widget's framebuffer object.
#pragma once

namespace pgl {

class Surface {
public:
    virtual ~Surface() = default;
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Makes the surface's context current on the calling thread and binds its framebuffer.
    virtual bool makeCurrent() = 0;
    // Size of the drawable in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The GL framebuffer that draws reach the surface through.
    virtual unsigned framebuffer() const = 0;
    // Whether the framebuffer's colour buffer keeps its pixels in blue, green, red, alpha order
    // (a texture of GL_EXT_texture_format_BGRA8888) rather than as GL_RGBA8. Images copied to or
    // from it are best made in the same order: GL copies between the two orders by drawing.
    virtual bool colorIsBGRA() const { return false; }
    // Ends a frame: a window shows it; a headless surface waits until it is complete.
    virtual void present() = 0;
    // The group of contexts that share this context's textures, buffers and programs; null when
    // it shares them with no other.
    virtual const void* shareGroup() const { return nullptr; }
};

}  // namespace pgl
