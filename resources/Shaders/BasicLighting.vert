// The chart's lighting program: flat drawing in screen pixels (positions through u_MVPMatrix,
// colour from a_Color, optionally a texture) and lit 3-D models (normals through u_MVMatrix,
// material colours as constant attributes). GLSL ES 1.00, so that it runs on OpenGL ES 2 and 3.

attribute vec4 a_Position;
attribute vec4 a_Color;
attribute vec2 a_TexCoord;
attribute vec3 a_Normal;
attribute vec4 a_materialAmbient;
attribute vec4 a_materialDiffuse;
attribute vec4 a_materialSpecular;
attribute float a_materialShininess;

uniform mat4 u_MVMatrix;
uniform mat4 u_MVPMatrix;

varying vec4 v_Color;
varying vec2 v_TexCoord;
varying vec3 v_Normal;
varying vec4 v_Ambient;
varying vec4 v_Diffuse;
varying vec4 v_Specular;
varying float v_Shininess;

void main()
{
    v_Color = a_Color;
    v_TexCoord = a_TexCoord;
    v_Normal = mat3(u_MVMatrix[0].xyz, u_MVMatrix[1].xyz, u_MVMatrix[2].xyz) * a_Normal;
    v_Ambient = a_materialAmbient;
    v_Diffuse = a_materialDiffuse;
    v_Specular = a_materialSpecular;
    v_Shininess = a_materialShininess;
    gl_Position = u_MVPMatrix * a_Position;
}
