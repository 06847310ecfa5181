/*
 * Finds or makes named objects for whichever context is current at the call. The map owns them,
 * and callers hold plain pointers that end with ReleaseCurrentContext. Within a context the name
 * alone decides what comes back; target matters only while the slot is empty.
 */
#include "TGLSLObjectFactory.h"

#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

#include <EGL/egl.h>

namespace {
const void* CurrentContext() { return eglGetCurrentContext(); }
}  // namespace

TGLSLBindableObject* TGLSLObjectFactory::GetVertexArrayObject(const std::string& name)
{
    auto& slot = objects[{CurrentContext(), name}];
    if (!slot) slot = std::make_unique<TGLSLVertexArrayObject>();
    return slot.get();
}

TGLSLBindableObject* TGLSLObjectFactory::GetVertexBufferObject(const std::string& name, GLenum target)
{
    auto& slot = objects[{CurrentContext(), name}];
    if (!slot) slot = std::make_unique<TGLSLVertexBufferObject>(target);
    return slot.get();
}

void TGLSLObjectFactory::ReleaseCurrentContext()
{
    const void* context = CurrentContext();
    // Erasing destroys the objects, and a vertex array's destructor calls GL.
    std::erase_if(objects, [context](const auto& entry) { return entry.first.first == context; });
}
