// The lighting program's flat case, fragment side: the vertex colour, multiplied by the texture
// when u_UseTexture is set (the same arithmetic as the lighting program with no light and no
// material, so the pixels come out the same).

precision mediump float;

uniform int u_UseTexture;
uniform sampler2D texture;

varying vec4 v_Color;
varying vec2 v_TexCoord;

void main()
{
    vec4 color = v_Color;
    if (u_UseTexture != 0)
        color *= texture2D(texture, v_TexCoord);
    gl_FragColor = color;
}
