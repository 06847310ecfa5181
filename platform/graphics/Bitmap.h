#pragma once

// A raster image of 8-bit RGBA pixels held the way Cairo keeps them: premultiplied alpha, one
// 32-bit word per pixel, rows top first. A Bitmap is the target of a Context and the result of
// decoding an image file. Copies are explicit (clone); moves are cheap.

#include "GraphicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

// How RGBA bytes handed in or out relate colour to alpha.
enum class Alpha {
    Premultiplied,  // colour already multiplied by alpha (what blending with (1, 1 - a) expects)
    Straight,  // colour independent of alpha (what most image files and GL uploads expect)
};

class Bitmap {
public:
    // Largest side and pixel count a Bitmap accepts; larger requests give a null bitmap.
    static constexpr int kMaxSide = 32767;
    static constexpr int64_t kMaxPixels = int64_t(16384) * 16384;

    Bitmap() = default;
    // A fully transparent bitmap; null when a side is not positive, too large or memory runs out.
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // A bitmap from tightly packed RGBA rows (width * 4 bytes each, top row first).
    static Bitmap fromRGBA(int width, int height, const uint8_t* rgba, Alpha alpha);

    bool isNull() const { return surface_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {double(width_), double(height_)}; }

    Bitmap clone() const;

    // The pixel at (x, y) as premultiplied components; transparent outside the bitmap.
    Rgba8 pixel(int x, int y) const;
    // The same with straight components (colour divided by alpha, rounded).
    Rgba8 straightPixel(int x, int y) const;

    // Writes width * height * 4 bytes of RGBA rows, top row first, into dst (no allocation).
    void copyRGBA(uint8_t* dst, Alpha alpha) const;
    std::vector<uint8_t> rgba(Alpha alpha) const;

    // Sets every pixel to transparent black.
    void clear();

    // The Cairo surface, for the drawing context and the image writers.
    cairo_surface_t* surface() const { return surface_; }
    // Takes over a Cairo image surface; the result is null (and the surface released) unless it
    // is a sound ARGB32 image surface within the size limits.
    static Bitmap adopt(cairo_surface_t* surface);

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace gfx
