#include "GLSLLog.h"

#include <cstdarg>
#include <cstdio>

void GLSLLog(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    fputs(buffer, stderr);
}
