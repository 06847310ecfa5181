// Reading a GIF held in memory (giflib) into 32-bit ARGB pixels. Only the first frame is read;
// a file that is cut short, names colours its table lacks, places its frame outside the logical
// screen or exceeds the side limit is refused as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace info {

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // row after row, 0xAARRGGBB; transparent pixels are 0
};

// The largest side accepted by default: survey photographs are a few hundred pixels wide.
constexpr int kGifMaxSide = 4096;

std::optional<GifPicture> DecodeGif(std::string_view bytes, int maxSide = kGifMaxSide);

}  // namespace info
