// The folder of the cached sky-survey photographs: "DSS" inside the caches folder. Only its
// ".gif" files are counted and removed by Utility::flushDSSCache, which keeps them within
// "DSSCacheSize" megabytes; other files of the caches folder are never touched by the trim.
#pragma once

#include <string>

namespace kit {

std::string DSSCacheDirectory();

}  // namespace kit
