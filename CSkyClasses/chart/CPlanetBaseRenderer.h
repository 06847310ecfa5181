// Base of the planet and atmosphere renderers: the room of their GL vertex buffer and the
// vertices written by their last fill.
#pragma once

#include "CRenderer.h"

#include <cstdint>

class CPlanetBaseRenderer : public CRenderer {
public:
    ~CPlanetBaseRenderer() override {}

    // Vertices the GL buffer has room for.
    uint32_t vertexCapacity = 0;
    // Vertices written by the last fill, six per quad.
    uint32_t vertexCount = 0;
};
