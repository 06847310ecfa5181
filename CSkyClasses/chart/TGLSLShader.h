// One GLSL shader loaded from a file of the program factory's shader folder, with its include
// directives expanded, handed to GL and compiled as soon as it is made.
#pragma once

#include "TGLSLObject.h"

#include <string>

class TGLSLShader : public TGLSLObject {
public:
    // type is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. A name without an extension gets ".vert"
    // or ".frag"; one with a directory part is looked for below the shader folder and may include
    // other files.
    TGLSLShader(GLenum type, const std::string& name);
    ~TGLSLShader() override;

    // Deletes the GL shader unless GL has it flagged for deletion already.
    void Release() override;
    // Reads the compile log: false when it mentions a warning or an error (the source is then
    // listed) or when a GL error is pending.
    bool CheckStatus() override;
    // Lists the source GL holds on standard output with zero-padded line numbers.
    void PrintSource() override;

    // Expands the include directives of text, a file of the folder's subfolder dir, as the
    // shaders' loader does; reports files that cannot be opened on standard error.
    static std::string ExpandIncludes(const std::string& text, const std::string& folder, const std::string& dir);
    // CR LF and lone CR become LF.
    static std::string NormaliseLineEnds(const std::string& text);

    bool sourcePrinted = false;
    bool compiled = false;
    GLenum type = 0;
    std::string name;
    std::string folder;
    std::string relativePath;
    std::string fullPath;
    std::string source;

private:
    bool Init();
    bool ResolveName(const std::string& requested);
    bool LoadSource(const std::string& folder, const std::string& relativePath);
    bool CompileSource();
};
