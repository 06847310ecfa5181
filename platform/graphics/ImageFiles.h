#pragma once

// Reading and writing image files: PNG (libpng; every bit depth, palette, grey and tRNS
// transparency expanded to RGBA) and JPEG (libjpeg; colour, grey and CMYK). Truncated,
// corrupt or oversized files are refused with a reason instead of giving a partial picture.

#include "Bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

enum class ImageFormat { Unknown, PNG, JPEG };

// The format named by the first bytes of a file.
ImageFormat sniffImageFormat(std::span<const uint8_t> bytes);

// Decodes PNG or JPEG data; a null bitmap (and the reason in *error) when it cannot.
Bitmap decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
Bitmap readImageFile(const std::string& path, std::string* error = nullptr);

// Encoded files; empty on failure. JPEG has no alpha: transparent parts come out black.
// quality runs from 0 (smallest) to 1 (best).
std::vector<uint8_t> encodePNG(const Bitmap& bitmap);
std::vector<uint8_t> encodeJPEG(const Bitmap& bitmap, double quality);

// Writes the file in one piece (a temporary file renamed over the target).
bool writePNG(const Bitmap& bitmap, const std::string& path, std::string* error = nullptr);
bool writeJPEG(const Bitmap& bitmap, const std::string& path, double quality, std::string* error = nullptr);

}  // namespace gfx
