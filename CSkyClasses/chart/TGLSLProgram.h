// A GLSL program: its vertex and fragment shaders, its link state and the locations of its
// active uniforms and attributes. Setters look names up first: a name the program lacks sets
// status and does nothing.
#pragma once

#include "GLMatrix4.h"
#include "TGLSLObject.h"
#include "TGLSLShader.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class TGLSLProgram : public TGLSLObject {
public:
    TGLSLProgram() = default;
    // Every recorded shader is released and deleted, then the program itself.
    ~TGLSLProgram() override;

    // Makes the shaders (the fragment one only when a name is given), attaches the compiled ones
    // and links; true when linked. key becomes the program's name; the middle name is not used.
    bool Load(const std::string& key, const char* vertexName, const char* middleName, const char* fragmentName);
    bool Init();
    // Records the shader under its GL name (an earlier one of that name stays) and attaches it
    // when it compiled.
    void AttachShader(std::unique_ptr<TGLSLShader> shader);
    bool Link();
    void ReadUniforms();
    void ReadAttributes();

    void Release() override;
    bool CheckStatus() override;
    void PrintSource() override {}

    bool Use();
    // Only a program in use touches GL: no program, texture unit 0 active.
    void Unuse();
    bool IsUsable() const { return linked; }

    // -1 (and status set) when the linked program has no such active name.
    GLint UniformLocation(std::string_view uniform);
    GLint AttribLocation(std::string_view attribute);

    void SetUniform1f(std::string_view uniform, float value);
    void SetUniform1i(std::string_view uniform, int value);
    void SetUniform3f(std::string_view uniform, float x, float y, float z);
    void SetUniform2fv(std::string_view uniform, const float values[2]);
    void SetUniform3dv(std::string_view uniform, const double values[3]);
    void SetUniformMatrix3(std::string_view uniform, const double values[9], bool transpose);
    void SetUniformMatrix4(std::string_view uniform, GLMatrix4& matrix, bool transpose);
    // Binds the texture to the unit even when the sampler uniform is missing.
    void SetTexture(std::string_view sampler, int unit, GLuint texture);
    void SetAttrib1f(std::string_view attribute, float value);
    void SetAttrib4f(std::string_view attribute, float x, float y, float z, float w);
    void SetAttribfv(std::string_view attribute, int count, const float* values);
    void SetAttribPointer(std::string_view attribute, GLint size, GLenum type, bool normalised, GLsizei stride,
                          const void* pointer);
    void DisableAttrib(std::string_view attribute);
    void DisableAllAttribs();

    std::string name;
    std::map<GLuint, std::unique_ptr<TGLSLShader>> shaders;
    bool linked = false;
    bool inUse = false;
    // Looked up by views, so that setters called every frame with literal names allocate nothing.
    std::map<std::string, GLint, std::less<>> uniforms;
    std::map<std::string, GLint, std::less<>> attributes;

private:
    // The first recorded shader of the type; null when there is none.
    TGLSLShader* FirstShader(GLenum type) const;

    float scratch_[9] = {};
};
