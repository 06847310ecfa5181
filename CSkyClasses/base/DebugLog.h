// Lines that help a developer follow what the program does (records sent and received, devices
// announced, folders watched) are debug lines: they go to standard error only when the
// environment variable ZENITHARA_DEBUG is set to a value other than "" or "0", and are dropped
// otherwise. Faults the user or the person starting the program must know of are not debug lines.
#pragma once

#include <string>

bool DebugLogEnabled();
// printf-style; a line end is added.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugLogLine(const std::string& line);
