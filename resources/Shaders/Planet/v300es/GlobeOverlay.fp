#version 300 es
// KML overlay geometry painted in one colour (with its alpha).
precision mediump float;

uniform vec4 vColor;

out vec4 fragColor;

void main()
{
    fragColor = vColor;
}
