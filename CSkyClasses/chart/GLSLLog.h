// Diagnostics of the GL wrapper classes: printf-style text, cut at 511 characters, written to
// standard error as it is (the formats carry their own line ends).
#pragma once

void GLSLLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
