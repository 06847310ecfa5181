// Base of the GL shader and program wrappers: the GL name and the text of the last status.
#pragma once

#include <GLES3/gl3.h>

#include <string>

class TGLSLObject {
public:
    TGLSLObject() = default;
    virtual ~TGLSLObject() = default;
    TGLSLObject(const TGLSLObject&) = delete;
    TGLSLObject& operator=(const TGLSLObject&) = delete;

    // Deletes the GL object; the base has none.
    virtual void Release() {}
    // Reads the info log into status; true when it is clean.
    virtual bool CheckStatus() = 0;
    // Lists the GL source on standard output.
    virtual void PrintSource() = 0;

    GLuint handle = 0;
    // "OK", the last info log, or the last failure text.
    std::string status;

protected:
    // Fills status from an info log of the given length through the getter; true when the log is
    // empty or holds neither "warning" nor "error".
    bool ReadInfoLog(GLint length, void (*getter)(GLuint, GLsizei, GLsizei*, GLchar*));
    // Deletes the GL object through destroy and forgets its name, unless query reports it
    // flagged for deletion already.
    void ReleaseUnlessFlagged(void (*query)(GLuint, GLenum, GLint*), void (*destroy)(GLuint));
};
