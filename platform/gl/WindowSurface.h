// A desktop window with an OpenGL ES 3 context over EGL (SDL2): the live chart's surface.
#pragma once

#include "Surface.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace pgl {

class WindowSurface : public Surface {
public:
    // Opens a resizable window of the given size in screen points; null when there is no display
    // or no OpenGL ES 3 context can be made, with the reason in *error when given. The new
    // surface is current.
    static std::unique_ptr<WindowSurface> create(const std::string& title, int width, int height,
                                                 std::string* error = nullptr);
    ~WindowSurface() override;

    bool makeCurrent() override;
    // The drawable size in pixels (larger than the window's points on high-density screens).
    int width() const override;
    int height() const override;
    unsigned framebuffer() const override { return 0; }
    void present() override;

    SDL_Window* window() const { return window_; }

private:
    WindowSurface() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
};

}  // namespace pgl
