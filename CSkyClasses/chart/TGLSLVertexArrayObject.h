// A GL vertex array object, made on first bind.
#pragma once

#include "TGLSLBindableObject.h"

class TGLSLVertexArrayObject : public TGLSLBindableObject {
public:
    ~TGLSLVertexArrayObject() override;
    bool Bind() override;
    void Unbind() override;

    GLuint handle = 0;
};
