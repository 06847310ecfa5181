// Darkens the part of a body that lies in another body's shadow (a moon's shadow on a planet, the
// Earth's shadow on the Moon). Each shadow is an outline of sky points made into a triangle fan
// around its mean point; the caller projects the fan vertices to the screen, and the fans are
// drawn with a radial texture that multiplies what is already drawn: dark at the centre, fading
// to no change at the outline, for a soft edge.
//
// Per frame: beginOutline, addOutlinePoint... (going clockwise around the shadow as seen on the
// screen, y downward; the other way round the fan is culled) and endOutline for each shadow; fill positions
// with the screen point (x, y, 0) of each of fanVertices; drawShadows; clear.
#pragma once

#include "CShaderPairLoader.h"
#include "SavedGLState.h"
#include "SkyMath.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CShadowRenderer {
public:
    CShadowRenderer() = default;
    ~CShadowRenderer();
    CShadowRenderer(const CShadowRenderer&) = delete;
    CShadowRenderer& operator=(const CShadowRenderer&) = delete;

    // The folder that holds "Planet/v300es" (the bundle's shader folder). Always true.
    bool setShaderPath(const std::string& folder);
    // Forgets the GL objects, deleting them only when deleteObjects is set (not after the GL
    // context is gone); the next draw loads them again.
    void releaseGLResources(bool deleteObjects);

    void beginOutline();
    void addOutlinePoint(const Vector3& point);
    void endOutline();
    // Draws every fan over the view of the given right and bottom edges; false when the program
    // or the shadow texture cannot be loaded.
    bool drawShadows(float width, float height);
    // Empties the fans, keeping the room.
    void clear();

    std::string shaderFolder;
    std::shared_ptr<CShaderPairLoader> shaderLoader;
    uint8_t glLoaded = 0;
    int32_t shadowTexture = -1;
    int32_t decalProgram = 0;
    int32_t mvpMatrixLocation = -1;
    int32_t decalTextureLocation = -1;
    std::vector<int32_t> fanRanges;
    std::vector<Vector3> outline;
    std::vector<Vector3> fanVertices;
    std::vector<float> positions;  // three per fan vertex
    std::vector<float> texCoords;  // two per fan vertex
    int32_t vertexCount = 0;

private:
    bool initGLResources();
    void appendVertex(const Vector3& point, float s, float t);

    SavedGLState saved_;
};
