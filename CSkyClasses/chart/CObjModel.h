// A 3-D model of a small body or spacecraft read from a Wavefront OBJ file with its MTL
// materials: positions, texture coordinates and normals, polygon faces split into triangle fans,
// vertices shared where position, texture coordinate and normal all agree, one group (one draw
// call) per run of triangles with the same material, opaque groups first. Drawn with the chart's
// lighting program.
//
// The files are outside input: sizes, counts and every index are checked against what was read,
// the geometry must be finite numbers, the counts must stay within what the renderer draws, and
// the file names they give (material libraries, maps) must stay inside the model's folder.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class TGLSLProgram;

struct ModelMaterial {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float shininess;
    float alpha;
    std::string name;
    std::string diffuseMap;
    std::string bumpMap;
};

// 15 floats, the stride of every vertex attribute.
struct ModelVertex {
    float position[3];
    float texCoord[2];
    float normal[3];
    float tangent[3];
    float handedness;
    float bitangent[3];
};
static_assert(sizeof(ModelVertex) == 60, "vertex layout");

struct ModelGroup {
    int32_t firstIndex;  // into triangleIndices, a multiple of 3
    int32_t triangleCount;
    const ModelMaterial* material;
};

class CObjModel {
public:
    // Limits of what one model may hold.
    static constexpr int64_t kMaxFileSize = 64 << 20;
    static constexpr size_t kMaxLineLength = 65536;
    static constexpr size_t kMaxFaceVertices = 1024;
    static constexpr size_t kMaxMaterials = 4096;
    static constexpr int kMaxTextureSize = 4096;
    // What the renderer draws of one model in a frame: triangles and distinct vertices. A model
    // beyond them is refused as it is read, before its arrays grow.
    static constexpr int32_t kMaxTriangles = 1 << 20;
    static constexpr int32_t kMaxVertices = 1 << 20;

    CObjModel() = default;
    ~CObjModel();
    CObjModel(const CObjModel&) = delete;
    CObjModel& operator=(const CObjModel&) = delete;

    // Reads the OBJ file, its material libraries and their maps (uploaded as textures: needs the
    // GL context when a material has a map). False when the file cannot be read, is damaged or
    // too large, or its last material library cannot be read; the model is then empty.
    bool load(const std::string& path, bool forceNormals);
    // Empties the model and deletes its textures.
    void reset();
    // The texture of a map name as written in the MTL file; 0 for none.
    GLuint textureForName(const std::string& name) const;
    // Draws every group with the lighting program (in use, its matrices and light already set):
    // textured materials with their texture when surfaces are shown, others with their colours.
    void draw(TGLSLProgram* lighting, bool showSurfaces) const;

    bool hasPositions = false, hasTexCoords = false, hasNormals = false, hasTangents = false;
    int32_t positionCount = 0, texCoordCount = 0, normalCount = 0, triangleCount = 0, materialCount = 0, groupCount = 0;
    float center[3] = {0, 0, 0};
    float width = 0, height = 0, depth = 0, size = 0;
    std::string folder;
    std::vector<ModelGroup> groups;
    std::vector<ModelMaterial> materials;
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> triangleIndices;
    std::vector<int32_t> triangleMaterials;
    std::vector<float> filePositions, fileTexCoords, fileNormals;
    std::map<std::string, int> materialIndex;
    // The vertex of each position, texture coordinate and normal met so far, for sharing.
    struct VertexKey {
        int32_t position;
        float texCoord[2];
        float normal[3];
        bool operator==(const VertexKey& other) const;
    };
    struct VertexKeyHash {
        size_t operator()(const VertexKey& key) const;
    };
    std::unordered_map<VertexKey, uint32_t, VertexKeyHash> vertexLookup;
    std::map<std::string, GLuint> textures;
    // Why the last load failed (empty when it did not).
    std::string error;

    bool loadMaterials(const std::string& path);
    void computeNormals();
    void computeTangents();
    void loadTextures();

private:
    bool parse(const std::string& text);
    uint32_t addVertex(int position, int texCoord, int normal);
    bool hasVertex(int position, int texCoord, int normal) const;
    void buildGroups();
    // False when the size or centre is no finite number.
    bool computeBounds();
};

// The model name of a body without a model schedule: by body type (31 moon, 32 spacecraft,
// 33 asteroid, 35 Earth satellite), English name and catalogue number; empty for none.
std::string ModelNameForBody(int type, const std::string& englishName, int catalogueNumber);
// Reads the model's ".meta" file (the model path with the text after its last "." replaced by
// "meta"): every line holding "ModelUpVector" sets up from the "(x,y,z)" between its last "("
// and last ")". False (up unchanged) when the file cannot be read.
bool ReadModelUpVector(const std::string& modelPath, float up[3]);
// Whether a file name from a model file stays inside the model's folder: relative, no ".."
// component, no backslash or control character.
bool IsModelRelativePath(const std::string& name);
