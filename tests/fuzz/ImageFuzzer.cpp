// libFuzzer target of the image readers: the input is decoded as GIF, PNG or JPEG (by its first
// byte) from memory, and a decoded PNG or JPEG image is scaled once more, as the texture loader
// does. A decoded GIF must hold a pixel for every place of its picture. The same bytes go
// through the photo library's EXIF reader (libexif), whose properties are all finite numbers,
// texts or arrays of them.
#include "GifPicture.h"
#include "GImage.h"
#include "PhotoMetadata.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const device::PhotoMetadata metadata =
        device::ReadPhotoMetadata(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [key, value] : metadata.properties.items())
        if (value.is_number_float() && !std::isfinite(value.get<double>())) std::abort();
    if (metadata.latitude.has_value() != metadata.longitude.has_value()) std::abort();
    if (data[0] == 'G') {
        const auto gif = info::DecodeGif(std::string_view(reinterpret_cast<const char*>(data), size), 1024);
        if (gif && gif->argb.size() != static_cast<size_t>(gif->width) * static_cast<size_t>(gif->height))
            __builtin_trap();
        return 0;
    }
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
