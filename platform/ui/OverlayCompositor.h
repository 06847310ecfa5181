// Shows views over a GL drawing: the subviews of the view that owns the surface are painted
// into a bitmap of the surface's size (only where they paint), uploaded into a texture and drawn
// over the framebuffer with blending, just before the frame is presented. The bitmap, the
// texture and the GL objects are made once and remade only when the surface's size changes.
// Must be used with the surface's context current; the caller's GL state is left as it was.
#pragma once

#include "Bitmap.h"
#include "View.h"

namespace ui {

class OverlayCompositor {
public:
    OverlayCompositor() = default;
    ~OverlayCompositor();
    OverlayCompositor(const OverlayCompositor&) = delete;
    OverlayCompositor& operator=(const OverlayCompositor&) = delete;

    // Draws host's visible subviews over the current framebuffer of width x height pixels, at
    // scale pixels per point. False when no subview paints anything.
    bool compose(View& host, int width, int height, double scale);
    // Frees the GL objects; the context they were made in must be current.
    void releaseGL();
    // The rectangle (pixels) drawn by the last compose.
    const Rect& lastRect() const { return last_; }

private:
    bool prepare(int width, int height);

    gfx::Bitmap canvas_;
    unsigned texture_ = 0, program_ = 0, buffer_ = 0, vertexArray_ = 0;
    int positionLocation_ = -1, samplerLocation_ = -1;
    Rect last_;
};

}  // namespace ui
