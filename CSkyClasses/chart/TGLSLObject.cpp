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
    status.assign(log.data(), written > 0 && written <= length ? written : 0);
    return status.find("warning") == std::string::npos && status.find("error") == std::string::npos;
}
