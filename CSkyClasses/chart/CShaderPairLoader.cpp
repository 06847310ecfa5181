/*
 * Builds GL programs from pairs of shader files and fills textures from image files. load keeps no
 * record of what it built, so the returned name is the caller's to delete. LoadMipmappedTexture
 * works on whatever texture is bound to GL_TEXTURE_2D, so the caller creates and binds one first
 * and still has it to delete on failure.
 */
#include "CShaderPairLoader.h"

#include "ChartMatrices.h"
#include "FrameFingerprint.h"
#include "GImage.h"

#include <vector>

std::shared_ptr<CShaderPairLoader> CShaderPairLoader::shared()
{
    static const std::shared_ptr<CShaderPairLoader> loader = std::make_shared<CShaderPairLoader>();
    return loader;
}

GLuint CShaderPairLoader::load(const std::string& folder, const char* name,
                               std::initializer_list<std::pair<int, const char*>> attributes) const
{
    const std::string base = folder + "/Planet/v300es/" + name;
    const std::string vp = base + ".vp", fp = base + ".fp";
    const auto* a = attributes.begin();
    // The callee takes a count followed by separate index and name arguments, so each list length
    // needs its own call; a list longer than four falls to the default and passes no attribute.
    switch (attributes.size()) {
    case 1: return gltLoadShaderPairWithAttributes(vp.c_str(), fp.c_str(), 1, a[0].first, a[0].second);
    case 2:
        return gltLoadShaderPairWithAttributes(vp.c_str(), fp.c_str(), 2, a[0].first, a[0].second, a[1].first,
                                               a[1].second);
    case 3:
        return gltLoadShaderPairWithAttributes(vp.c_str(), fp.c_str(), 3, a[0].first, a[0].second, a[1].first,
                                               a[1].second, a[2].first, a[2].second);
    case 4:
        return gltLoadShaderPairWithAttributes(vp.c_str(), fp.c_str(), 4, a[0].first, a[0].second, a[1].first,
                                               a[1].second, a[2].first, a[2].second, a[3].first, a[3].second);
    default: return gltLoadShaderPairWithAttributes(vp.c_str(), fp.c_str(), 0);
    }
}

bool LoadMipmappedTexture(const std::string& path)
{
    GImage* image = GImageReadFile(path.c_str(), 2048);
    if (!image) return false;
    const int w = GImageWidth(image), h = GImageHeight(image);
    std::vector<unsigned char> rgba;
    const unsigned char* pixels = image->pixels;
    if (GImageDepth(image) == 8) {  // grey: spread to RGBA
        rgba.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; y++) {
            const unsigned char* row = GImageRow(image, y);
            for (int x = 0; x < w; x++) {
                // Pixels are packed without row padding: at w = 100, x = 5, y = 2 the pixel is
                // number 205 and its bytes start at 820.
                unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = row[x];
                p[3] = 255;
            }
        }
        pixels = rgba.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    FrameFingerprint::noteContentChange();
    // glTexImage2D has copied the pixels by now, so the image can go.
    GImageFree(image);
    // Takes the nearest texel in each of two mipmap levels and blends the two; the levels are
    // filled by glGenerateMipmap below.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenerateMipmap(GL_TEXTURE_2D);
    FrameFingerprint::noteContentChange();
    return true;
}
