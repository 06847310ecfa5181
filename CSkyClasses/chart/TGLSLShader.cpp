/*
 * Takes a shader from file name to compiled GL object within the constructor: a GL name is made,
 * the requested name is resolved to a path, the text is read and expanded, and GL compiles it. A
 * step that fails leaves compiled false, which is where the program looks for the outcome.
 * Includes are expanded recursively, each file's relative to its own directory. Afterwards GL
 * alone keeps the text, and PrintSource asks for it back.
 */
#include "TGLSLShader.h"

#include "GLSLLog.h"
#include "TGLSLProgramFactory.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Binary mode leaves line ends as stored; NormaliseLineEnds unifies them later. An empty file
// reads as success with empty text, which LoadSource rejects and an include accepts.
bool ReadWholeFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

std::string DirectoryOf(const std::string& relative)
{
    size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// A directive is honoured only at the start of a line and outside a block comment that is still
// open where it stands.
bool InsideBlockComment(const std::string& text, size_t position)
{
    size_t open = text.rfind("/*", position);
    if (open == std::string::npos) return false;
    size_t close = text.find("*/", open + 2);
    // With a comment that opens at 0 and closes at 5 and a directive at 8, the close lies before
    // the directive, so the directive counts. An opening that is never closed does not hide a
    // directive either.
    if (close != std::string::npos && close < position) return false;
    return text.find("*/", position) != std::string::npos;
}

// active holds the files being expanded at this moment, not all those seen so far, so a file may
// be included twice in sequence.
std::string Expand(const std::string& input, const std::string& folder, const std::string& dir,
                   std::set<std::string>& active)
{
    static const char kDirective[] = "#include";
    const size_t kLength = sizeof kDirective - 1;
    std::string text = input;
    size_t p = 0;
    while ((p = text.find(kDirective, p)) != std::string::npos) {
        bool lineStart = p == 0 || text[p - 1] == '\n';
        size_t lineEnd = text.find('\n', p);
        size_t open = text.find('"', p);
        size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        bool quoted = close != std::string::npos && (lineEnd == std::string::npos || close < lineEnd);
        if (!lineStart || InsideBlockComment(text, p) || !quoted) {
            p += kLength;
            continue;
        }
        std::string name = text.substr(open + 1, close - open - 1);
        // From directory sky, noise.glsl becomes sky/noise.glsl, while /noise.glsl is taken from
        // the shader folder itself.
        std::string relative;
        if (!name.empty() && name[0] == '/')
            relative = name.substr(1);
        else
            relative = dir.empty() ? name : dir + "/" + name;
        // Removes the line with its line end, so that p stands at the start of the next line: for
        // a 12-character directive at 0 the line end is at 12, and 13 characters go. An include
        // that fails below thus leaves nothing behind, and the search resumes at p.
        text.erase(p, lineEnd == std::string::npos ? std::string::npos : lineEnd - p + 1);

        std::string path = folder + "/" + relative;
        std::string included;
        if (!ReadWholeFile(path, &included)) {
            GLSLLog("Cannot open %s\n", name[0] == '/' ? name.c_str() + 1 : name.c_str());
            continue;
        }
        // A file that includes itself, directly or through others, is inserted once.
        if (active.count(path)) {
            GLSLLog("Cannot include %s within itself\n", relative.c_str());
            continue;
        }
        active.insert(path);
        // The added line end keeps a last line without one from running into the text that
        // follows.
        std::string expanded =
            Expand(TGLSLShader::NormaliseLineEnds(included) + "\n", folder, DirectoryOf(relative), active);
        active.erase(path);
        text.insert(p, expanded);
        // Steps over the inserted text, whose directives were already handled with their own
        // directory.
        p += expanded.size();
    }
    return text;
}

}  // namespace

std::string TGLSLShader::NormaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string TGLSLShader::ExpandIncludes(const std::string& text, const std::string& folder, const std::string& dir)
{
    std::set<std::string> active;
    return Expand(text, folder, dir, active);
}

TGLSLShader::TGLSLShader(GLenum shaderType, const std::string& requestedName) : type(shaderType)
{
    Init();
    if (!ResolveName(requestedName)) return;
    if (LoadSource(folder, relativePath)) CompileSource();
}

TGLSLShader::~TGLSLShader() { Release(); }

bool TGLSLShader::Init()
{
    handle = glCreateShader(type);
    if (handle == 0) GLSLLog("%s(): glCreateShader() failed.\n", "Init");
    compiled = false;
    return handle != 0;
}

bool TGLSLShader::ResolveName(const std::string& requested)
{
    size_t slash = requested.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : requested.substr(0, slash);
    std::string file = slash == std::string::npos ? requested : requested.substr(slash + 1);
    // For a vertex shader, sky/sun gives file sun.vert, relativePath sky/sun.vert and name
    // sky/sun. A dot anywhere in the file part counts as an extension.
    if (file.find('.') == std::string::npos) {
        if (type == GL_VERTEX_SHADER)
            file += ".vert";
        else if (type == GL_FRAGMENT_SHADER)
            file += ".frag";
        else
            return false;
    }
    size_t dot = requested.rfind('.');
    name =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? requested.substr(0, dot) : requested;
    // Read while the shader is constructed, so the factory's folder must be set before that.
    folder = TGLSLProgramFactory::Instance().shaderFolder;
    relativePath = dir.empty() ? file : dir + "/" + file;
    return true;
}

bool TGLSLShader::LoadSource(const std::string& shaderFolder, const std::string& relative)
{
    fullPath = shaderFolder + "/" + relative;
    std::string text;
    bool loaded = ReadWholeFile(fullPath, &text) && !text.empty();
    if (loaded) {
        // Must come before the expansion, which finds line starts and ends by LF alone.
        source = NormaliseLineEnds(text);
        std::string dir = DirectoryOf(relative);
        if (!dir.empty()) source = ExpandIncludes(source, shaderFolder, dir);
        const GLchar* strings[1] = {source.c_str()};
        const GLint lengths[1] = {static_cast<GLint>(source.size())};
        glShaderSource(handle, 1, strings, lengths);
        // GL has its own copy by now; the swap frees the string's memory, and source is empty from
        // here on.
        std::string().swap(source);
        GLSLNote("%s(): Successfully loaded file; %s\n", "LoadSource", relative.c_str());
    } else {
        GLSLLog("%s(): Failed to load file; %s\n", "LoadSource", relative.c_str());
    }
    return loaded;
}

bool TGLSLShader::CompileSource()
{
    glCompileShader(handle);
    GLint result = GL_FALSE;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &result);
    compiled = result == GL_TRUE;
    // Fills status for the messages below; the result is dropped, so a warning in the log does not
    // undo compiled.
    CheckStatus();
    const char* kind = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    if (compiled)
        GLSLNote("%s(): Successfully compiled %s %s shader.\n", "CompileSource", name.c_str(), kind);
    else
        GLSLLog("%s(): Failed to compile %s %s shader.\n", "CompileSource", name.c_str(), kind);
    if (compiled)
        GLSLNote("%s(): Status: %s\n", "CompileSource", status.c_str());
    else
        GLSLLog("%s(): Status: %s\n", "CompileSource", status.c_str());
    return compiled;
}

void TGLSLShader::Release() { ReleaseUnlessFlagged(glGetShaderiv, glDeleteShader); }

bool TGLSLShader::CheckStatus()
{
    GLint length = 0;
    glGetShaderiv(handle, GL_INFO_LOG_LENGTH, &length);
    bool clean = ReadInfoLog(length, glGetShaderInfoLog);
    if (!clean) PrintSource();
    // GL keeps an error until it is read, so this may report one raised by an earlier call; it
    // replaces the log text in status.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        status = "OpenGL error number: " + std::to_string(error);
        clean = false;
    }
    return clean;
}

void TGLSLShader::PrintSource()
{
    GLint length = 0;
    glGetShaderiv(handle, GL_SHADER_SOURCE_LENGTH, &length);
    if (length < 1) return;
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    glGetShaderSource(handle, length, &written, text.data());
    size_t size = std::strlen(text.data());
    // length counts the terminating null, so a complete text is one shorter; otherwise nothing is
    // listed and sourcePrinted is not set.
    if (size + 1 != static_cast<size_t>(length)) return;

    size_t lineCount = 1;
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '\n') ++lineCount;
    // The count is one more than the number of line ends, so nine lines that all end in one give
    // 10, hence two digits, and are numbered 01 to 09.
    int digits = static_cast<int>(std::to_string(lineCount).size());
    std::string listing = "--------- Shader Source ---------\n";
    size_t start = 0;
    for (size_t number = 1; start < size; ++number) {
        size_t end = start;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text.data() + start, end - start);
        if (line.size() > 496) line = line.substr(0, 496) + "...";
        char prefix[32];
        snprintf(prefix, sizeof prefix, "%0*zu  ", digits, number);
        listing += prefix + line + "\n";
        start = end + 1;
    }
    listing += "-------- End Shader Source -------\n\n";
    fputs(listing.c_str(), stdout);
    sourcePrinted = true;
}
