#include "TGLSLObjectFactory.h"

#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

TGLSLBindableObject* TGLSLObjectFactory::GetVertexArrayObject(const std::string& name)
{
    auto& slot = objects[name];
    if (!slot) slot = std::make_unique<TGLSLVertexArrayObject>();
    return slot.get();
}

TGLSLBindableObject* TGLSLObjectFactory::GetVertexBufferObject(const std::string& name, GLenum target)
{
    auto& slot = objects[name];
    if (!slot) slot = std::make_unique<TGLSLVertexBufferObject>(target);
    return slot.get();
}
