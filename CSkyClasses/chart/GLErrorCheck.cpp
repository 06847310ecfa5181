/*
 * Reads one pending GL error per call and prints it while a process-wide atomic count is below its
 * limit; the variant with a source position builds a label and passes it on.
 */
#include "GLErrorCheck.h"

#include <GLES3/gl3.h>

#include <atomic>
#include <cstdio>
#include <cstring>

// From libGLU; its header would bring in desktop GL declarations that clash with OpenGL ES.
extern "C" const GLubyte* gluErrorString(GLenum code);

namespace {
constexpr int kMaxReports = 200;
std::atomic<int> gReports{0};

const char* ErrorText(GLenum code)
{
    const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
    return text ? text : "unknown error";
}
}  // namespace

int CheckForOpenGLError(const char* label)
{
    GLenum code = glGetError();
    if (code == GL_NO_ERROR || gReports.load() >= kMaxReports) return static_cast<int>(code);
    fprintf(stderr, "%s: OpenGL error = 0x%X, %s\n", label ? label : "", code, ErrorText(code));
    // The atomic increment gives each report its own number, so one thread alone sees 200 and
    // prints the closing notice.
    if (++gReports == kMaxReports)
        fprintf(stderr, "CheckForOpenGLError has reported %d errors.  No more errors will be reported.", kMaxReports);
    return static_cast<int>(code);
}

int CheckForOpenGLErrorAt(const char* message, const char* sourcePath, const char* function, int line)
{
    const char* path = sourcePath ? sourcePath : "";
    // Keeps what follows the last slash: "chart/a.cpp" becomes "a.cpp".
    const char* slash = std::strrchr(path, '/');
    char label[1024];
    snprintf(label, sizeof label, "%s::%s:%d %s", slash ? slash + 1 : path, function ? function : "", line,
             message ? message : "");
    return CheckForOpenGLError(label);
}
