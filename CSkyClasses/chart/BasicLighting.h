// The chart's shared "BasicLighting" program, current for all flat drawing, with the last
// matrices given to it. Attributes "a_Position", "a_Color", "a_TexCoord" (and for lit models
// "a_Normal" and the material attributes); uniforms "u_MVMatrix", "u_MVPMatrix", "u_LightDir",
// "u_UseTexture", "u_UseMaterial"; sampler "texture".
#pragma once

#include "GLMatrix4.h"

#include <GLES3/gl3.h>

class TGLSLProgram;

// Sets the shader folder and the shading-language flag (GLSL ES 3.00 for the body renderers),
// loads BasicLighting.vert and BasicLighting.frag from the folder and makes the program current.
// Returns the program's GL name, 0 when none was made.
GLuint InitBasicLightingProgram(const char* shaderFolder, bool glsl3);
// The lighting program of the current GL context; null before InitBasicLightingProgram in it.
TGLSLProgram* BasicLightingProgram();
// Forgets the current context's lighting program and deletes every program, vertex array and
// buffer the factories made in that context (before the context goes away; a later context may
// reuse their handles).
void ReleaseGLObjectsOfCurrentContext();
// True when the body renderers' shaders are taken from the "v300es" folders.
bool BasicLightingUsesGLSL3();

// Keeps copies of both matrices and sets "u_MVMatrix" and "u_MVPMatrix" (projection x model-view).
void SetBasicLightingMatrices(const GLMatrix4& modelView, const GLMatrix4& projection);
// The matrices, then no light direction, no texture and no material.
void SetBasicLightingTransforms(const GLMatrix4& modelView, const GLMatrix4& projection);
// Draws like glDrawArrays with the lighting program current. While it has no light and no
// material, the draw goes through the program's flat twin (FlatDrawing.vert/.frag, made beside
// it), which gives the same pixels at a fraction of the cost per pixel; the lighting program is
// current again afterwards.
void DrawBasicLightingArrays(GLenum mode, GLint first, GLsizei count);
// The copies kept by the last SetBasicLightingMatrices.
void GetBasicLightingMatrices(GLMatrix4* modelView, GLMatrix4* projection);
