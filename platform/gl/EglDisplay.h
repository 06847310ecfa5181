// The process's one EGL display for OpenGL ES rendering without a window: Mesa's surfaceless
// platform when the driver offers it (no X server or Wayland needed), otherwise the default
// display. Opened on first use and kept for the life of the process.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace pgl {

class EglDisplay {
public:
    // The shared display, initialised on first call; null when EGL cannot be initialised, with
    // the reason in *error when given.
    static EglDisplay* shared(std::string* error = nullptr);

    EGLDisplay handle() const { return display_; }
    // True when the display came from the surfaceless platform (contexts are made current
    // without any surface).
    bool isSurfaceless() const { return surfaceless_; }
    int majorVersion() const { return major_; }
    int minorVersion() const { return minor_; }
    bool hasExtension(const char* name) const;

    // An OpenGL ES 3 capable config with 8-bit RGBA; pbuffer-capable unless surfaceless.
    EGLConfig chooseConfig(std::string* error) const;

private:
    EglDisplay() = default;
    bool open(std::string* error);

    EGLDisplay display_ = EGL_NO_DISPLAY;
    bool surfaceless_ = false;
    int major_ = 0;
    int minor_ = 0;
};

// Text of an EGL error code, e.g. "EGL_BAD_MATCH".
const char* EglErrorText(EGLint code);

}  // namespace pgl
