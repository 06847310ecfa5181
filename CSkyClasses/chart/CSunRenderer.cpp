/*
 * Draws the Sun's textured disc, with a glow when it is opaque, and for an eclipse the corona and
 * the beads at the Moon's limb, all in pixel coordinates. Programs, meshes and textures are built
 * at the first draw that needs them, and a texture name other than -1 marks a set as ready. The
 * shader folder must be set before that, since programs and textures are loaded from it. Drawing
 * changes GL state between a save and a restore in saved_. Releasing the resources returns the
 * names to unset, so a later draw builds them anew.
 */
#include "CSunRenderer.h"

#include "ChartMatrices.h"
#include "FrameFingerprint.h"
#include "SkyConstants.h"

#include <climits>
#include <cmath>

namespace {

constexpr float kBatchTolerance = 1e-5f;

// Multiplies from the left, so the move comes after everything already in m and x and y stay in
// pixels. Scale multiplies from the right and acts first, so the order of the two calls does not
// matter. Both use m as operand and output at once.
void Translate(float* m, float x, float y)
{
    float t[16];
    Matrix44fIdentity(t);
    t[12] = x;
    t[13] = y;
    Matrix44fMultiply(m, t, m);
}

void Scale(float* m, float x, float y, float z)
{
    float s[16];
    Matrix44fIdentity(s);
    s[0] = x;
    s[5] = y;
    s[10] = z;
    Matrix44fMultiply(m, m, s);
}

// Here -1 means no texture. Without deleteObjects the name is forgotten and GL is not called.
void DeleteTexture(int32_t* name, bool deleteObjects)
{
    if (*name == -1) return;
    if (deleteObjects) {
        const GLuint t = GLuint(*name);
        glDeleteTextures(1, &t);
        FrameFingerprint::noteContentChange();
    }
    *name = -1;
}

// Two triangles of the square of half-size h, with or without texture coordinates.
void SquareBatch(GLTriangleBatch* batch, float h, bool textured)
{
    // Both triangles run counterclockwise and share the diagonal from the lower left to the upper
    // right corner.
    const float a[3][3] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}};
    const float b[3][3] = {{h, h, 0}, {-h, h, 0}, {-h, -h, 0}};
    const float ta[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    const float tb[3][2] = {{1, 1}, {0, 1}, {0, 0}};
    batch->startMesh(6);
    batch->appendTriangle(a, nullptr, textured ? ta : nullptr, INT_MAX, kBatchTolerance);
    batch->appendTriangle(b, nullptr, textured ? tb : nullptr, INT_MAX, kBatchTolerance);
    batch->finishMesh();
}

}  // namespace

// Returns 0 outside the eclipse, rises to 1 in the 15 seconds before start and holds 1 until end.
// It then runs from -1 back to 0 over 15 seconds, so the sign tells fading out from fading in:
// halfway gives 0.5 before and -0.5 after.
float EclipseCoronaTime(double t, double start, double end)
{
    // Times are in days: 15 / 86400.
    constexpr double kFifteenSeconds = 0.0001736111111111111;
    if (!(t > start - kFifteenSeconds && t < end + kFifteenSeconds)) return 0.0f;
    if (t < start) return float(SmoothStep(start - kFifteenSeconds, start, t));
    if (t <= end) return 1.0f;
    return float(-(1.0 - SmoothStep(end, end + kFifteenSeconds, t)));
}

// This deletes GL objects, so the GL context must still be current when the renderer is destroyed.
CSunRenderer::~CSunRenderer() { releaseGLResources(true); }

// Only stores the folder. Programs and textures already loaded stay in use until they are
// released.
bool CSunRenderer::setShaderPath(const std::string& folder)
{
    shaderFolder = folder;
    shaderLoader = CShaderPairLoader::shared();
    return true;
}

void CSunRenderer::releaseGLResources(bool deleteObjects)
{
    sunSphere.reset();
    glowQuad.reset();
    coronaQuad.reset();
    beadsRing.reset();
    DeleteTexture(&sunTexture, deleteObjects);
    DeleteTexture(&coronaTexture, deleteObjects);
    DeleteTexture(&beadsTexture, deleteObjects);
    // Programs use 0 for unset, unlike the textures with their -1.
    for (Program* p : {&sunWhite, &sunGlow, &corona, &textureDecal}) {
        if (deleteObjects && p->name) glDeleteProgram(p->name);
        *p = Program();
    }
}

// Locations are stored in the order of the uniforms list, and the drawing code indexes them by
// that order. The first required uniforms must all be found for a true result. If one is missing,
// the program's name stays set, so a caller can still accept the program.
bool CSunRenderer::loadProgram(Program* program, const char* name,
                               std::initializer_list<std::pair<int, const char*>> attributes,
                               std::initializer_list<const char*> uniforms, int required)
{
    if (!shaderLoader) shaderLoader = CShaderPairLoader::shared();
    // Every attempt loads the program anew; an earlier one is deleted first.
    if (program->name) glDeleteProgram(program->name);
    *program = Program();
    program->name = shaderLoader->load(shaderFolder, name, attributes);
    if (!program->name) return false;
    int i = 0, found = 0;
    for (const char* uniform : uniforms) {
        program->locations[i] = glGetUniformLocation(program->name, uniform);
        if (i < required && program->locations[i] != -1) found++;
        i++;
    }
    return found == required;
}

bool CSunRenderer::loadTexture(int32_t* name, const char* file)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // The loader is given no texture name and works on the one bound here.
    glBindTexture(GL_TEXTURE_2D, texture);
    if (!LoadMipmappedTexture(shaderFolder + "/Planet/v300es/" + file)) {
        glDeleteTextures(1, &texture);
        FrameFingerprint::noteContentChange();
        *name = -1;
        return false;
    }
    *name = int32_t(texture);
    return true;
}

bool CSunRenderer::initSun()
{
    // The texture is loaded last, so its name proves that the programs and meshes are there too.
    // After a failure, the next draw tries everything again.
    if (sunTexture != -1) return true;
    if (!loadProgram(&sunWhite, "SunWhite", {{0, "vVertex"}, {2, "vNormal"}, {3, "vTexCoordIn"}},
                     {"mvMatrix", "mvpMatrix", "surfaceMap", "vSunColor"}, 4))
        return false;
    if (!loadProgram(&sunGlow, "SunGlow", {{0, "vVertex"}}, {"mvpMatrix", "vSunColor"}, 2)) return false;
    sunSphere = std::make_unique<GLTriangleBatch>();
    MakeSphereBatch(sunSphere.get(), 1.0f, 96, 48);
    glowQuad = std::make_unique<GLTriangleBatch>();
    // Scaled by the Sun's radius when drawn, so the glow reaches 1.75 radii from the centre to
    // each side.
    SquareBatch(glowQuad.get(), 1.75f, false);
    return loadTexture(&sunTexture, "SunTexture.png");
}

bool CSunRenderer::initCorona()
{
    if (coronaTexture != -1) return true;
    // Uniforms are looked up; a missing one is not an error.
    loadProgram(&corona, "Corona", {{0, "vVertex"}, {3, "vTexCoordIn"}},
                {"mvpMatrix", "travelDir", "coronaTexture", "eclipseTime"}, 0);
    if (!corona.name) return false;
    loadProgram(&textureDecal, "TextureDecal", {{0, "vVertex"}, {3, "vTexCoordIn"}}, {"mvpMatrix", "decalTexture"}, 0);
    if (!textureDecal.name) return false;
    beadsRing = std::make_unique<GLTriangleBatch>();
    // The radii are fractions of the Moon's radius, by which the ring is scaled when drawn.
    buildBeadsRing(beadsRing.get(), 0.8f, 0.9f);
    coronaQuad = std::make_unique<GLTriangleBatch>();
    SquareBatch(coronaQuad.get(), 3.0f, true);
    if (!loadTexture(&coronaTexture, "Corona.png") || !loadTexture(&beadsTexture, "BeadsMask.png")) {
        // Both names are reset together. A corona texture left set would make the next call take
        // the set as complete without the beads.
        DeleteTexture(&coronaTexture, true);
        DeleteTexture(&beadsTexture, true);
        return false;
    }
    return true;
}

void CSunRenderer::buildBeadsRing(GLTriangleBatch* batch, float a, float b)
{
    // 180 segments of two triangles with three vertices each make 1080.
    batch->startMesh(1080);
    float normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const double step = 2.0 * kPiFull / 180.0;
    for (int i = 0; i < 180; i++) {
        // The last segment ends at exactly 0 instead of a rounded full turn, so the ring closes on
        // its first vertices.
        const float t0 = float(step * i), t1 = i == 179 ? 0.0f : float(step * (i + 1));
        const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        // u grows by 1 every 20 segments, so the mask repeats 9 times around the ring. v runs from
        // 1 at the inner edge to 0 at the outer.
        const float u0 = i / 20.0f, u1 = (i + 1) / 20.0f;
        const float p1[3][3] = {{a * c0, a * s0, 0}, {b * c0, b * s0, 0}, {a * c1, a * s1, 0}};
        const float q1[3][2] = {{u0, 1}, {u0, 0}, {u1, 1}};
        const float p2[3][3] = {{b * c0, b * s0, 0}, {b * c1, b * s1, 0}, {a * c1, a * s1, 0}};
        const float q2[3][2] = {{u0, 0}, {u1, 0}, {u1, 1}};
        batch->appendTriangle(p1, normals, q1, INT_MAX, kBatchTolerance);
        batch->appendTriangle(p2, normals, q2, INT_MAX, kBatchTolerance);
    }
    batch->finishMesh();
}

bool CSunRenderer::drawSun(const OrientationFrame& frame, const float colour[4], bool opaque, float x, float y,
                           float radius, float width, float height)
{
    if (sunTexture == -1 && !initSun()) return false;
    saved_.save();
    float projection[16];
    // Top is 0 and bottom is height, so y grows downward as on the screen. The deep z range keeps
    // a sphere with a radius of many pixels from being clipped.
    Matrix44fOrtho(projection, 0, width, height, 0, -10000, 10000);
    OrientationFrame turned = frame;
    // A quarter turn about the x axis, made on a copy so that the caller's frame stays as it is.
    RotateFrame(&turned, 1.5707964f, 1, 0, 0);
    const float* f = turned.forward;
    const float* u = turned.up;
    const float side[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    // The columns are side, up and reversed forward, a pure rotation. Scale and Translate then
    // bring the unit sphere to its size and place.
    float mv[16] = {side[0], side[1], side[2], 0, u[0], u[1], u[2], 0, -f[0], -f[1], -f[2], 0, 0, 0, 0, 1};
    Scale(mv, radius, radius, radius);
    Translate(mv, x, y);
    float mvp[16];
    Matrix44fMultiply(mvp, projection, mv);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(sunTexture));
    glEnable(GL_CULL_FACE);
    // The pixel projection mirrors y, which turns the sphere's front faces clockwise.
    glFrontFace(GL_CW);
    if (opaque)
        glDisable(GL_BLEND);
    else
        glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(sunWhite.name);
    glUniformMatrix4fv(sunWhite.locations[0], 1, GL_FALSE, mv);
    glUniformMatrix4fv(sunWhite.locations[1], 1, GL_FALSE, mvp);
    glUniform1i(sunWhite.locations[2], 0);
    glUniform4fv(sunWhite.locations[3], 1, colour);
    sunSphere->draw();
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // The glow goes over the disc in the same colour, and always blended. The see-through Sun of
    // an eclipse gets none.
    if (opaque) {
        float glow[16];
        Matrix44fIdentity(glow);
        Scale(glow, radius, radius, radius);
        Translate(glow, x, y);
        Matrix44fMultiply(glow, projection, glow);
        glUseProgram(sunGlow.name);
        glUniformMatrix4fv(sunGlow.locations[0], 1, GL_FALSE, glow);
        glUniform4fv(sunGlow.locations[1], 1, colour);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glowQuad->draw();
    }
    saved_.restore();
    return true;
}

bool CSunRenderer::drawEclipsedSun(const OrientationFrame& frame, const EclipsedSunRecord& r)
{
    if (sunTexture == -1 && !initSun()) return false;
    if (coronaTexture == -1 && !initCorona()) return false;
    const float colour[4] = {1.0f, 0.8f, 0.1f, 0.25f};
    drawSun(frame, colour, false, r.sunX, r.sunY, r.sunRadius, r.viewWidth, r.viewHeight);
    // Zero is what EclipseCoronaTime gives outside the eclipse, so only the faint disc is drawn.
    // This return comes before the save below, which keeps save and restore paired.
    if (r.eclipseTime == 0) return true;
    saved_.save();
    float projection[16];
    Matrix44fOrtho(projection, 0, r.viewWidth, r.viewHeight, 0, -10000, 10000);

    float mvp[16];
    Matrix44fIdentity(mvp);
    Scale(mvp, r.sunRadius, r.sunRadius, 1);
    Translate(mvp, r.sunX, r.sunY);
    Matrix44fMultiply(mvp, projection, mvp);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(beadsTexture));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(coronaTexture));
    glEnable(GL_BLEND);
    // Light is added to the picture, so black parts of the textures leave it unchanged. This also
    // holds for the beads.
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(corona.name);
    glUniform1i(corona.locations[2], 0);
    glUniformMatrix4fv(corona.locations[0], 1, GL_FALSE, mvp);
    // A uniform that was not found has location -1, which GL ignores, so initCorona can do without
    // requiring them.
    glUniform2fv(corona.locations[1], 1, r.travelDir);
    glUniform1f(corona.locations[3], r.eclipseTime);
    coronaQuad->draw();

    // The beads: a ring just inside the Moon's limb, moved a sixth of its radius toward the Sun,
    // so that it shows past the limb on the Sun's side only.
    Matrix44fIdentity(mvp);
    Scale(mvp, r.moonRadius, r.moonRadius, 1);
    // With travelDir of length 1, the outer edge at 0.9 radii moves to 0.9 + 0.167 = 1.067 on the
    // Sun's side, past the limb, and to 0.733 on the other side.
    Translate(mvp, r.moonX + r.travelDir[0] * r.moonRadius / 6, r.moonY + r.travelDir[1] * r.moonRadius / 6);
    Matrix44fMultiply(mvp, projection, mvp);
    glUseProgram(textureDecal.name);
    // Takes the corona's place in texture unit 0, which is still the active one.
    glBindTexture(GL_TEXTURE_2D, GLuint(beadsTexture));
    glUniform1i(textureDecal.locations[1], 0);
    glUniformMatrix4fv(textureDecal.locations[0], 1, GL_FALSE, mvp);
    beadsRing->draw();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    saved_.restore();
    return true;
}
