// File operations the standard library lacks: atomic replacement of a file's contents, bounded
// reads of outside files, and modification dates as seconds since 1970.
#pragma once

#include "Error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace fnd {

class Files {
public:
    // Writes data to a temporary file beside path, flushes it to disk and renames it over path,
    // so readers (and a crash at any moment) see either the old or the new contents, never a
    // mix. mode is the new file's permission (0600 for secrets).
    static bool writeAtomically(const std::string& path, std::string_view data, Error* error = nullptr,
                                mode_t mode = 0644);
    // The whole file, or nothing when it cannot be read or is larger than maxBytes.
    static std::optional<std::string> read(const std::string& path, size_t maxBytes, Error* error = nullptr);
    static std::optional<double> modificationDate(const std::string& path);
};

}  // namespace fnd
