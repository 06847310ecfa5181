// The EXIF block of an encoded picture (JPEG's APP1 or a bare TIFF-structured block) read through
// libexif: the image properties the photo library knows (capture time with its offset, exposure,
// composite image count, camera, ISO, f-number, focal length) and the GPS place. Pictures are
// outside input: only a bounded head is read, and every entry is checked for its format and size
// before it is read. No state; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace device {

struct PhotoMetadata {
    nlohmann::json properties = nlohmann::json::object();
    std::optional<double> latitude, longitude;  // degrees, both or neither
};

PhotoMetadata ReadPhotoMetadata(const std::string& bytes);

}  // namespace device
