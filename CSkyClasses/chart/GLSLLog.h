// Diagnostics of the GL wrapper classes: printf-style text, cut at 511 characters, written to
// standard error as it is (the formats carry their own line ends).
#pragma once

void GLSLLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Progress notes (files loaded, shaders compiled and linked): written like GLSLLog only when
// verbose notes are on, which they are not by default, so a normal start prints nothing.
void GLSLNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GLSLSetVerbose(bool verbose);
