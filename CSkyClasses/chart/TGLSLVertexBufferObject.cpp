/*
 * Generates, binds and deletes one GL buffer; binding precedes glIsBuffer because a fresh name is
 * no buffer until bound.
 */
#include "TGLSLVertexBufferObject.h"

TGLSLVertexBufferObject::~TGLSLVertexBufferObject()
{
    if (handle != 0) glDeleteBuffers(1, &handle);
}

bool TGLSLVertexBufferObject::Bind()
{
    if (handle == 0) glGenBuffers(1, &handle);
    glBindBuffer(target, handle);
    return glIsBuffer(handle) == GL_TRUE;
}

void TGLSLVertexBufferObject::Unbind() { glBindBuffer(target, 0); }
