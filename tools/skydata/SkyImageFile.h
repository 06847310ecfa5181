// An 8-bit RGB image read from a PNG or JPEG file (recognised by its first bytes, whatever its
// name) and written as PNG or JPEG (by the extension of the path).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SkyImageFile {
public:
    bool read(const std::string& path);
    bool write(const std::string& path, int jpegQuality = 90) const;

    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* pixel(int x, int y) { return &rgb_[(static_cast<size_t>(y) * width_ + x) * 3]; }
    const uint8_t* pixel(int x, int y) const { return &rgb_[(static_cast<size_t>(y) * width_ + x) * 3]; }
    void resize(int width, int height);

private:
    bool readPng(FILE* file);
    bool readJpeg(FILE* file);
    bool writePng(FILE* file) const;
    bool writeJpeg(FILE* file, int quality) const;

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgb_;
};
