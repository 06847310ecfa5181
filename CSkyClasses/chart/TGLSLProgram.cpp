/*
 * Builds a GL program from its shaders and feeds it values by name. Load compiles and records the
 * shaders, then links; a successful link fills the two maps from name to location, in which the
 * setters look. Uniform setters act on the program GL has current, so Use comes before them, while
 * attribute setters change context or vertex array state. A failed lookup overwrites status, which
 * holds the link result until then, so read the link text first.
 */
#include "TGLSLProgram.h"

#include "GLSLLog.h"

#include <cstdio>
#include <vector>

TGLSLProgram::~TGLSLProgram()
{
    // Release zeroes handle once the GL shader is deleted, so the destructors run by clear find
    // nothing left to do. GL keeps a shader that is still attached until the program goes, which
    // is why the shaders can be deleted first.
    for (auto& entry : shaders) entry.second->Release();
    shaders.clear();
    Release();
}

bool TGLSLProgram::Load(const std::string& key, const char* vertexName, const char* middleName,
                        const char* fragmentName)
{
    (void)middleName;
    if (!vertexName) return false;
    name = key;
    auto vertex = std::make_unique<TGLSLShader>(GL_VERTEX_SHADER, vertexName);
    std::unique_ptr<TGLSLShader> fragment;
    if (fragmentName) fragment = std::make_unique<TGLSLShader>(GL_FRAGMENT_SHADER, fragmentName);
    // Both shaders exist and have tried to compile by now; when no program can be made, the unique
    // pointers delete them on return.
    if (!Init()) return false;
    AttachShader(std::move(vertex));
    if (fragment) AttachShader(std::move(fragment));
    return Link();
}

bool TGLSLProgram::Init()
{
    handle = glCreateProgram();
    if (handle == 0) GLSLLog("%s(): glCreateProgram() failed.\n", "Init");
    return handle != 0;
}

void TGLSLProgram::AttachShader(std::unique_ptr<TGLSLShader> shader)
{
    if (!shader) return;
    // A shader that failed to compile is recorded too, though not attached, so that Link can see
    // it and refuse.
    auto inserted = shaders.emplace(shader->handle, std::move(shader));
    if (!inserted.second) return;
    TGLSLShader* recorded = inserted.first->second.get();
    if (recorded->compiled) glAttachShader(handle, recorded->handle);
}

bool TGLSLProgram::Link()
{
    linked = false;
    bool allCompiled = true;
    // One uncompiled shader is enough to refuse the link before GL is asked.
    for (auto& entry : shaders) allCompiled = allCompiled && entry.second->compiled;
    if (!allCompiled) {
        status = name + ": Not all shader objects are compiled in this shader program.";
    } else if (handle == 0) {
        status = "glCreateProgram() has not yet been called for this object. Call Init() first.";
    } else {
        try {
            glLinkProgram(handle);
            GLint result = GL_FALSE;
            glGetProgramiv(handle, GL_LINK_STATUS, &result);
            linked = result == GL_TRUE;
            if (linked) {
                ReadUniforms();
                ReadAttributes();
            }
        } catch (...) {
            linked = false;
        }
        // Fills status and may list sources; its result is dropped, so a warning in the log leaves
        // a linked program linked.
        CheckStatus();
    }
    if (linked) {
        GLSLNote("%s(): Successfully linked shader program.\n", "Link");
        GLSLNote("%s(): Status: %s\n", "Link", status.c_str());
    } else {
        GLSLLog("%s(): Failed to link shader program.\n", "Link");
        GLSLLog("%s(): Status: %s\n", "Link", status.c_str());
    }
    return linked;
}

namespace {
// Fills map with every active name of the program and its location; an empty or unreadable list
// leaves the map as it was.
void ReadActiveNames(GLuint program, GLenum countQuery, GLenum lengthQuery, bool uniform,
                     std::map<std::string, GLint, std::less<>>& map)
{
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, countQuery, &count);
    glGetProgramiv(program, lengthQuery, &maxLength);
    if (count <= 0 || maxLength <= 0) return;
    map.clear();
    std::vector<GLchar> buffer(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        if (uniform)
            glGetActiveUniform(program, index, maxLength, &length, &size, &type, buffer.data());
        else
            glGetActiveAttrib(program, index, maxLength, &length, &size, &type, buffer.data());
        // GL reports an array uniform by its first element, so a float weights[4] is stored as
        // weights[0] and must be looked up by that name. Names without a location, such as members
        // of a uniform block, are stored with -1.
        std::string activeName(buffer.data(), length > 0 ? length : 0);
        map[activeName] = uniform ? glGetUniformLocation(program, activeName.c_str())
                                  : glGetAttribLocation(program, activeName.c_str());
    }
}
}  // namespace

void TGLSLProgram::ReadUniforms()
{
    ReadActiveNames(handle, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, true, uniforms);
}

void TGLSLProgram::ReadAttributes()
{
    ReadActiveNames(handle, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, false, attributes);
}

void TGLSLProgram::Release() { ReleaseUnlessFlagged(glGetProgramiv, glDeleteProgram); }

TGLSLShader* TGLSLProgram::FirstShader(GLenum type) const
{
    // The map is ordered by GL name, so the lowest-numbered shader of the type wins.
    for (auto& entry : shaders)
        if (entry.second->type == type) return entry.second.get();
    return nullptr;
}

bool TGLSLProgram::CheckStatus()
{
    GLint length = 0;
    glGetProgramiv(handle, GL_INFO_LOG_LENGTH, &length);
    if (ReadInfoLog(length, glGetProgramInfoLog)) return true;
    // When the log names a stage, that stage's source is listed, unless its compile log already
    // caused it to be printed.
    if (status.find("Vertex info") != std::string::npos) {
        fputs("Vertex program\n", stdout);
        TGLSLShader* vertex = FirstShader(GL_VERTEX_SHADER);
        if (vertex && !vertex->sourcePrinted) vertex->PrintSource();
    }
    if (status.find("Fragment info") != std::string::npos) {
        fputs("Fragment program\n", stdout);
        TGLSLShader* fragment = FirstShader(GL_FRAGMENT_SHADER);
        if (fragment && !fragment->sourcePrinted) fragment->PrintSource();
    }
    return false;
}

bool TGLSLProgram::Use()
{
    glUseProgram(handle);
    inUse = true;
    return true;
}

void TGLSLProgram::Unuse()
{
    // inUse is this object's own record of Use, so a second Unuse leaves alone a program that
    // other code has bound meanwhile.
    if (!inUse) return;
    glUseProgram(0);
    inUse = false;
    glActiveTexture(GL_TEXTURE0);
}

GLint TGLSLProgram::UniformLocation(std::string_view uniform)
{
    auto found = uniforms.find(uniform);
    if (found != uniforms.end()) return found->second;
    status = "No such uniform variable named: ";
    status += uniform;
    return -1;
}

GLint TGLSLProgram::AttribLocation(std::string_view attribute)
{
    auto found = attributes.find(attribute);
    if (found != attributes.end()) return found->second;
    status = "No such vertex attribute named: ";
    status += attribute;
    return -1;
}

void TGLSLProgram::SetUniform1f(std::string_view uniform, float value)
{
    GLint location = UniformLocation(uniform);
    if (location != -1) glUniform1f(location, value);
}

void TGLSLProgram::SetUniform1i(std::string_view uniform, int value)
{
    GLint location = UniformLocation(uniform);
    if (location != -1) glUniform1i(location, value);
}

void TGLSLProgram::SetUniform3f(std::string_view uniform, float x, float y, float z)
{
    GLint location = UniformLocation(uniform);
    if (location != -1) glUniform3f(location, x, y, z);
}

void TGLSLProgram::SetUniform2fv(std::string_view uniform, const float values[2])
{
    GLint location = UniformLocation(uniform);
    if (location != -1) glUniform2fv(location, 1, values);
}

void TGLSLProgram::SetUniform3dv(std::string_view uniform, const double values[3])
{
    GLint location = UniformLocation(uniform);
    if (location == -1) return;
    // OpenGL ES has no double uniforms, so the values are narrowed into scratch_, which
    // SetUniformMatrix3 uses as well; GL copies them during the call, so the buffer is free again
    // afterwards.
    for (int i = 0; i < 3; ++i) scratch_[i] = static_cast<float>(values[i]);
    glUniform3fv(location, 1, scratch_);
}

void TGLSLProgram::SetUniformMatrix3(std::string_view uniform, const double values[9], bool transpose)
{
    GLint location = UniformLocation(uniform);
    if (location == -1) return;
    for (int i = 0; i < 9; ++i) scratch_[i] = static_cast<float>(values[i]);
    // GL reads matrices by column: values[1] lands in row 1 of column 0, or with transpose in row
    // 0 of column 1.
    glUniformMatrix3fv(location, 1, transpose ? GL_TRUE : GL_FALSE, scratch_);
}

void TGLSLProgram::SetUniformMatrix4(std::string_view uniform, GLMatrix4& matrix, bool transpose)
{
    GLint location = UniformLocation(uniform);
    if (location == -1) return;
    GLMatrix4RefreshFloats(&matrix);
    glUniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, matrix.f);
}

void TGLSLProgram::SetTexture(std::string_view sampler, int unit, GLuint texture)
{
    // unit is a plain index: 2 selects GL_TEXTURE0 + 2 here, and the sampler is given 2. Unit 0 is
    // made active again at the end, so that later texture binds do not land on this unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint location = UniformLocation(sampler);
    if (location != -1) glUniform1i(location, unit);
    glActiveTexture(GL_TEXTURE0);
}

void TGLSLProgram::SetAttrib1f(std::string_view attribute, float value)
{
    // This is the constant value, which vertices use only while the attribute's array is disabled.
    GLint location = AttribLocation(attribute);
    if (location != -1) glVertexAttrib1f(location, value);
}

void TGLSLProgram::SetAttrib4f(std::string_view attribute, float x, float y, float z, float w)
{
    GLint location = AttribLocation(attribute);
    if (location != -1) glVertexAttrib4f(location, x, y, z, w);
}

void TGLSLProgram::SetAttribfv(std::string_view attribute, int count, const float* values)
{
    GLint location = AttribLocation(attribute);
    if (location == -1) return;
    switch (count) {
    case 1: glVertexAttrib1fv(location, values); break;
    case 2: glVertexAttrib2fv(location, values); break;
    case 3: glVertexAttrib3fv(location, values); break;
    case 4: glVertexAttrib4fv(location, values); break;
    default: break;
    }
}

void TGLSLProgram::SetAttribPointer(std::string_view attribute, GLint size, GLenum type, bool normalised,
                                    GLsizei stride, const void* pointer)
{
    GLint location = AttribLocation(attribute);
    if (location == -1) return;
    // pointer is a byte offset when a buffer is bound to GL_ARRAY_BUFFER, and both calls write to
    // the bound vertex array, so bind the two first.
    glVertexAttribPointer(location, size, type, normalised ? GL_TRUE : GL_FALSE, stride, pointer);
    glEnableVertexAttribArray(location);
}

void TGLSLProgram::DisableAttrib(std::string_view attribute)
{
    GLint location = AttribLocation(attribute);
    if (location != -1) glDisableVertexAttribArray(location);
}

void TGLSLProgram::DisableAllAttribs()
{
    // Attributes stored with -1, such as the built-in gl_VertexID, have no array to disable.
    for (auto& entry : attributes)
        if (entry.second >= 0) glDisableVertexAttribArray(entry.second);
}
