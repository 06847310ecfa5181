#version 300 es
// The glow: nothing over the disc, strongest at the limb and gone at 1.75 radii; its strength
// is the colour's alpha. It starts just inside the limb so that it meets the sphere's polygonal
// outline without a gap.
precision mediump float;

uniform vec4 vSunColor;

in vec2 vRadii;
out vec4 fragColor;

void main()
{
    float r = length(vRadii);
    float fall = 1.0 - smoothstep(1.0, 1.75, r);
    float glow = smoothstep(0.96, 1.0, r) * fall * fall;
    fragColor = vec4(vSunColor.rgb, vSunColor.a * glow);
}
