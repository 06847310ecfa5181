// Textures, textured-triangle batches and the projected meshes the chart's image layers draw.
#pragma once

#include "SkyMath.h"

#include <cstdint>

// A GL texture with its size in pixels; name 0 means none.
struct TextureData {
    uint32_t texture;
    uint64_t width;
    uint64_t height;
};

inline bool TextureIsLoaded(const TextureData* t) { return t && t->texture != 0; }

// Flags of a textured batch.
enum TextureBatchFlags : uint16_t {
    kBatchAdditive = 2,  // blending (GL_ONE, GL_ONE)
    kBatchAlpha = 4,  // blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) unless additive
    kBatchVertexColor = 8,  // per-vertex colour from the mesh vertices' brightness
    kBatchGrey = 16,  // set when the chart draws in a colour style other than full colour
};

// One textured layer: its flags, tint and texture.
struct TextureBatch {
    uint16_t flags;
    float tint[3];
    TextureData texture;
};

// One vertex of a projected grid mesh.
struct MeshVertex {
    uint8_t visible;
    uint8_t brightness;
    Vector3 position;
    float screenX, screenY, depth;
    float s, t;
};

// A grid of columns x rows vertices, each row allocated separately.
struct MeshGrid {
    uint16_t columns;
    uint16_t rows;
    MeshVertex** vertices;
};

// A zeroed grid; null when memory is short (nothing is kept then).
MeshGrid* NewMeshGrid(int columns, int rows);
void FreeMeshGrid(MeshGrid* grid);
// A latitude-longitude sphere of |n| column steps and |n|/2 row steps (row 0 at the north pole),
// flattened per axis by f, radius r, texture coordinates spanning S x T.
MeshGrid* MakeSphereMesh(int n, const Vector3* f, double r, double S, double T);
MeshGrid* MakeSphereMeshFlattened(int n, double r, double flattening, double S, double T);
// A flat ring of segments x rings quads between two radii, twisted row by row.
MeshGrid* MakeRingMesh(int segments, int rings, int sExtent, int tExtent, double inner, double outer,
                       double startAngle);
void OffsetMeshTexCoords(MeshGrid* grid, float ds, float dt);
// Every position becomes M p (or M^T p), each component rounded to float precision.
void RotateMesh(MeshGrid* grid, const Matrix3* m, bool transposed);
