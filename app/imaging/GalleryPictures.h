// Pictures between the graphics layer and Qt, for the gallery and the share composer: bitmaps as
// Qt images and back, a picture scaled to fill a square, and the night-vision rendering of a
// photograph (its brightness in the theme's dim red, so a dark-adapted eye sees no other light).
#pragma once

#include <Bitmap.h>

#include <QImage>

namespace app::gallery {

QImage ImageOf(const gfx::Bitmap& bitmap);
gfx::Bitmap BitmapOf(const QImage& image);
// The picture scaled to fill a side x side square, centred, its overflow cut off; null for a null
// picture or a side below 1.
gfx::Bitmap FilledSquare(const gfx::Bitmap& picture, int side);
QImage NightTinted(const QImage& image);

}  // namespace app::gallery
