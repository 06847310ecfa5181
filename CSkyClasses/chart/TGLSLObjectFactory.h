// The vertex arrays and buffers by name, kept per GL context: a vertex array is never shared
// between contexts (not even contexts that share their textures and buffers), so every context
// that asks for a name gets objects of its own. Both kinds share one name space, so callers
// prefix their names ("VAO...", "VBO...") and check the kind of what comes back.
#pragma once

#include "TGLSLBindableObject.h"
#include "TSingleton.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class TGLSLObjectFactory : public TSingleton<TGLSLObjectFactory> {
public:
    // The current context's object stored under the name, else a new empty vertex array (or
    // buffer of the target).
    TGLSLBindableObject* GetVertexArrayObject(const std::string& name);
    TGLSLBindableObject* GetVertexBufferObject(const std::string& name, GLenum target);
    // Deletes the current context's objects (call before the context goes away).
    void ReleaseCurrentContext();

    // By (context, name).
    std::map<std::pair<const void*, std::string>, std::unique_ptr<TGLSLBindableObject>> objects;

private:
    friend class TSingleton<TGLSLObjectFactory>;
    TGLSLObjectFactory() = default;
};
