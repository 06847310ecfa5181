/*
 * Lets shaders and programs share one body for reading logs and one for deletion: the caller
 * passes in the GL entry points that fit its kind of object.
 */
#include "TGLSLObject.h"

#include <vector>

bool TGLSLObject::ReadInfoLog(GLint length, void (*getter)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    if (length < 1) {
        status = "OK";
        return true;
    }
    std::vector<GLchar> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    getter(handle, length, &written, log.data());
    // Keeps only what GL says it wrote, so the padding nulls stay out of status.
    status.assign(log.data(), written > 0 && written <= length ? written : 0);
    return status.find("warning") == std::string::npos && status.find("error") == std::string::npos;
}

void TGLSLObject::ReleaseUnlessFlagged(void (*query)(GLuint, GLenum, GLint*), void (*destroy)(GLuint))
{
    if (handle == 0) return;
    GLint flagged = GL_FALSE;
    query(handle, GL_DELETE_STATUS, &flagged);
    if (flagged == GL_TRUE) return;
    destroy(handle);
    handle = 0;
}
