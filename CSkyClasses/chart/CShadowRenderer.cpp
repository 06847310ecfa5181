/*
 * Collects shadow outlines as triangle fans and multiplies a shadow texture onto the picture
 * through them. Each outline goes through beginOutline, addOutlinePoint for its points and
 * endOutline, which appends one fan; drawShadows draws the fans gathered so far and clear drops
 * them. fanVertices, positions and texCoords run in parallel, and vertexCount is the index of the
 * next vertex in all three. The GL objects are made on the first draw, from the folder given to
 * setShaderPath.
 */
#include "CShadowRenderer.h"

#include "ChartMatrices.h"
#include "FrameFingerprint.h"
#include "GLErrorCheck.h"

namespace {
constexpr const char* kSourceCShadowRenderer = "CSkyClasses/CShadowRenderer";
#define SHADOW_CHECK(label) CheckForOpenGLErrorAt(label, kSourceCShadowRenderer, "drawShadows", __LINE__)
}  // namespace

CShadowRenderer::~CShadowRenderer() { releaseGLResources(true); }

bool CShadowRenderer::setShaderPath(const std::string& folder)
{
    shaderFolder = folder;
    shaderLoader = CShaderPairLoader::shared();
    return true;
}

// With deleteObjects false the names are only forgotten, without a GL call, which suits a context
// that is already gone. Clearing glLoaded lets initGLResources try again.
void CShadowRenderer::releaseGLResources(bool deleteObjects)
{
    if (shadowTexture != -1) {
        if (deleteObjects) {
            const GLuint name = GLuint(shadowTexture);
            glDeleteTextures(1, &name);
            FrameFingerprint::noteContentChange();
        }
        shadowTexture = -1;
    }
    if (deleteObjects && decalProgram > 0) glDeleteProgram(GLuint(decalProgram));
    decalProgram = -1;
    glLoaded = 0;
}

bool CShadowRenderer::initGLResources()
{
    if (glLoaded) return shadowTexture != -1;
    // Set before the work, so a failed load is not repeated at every draw; it stays set until
    // releaseGLResources.
    glLoaded = 1;
    if (!shaderLoader) shaderLoader = CShaderPairLoader::shared();
    decalProgram = int32_t(shaderLoader->load(shaderFolder, "TextureDecal", {{0, "vVertex"}, {3, "vTexCoordIn"}}));
    if (decalProgram <= 0) return false;
    mvpMatrixLocation = glGetUniformLocation(GLuint(decalProgram), "mvpMatrix");
    decalTextureLocation = glGetUniformLocation(GLuint(decalProgram), "decalTexture");
    if (mvpMatrixLocation == -1 || decalTextureLocation == -1) return false;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (!LoadMipmappedTexture(shaderFolder + "/Planet/v300es/Shadow.png")) {
        glDeleteTextures(1, &texture);
        FrameFingerprint::noteContentChange();
        return false;
    }
    shadowTexture = int32_t(texture);
    return true;
}

void CShadowRenderer::beginOutline()
{
    // Later outlines skip the set-up and rely on endOutline having emptied the point list.
    if (!fanRanges.empty()) return;
    fanRanges.reserve(10);
    outline.clear();
    outline.reserve(100);
    fanVertices.reserve(100);
    positions.reserve(300);
    texCoords.reserve(200);
}

void CShadowRenderer::addOutlinePoint(const Vector3& point) { outline.push_back(point); }

void CShadowRenderer::appendVertex(const Vector3& point, float s, float t)
{
    fanVertices.push_back(point);
    // Zeros hold the place: drawShadows reads positions, not fanVertices, so the coordinates to
    // draw have to be written there first.
    positions.insert(positions.end(), {0.0f, 0.0f, 0.0f});
    texCoords.insert(texCoords.end(), {s, t});
    vertexCount++;
}

void CShadowRenderer::endOutline()
{
    if (outline.empty()) return;
    const double n = double(outline.size());
    Vector3 centre = {0, 0, 0};
    for (const Vector3& p : outline) {
        centre.x += p.x;
        centre.y += p.y;
        centre.z += p.z;
    }
    centre = {centre.x / n, centre.y / n, centre.z / n};
    // Four points make six vertices: the centre, the four, and the first again to close the fan. A
    // first outline of that size records the range 0, 6 and a second one 6, 12, the end being
    // exclusive.
    fanRanges.push_back(vertexCount);
    appendVertex(centre, 0.5f, 0.5f);
    // The rim vertices share one texture coordinate, so the shade depends only on the way from
    // centre to rim: halfway out samples s = 0.75.
    for (const Vector3& p : outline) appendVertex(p, 1.0f, 0.5f);
    appendVertex(outline.front(), 1.0f, 0.5f);
    fanRanges.push_back(vertexCount);
    outline.clear();
}

bool CShadowRenderer::drawShadows(float width, float height)
{
    if (shadowTexture == -1 && !initGLResources()) return false;
    saved_.save();
    float mvp[16];
    Matrix44fOrtho(mvp, 0, width, height, 0, -10000, 10000);
    glActiveTexture(GL_TEXTURE0);
    SHADOW_CHECK("after glActiveTexture");
    glBindTexture(GL_TEXTURE_2D, GLuint(shadowTexture));
    SHADOW_CHECK("after glBindTexture");
    glEnable(GL_CULL_FACE);
    SHADOW_CHECK("after glEnable( GL_CULL_FACE)");
    // Under GL's default cull mode, only fans that run clockwise on screen are drawn.
    glFrontFace(GL_CW);
    SHADOW_CHECK("after glFrontFace ( GL_CW )");
    glEnable(GL_BLEND);
    SHADOW_CHECK("after glEnable(GL_BLEND)");
    // The texture multiplies what is already drawn.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    SHADOW_CHECK("after glBlendFunc");
    glUseProgram(GLuint(decalProgram));
    SHADOW_CHECK("after glUseProgram");
    glUniformMatrix4fv(mvpMatrixLocation, 1, GL_FALSE, mvp);
    SHADOW_CHECK("after glUniformMatrix4fv(iMVPMatrix)");
    glUniform1i(decalTextureLocation, 0);
    SHADOW_CHECK("after glUniform1i(iTextureUnit)");
    // Client-side arrays: no vertex array object and no buffer bound.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL reads through these pointers at glDrawArrays, so the vectors must not be resized before
    // the loop ends.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions.data());
    SHADOW_CHECK("after glVertexAttribPointer");
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, texCoords.data());
    SHADOW_CHECK("after glVertexAttribPointer");
    glEnableVertexAttribArray(0);
    SHADOW_CHECK("after glEnableVertexAttribArray");
    glEnableVertexAttribArray(3);
    SHADOW_CHECK("after glEnableVertexAttribArray");
    for (size_t i = 0; i + 1 < fanRanges.size(); i += 2) {
        FrameFingerprint::noteDraw(GL_TRIANGLE_FAN, fanRanges[i], fanRanges[i + 1] - fanRanges[i]);
        glDrawArrays(GL_TRIANGLE_FAN, fanRanges[i], fanRanges[i + 1] - fanRanges[i]);
        SHADOW_CHECK("after glDrawArrays");
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisableVertexAttribArray(3);
    saved_.restore();
    return true;
}

// Leaves the outline list alone; the next beginOutline empties it, because fanRanges is empty by
// then.
void CShadowRenderer::clear()
{
    vertexCount = 0;
    fanRanges.clear();
    fanVertices.clear();
    positions.clear();
    texCoords.clear();
}
