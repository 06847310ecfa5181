// An indexed triangle mesh for the GL renderers of the Sun and shadows: triangles are appended
// with identical vertices merged, then uploaded once into a vertex array (positions as attribute
// 0, normals 2, texture coordinates 3) and 16-bit indexes; after the upload only the GL objects
// remain.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

class GLTriangleBatch {
public:
    GLTriangleBatch() = default;
    virtual ~GLTriangleBatch();
    GLTriangleBatch(const GLTriangleBatch&) = delete;
    GLTriangleBatch& operator=(const GLTriangleBatch&) = delete;

    // Frees any client arrays and makes room for capacity indexes and vertices.
    void startMesh(uint32_t capacity);
    // Three positions (three floats each), three normals or null, three texture coordinates (two
    // floats each) or null. Each vertex reuses a stored one among the last `window` whose every
    // component differs by less than tolerance.
    void appendTriangle(const float (*positions)[3], float (*normals)[3], const float (*texCoords)[2], int window,
                        float tolerance);
    void finishMesh();
    virtual void draw();

    uint32_t indexCount() const { return indexCount_; }
    uint32_t vertexCount() const { return vertexCount_; }
    uint32_t capacity() const { return capacity_; }
    bool uploaded() const { return uploaded_; }
    float radius() const { return radius_; }
    bool hasNormals() const { return normals_ != nullptr; }
    bool hasTexCoords() const { return texCoords_ != nullptr; }

private:
    void freeClientArrays();

    uint16_t* indexes_ = nullptr;
    float* positions_ = nullptr;
    float* normals_ = nullptr;
    float* texCoords_ = nullptr;
    uint32_t capacity_ = 0, indexCount_ = 0, vertexCount_ = 0;
    bool uploaded_ = false;
    GLuint buffers_[4] = {0, 0, 0, 0};
    GLuint vertexArray_ = 0;
    float radius_ = 0;
};

// A sphere of radius r from slices x stacks quads, with normals and texture coordinates.
void MakeSphereBatch(GLTriangleBatch* batch, float radius, int slices, int stacks);
