// Writes the image readers' seed corpus into the folder given: sound PNGs of every colour type
// and depth (palettes and tRNS included), grey, colour and progressive JPEGs, and copies of some
// of them cut short.
#include "ImageFixtures.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

using imagefixtures::PngPicture;

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    std::vector<std::string> written;
    auto png = [&](const std::string& name, int type, int depth, int channels, bool interlaced) {
        PngPicture p;
        p.width = 7;
        p.height = 5;
        p.colorType = type;
        p.bitDepth = depth;
        p.interlaced = interlaced;
        size_t rowBytes = (size_t(p.width) * channels * depth + 7) / 8;
        for (size_t i = 0; i < rowBytes * p.height; ++i) p.rows.push_back(uint8_t(i * 37));
        if (type == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < 16 * 3; ++i) p.palette.push_back(uint8_t(i * 5));
            p.paletteAlpha = {0, 64, 128, 255};
            for (auto& b : p.rows) b &= depth == 8 ? 0x0F : 0xFF;
        }
        if (type == PNG_COLOR_TYPE_GRAY && depth == 16) p.hasTransparentColor = true;
        std::string path = folder + "/" + name;
        if (imagefixtures::WritePng(path, p)) written.push_back(path);
    };
    png("rgb8.png", PNG_COLOR_TYPE_RGB, 8, 3, false);
    png("rgba8.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, false);
    png("rgb16.png", PNG_COLOR_TYPE_RGB, 16, 3, false);
    png("palette4.png", PNG_COLOR_TYPE_PALETTE, 4, 1, false);
    png("palette8.png", PNG_COLOR_TYPE_PALETTE, 8, 1, true);
    png("grey1.png", PNG_COLOR_TYPE_GRAY, 1, 1, false);
    png("grey16.png", PNG_COLOR_TYPE_GRAY, 16, 1, false);
    png("greyalpha8.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, true);

    std::vector<uint8_t> pixels;
    for (int i = 0; i < 24 * 16 * 3; ++i) pixels.push_back(uint8_t(i * 13));
    auto jpeg = [&](const std::string& name, int components, bool progressive) {
        std::string path = folder + "/" + name;
        if (imagefixtures::WriteJpeg(path, 24, 16, components, pixels, 80, progressive)) written.push_back(path);
    };
    jpeg("grey.jpg", 1, false);
    jpeg("colour.jpg", 3, false);
    jpeg("progressive.jpg", 3, true);

    for (const std::string& path : written) {
        std::vector<uint8_t> bytes = imagefixtures::ReadBytes(path);
        bytes.resize(bytes.size() / 2);
        imagefixtures::WriteBytes(path + ".cut", bytes);
    }
    printf("%zu seeds in %s\n", written.size() * 2, folder.c_str());
    return 0;
}
