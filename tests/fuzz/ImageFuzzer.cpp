// libFuzzer target of the image readers: the input is decoded as PNG or JPEG (by its first
// byte) from an in-memory file, and a decoded image is scaled once more, as the texture loader
// does.
#include "GImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    GImage* image = data[0] == 0xFF ? GImageReadJPEG(file) : GImageReadPNG(file);
    fclose(file);
    if (image) {
        GImage* scaled = GImageScale(image, GImageWidth(image) / 2 + 1, GImageHeight(image) / 3 + 1);
        GImageFlipVertical(scaled);
        GImageFree(scaled);
        GImageFree(image);
    }
    return 0;
}
