#include "ChartFrameGL.h"
#include "FrameFingerprint.h"

#include <GLES3/gl3.h>

// From libGLU; its header would bring in desktop GL declarations that clash with OpenGL ES.
extern "C" const GLubyte* gluErrorString(GLenum code);

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace chartframegl {

void DisableDepthTest() { glDisable(GL_DEPTH_TEST); }

int MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

const char* ErrorText(int code)
{
    const auto* text = reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(code)));
    return text ? text : "unknown error";
}

uint32_t UploadBGRATexture(const unsigned char* pixels, int width, int height, int* error)
{
    while (glGetError() != GL_NO_ERROR) {}
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The BGRA upload extension takes the pixel order as the internal format too.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    FrameFingerprint::noteContentChange();
    GLenum e = glGetError();
    if (e != GL_NO_ERROR || texture == 0) {
        *error = static_cast<int>(e);
        if (texture) {
            glDeleteTextures(1, &texture);
            FrameFingerprint::noteContentChange();
        }
        return 0;
    }
    *error = 0;
    return texture;
}

void DeleteTexture(uint32_t texture)
{
    GLuint name = texture;
    if (name) {
        glDeleteTextures(1, &name);
        FrameFingerprint::noteContentChange();
    }
}

}  // namespace chartframegl
