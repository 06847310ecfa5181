/*
 * Obtains a renderer's program, vertex array and vertex buffer by name and brackets its drawing
 * with them. initShaders has to run before the first isSupported, because that answer is kept even
 * when it is false. A true beginRender takes GL over from the shared lighting program, and
 * endRender gives it back.
 */
#include "CRenderer.h"

#include "BasicLighting.h"
#include "TGLSLObjectFactory.h"
#include "TGLSLProgramFactory.h"
#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

#include <cmath>

void CRenderer::initShaders(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + (BasicLightingUsesGLSL3() ? "v300es" : "v100es") + "/" + name;
    program = TGLSLProgramFactory::Instance().CreateProgram(path.c_str(), nullptr, path.c_str());
    TGLSLObjectFactory& objects = TGLSLObjectFactory::Instance();
    vertexArray = dynamic_cast<TGLSLVertexArrayObject*>(objects.GetVertexArrayObject("VAO" + name));
    vertexBuffer = dynamic_cast<TGLSLVertexBufferObject*>(objects.GetVertexBufferObject("VBO" + name, GL_ARRAY_BUFFER));
}

bool CRenderer::isSupported()
{
    if (supportTested) return supported;
    supportTested = true;
    supported = false;
    if (!vertexArray || !vertexBuffer || !program || !program->IsUsable()) return supported;
    GLint range[2] = {0, 0};
    GLint precision = 0;
    // The precision is a base-2 logarithm: 14 passes, as log10(2^-14) is about -4.2 and floors to
    // -5, while 13 gives about -3.9, floors to -4 and fails.
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    // At least five decimal digits: 2^-p of 1e-5 or finer.
    supported = std::fabs(std::floor(std::log10(std::pow(2.0, -precision)))) >= 5.0;
    return supported;
}

bool CRenderer::beginRender()
{
    if (!isSupported()) return false;
    TGLSLProgram* lighting = BasicLightingProgram();
    if (lighting) {
        lighting->Unuse();
        lighting->DisableAllAttribs();
    }
    // Returns false in every case, so a failed bind can leave through it with a usable lighting
    // program current again.
    auto restoreLighting = [lighting] {
        if (lighting && lighting->IsUsable()) lighting->Use();
        return false;
    };
    if (!vertexArray->Bind()) return restoreLighting();
    if (!vertexBuffer->Bind()) {
        vertexArray->Unbind();
        return restoreLighting();
    }
    program->Use();
    return true;
}

void CRenderer::endRender()
{
    if (program) program->Unuse();
    if (vertexBuffer) vertexBuffer->Unbind();
    if (vertexArray) vertexArray->Unbind();
    TGLSLProgram* lighting = BasicLightingProgram();
    if (lighting && lighting->IsUsable()) lighting->Use();
}
