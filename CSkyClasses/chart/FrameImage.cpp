/*
 * Copies the frame in one block, since GImageNew leaves no padding between 32-bit rows.
 */
#include "FrameImage.h"

#include <cstring>

GImage* GImageFromRGBAFrame(int width, int height, const uint8_t* rgba)
{
    if (!rgba) return nullptr;
    GImage* image = GImageNew(width, height, 32);
    if (image) std::memcpy(image->pixels, rgba, static_cast<size_t>(image->rowBytes) * height);
    return image;
}
