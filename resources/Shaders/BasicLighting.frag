// The chart's lighting program, fragment side. The base colour is the vertex colour, or the
// material's diffuse colour when u_UseMaterial is set; a texture, when u_UseTexture is set,
// multiplies it (white glyphs with premultiplied alpha take the current colour this way). When
// u_LightDir is not zero it points towards the light in eye space and the colour is lit by the
// cosine of the angle to the surface normal (no light on the far side), plus the material's
// ambient and specular parts for materials.

precision mediump float;

uniform vec3 u_LightDir;
uniform int u_UseTexture;
uniform int u_UseMaterial;
uniform sampler2D texture;

varying vec4 v_Color;
varying vec2 v_TexCoord;
varying vec3 v_Normal;
varying vec4 v_Ambient;
varying vec4 v_Diffuse;
varying vec4 v_Specular;
varying float v_Shininess;

void main()
{
    vec4 color = u_UseMaterial != 0 ? v_Diffuse : v_Color;
    float lightLength = length(u_LightDir);
    if (lightLength > 0.0) {
        vec3 light = u_LightDir / lightLength;
        float normalLength = length(v_Normal);
        float diffuse = 1.0;
        float specular = 0.0;
        if (normalLength > 0.0) {
            vec3 normal = v_Normal / normalLength;
            diffuse = max(dot(normal, light), 0.0);
            if (u_UseMaterial != 0 && diffuse > 0.0) {
                vec3 halfway = normalize(light + vec3(0.0, 0.0, 1.0));
                specular = pow(max(dot(normal, halfway), 0.0), max(v_Shininess, 1.0));
            }
        }
        if (u_UseMaterial != 0)
            color = vec4(v_Ambient.rgb + v_Diffuse.rgb * diffuse + v_Specular.rgb * specular,
                         v_Diffuse.a);
        else
            color = vec4(color.rgb * diffuse, color.a);
    }
    if (u_UseTexture != 0)
        color *= texture2D(texture, v_TexCoord);
    gl_FragColor = color;
}
