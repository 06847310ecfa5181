#include "BasicLighting.h"

#include "TGLSLObjectFactory.h"
#include "TGLSLProgramFactory.h"

#include <EGL/egl.h>

#include <map>

namespace {
// Each GL context has its own program; the last one looked up is kept at hand, as every flat
// draw asks for it.
std::map<const void*, TGLSLProgram*> gPrograms;
const void* gProgramContext = nullptr;
TGLSLProgram* gProgram = nullptr;
bool gGLSL3 = false;
GLMatrix4 gModelView = {};
GLMatrix4 gProjection = {};
}  // namespace

GLuint InitBasicLightingProgram(const char* shaderFolder, bool glsl3)
{
    gGLSL3 = glsl3;
    TGLSLProgramFactory& factory = TGLSLProgramFactory::Instance();
    factory.shaderFolder = shaderFolder ? shaderFolder : "";
    gProgramContext = eglGetCurrentContext();
    gProgram = factory.CreateProgram("BasicLighting", nullptr, "BasicLighting");
    gPrograms[gProgramContext] = gProgram;
    if (!gProgram) return 0;
    // A program that failed to link cannot be made current; the chart draws nothing flat then.
    if (gProgram->IsUsable()) gProgram->Use();
    return gProgram->handle;
}

TGLSLProgram* BasicLightingProgram()
{
    const void* context = eglGetCurrentContext();
    if (context != gProgramContext) {
        auto found = gPrograms.find(context);
        gProgram = found == gPrograms.end() ? nullptr : found->second;
        gProgramContext = context;
    }
    return gProgram;
}

void ReleaseGLObjectsOfCurrentContext()
{
    const void* context = eglGetCurrentContext();
    gPrograms.erase(context);
    if (gProgramContext == context) gProgram = nullptr;
    TGLSLProgramFactory::Instance().ReleaseCurrentContext();
    TGLSLObjectFactory::Instance().ReleaseCurrentContext();
}

bool BasicLightingUsesGLSL3() { return gGLSL3; }

void SetBasicLightingMatrices(const GLMatrix4& modelView, const GLMatrix4& projection)
{
    gModelView = modelView;
    gProjection = projection;
    if (!BasicLightingProgram()) return;
    GLMatrix4 modelViewProjection;
    GLMatrix4Multiply(&modelViewProjection, gProjection, gModelView);
    gProgram->SetUniformMatrix4("u_MVMatrix", gModelView, false);
    gProgram->SetUniformMatrix4("u_MVPMatrix", modelViewProjection, false);
}

void SetBasicLightingTransforms(const GLMatrix4& modelView, const GLMatrix4& projection)
{
    SetBasicLightingMatrices(modelView, projection);
    if (!BasicLightingProgram()) return;
    gProgram->SetUniform3f("u_LightDir", 0.0f, 0.0f, 0.0f);
    gProgram->SetUniform1i("u_UseTexture", 0);
    gProgram->SetUniform1i("u_UseMaterial", 0);
}

void GetBasicLightingMatrices(GLMatrix4* modelView, GLMatrix4* projection)
{
    if (modelView) *modelView = gModelView;
    if (projection) *projection = gProjection;
}
