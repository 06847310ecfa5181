// The process's peak resident memory, for tests that hold a hostile peer's effect on memory to a
// bound. Under AddressSanitizer or ThreadSanitizer the figure holds the sanitizer's own shadow and
// quarantine, so the bound is checked only in plain builds (the figure is still recorded).
#pragma once

#include <sys/resource.h>

namespace peakmemory {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// The highest resident set size of the process so far, in kilobytes.
inline long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace peakmemory
