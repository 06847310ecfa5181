// The GPU globe of a planet or moon: the visible cap of the body's sphere mesh is uploaded each
// frame and every vertex is projected inside the vertex shader with the chart's own projection,
// so the globe matches the chart in every projection. The day texture is lit by the Sun with
// ambient, diffuse and specular terms; the Earth shows its night texture on the dark side. A body
// with an atmosphere gets a translucent shell drawn by the owned CAtmosphereRenderer.
#pragma once

#include "CPlanetBaseRenderer.h"
#include "TextureBatch.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdint>

class CPlanet;
class CSkyChart;
class CAtmosphereRenderer;

// The mesh cells to upload: rows and columns of the sphere mesh. Cells run from row firstRow + 1
// to lastRow; columns as ForEachPatchColumn gives them (possibly wrapping across the seam, where
// column 0 and column C - 1 are the same meridian).
struct SpherePatch {
    int32_t firstRow, lastRow, firstColumn, lastColumn;
};

// The patch of a mesh of C columns and D rows that holds the cap of half-angle capAngle
// (radians) around the body-frame unit vector (x, y, z) toward the observer.
SpherePatch VisibleSpherePatch(double x, double y, double z, double capAngle, int columns, int rows);

// Calls cell(c) for each cell column c (1..C - 1) of the patch, once each.
template <typename Cell>
void ForEachPatchColumn(const SpherePatch& patch, int columns, Cell cell)
{
    const int C = columns;
    if (patch.firstColumn >= 0 && patch.lastColumn < C) {
        for (int c = patch.firstColumn + 1; c <= patch.lastColumn; c++) cell(c);
    } else if (patch.firstColumn >= 0) {  // wraps at the right edge
        for (int c = 1; c <= patch.lastColumn + 1 - C; c++) cell(c);
        for (int c = patch.firstColumn + 1; c <= C - 1; c++) cell(c);
    } else {  // wraps at the left edge
        for (int c = 1; c <= patch.lastColumn; c++) cell(c);
        for (int c = C + patch.firstColumn; c <= C - 1; c++) cell(c);
    }
}

// Calls quad(A, B, C, D) for each cell of the patch: A = (r - 1, c - 1), B = (r, c - 1),
// C = (r, c), D = (r - 1, c), rows first.
template <typename Quad>
void ForEachPatchQuad(const MeshGrid* mesh, const SpherePatch& patch, Quad quad)
{
    for (int row = patch.firstRow + 1; row <= patch.lastRow; row++) {
        const MeshVertex* upper = mesh->vertices[row - 1];
        const MeshVertex* lower = mesh->vertices[row];
        ForEachPatchColumn(patch, mesh->columns, [&](int c) { quad(upper[c - 1], lower[c - 1], lower[c], upper[c]); });
    }
}

// Half the angle (radians) under which the observer sees a sphere of radius r from distance d
// (same units) is asin(r / d); the cap of the sphere the observer sees has half-angle acos(r / d).
inline double VisibleCapAngle(double radius, double distance)
{
    const double ratio = distance > 0 ? radius / distance : 1.0;
    return std::acos(std::fmax(-1.0, std::fmin(1.0, ratio)));
}

class CPlanetRenderer : public CPlanetBaseRenderer {
public:
    // Loads the "Planet" program of the "Planet" shader folder and declares the vertex layout
    // (position at attribute 0, texture coordinate at 1, 20 bytes a vertex). Needs the GL context.
    CPlanetRenderer();
    ~CPlanetRenderer() override;
    CPlanetRenderer(const CPlanetRenderer&) = delete;
    CPlanetRenderer& operator=(const CPlanetRenderer&) = delete;

    // Draws the body's globe from its mesh (body-frame positions, row 0 at the north pole) in the
    // chart's projection. Textures are GL names, 0 for none; the night texture is used for the
    // Earth only. Then the atmosphere, when the chart shows atmospheres, the body has one and a
    // texture is given.
    void render(CPlanet* body, CSkyChart* chart, const MeshGrid* mesh, GLuint dayTexture, GLuint nightTexture,
                GLuint atmosphereTexture);

    // The patch of the last fill.
    SpherePatch patch = {0, 0, 0, 0};
    CAtmosphereRenderer* atmosphereRenderer = nullptr;

    void fillVertexBuffer(const MeshGrid* mesh, CPlanet* body);
    void setUniforms(CPlanet* body, CSkyChart* chart, GLuint dayTexture, GLuint nightTexture);

private:
    static void addQuad(float* out, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d);
};

// Shared by the planet and atmosphere renderers.
namespace planetrender {
// km to AU.
constexpr double kKilometresToAU = 6.684587153547039e-9;
// The chart's projection uniforms common to both programs (centre, scale, projection, blend,
// body and view matrices, the lighting program's matrices).
void SetProjectionUniforms(TGLSLProgram* program, CPlanet* body, CSkyChart* chart);
// Grows the buffer to capacity vertices of the given size when needed; maps it for writing.
// Null when mapping fails.
float* MapVertices(CPlanetBaseRenderer* renderer, uint32_t needed, uint32_t vertexBytes);
// No depth, scissor or stencil test; back faces culled (the winding follows a mirrored display).
void BeginSphereState(CSkyChart* chart);
// Culling off and the default winding again.
void EndSphereState();
}  // namespace planetrender
