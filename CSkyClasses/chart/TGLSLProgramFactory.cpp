/*
 * Turns shader names into a key and returns one program per key and current context, loading it on
 * a miss. The map owns the programs, and callers hold plain pointers that end with
 * ReleaseCurrentContext. Load's result is not passed on, so callers ask IsUsable.
 */
#include "TGLSLProgramFactory.h"

#include <EGL/egl.h>

namespace {
const void* CurrentContextTGLSLProgramFactory() { return eglGetCurrentContext(); }
}  // namespace

std::string MakeProgramKey(const char* vertexName, const char* middleName, const char* fragmentName)
{
    if (!vertexName || !*vertexName) return std::string();
    // Vertex name sky with fragment name sun and no middle name gives sky_NULL_sun.
    std::string key = vertexName;
    key += "_";
    key += middleName ? middleName : "NULL";
    key += "_";
    key += fragmentName ? fragmentName : "NULL";
    return key;
}

TGLSLProgram* TGLSLProgramFactory::CreateProgram(const char* vertexName, const char* middleName,
                                                 const char* fragmentName)
{
    std::string key = MakeProgramKey(vertexName, middleName, fragmentName);
    if (key.empty()) return nullptr;
    // The middle name counts in the key only: requests that differ just in it load the same
    // sources into separate programs.
    return GetProgram(key, vertexName, fragmentName);
}

TGLSLProgram* TGLSLProgramFactory::GetProgram(const std::string& key, const char* vertexName, const char* fragmentName)
{
    if (TGLSLProgram* cached = FindProgram(key)) return cached;
    auto program = std::make_unique<TGLSLProgram>();
    program->Load(key, vertexName, nullptr, fragmentName);
    TGLSLProgram* made = program.get();
    programs[{CurrentContextTGLSLProgramFactory(), key}] = std::move(program);
    return made;
}

TGLSLProgram* TGLSLProgramFactory::FindProgram(const std::string& key) const
{
    auto found = programs.find({CurrentContextTGLSLProgramFactory(), key});
    return found == programs.end() ? nullptr : found->second.get();
}

void TGLSLProgramFactory::ReleaseCurrentContext()
{
    const void* context = CurrentContextTGLSLProgramFactory();
    // Erasing runs the program destructors, which call GL, so the context must still be current.
    std::erase_if(programs, [context](const auto& entry) { return entry.first.first == context; });
}
