// The process's cache of GLSL programs by key. A program is made and loaded on its first request
// and kept whether or not it linked: a broken program is returned again and is never usable.
// Programs belong to the GL context that was current when they were made (each window has its
// own), so the cache is kept per context; a context's programs go when it is released.
#pragma once

#include "TGLSLProgram.h"
#include "TSingleton.h"

#include <map>
#include <memory>
#include <string>

// vertex + "_" + (middle or "NULL") + "_" + (fragment or "NULL"); empty without a vertex name.
std::string MakeProgramKey(const char* vertexName, const char* middleName, const char* fragmentName);

class TGLSLProgramFactory : public TSingleton<TGLSLProgramFactory> {
public:
    // The program of the names' key; null when the vertex name is missing or empty.
    TGLSLProgram* CreateProgram(const char* vertexName, const char* middleName, const char* fragmentName);
    // The cached program of the key, else a new one loaded from the names and cached.
    TGLSLProgram* GetProgram(const std::string& key, const char* vertexName, const char* fragmentName);
    // Only looks up.
    TGLSLProgram* FindProgram(const std::string& key) const;
    // Deletes the programs of the current context (call before the context goes away).
    void ReleaseCurrentContext();

    // By (context, key).
    std::map<std::pair<const void*, std::string>, std::unique_ptr<TGLSLProgram>> programs;
    // The folder shader names are found below; copied by each shader when it loads.
    std::string shaderFolder;

private:
    friend class TSingleton<TGLSLProgramFactory>;
    TGLSLProgramFactory() = default;
};
