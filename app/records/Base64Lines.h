// The base64 text of the pictures records keep (a saved event's picture, an image's thumbnail):
// lines of 64 characters joined by CR LF when written; when read, characters outside the
// alphabet (the line breaks among them) are skipped and reading stops at "=".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

std::string Base64Lines(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> DecodeBase64Leniently(const std::string& text);

}  // namespace app
