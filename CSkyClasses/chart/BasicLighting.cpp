/*
 * Keeps one lighting program per GL context and draws unlit geometry through a simpler twin
 * program. InitBasicLightingProgram makes both for the current context; the setters write matrices
 * and switches to the lighting program, and DrawBasicLightingArrays reads them back from it to
 * decide whether the twin can stand in. The last context's programs are cached in globals, so code
 * must go through BasicLightingProgram before it uses gProgram or gFlat.
 */
#include "BasicLighting.h"

#include "FrameFingerprint.h"
#include "TGLSLObjectFactory.h"
#include "TGLSLProgramFactory.h"

#include <EGL/egl.h>

#include <cstring>
#include <map>
#include <string_view>

namespace {

// The flat twin of a context's lighting program and the uniform values last given to it.
struct FlatTwin {
    // Null when no twin could be made; draws then stay with the program that is current.
    TGLSLProgram* program = nullptr;
    // Zeros match what a freshly linked program holds, so the comparison before each upload is
    // right from the first draw.
    GLfloat mvp[16] = {};
    // -1 is no switch value or texture unit, so the first flat draw sends both.
    GLint useTexture = -1, sampler = -1;
};

// Each GL context has its own program; the last one looked up is kept at hand, as every flat
// draw asks for it.
std::map<const void*, TGLSLProgram*> gPrograms;
// gFlat points into this map, which is sound because a map's elements stay in place when others
// are added.
std::map<const void*, FlatTwin> gFlatTwins;
const void* gProgramContext = nullptr;
TGLSLProgram* gProgram = nullptr;
FlatTwin* gFlat = nullptr;
bool gGLSL3 = false;
// The matrices are shared by all contexts, unlike the programs.
GLMatrix4 gModelView = {};
GLMatrix4 gProjection = {};

// The flat program of the current context, linked with the lighting program's attribute
// locations; null when it is missing or its locations cannot be made to match.
TGLSLProgram* MakeFlatTwin(TGLSLProgram* lit)
{
    TGLSLProgram* flat = TGLSLProgramFactory::Instance().CreateProgram("FlatDrawing", nullptr, "FlatDrawing");
    if (!flat || !flat->IsUsable() || !lit || !lit->IsUsable()) return nullptr;
    static const char* const kShared[] = {"a_Position", "a_Color", "a_TexCoord"};
    // A bound location takes effect only at the next link, hence the Link call after this loop.
    for (const char* name : kShared) {
        auto found = lit->attributes.find(name);
        if (found != lit->attributes.end() && found->second >= 0)
            glBindAttribLocation(flat->handle, GLuint(found->second), name);
    }
    if (!flat->Link()) return nullptr;
    // Vertex arrays are set up for the lighting program's locations, so one differing location
    // would feed the twin wrong data.
    for (const auto& [name, location] : flat->attributes) {
        auto found = lit->attributes.find(name);
        if (found == lit->attributes.end() || found->second != location) return nullptr;
    }
    return flat;
}

// Reads the lighting program's flat state: true when it has no light and no material, with its
// texture switch, sampler unit and matrix.
bool ReadFlatState(TGLSLProgram* lit, GLint* useTexture, GLint* sampler, GLfloat* mvp)
{
    // -1 stands for a uniform the linked program does not have.
    auto location = [lit](std::string_view name) {
        auto found = lit->uniforms.find(name);
        return found == lit->uniforms.end() ? -1 : found->second;
    };
    const GLint light = location("u_LightDir"), material = location("u_UseMaterial");
    const GLint texture = location("u_UseTexture"), unit = location("texture"), matrix = location("u_MVPMatrix");
    // Without these two the twin could not be given the same picture.
    if (texture < 0 || matrix < 0) return false;
    // A program without a light uniform counts as unlit; otherwise all three components must be
    // zero.
    if (light >= 0) {
        GLfloat direction[3] = {};
        glGetUniformfv(lit->handle, light, direction);
        if (direction[0] != 0 || direction[1] != 0 || direction[2] != 0) return false;
    }
    if (material >= 0) {
        GLint on = 0;
        glGetUniformiv(lit->handle, material, &on);
        if (on != 0) return false;
    }
    glGetUniformiv(lit->handle, texture, useTexture);
    *sampler = 0;
    if (unit >= 0) glGetUniformiv(lit->handle, unit, sampler);
    glGetUniformfv(lit->handle, matrix, mvp);
    return true;
}

}  // namespace

GLuint InitBasicLightingProgram(const char* shaderFolder, bool glsl3)
{
    gGLSL3 = glsl3;
    TGLSLProgramFactory& factory = TGLSLProgramFactory::Instance();
    factory.shaderFolder = shaderFolder ? shaderFolder : "";
    gProgramContext = eglGetCurrentContext();
    gProgram = factory.CreateProgram("BasicLighting", nullptr, "BasicLighting");
    gPrograms[gProgramContext] = gProgram;
    // operator[] creates the entry on first use. Assigning a new FlatTwin also forgets the values
    // remembered for an earlier program, which the new one does not hold.
    gFlat = &gFlatTwins[gProgramContext];
    *gFlat = FlatTwin{MakeFlatTwin(gProgram)};
    if (!gProgram) return 0;
    // A program that failed to link cannot be made current; the chart draws nothing flat then.
    if (gProgram->IsUsable()) gProgram->Use();
    // The handle is returned even when the program is not usable.
    return gProgram->handle;
}

TGLSLProgram* BasicLightingProgram()
{
    const void* context = eglGetCurrentContext();
    // The maps are searched only after a context switch. A context without a program is remembered
    // too, with null pointers.
    if (context != gProgramContext) {
        // find, unlike operator[], adds no empty entry for an unknown context.
        auto found = gPrograms.find(context);
        gProgram = found == gPrograms.end() ? nullptr : found->second;
        auto twin = gFlatTwins.find(context);
        gFlat = twin == gFlatTwins.end() ? nullptr : &twin->second;
        gProgramContext = context;
    }
    return gProgram;
}

void ReleaseGLObjectsOfCurrentContext()
{
    // The context to be released must still be current, as it selects what is erased.
    const void* context = eglGetCurrentContext();
    gPrograms.erase(context);
    gFlatTwins.erase(context);
    // gFlat would otherwise point at the erased entry. gProgramContext stays, so lookups in this
    // context give null until InitBasicLightingProgram runs again.
    if (gProgramContext == context) {
        gProgram = nullptr;
        gFlat = nullptr;
    }
    TGLSLProgramFactory::Instance().ReleaseCurrentContext();
    TGLSLObjectFactory::Instance().ReleaseCurrentContext();
}

bool BasicLightingUsesGLSL3() { return gGLSL3; }

void SetBasicLightingMatrices(const GLMatrix4& modelView, const GLMatrix4& projection)
{
    // Stored before the program check, so GetBasicLightingMatrices returns them even when there is
    // no program.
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
    // No light and no material is the state ReadFlatState accepts, so draws after this call can
    // use the twin.
    gProgram->SetUniform3f("u_LightDir", 0.0f, 0.0f, 0.0f);
    gProgram->SetUniform1i("u_UseTexture", 0);
    gProgram->SetUniform1i("u_UseMaterial", 0);
}

void GetBasicLightingMatrices(GLMatrix4* modelView, GLMatrix4* projection)
{
    if (modelView) *modelView = gModelView;
    if (projection) *projection = gProjection;
}

void DrawBasicLightingArrays(GLenum mode, GLint first, GLsizei count)
{
    TGLSLProgram* lit = BasicLightingProgram();
    GLint current = 0;
    // Without a twin current stays 0, which selects the plain draw below and spares the query.
    if (lit && gFlat && gFlat->program) glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    GLint useTexture = 0, sampler = 0;
    GLfloat mvp[16];
    // The tests run in this order: a null lit leaves current at 0, so its handle is not read. A
    // draw made while another program is current stays with that program.
    if (current == 0 || GLuint(current) != lit->handle || !ReadFlatState(lit, &useTexture, &sampler, mvp)) {
        FrameFingerprint::noteDraw(mode, first, count);
        glDrawArrays(mode, first, count);
        return;
    }
    FlatTwin& flat = *gFlat;
    TGLSLProgram& program = *flat.program;
    // The matrix upload below acts on the current program, so the switch comes first.
    glUseProgram(program.handle);
    // A program keeps its uniforms between draws, so only changed values are sent.
    if (useTexture != flat.useTexture) {
        program.SetUniform1i("u_UseTexture", useTexture);
        flat.useTexture = useTexture;
    }
    if (sampler != flat.sampler) {
        program.SetUniform1i("texture", sampler);
        flat.sampler = sampler;
    }
    // Compares bytes, so 0 against -0 costs one needless upload and nothing more.
    if (std::memcmp(mvp, flat.mvp, sizeof mvp) != 0) {
        glUniformMatrix4fv(program.UniformLocation("u_MVPMatrix"), 1, GL_FALSE, mvp);
        std::memcpy(flat.mvp, mvp, sizeof mvp);
    }
    FrameFingerprint::noteDraw(mode, first, count);
    // The values are added for every flat draw, including those that were unchanged and not sent.
    if (FrameFingerprint::active()) {
        FrameFingerprint::addValue(useTexture);
        FrameFingerprint::addValue(sampler);
        FrameFingerprint::addValue(mvp);
    }
    glDrawArrays(mode, first, count);
    // Restores the lighting program, so that the next draw finds it current and can take the flat
    // path again.
    glUseProgram(lit->handle);
}
