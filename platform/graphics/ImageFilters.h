#pragma once

// Filters that make a new bitmap from a picture.

#include "Bitmap.h"

namespace gfx {

// A Gaussian blur whose radius is the standard deviation in pixels. Pixels beyond the edges
// count as transparent and the result keeps the input's size, so edges fade a little, as a
// blur cropped to the picture's extent does. A radius that is not positive gives a copy.
Bitmap gaussianBlur(const Bitmap& image, double radius);

}  // namespace gfx
