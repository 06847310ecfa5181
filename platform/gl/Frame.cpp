/*
 * Copies a rectangle of the read framebuffer into a Frame of four bytes per pixel, turning
 * OpenGL's bottom-up rows into top-down ones; bad bounds or a GL error give an untouched Frame.
 */
#include "Frame.h"

#include "Surface.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace pgl {

const uint8_t* Frame::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
}

Frame ReadFrame(int x, int y, int width, int height, int framebufferHeight)
{
    Frame frame;
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || y + height > framebufferHeight) return frame;
    // Clears older errors so that the check after glReadPixels sees only its own.
    while (glGetError() != GL_NO_ERROR) {}
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts y from the bottom: with a framebuffer 100 high, y 10 and height 20 start at
    // row 70.
    glReadPixels(x, framebufferHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR) return frame;

    frame.width = width;
    frame.height = height;
    frame.rgba.resize(bottomUp.size());
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(frame.rgba.data() + row * rowBytes, bottomUp.data() + (height - 1 - row) * rowBytes, rowBytes);
    return frame;
}

Frame ReadFrame(Surface& surface)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.framebuffer());
    return ReadFrame(0, 0, surface.width(), surface.height(), surface.height());
}

}  // namespace pgl
