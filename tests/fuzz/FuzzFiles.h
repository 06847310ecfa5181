// What the file readers' fuzz targets share: a scratch folder of their own and the input written
// out as a file in it.
#pragma once

#include "TemporaryPaths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfiles {

// A new folder under the temporary folder ($TMPDIR, else /tmp) for this process, made once.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        std::string made = testpaths::MakeTemporaryFolder("zenithara-fuzz");
        if (made.empty()) std::abort();
        return made;
    }();
    return folder;
}

// Writes size bytes to name in the folder; its path.
inline std::string Write(const std::string& name, const void* data, size_t size)
{
    const std::string path = Folder() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) std::abort();
    fclose(file);
    return path;
}

inline std::string Write(const std::string& name, const std::string& text)
{
    return Write(name, text.data(), text.size());
}

// The input cut into parts at each occurrence of the separator.
inline void Split(const std::string& text, const std::string& separator, std::string* parts, int count)
{
    size_t start = 0;
    for (int i = 0; i < count; i++) {
        const size_t end = i + 1 < count ? text.find(separator, start) : std::string::npos;
        parts[i] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) {
            start = text.size();
            for (int k = i + 1; k < count; k++) parts[k].clear();
            return;
        }
        start = end + separator.size();
    }
}

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace fuzzfiles
