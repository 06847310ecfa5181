// A GL buffer object bound to one target (GL_ARRAY_BUFFER for the body renderers), made on
// first bind.
#pragma once

#include "TGLSLBindableObject.h"

class TGLSLVertexBufferObject : public TGLSLBindableObject {
public:
    explicit TGLSLVertexBufferObject(GLenum bufferTarget) : target(bufferTarget) {}
    ~TGLSLVertexBufferObject() override;
    bool Bind() override;
    void Unbind() override;

    GLuint handle = 0;
    GLenum target;
};
