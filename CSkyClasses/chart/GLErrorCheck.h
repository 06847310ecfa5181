// GL error checkpoints: each reads one pending GL error and reports it on standard error under a
// label. After 200 reports in the process the checkpoints fall silent (they still read and return
// the errors).
#pragma once

// The error code read, 0 for none.
int CheckForOpenGLError(const char* label);
// Labels the report "<file name>::<function>:<line> <message>" (cut at 1023 characters).
int CheckForOpenGLErrorAt(const char* message, const char* sourcePath, const char* function, int line);
