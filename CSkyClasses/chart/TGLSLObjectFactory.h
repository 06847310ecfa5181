// The process's vertex arrays and buffers by name. Both kinds share one name space, so callers
// prefix their names ("VAO...", "VBO...") and check the kind of what comes back.
#pragma once

#include "TGLSLBindableObject.h"
#include "TSingleton.h"

#include <map>
#include <memory>
#include <string>

class TGLSLObjectFactory : public TSingleton<TGLSLObjectFactory> {
public:
    // The object stored under the name, else a new empty vertex array (or buffer of the target).
    TGLSLBindableObject* GetVertexArrayObject(const std::string& name);
    TGLSLBindableObject* GetVertexBufferObject(const std::string& name, GLenum target);

    std::map<std::string, std::unique_ptr<TGLSLBindableObject>> objects;

private:
    friend class TSingleton<TGLSLObjectFactory>;
    TGLSLObjectFactory() = default;
};
