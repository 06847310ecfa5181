/*
 * Rebuilds the shell's triangles for each draw and blends them over what is already on screen. The
 * constructor records the vertex layout once in the vertex array; render then fills the buffer
 * from the patch, sets the uniforms and draws as many vertices as were written. The member
 * vertexCount links the filling to the draw, so the filling has to come first.
 */
#include "CAtmosphereRenderer.h"

#include "CPlanet.h"
#include "CSkyChart.h"
#include "FrameFingerprint.h"
#include "TGLSLProgram.h"
#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

#include <cmath>

CAtmosphereRenderer::CAtmosphereRenderer()
{
    initShaders("Planet", "Atmosphere");
    if (!vertexArray || !vertexBuffer || !vertexArray->Bind()) return;
    if (vertexBuffer->Bind()) {
        // The vertex array remembers the buffer bound at this call, so the buffer can be unbound
        // right after it.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        vertexBuffer->Unbind();
        glEnableVertexAttribArray(0);
    }
    vertexArray->Unbind();
}

// Writes two triangles, a b c and c d a, as 18 floats. The shared corners are repeated because the
// draw uses no indices.
void CAtmosphereRenderer::addQuad(float* out, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                                  const MeshVertex& d, double scale)
{
    const MeshVertex* corners[6] = {&a, &b, &c, &c, &d, &a};
    for (const MeshVertex* v : corners) {
        *out++ = float(v->position.x * scale);
        *out++ = float(v->position.y * scale);
        *out++ = float(v->position.z * scale);
    }
}

void CAtmosphereRenderer::fillVertexBuffer(const MeshGrid* mesh, CPlanet* body, const SpherePatch& p, double height)
{
    const double radius = body->getDiameter() / 2.0;
    // Height and radius are both in kilometres: 60 over 6000 scales the mesh by 1.01. A body
    // without a radius keeps the mesh as it is.
    const double scale = radius > 0 ? 1.0 + height / radius : 1.0;
    // Six vertices for each cell: 4 columns by 3 rows need 72.
    const uint32_t needed = 6u * uint32_t(p.lastColumn - p.firstColumn) * uint32_t(p.lastRow - p.firstRow);
    float* out = planetrender::MapVertices(this, needed, 12);
    if (!out) return;
    vertexCount = 0;
    ForEachPatchQuad(mesh, p, [&](const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
        addQuad(out + vertexCount * 3, a, b, c, d, scale);
        vertexCount += 6;
    });
    // Acts on the bound array buffer, so the binding must last from the mapping to this call; GL
    // cannot draw from a buffer that is still mapped.
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

void CAtmosphereRenderer::setUniforms(CPlanet* body, CSkyChart* chart, GLuint atmosphereTexture, double height)
{
    planetrender::SetProjectionUniforms(program, body, chart);
    const double r = body->getDiameter() / 2.0 * planetrender::kKilometresToAU;
    const double d = body->getDistance();
    const double top = r + height * planetrender::kKilometresToAU;
    // The angular radius of a sphere is asin(r / d), so r / d = 0.5 gives 30 degrees. The ratio is
    // capped at 1 for an observer inside the sphere, where asin has no value.
    program->SetUniform1f("uPlanetPixelRadius",
                          chart->mechanics().angleToScreenDistance(std::asin(std::fmin(1.0, r / d))));
    program->SetUniform1f("uAtmospherePixelRadius",
                          chart->mechanics().angleToScreenDistance(std::asin(std::fmin(1.0, top / d))));
    double u[3];
    body->getPosition(u);
    // The projection takes directions: the unit vector toward the body's centre.
    const Vector3 toBody = {u[0], u[1], u[2]};
    float centre[2] = {0, 0}, depth = 0;
    // The depth is required by the call but not used.
    chart->mechanics().projectWithDepth(&toBody, &centre[0], &centre[1], &depth);
    program->SetUniform2fv("uPixelCenter", centre);
    program->SetTexture("uAtmosphereTexture", 0, atmosphereTexture);
    program->SetUniform1i("uAtmosphereTexture", 0);
}

void CAtmosphereRenderer::render(CPlanet* body, CSkyChart* chart, const MeshGrid* mesh, const SpherePatch& patch,
                                 GLuint atmosphereTexture)
{
    if (!beginRender()) return;
    const double height = body->getAtmosphereHeight(1.0);
    fillVertexBuffer(mesh, body, patch, height);
    planetrender::BeginSphereState(chart);
    glEnable(GL_BLEND);
    // Ordinary alpha blending lets the globe show through the shell; it is switched off again
    // after the draw.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setUniforms(body, chart, atmosphereTexture, height);
    FrameFingerprint::noteDraw(GL_TRIANGLES, 0, GLsizei(vertexCount));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertexCount));
    glDisable(GL_BLEND);
    planetrender::EndSphereState();
    endRender();
}
