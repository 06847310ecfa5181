/*
 * Puts off making the GL vertex array until the first bind; an object never bound deletes nothing.
 */
#include "TGLSLVertexArrayObject.h"

TGLSLVertexArrayObject::~TGLSLVertexArrayObject()
{
    if (handle != 0) glDeleteVertexArrays(1, &handle);
}

bool TGLSLVertexArrayObject::Bind()
{
    if (handle == 0) glGenVertexArrays(1, &handle);
    glBindVertexArray(handle);
    // A generated name counts as a vertex array only once bound, so the test comes last.
    return glIsVertexArray(handle) == GL_TRUE;
}

void TGLSLVertexArrayObject::Unbind() { glBindVertexArray(0); }
