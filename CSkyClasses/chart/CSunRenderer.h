// Draws the Sun in screen pixels: a textured, limb-darkened sphere turned by an orientation
// frame, with an optional glow reaching 1.75 radii; during a total solar eclipse also the corona
// (three radii each way) and the flash of Baily's beads at the Moon's limb on the Sun's side,
// both faded in and out by the time to and from totality.
#pragma once

#include "CShaderPairLoader.h"
#include "GLTriangleBatch.h"
#include "OrientationFrame.h"
#include "SavedGLState.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <string>

// What the solar-system pass knows of an eclipsed Sun, in screen pixels.
struct EclipsedSunRecord {
    float travelDir[2];  // unit vector from the Moon's centre toward the Sun's
    float moonRadius;
    float moonX, moonY;
    // 0 no corona; 0..1 toward totality, 1 during it, -1..0 after it.
    float eclipseTime;
    float sunX, sunY;
    float sunRadius;
    float viewWidth, viewHeight;  // the viewport's right and bottom edges
};

// The corona's time for the chart's Julian date t (UT) and a total eclipse's totality from start
// to end: 0 until 15 s before totality, rising smoothly to 1 at its start, 1 during it, then from
// -1 at its end smoothly back to 0 15 s later (the sign tells after from before).
float EclipseCoronaTime(double t, double totalityStart, double totalityEnd);

class CSunRenderer {
public:
    CSunRenderer() = default;
    ~CSunRenderer();
    CSunRenderer(const CSunRenderer&) = delete;
    CSunRenderer& operator=(const CSunRenderer&) = delete;

    // The folder that holds "Planet/v300es" (the bundle's shader folder).
    bool setShaderPath(const std::string& folder);
    // Deletes the batches; forgets textures and programs, deleting them only when asked.
    void releaseGLResources(bool deleteObjects);

    // The Sun at (x, y) with the radius in pixels. colour is RGBA; opaque draws the sphere
    // without blending and then the glow. False when its programs or texture cannot be loaded.
    bool drawSun(const OrientationFrame& frame, const float colour[4], bool opaque, float x, float y, float radius,
                 float width, float height);
    bool drawEclipsedSun(const OrientationFrame& frame, const EclipsedSunRecord& record);

    std::string shaderFolder;
    std::shared_ptr<CShaderPairLoader> shaderLoader;
    std::unique_ptr<GLTriangleBatch> sunSphere, glowQuad, coronaQuad, beadsRing;
    int32_t sunTexture = -1, coronaTexture = -1, beadsTexture = -1;

    struct Program {
        GLuint name = 0;
        GLint locations[4] = {-1, -1, -1, -1};
    };
    // Uniforms: mvMatrix, mvpMatrix, surfaceMap, vSunColor.
    Program sunWhite;
    // Uniforms: mvpMatrix, vSunColor.
    Program sunGlow;
    // Uniforms: mvpMatrix, travelDir, coronaTexture, eclipseTime.
    Program corona;
    // Uniforms: mvpMatrix, decalTexture.
    Program textureDecal;

    // The ring of the beads: 180 segments between the inner and outer radius, the mask repeated
    // nine times around.
    static void buildBeadsRing(GLTriangleBatch* batch, float inner, float outer);

private:
    bool initSun();
    bool initCorona();
    bool loadProgram(Program* program, const char* name, std::initializer_list<std::pair<int, const char*>> attributes,
                     std::initializer_list<const char*> uniforms, int required);
    // Generates and binds a texture into *name and loads the file; -1 and false on failure.
    bool loadTexture(int32_t* name, const char* file);

    SavedGLState saved_;
};
