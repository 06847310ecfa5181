/*
 * Opens an SDL window with an OpenGL ES context and shows frames by swapping its buffers. create()
 * sets hints and attributes, then makes the window, then the context, recording each in the
 * surface so that an early return lets the destructor undo just what was reached. Drawing goes to
 * framebuffer 0, the window's own, which makeCurrent() binds.
 */
#include "WindowSurface.h"

#include <GLES3/gl3.h>
#include <SDL.h>

namespace pgl {

std::unique_ptr<WindowSurface> WindowSurface::create(const std::string& title, int width, int height,
                                                     std::string* error)
{
    // SDL_GetError() is read here, before the surface's destructor makes further SDL calls; the
    // caller sees, for example, "no window: " followed by SDL's text.
    auto fail = [error](const std::string& why) {
        if (error) *error = why + ": " + SDL_GetError();
        return nullptr;
    };
    std::unique_ptr<WindowSurface> surface(new WindowSurface);
    // OpenGL ES through EGL also on X11, where SDL would otherwise pick GLX.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
    surface->videoStarted_ = true;
    // SDL applies these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    surface->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!surface->window_) return fail("no window");
    surface->context_ = SDL_GL_CreateContext(surface->window_);
    if (!surface->context_) return fail("no OpenGL ES 3 context");
    if (!surface->makeCurrent()) return fail("context not current");
    glViewport(0, 0, surface->width(), surface->height());
    return surface;
}

WindowSurface::~WindowSurface()
{
    // The context goes before its window, and the video subsystem last; videoStarted_ keeps a
    // failed start from being matched by a quit.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowSurface::makeCurrent()
{
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

int WindowSurface::width() const
{
    // Asked of SDL on each call, because the user can resize the window at any time.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int WindowSurface::height() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void WindowSurface::present() { SDL_GL_SwapWindow(window_); }

}  // namespace pgl
