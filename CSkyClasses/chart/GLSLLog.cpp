#include "GLSLLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool gVerbose = false;

void Write(const char* format, va_list arguments)
{
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, format, arguments);
    fputs(buffer, stderr);
}

}  // namespace

void GLSLLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void GLSLNote(const char* format, ...)
{
    if (!gVerbose) return;
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void GLSLSetVerbose(bool verbose) { gVerbose = verbose; }
