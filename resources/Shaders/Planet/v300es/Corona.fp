#version 300 es
// The corona, added to what is drawn: the corona picture at the strength |eclipseTime| (rising
// toward totality, full during it, falling after it). Near totality the last (or first) light of
// the photosphere flares as a bright point on the limb at travelDir (the direction from the Moon
// toward the Sun), fading as the eclipse becomes total.
precision mediump float;

uniform sampler2D coronaTexture;
uniform vec2 travelDir;
uniform float eclipseTime;

in vec2 vTexCoord;
in vec2 vRadii;
out vec4 fragColor;

void main()
{
    float strength = abs(eclipseTime);
    vec3 corona = texture(coronaTexture, vTexCoord).rgb * strength;
    vec2 limbPoint = travelDir;
    float flare = (1.0 - strength) * exp(-dot(vRadii - limbPoint, vRadii - limbPoint) * 12.0);
    fragColor = vec4(corona + vec3(1.0, 0.97, 0.9) * flare, 1.0);
}
