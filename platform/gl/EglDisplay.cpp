/*
 * Opens one EGL display for the process and picks configs for rendering without a window. shared()
 * runs open() once; open() tries Mesa's surfaceless platform first and falls back to the default
 * display, then binds OpenGL ES. The surfaceless_ flag it settles on later decides in chooseConfig
 * whether a config must support pbuffers.
 */
#include "EglDisplay.h"

#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace pgl {

namespace {
// Finds a whole name in a space-separated list, since strstr alone also hits longer names. Looking
// for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by "_" and
// skipped, the second ends the list and counts. A null list, which a failed eglQueryString
// returns, has no names.
bool ListHas(const char* list, const char* name)
{
    if (!list || !name || !*name) return false;
    size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}
}  // namespace

const char* EglErrorText(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

EglDisplay* EglDisplay::shared(std::string* error)
{
    static std::once_flag once;
    static EglDisplay* display = nullptr;
    static std::string failure;
    // A failed open is not tried again: the reason stays in failure, and later callers get null
    // with that same text.
    std::call_once(once, [] {
        auto* candidate = new EglDisplay;
        if (candidate->open(&failure))
            display = candidate;
        else
            delete candidate;
    });
    if (!display && error) *error = failure;
    return display;
}

bool EglDisplay::open(std::string* error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ListHas(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        // The function belongs to an extension, so its address is looked up at run time.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor)) {
                // Stored only once eglInitialize has succeeded; otherwise display_ stays
                // EGL_NO_DISPLAY and the default display is tried below.
                display_ = candidate;
                surfaceless_ = true;
                major_ = major;
                minor_ = minor;
            }
        }
    }
    if (display_ == EGL_NO_DISPLAY) {
        EGLDisplay candidate = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
            if (error) *error = std::string("eglInitialize failed: ") + EglErrorText(eglGetError());
            return false;
        }
        display_ = candidate;
        major_ = major;
        minor_ = minor;
    }
    // A surfaceless display still needs the context extension to make a context current.
    if (surfaceless_ && !hasExtension("EGL_KHR_surfaceless_context")) surfaceless_ = false;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        if (error) *error = std::string("eglBindAPI failed: ") + EglErrorText(eglGetError());
        return false;
    }
    return true;
}

// Asks about extensions of the opened display; open() queries the client extensions separately,
// with EGL_NO_DISPLAY, before any display exists.
bool EglDisplay::hasExtension(const char* name) const
{
    return ListHas(eglQueryString(display_, EGL_EXTENSIONS), name);
}

EGLConfig EglDisplay::chooseConfig(std::string* error) const
{
    // The colour sizes are minimums, not exact values. A surface type mask of 0 asks for no kind
    // of surface, so configs without pbuffer support can match on a surfaceless display.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_SURFACE_TYPE,
                                 surfaceless_ ? 0 : EGL_PBUFFER_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no match is a successful call with a count of 0, so the count is tested too; the
    // message then ends in EGL_SUCCESS.
    if (!eglChooseConfig(display_, attributes, &config, 1, &count) || count < 1) {
        if (error) *error = std::string("no OpenGL ES 3 config: ") + EglErrorText(eglGetError());
        return nullptr;
    }
    return config;
}

}  // namespace pgl
