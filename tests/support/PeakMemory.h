// The process's peak resident memory, for tests that hold a hostile peer's or a hostile input's
// effect on memory to a bound or quote it as a figure.
//
// peakmemory: the peak of the whole process so far (getrusage). Under AddressSanitizer or
// ThreadSanitizer the figure holds the sanitizer's own shadow and quarantine, so the bound is
// checked only in plain builds (the figure is still recorded).
// memtest: a peak that can be started anew (Linux's clear_refs), to read how far one step raised
// it.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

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

namespace memtest {

// Starts a new peak at the memory resident now (Linux's clear_refs "5").
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline double ResidentMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}

// The largest resident memory since the last reset, in MB.
inline double PeakResidentMB() { return ResidentMB("VmHWM:"); }
inline double CurrentResidentMB() { return ResidentMB("VmRSS:"); }

}  // namespace memtest
