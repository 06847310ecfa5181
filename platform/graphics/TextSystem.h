#pragma once

// The Pango context that lays out all text of the drawing layer, one per thread. Its font
// options (grey antialiasing, unhinted metrics) are the same for measuring and drawing, so a
// measured width is the width drawn at any scale.

typedef struct _PangoContext PangoContext;

namespace gfx {

PangoContext* textContext();

}  // namespace gfx
