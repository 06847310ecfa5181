#pragma once
// Limits on JSON text that comes from the device, checked before the text is parsed: a
// reply may nest lists and dictionaries only so deep, because copying, describing and
// logging a decoded value walk it level by level on the worker's stack.

#include <cstddef>
#include <string_view>

namespace glimmera_detail {

constexpr size_t kMaximumJSONNesting = 256;

// True when no list or dictionary in the text lies deeper than the limit; brackets inside
// strings do not count. The text need not be valid JSON.
bool JSONNestingWithin(std::string_view text, size_t limit = kMaximumJSONNesting);

}  // namespace glimmera_detail
