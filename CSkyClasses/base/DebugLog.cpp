#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool DebugLogEnabled()
{
    const char* value = std::getenv("ZENITHARA_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

void DebugLog(const char* format, ...)
{
    if (!DebugLogEnabled()) return;
    char line[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", line);
}

void DebugLogLine(const std::string& line)
{
    if (DebugLogEnabled()) std::fprintf(stderr, "%s\n", line.c_str());
}
