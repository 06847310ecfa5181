// Writers of test pictures straight through libpng and libjpeg, independent of the GImage code
// under test: every PNG colour type and depth, palettes with transparency, grey and colour JPEGs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagefixtures {

struct PngPicture {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_...
    int bitDepth = 8;
    bool interlaced = false;
    // Rows as the PNG stores them (packed samples, 16-bit samples big-endian).
    std::vector<uint8_t> rows;
    // Palette entries as R, G, B triples, and their alpha values (the tRNS chunk).
    std::vector<uint8_t> palette;
    std::vector<uint8_t> paletteAlpha;
    // The transparent grey or RGB value of a tRNS chunk, when hasTransparentColor.
    bool hasTransparentColor = false;
    uint16_t transparentGrey = 0, transparentRed = 0, transparentGreen = 0, transparentBlue = 0;
};

bool WritePng(const std::string& path, const PngPicture& picture);
// components 1 (grey) or 3 (RGB), rows of width x components bytes.
bool WriteJpeg(const std::string& path, int width, int height, int components, const std::vector<uint8_t>& pixels,
               int quality = 95, bool progressive = false);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace imagefixtures
