// The lighting program's flat case on its own: positions through u_MVPMatrix, colour from a_Color,
// optionally a texture. It draws the chart's unlit pixels (fills, lines, sprites, glyphs, images)
// with two varyings instead of the lighting program's seven, which on a software rasteriser is
// most of a pixel's cost. Its attributes take the lighting program's locations, so that the
// vertex state set up for the one serves the other. GLSL ES 1.00.

attribute vec4 a_Position;
attribute vec4 a_Color;
attribute vec2 a_TexCoord;

uniform mat4 u_MVPMatrix;

varying vec4 v_Color;
varying vec2 v_TexCoord;

void main()
{
    v_Color = a_Color;
    v_TexCoord = a_TexCoord;
    gl_Position = u_MVPMatrix * a_Position;
}
