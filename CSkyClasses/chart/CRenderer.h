// Base of the shader-based body renderers: a program, a vertex array and a vertex buffer
// borrowed from the factories, and whether this GL can run them.
#pragma once

#include <string>

class TGLSLProgram;
class TGLSLVertexArrayObject;
class TGLSLVertexBufferObject;

class CRenderer {
public:
    CRenderer() = default;
    virtual ~CRenderer() {}

    // The program of folder/"v300es" or "v100es"/name (by the lighting program's flag), the
    // vertex array "VAO" + name and the buffer "VBO" + name.
    void initShaders(const std::string& folder, const std::string& name);
    // Asked once per renderer: program, array and buffer present, the program linked, and the
    // fragment shader's high float precision 14 bits or more.
    virtual bool isSupported();
    // Sets the lighting program aside and makes this renderer's objects current; false (with the
    // lighting program current again) when that cannot be done.
    virtual bool beginRender();
    // Unbinds this renderer's objects and makes the lighting program current again.
    virtual void endRender();

    TGLSLProgram* program = nullptr;
    TGLSLVertexArrayObject* vertexArray = nullptr;
    TGLSLVertexBufferObject* vertexBuffer = nullptr;
    bool supported = false;
    bool supportTested = false;
};
