/*
 * Owns a Cairo ARGB32 image surface and converts between its premultiplied words and plain RGBA
 * bytes. A bitmap is either null, with no surface and zero size, or holds one surface whose size
 * is cached in width_ and height_; creation, adoption and moves keep these together. Code that
 * touches the pixels directly flushes the surface first, so that pending Cairo drawing has landed,
 * and marks it dirty after writing, so that Cairo drops anything it cached.
 */
#include "Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace gfx {

namespace {

// Both limits apply: 32767 x 8192 is 268427264 pixels and passes, while 32767 x 8193 is 268460031
// and exceeds kMaxPixels although each side is allowed.
bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= Bitmap::kMaxSide && height <= Bitmap::kMaxSide &&
           int64_t(width) * height <= Bitmap::kMaxPixels;
}

// Cairo keeps a pixel as one native-endian word 0xAARRGGBB.
inline Rgba8 unpackWord(uint32_t w) { return {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24)}; }

inline uint32_t packWord(Rgba8 p)
{
    return (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b);
}

// Adding a / 2 rounds to nearest: c = 64, a = 128 gives (16320 + 64) / 128 = 128. The cap at 255
// handles a colour larger than its alpha, which would otherwise wrap in the cast; zero alpha gives
// 0 instead of a division by zero.
inline uint8_t unpremultiplyComponent(uint8_t c, uint8_t a)
{
    return a == 0 ? 0 : uint8_t(std::min(255u, (unsigned(c) * 255u + a / 2u) / a));
}

// Computes c * a / 255 rounded to nearest without dividing: c = 200, a = 128 gives t = 25728, then
// (25728 + 100) >> 8 = 100.
inline uint8_t premultiplyComponent(uint8_t c, uint8_t a)
{
    unsigned t = unsigned(c) * a + 128u;
    return uint8_t((t + (t >> 8)) >> 8);
}

inline Rgba8 straight(Rgba8 p)
{
    if (p.a == 255) return p;
    return {unpremultiplyComponent(p.r, p.a), unpremultiplyComponent(p.g, p.a), unpremultiplyComponent(p.b, p.a), p.a};
}

}  // namespace

Bitmap::Bitmap(int width, int height)
{
    if (!sizeAllowed(width, height)) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than a null pointer, and that surface
    // is released like any other. The members keep their defaults, so the bitmap is null.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface_ = s;
    width_ = width;
    height_ = height;
}

// Ownership passes in on every path: a refused surface is destroyed here, so the caller must not
// release it as well.
Bitmap Bitmap::adopt(cairo_surface_t* s)
{
    Bitmap b;
    if (!s) return b;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 ||
        !sizeAllowed(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s))) {
        cairo_surface_destroy(s);
        return b;
    }
    b.surface_ = s;
    b.width_ = cairo_image_surface_get_width(s);
    b.height_ = cairo_image_surface_get_height(s);
    return b;
}

Bitmap::~Bitmap()
{
    if (surface_) cairo_surface_destroy(surface_);
}

// The source ends up null with zero size, so its destructor releases nothing.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0))
{}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    // Without this test a self-move would destroy the surface it is about to keep.
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

Bitmap Bitmap::fromRGBA(int width, int height, const uint8_t* rgba, Alpha alpha)
{
    Bitmap b(width, height);
    // A refused size, a failed allocation and null input all give a null bitmap.
    if (b.isNull() || !rgba) return Bitmap();
    cairo_surface_flush(b.surface_);
    unsigned char* base = cairo_image_surface_get_data(b.surface_);
    int stride = cairo_image_surface_get_stride(b.surface_);
    for (int y = 0; y < height; ++y) {
        // Rows are found through Cairo's stride, whereas the source is packed at width * 4 bytes.
        auto* row = reinterpret_cast<uint32_t*>(base + size_t(y) * stride);
        const uint8_t* src = rgba + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, src += 4) {
            Rgba8 p{src[0], src[1], src[2], src[3]};
            // Opaque pixels skip the multiplication, which would leave them unchanged.
            // Premultiplied input is stored as it comes, without checking that colour stays within
            // alpha.
            if (alpha == Alpha::Straight && p.a != 255) {
                p = {premultiplyComponent(p.r, p.a), premultiplyComponent(p.g, p.a), premultiplyComponent(p.b, p.a),
                     p.a};
            }
            row[x] = packWord(p);
        }
    }
    cairo_surface_mark_dirty(b.surface_);
    return b;
}

Bitmap Bitmap::clone() const
{
    if (isNull()) return Bitmap();
    Bitmap copy(width_, height_);
    // A failed allocation returns null, so a clone needs its own isNull() check even when the
    // source is valid.
    if (copy.isNull()) return copy;
    cairo_surface_flush(surface_);
    cairo_surface_flush(copy.surface_);
    const unsigned char* src = cairo_image_surface_get_data(surface_);
    unsigned char* dst = cairo_image_surface_get_data(copy.surface_);
    std::memcpy(dst, src, size_t(cairo_image_surface_get_stride(surface_)) * height_);
    cairo_surface_mark_dirty(copy.surface_);
    return copy;
}

Rgba8 Bitmap::pixel(int x, int y) const
{
    if (isNull() || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    cairo_surface_flush(surface_);
    const unsigned char* base = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    return unpackWord(reinterpret_cast<const uint32_t*>(base + size_t(y) * stride)[x]);
}

Rgba8 Bitmap::straightPixel(int x, int y) const { return straight(pixel(x, y)); }

// dst must have room for width * height * 4 bytes; it moves on without gaps, whatever the stride.
// A null bitmap leaves it untouched.
void Bitmap::copyRGBA(uint8_t* dst, Alpha alpha) const
{
    if (isNull() || !dst) return;
    cairo_surface_flush(surface_);
    const unsigned char* base = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * stride);
        for (int x = 0; x < width_; ++x, dst += 4) {
            Rgba8 p = unpackWord(row[x]);
            if (alpha == Alpha::Straight) p = straight(p);
            dst[0] = p.r;
            dst[1] = p.g;
            dst[2] = p.b;
            dst[3] = p.a;
        }
    }
}

std::vector<uint8_t> Bitmap::rgba(Alpha alpha) const
{
    // The size is worked out in size_t; a null bitmap gives an empty vector.
    std::vector<uint8_t> out(size_t(width_) * height_ * 4);
    copyRGBA(out.data(), alpha);
    return out;
}

void Bitmap::clear()
{
    if (isNull()) return;
    cairo_surface_flush(surface_);
    std::memset(cairo_image_surface_get_data(surface_), 0, size_t(cairo_image_surface_get_stride(surface_)) * height_);
    cairo_surface_mark_dirty(surface_);
}

}  // namespace gfx
