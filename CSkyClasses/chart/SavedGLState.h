// The GL state the screen-pixel renderers (Sun, shadows, overlays) change, saved before they draw
// and restored after, so that the chart's lighting program and its bindings stay current for
// the other passes.
#pragma once

#include <GLES3/gl3.h>

struct SavedGLState {
    GLint program = 0;
    GLint arrayBuffer = 0;
    GLint elementArrayBuffer = 0;
    GLint vertexArray = 0;
    GLboolean blend = GL_FALSE;
    GLint blendEquation = GL_FUNC_ADD;
    GLfloat lineWidth = 1.0f;

    void save();
    // Program, vertex array, element and array buffers, line width, blend equation and switch.
    void restore() const;
};
