#version 300 es
// The texture as it is; the blending set by the caller decides what it does to the picture
// (multiplies it for shadows, adds to it for the beads).
precision mediump float;

uniform sampler2D decalTexture;

in vec2 vTexCoord;
out vec4 fragColor;

void main()
{
    fragColor = texture(decalTexture, vTexCoord);
}
