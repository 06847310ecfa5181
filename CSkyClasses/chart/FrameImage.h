// Turns a frame read back from GL (8-bit RGBA, rows top-down) into a 32-bit GImage, so that it
// can be saved as PNG or compared.
#pragma once

#include "GImage.h"

#include <cstdint>

// Null when the size is not positive or memory is short.
GImage* GImageFromRGBAFrame(int width, int height, const uint8_t* rgba);
