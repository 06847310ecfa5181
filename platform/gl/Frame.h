// A frame read back from a GL framebuffer: 8-bit RGBA, rows top-down (the first row is the top
// of the picture, unlike GL's bottom-up order), no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace pgl {

class Surface;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    // The four bytes of pixel (x, y) counted from the top left; null outside the frame.
    const uint8_t* pixel(int x, int y) const;
};

// Reads the rectangle (x, y from the top left, in pixels) of the framebuffer currently bound
// for reading, whose height is framebufferHeight (GL counts rows from the bottom); an empty frame
// when the rectangle is empty or leaves the framebuffer, or GL reports an error.
Frame ReadFrame(int x, int y, int width, int height, int framebufferHeight);
// Reads the whole of a surface; its context must be current.
Frame ReadFrame(Surface& surface);

}  // namespace pgl
