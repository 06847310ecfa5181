#include "SavedGLState.h"

void SavedGLState::save()
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementArrayBuffer);
    blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquation);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
}

void SavedGLState::restore() const
{
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vertexArray));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementArrayBuffer));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glLineWidth(lineWidth);
    glBlendEquation(GLenum(blendEquation));
    if (blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
