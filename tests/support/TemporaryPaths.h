// Folders and files of the tests in the temporary folder: $TMPDIR when it is set (make test points
// it into the build tree and removes it after the run), else /tmp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testpaths {

// A new empty folder "<prefix>-XXXXXX" in the temporary folder; empty when it cannot be made.
inline std::string MakeTemporaryFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// A path named <name> in the temporary folder; a name ending in XXXXXX suits mkstemp.
inline std::string TemporaryPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace testpaths
