/*
 * Builds an EGL context and an offscreen framebuffer, then tears both down in reverse. create()
 * hands a blank object to build(), which fills the members step by step; when a step fails, the
 * destructor releases whatever exists so far. GL calls act on the thread's current context, so
 * makeCurrent() must come before drawing, present() or version() whenever another context may have
 * been current. The display comes from the shared EglDisplay, so it is not terminated here.
 */
#include "HeadlessSurface.h"

#include "EglDisplay.h"

#include <GLES3/gl3.h>

namespace pgl {

std::unique_ptr<HeadlessSurface> HeadlessSurface::create(int width, int height, std::string* error)
{
    std::unique_ptr<HeadlessSurface> surface(new HeadlessSurface);
    if (!surface->build(width, height, error)) return nullptr;
    return surface;
}

bool HeadlessSurface::build(int width, int height, std::string* error)
{
    // The reason is put together before the half-built surface is destroyed, so eglGetError()
    // still reports the call that failed and not one made during cleanup.
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (width < 1 || height < 1) return fail("surface size must be positive");
    EglDisplay* shared = EglDisplay::shared(error);
    if (!shared) return false;
    display_ = shared->handle();
    EGLConfig config = shared->chooseConfig(error);
    if (!config) return false;

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) return fail(std::string("eglCreateContext failed: ") + EglErrorText(eglGetError()));
    // On a surfaceless display pbuffer_ stays EGL_NO_SURFACE, and that value is what each
    // eglMakeCurrent call here then passes.
    if (!shared->isSurfaceless()) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        pbuffer_ = eglCreatePbufferSurface(display_, config, pbufferAttributes);
        if (pbuffer_ == EGL_NO_SURFACE)
            return fail(std::string("eglCreatePbufferSurface failed: ") + EglErrorText(eglGetError()));
    }
    if (!eglMakeCurrent(display_, pbuffer_, pbuffer_, context_))
        return fail(std::string("eglMakeCurrent failed: ") + EglErrorText(eglGetError()));

    // GL limits can be queried only once a context is current, so this check cannot move up beside
    // the one for positive sizes.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return fail("surface larger than the GL limit");
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &colorBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail("framebuffer incomplete");
    glViewport(0, 0, width, height);
    return true;
}

HeadlessSurface::~HeadlessSurface()
{
    // Without a context no pbuffer or GL object was made either, since build() creates the context
    // first.
    if (context_ == EGL_NO_CONTEXT) return;
    // GL names can be deleted only while their own context is current.
    if (eglMakeCurrent(display_, pbuffer_, pbuffer_, context_)) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    }
    // EGL puts off destroying a context that is still current, so it is released first. The thread
    // is left with no current context, and another surface needs makeCurrent() before it draws.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (pbuffer_ != EGL_NO_SURFACE) eglDestroySurface(display_, pbuffer_);
    eglDestroyContext(display_, context_);
}

bool HeadlessSurface::makeCurrent()
{
    if (!eglMakeCurrent(display_, pbuffer_, pbuffer_, context_)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

void HeadlessSurface::present() { glFinish(); }

std::string HeadlessSurface::version() const
{
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return text ? text : "";
}

}  // namespace pgl
