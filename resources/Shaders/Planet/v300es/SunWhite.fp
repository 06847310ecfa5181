#version 300 es
// The Sun's sphere: the surface map tinted by the colour and darkened toward the limb with the
// linear law I = 1 - u (1 - mu), u = 0.6 for visible light, mu the cosine of the angle between
// the surface normal and the line of sight. The photosphere is opaque.
precision mediump float;

uniform sampler2D surfaceMap;
uniform vec4 vSunColor;

in vec2 vTexCoord;
in vec3 vEyeNormal;
out vec4 fragColor;

void main()
{
    float mu = abs(normalize(vEyeNormal).z);
    float limb = 1.0 - 0.6 * (1.0 - mu);
    vec3 surface = texture(surfaceMap, vTexCoord).rgb;
    fragColor = vec4(surface * vSunColor.rgb * limb, 1.0);
}
