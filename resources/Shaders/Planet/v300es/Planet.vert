#version 300 es
// The lit globe, vertex side: the body-frame vertex projected with the chart's projection; the
// surface normal in J2000 for the fragment's lighting.
precision highp float;

#include "ChartProjection.glsl"

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;

out vec3 vNormal;
out vec2 vTexCoord;

void main()
{
    vNormal = uPlanetMatrix * aPosition;
    vTexCoord = aTexCoord;
    gl_Position = uMVPMatrix * vec4(ChartScreenPoint(aPosition), 0.0, 1.0);
}
