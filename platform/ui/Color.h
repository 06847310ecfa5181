// Colours of views: straight (not premultiplied) red, green, blue and alpha, 0..1.
#pragma once

#include "GraphicsTypes.h"

namespace ui {

using Color = gfx::Color;

inline Color ColorWithAlpha(Color c, double alpha) { return {c.r, c.g, c.b, alpha}; }

}  // namespace ui
