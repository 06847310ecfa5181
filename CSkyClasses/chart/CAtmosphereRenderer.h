// The translucent shell of a body's atmosphere: the planet renderer's visible patch of the sphere
// mesh, lifted by the atmosphere's height, projected with the chart's projection in the vertex
// shader and shaded from the atmosphere texture by its distance from the globe's limb on screen.
#pragma once

#include "CPlanetRenderer.h"

class CAtmosphereRenderer : public CPlanetBaseRenderer {
public:
    // Loads the "Atmosphere" program of the "Planet" shader folder; position only, 12 bytes.
    CAtmosphereRenderer();
    ~CAtmosphereRenderer() override {}

    // Called by the planet renderer after the globe, with the globe's patch.
    void render(CPlanet* body, CSkyChart* chart, const MeshGrid* mesh, const SpherePatch& patch,
                GLuint atmosphereTexture);

    void fillVertexBuffer(const MeshGrid* mesh, CPlanet* body, const SpherePatch& patch, double height);
    void setUniforms(CPlanet* body, CSkyChart* chart, GLuint atmosphereTexture, double height);

private:
    static void addQuad(float* out, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d,
                        double scale);
};
