// The loader of the small screen-pixel programs of the Sun, shadow and overlay renderers: a
// vertex file name.vp and a fragment file name.fp, both in folder + "/Planet/v300es/", linked
// with explicit attribute locations. One loader serves every renderer of the process.
#pragma once

#include <GLES3/gl3.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

class CShaderPairLoader {
public:
    // The process's loader, made on first use and kept.
    static std::shared_ptr<CShaderPairLoader> shared();

    // The program's GL name, 0 when a file is missing or it does not compile or link (the
    // reason on standard error). At most four attributes.
    GLuint load(const std::string& folder, const char* name,
                std::initializer_list<std::pair<int, const char*>> attributes) const;
};

// Reads the image at path (scaled down to 2048 pixels at most) into the bound 2-D texture as
// RGBA with mipmaps, trilinear minification and repeat wrapping; false when it cannot be read.
bool LoadMipmappedTexture(const std::string& path);
