#version 300 es
// The atmosphere shell, fragment side. Beyond the globe's limb the shell is coloured from the
// atmosphere texture by height: u = 0 at the limb, 1 at the top of the atmosphere (the texture's
// alpha says how dense). Over the disc only a thin haze shows, growing toward the limb where
// the line of sight through the air is longest. The night side of the shell stays dark.
precision highp float;

uniform float uPlanetPixelRadius;
uniform float uAtmospherePixelRadius;
uniform vec2 uPixelCenter;
uniform vec3 uPlanetSunVecNormalized;
uniform sampler2D uAtmosphereTexture;

in vec3 vNormal;
in vec2 vScreen;
out vec4 fragColor;

void main()
{
    float r = distance(vScreen, uPixelCenter);
    float thickness = max(uAtmospherePixelRadius - uPlanetPixelRadius, 1.0e-3);
    float height = clamp((r - uPlanetPixelRadius) / thickness, 0.0, 1.0);
    float haze = 1.0;
    if (r < uPlanetPixelRadius) {
        float edge = r / max(uPlanetPixelRadius, 1.0e-3);
        haze = 0.35 * pow(edge, 6.0);
    }
    vec4 air = texture(uAtmosphereTexture, vec2(height, 0.5));
    float lit = smoothstep(-0.25, 0.2, dot(normalize(vNormal), uPlanetSunVecNormalized));
    fragColor = vec4(air.rgb, air.a * haze * lit);
}
