#version 300 es
// The atmosphere shell, vertex side: the lifted body-frame vertex projected with the chart's
// projection; its screen point and J2000 normal go to the fragment.
precision highp float;

#include "ChartProjection.glsl"

layout(location = 0) in vec3 aPosition;

out vec3 vNormal;
out vec2 vScreen;

void main()
{
    vNormal = uPlanetMatrix * aPosition;
    vScreen = ChartScreenPoint(aPosition);
    gl_Position = uMVPMatrix * vec4(vScreen, 0.0, 1.0);
}
