/*
 * Draws a planet's globe as textured triangles, building only the part of the sphere that faces
 * the viewer. Each render turns the viewer's direction into the body's own frame, cuts a row and
 * column patch out of the mesh grid, writes its quads into a mapped vertex buffer and draws them
 * with the lighting uniforms set. The patch is kept after the fill, because the atmosphere pass
 * that may follow uses the same cells. The helpers in planetrender work on the GL state and buffer
 * bound at that moment, so their order matters.
 */
#include "CPlanetRenderer.h"

#include "BasicLighting.h"
#include "CAtmosphereRenderer.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "FrameFingerprint.h"
#include "SkyConstants.h"
#include "TGLSLProgram.h"
#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

#include <algorithm>
#include <cmath>

namespace {}  // namespace

// Takes the unit direction from the body's centre to the viewer, in the body's frame, and returns
// the range of grid cells the cap covers. Row 0 is the +z pole and column 0 is longitude -180
// degrees. With 73 columns, 37 rows, direction (1,0,0) and a cap of 62 degrees, the rows are 5 to
// 31 and the columns 23 to 49.
SpherePatch VisibleSpherePatch(double x, double y, double z, double capAngle, int columns, int rows)
{
    const double phi = std::clamp(std::asin(std::clamp(z, -1.0, 1.0)), -kHalfPi, kHalfPi);
    const double lambda = std::clamp(std::atan2(y, x), -kPi, kPi);
    // The cap spans +-a in latitude; in longitude it spans +-asin(sin a / cos phi), wider than a
    // away from the equator (all longitudes once the cap reaches a pole).
    const double cosPhi = std::cos(phi);
    // At latitude 60 degrees a 20 degree cap gives 0.342 / 0.5 = 0.684, so it reaches about 43
    // degrees to each side in longitude. The 2.0 avoids a division by zero and selects all
    // longitudes.
    const double ratio = cosPhi > 0 ? std::sin(capAngle) / cosPhi : 2.0;
    const double lonHalf = ratio >= 1.0 ? kPi : std::asin(ratio);
    const float rowSpan = float(capAngle / kPi);
    const float colSpan = float(lonHalf / kTwoPi);
    const float G = float((kHalfPi - phi) / kPi);
    const float I = float((lambda + kPi) / kTwoPi);
    const int R = rows - 1, C = columns - 1;
    // Outward rounding keeps the partial cells at the cap's edge, so the limb is never cut.
    SpherePatch p;
    p.firstRow = int32_t(std::floor((G - rowSpan) * R));
    p.lastRow = int32_t(std::ceil((G + rowSpan) * R));
    p.firstColumn = int32_t(std::floor((I - colSpan) * C));
    p.lastColumn = int32_t(std::ceil((I + colSpan) * C));
    // Rows outside the grid mean the cap passes over a pole, where every longitude is in view. A
    // span of C cells or more would draw some columns twice.
    const bool allColumns = p.firstRow < 0 || p.lastRow >= rows || ratio >= 1.0 ||
                            (p.firstColumn < 0 && p.lastColumn >= columns) || p.lastColumn - p.firstColumn >= C;
    // Clamping has to follow the test above, which reads the out-of-range rows. Columns are not
    // clamped: a cap crossing the 180 degree seam on one side leaves firstColumn negative or
    // lastColumn above C, so whoever walks the patch must wrap them.
    p.firstRow = std::max(p.firstRow, 0);
    p.lastRow = std::min(p.lastRow, R);
    if (allColumns) {
        p.firstColumn = 0;
        p.lastColumn = C;
    }
    return p;
}

namespace planetrender {

void SetProjectionUniforms(TGLSLProgram* program, CPlanet* body, CSkyChart* chart)
{
    // Screen = centre - plane / scale: the shader takes pixels per projection unit.
    const float centre[2] = {chart->mechanics().getViewportCenterX(), chart->mechanics().getViewportCenterY()};
    const float scale[2] = {float(1.0 / chart->mechanics().getScaleX()), float(1.0 / chart->mechanics().getScaleY())};
    program->SetUniform2fv("uChartCenter", centre);
    program->SetUniform2fv("uChartScale", scale);
    program->SetUniform1i("uProjectionType", chart->mechanics().getDisplayProjection());
    program->SetUniform1f("uStereomonic", chart->mechanics().perspectiveBlend());
    Matrix3 m;
    body->getOrientation(&m);
    // fillVertexBuffer applies this same matrix row by row to bring directions into the body's
    // frame. It is passed with false and the chart matrix with true, so the two flags are not
    // interchangeable.
    program->SetUniformMatrix3("uPlanetMatrix", &m.m[0][0], false);
    program->SetUniformMatrix3("uChartMatrix", &chart->mechanics().viewMatrix().m[0][0], true);
    GLMatrix4 modelView, projection, mvp;
    GetBasicLightingMatrices(&modelView, &projection);
    GLMatrix4Multiply(&mvp, projection, modelView);
    program->SetUniformMatrix4("uMVPMatrix", mvp, false);
    double u[3];
    body->getPosition(u);
    const double d = body->getDistance();
    const double viewer[3] = {u[0] * d, u[1] * d, u[2] * d};
    program->SetUniform3dv("uViewerPlanetVec", viewer);
    double h[3];
    body->getHeliocentricPosition(h);
    const double n = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    // The Sun lies opposite the heliocentric position: (3,0,4) gives (-0.6,0,-0.8). A zero length
    // yields a zero vector instead of NaN.
    const double toSun[3] = {n > 0 ? -h[0] / n : 0, n > 0 ? -h[1] / n : 0, n > 0 ? -h[2] / n : 0};
    program->SetUniform3dv("uPlanetSunVecNormalized", toSun);
}

// The caller must have the renderer's buffer bound and must unmap it before drawing. The capacity
// only grows and counts vertices, not bytes, so one renderer has to keep to one vertexBytes.
// Returns null when there is no room at all or the mapping fails.
float* MapVertices(CPlanetBaseRenderer* renderer, uint32_t needed, uint32_t vertexBytes)
{
    if (needed > renderer->vertexCapacity) {
        renderer->vertexCapacity = needed;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(needed) * vertexBytes, nullptr, GL_DYNAMIC_DRAW);
        FrameFingerprint::noteContentChange();
    }
    if (renderer->vertexCapacity == 0) return nullptr;
    return static_cast<float*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(renderer->vertexCapacity) * vertexBytes,
                                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

// With the depth test off, back-face culling alone hides the far side of the globe, so the winding
// must be right.
void BeginSphereState(CSkyChart* chart)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A mirrored display turns the globe's winding around.
    glFrontFace(chart->mechanics().getScaleX() * chart->mechanics().getScaleY() < 0 ? GL_CW : GL_CCW);
}

// Restores culling and winding only; the depth, scissor and stencil tests stay off.
void EndSphereState()
{
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

}  // namespace planetrender

CPlanetRenderer::CPlanetRenderer()
{
    atmosphereRenderer = new CAtmosphereRenderer();
    initShaders("Planet", "Planet");
    if (!vertexArray || !vertexBuffer || !vertexArray->Bind()) return;
    if (vertexBuffer->Bind()) {
        // A vertex is 20 bytes: three position floats, then two texture floats at offset 12. The
        // vertex array records the buffer bound during these calls, so the buffer can be unbound
        // afterwards.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
        vertexBuffer->Unbind();
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
    }
    vertexArray->Unbind();
}

CPlanetRenderer::~CPlanetRenderer() { delete atmosphereRenderer; }

// Writes 30 floats as triangles a-b-c and c-d-a. The corners must run around the quad in order, or
// culling drops a triangle.
void CPlanetRenderer::addQuad(float* out, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                              const MeshVertex& d)
{
    const MeshVertex* corners[6] = {&a, &b, &c, &c, &d, &a};
    for (const MeshVertex* v : corners) {
        *out++ = float(v->position.x);
        *out++ = float(v->position.y);
        *out++ = float(v->position.z);
        *out++ = v->s;
        *out++ = v->t;
    }
}

void CPlanetRenderer::fillVertexBuffer(const MeshGrid* mesh, CPlanet* body)
{
    double u[3];
    body->getPosition(u);
    Matrix3 m;
    body->getOrientation(&m);
    const Vector3 v = {-u[0], -u[1], -u[2]};
    const double x = m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z;
    const double y = m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z;
    const double z = m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z;
    const double r = body->getDiameter() / 2.0 * planetrender::kKilometresToAU;
    const SpherePatch p =
        VisibleSpherePatch(x, y, z, VisibleCapAngle(r, body->getDistance()), mesh->columns, mesh->rows);
    // Six vertices per cell: the 26 by 26 cells of a patch with rows 5 to 31 and columns 23 to 49
    // need 4056.
    const uint32_t needed = 6u * uint32_t(p.lastColumn - p.firstColumn) * uint32_t(p.lastRow - p.firstRow);
    float* out = planetrender::MapVertices(this, needed, 20);
    if (!out) return;
    vertexCount = 0;
    ForEachPatchQuad(mesh, p, [&](const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
        addQuad(out + vertexCount * 5, a, b, c, d);
        vertexCount += 6;
    });
    // GL refuses to draw from a buffer that is still mapped this way.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    patch = p;
}

void CPlanetRenderer::setUniforms(CPlanet* body, CSkyChart* chart, GLuint dayTexture, GLuint nightTexture)
{
    // Planet numbers only: asteroid 3 and 9 are not the Earth and Neptune.
    const int number = CSkyObject::getType(body) == kTypePlanet ? body->getNumber() : -1;
    const bool earth = number == 3;
    program->SetUniform1f("uAmbientLightIntensity", 0.1f);
    program->SetUniform1f("uDiffuseLightIntensity", 0.8f);
    program->SetUniform1f("uSpecularLightIntensity", number == 3 ? 1.0f : number == 9 ? 0.5f : 0.2f);
    program->SetUniform1f("uSpecularShininess", number == 3 ? 80.0f : number == 9 ? 40.0f : 2.0f);
    planetrender::SetProjectionUniforms(program, body, chart);
    double u[3];
    body->getPosition(u);
    const double toViewer[3] = {-u[0], -u[1], -u[2]};
    program->SetUniform3dv("uPlanetViewerVecNormalized", toViewer);
    program->SetTexture("uPlanetTexture", 0, dayTexture);
    program->SetUniform1i("uPlanetTexture", 0);
    const float dimensions[2] = {1, 1};
    program->SetUniform2fv("uTextureDimensions", dimensions);
    program->SetUniform1i("uIsEarth", earth ? 1 : 0);
    if (earth && nightTexture) {
        program->SetTexture("uPlanetNightTexture", 1, nightTexture);
        program->SetUniform1i("uPlanetNightTexture", 1);
        // Unit 0 is made active again so that later texture binds do not land on the night map's
        // unit.
        glActiveTexture(GL_TEXTURE0);
    }
}

void CPlanetRenderer::render(CPlanet* body, CSkyChart* chart, const MeshGrid* mesh, GLuint dayTexture,
                             GLuint nightTexture, GLuint atmosphereTexture)
{
    // A grid needs two points each way to form a single cell.
    if (!body || !chart || !mesh || mesh->columns < 2 || mesh->rows < 2) return;
    if (!beginRender()) return;
    fillVertexBuffer(mesh, body);
    planetrender::BeginSphereState(chart);
    glDisable(GL_BLEND);
    setUniforms(body, chart, dayTexture, nightTexture);
    FrameFingerprint::noteDraw(GL_TRIANGLES, 0, GLsizei(vertexCount));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertexCount));
    planetrender::EndSphereState();
    endRender();
    // Drawn after the globe because, without a depth test, draw order decides what lies on top. It
    // also relies on the patch set by the fill above.
    if (chart->document().showPlanetAtmospheres == 1 && body->hasAtmosphere() && atmosphereTexture)
        atmosphereRenderer->render(body, chart, mesh, patch, atmosphereTexture);
}
