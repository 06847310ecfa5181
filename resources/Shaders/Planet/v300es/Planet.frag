#version 300 es
// The lit globe, fragment side: the day texture under ambient, diffuse and specular light from
// the Sun as the viewer sees it; on the Earth the night texture's city lights show where the
// Sun is down, fading in across the terminator.
precision highp float;

uniform float uAmbientLightIntensity;
uniform float uDiffuseLightIntensity;
uniform float uSpecularLightIntensity;
uniform float uSpecularShininess;
uniform vec3 uPlanetViewerVecNormalized;
uniform vec3 uPlanetSunVecNormalized;
uniform sampler2D uPlanetTexture;
uniform vec2 uTextureDimensions;
uniform int uIsEarth;
uniform sampler2D uPlanetNightTexture;

in vec3 vNormal;
in vec2 vTexCoord;
out vec4 fragColor;

void main()
{
    vec3 normal = normalize(vNormal);
    vec3 light = uPlanetSunVecNormalized;
    float cosine = dot(normal, light);
    float diffuse = max(cosine, 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 halfway = normalize(light + uPlanetViewerVecNormalized);
        specular = pow(max(dot(normal, halfway), 0.0), uSpecularShininess);
    }
    vec2 uv = vTexCoord * uTextureDimensions;
    vec3 day = texture(uPlanetTexture, uv).rgb;
    vec3 color = day * (uAmbientLightIntensity + uDiffuseLightIntensity * diffuse) +
                 vec3(uSpecularLightIntensity * specular * diffuse);
    if (uIsEarth == 1) {
        float night = 1.0 - smoothstep(-0.1, 0.1, cosine);
        color += texture(uPlanetNightTexture, uv).rgb * night;
    }
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
