// A GL object that is bound to be used: vertex arrays and buffers, kept by the object factory.
#pragma once

#include <GLES3/gl3.h>

class TGLSLBindableObject {
public:
    TGLSLBindableObject() = default;
    virtual ~TGLSLBindableObject() = default;
    TGLSLBindableObject(const TGLSLBindableObject&) = delete;
    TGLSLBindableObject& operator=(const TGLSLBindableObject&) = delete;

    // Makes the GL name on the first call and binds it; true when GL knows the name.
    virtual bool Bind() = 0;
    // Binds 0 in its place.
    virtual void Unbind() = 0;
};
