// The process's peak resident memory, for the figures of tests that feed hostile input: reset the
// peak, run the step, read how far it rose.
#pragma once

#include <fstream>
#include <string>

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
