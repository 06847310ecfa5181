#pragma once

// Helpers for tests that look at drawn pixels: where the ink is, and a place to keep pictures.

#include "Bitmap.h"
#include "Context.h"
#include "ImageFiles.h"

#include <filesystem>
#include <string>

namespace gfxtest {

// The smallest box (in pixels, max edges exclusive) holding every pixel whose alpha exceeds the
// threshold inside the given area; empty (width 0) when there is none.
struct InkBox {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty() const { return maxX <= minX || maxY <= minY; }
    int width() const { return maxX - minX; }
    int height() const { return maxY - minY; }
};

inline InkBox inkBox(const gfx::Bitmap& b, int threshold = 0, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0) x1 = b.width();
    if (y1 < 0) y1 = b.height();
    InkBox box{x1, y1, x0, y0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (b.pixel(x, y).a > threshold) {
                box.minX = std::min(box.minX, x);
                box.minY = std::min(box.minY, y);
                box.maxX = std::max(box.maxX, x + 1);
                box.maxY = std::max(box.maxY, y + 1);
            }
    if (box.maxX <= box.minX) box = {};
    return box;
}

// Keeps a picture in the build tree so that a person can look at it, over a dark grey backdrop
// (the tests draw much in white on transparent pixels).
inline void keepPicture(const gfx::Bitmap& b, const std::string& name)
{
    gfx::Bitmap shown(b.width(), b.height());
    {
        gfx::Context c(shown);
        c.setFillColor({0.2, 0.2, 0.25, 1});
        c.fillRect({0, 0, double(b.width()), double(b.height())});
        c.drawImage(b, {0, 0, double(b.width()), double(b.height())});
    }
    std::filesystem::create_directories(GRAPHICS_TEST_PICTURES);
    gfx::writePNG(shown, std::string(GRAPHICS_TEST_PICTURES) + "/" + name + ".png");
}

}  // namespace gfxtest
