// The scenario's rule transition: a layer appears where its rule picture's
// alpha lies above a threshold that falls as the layer's alpha rises, with
// an edge "Smooth" wide (at least 0.01). The scene drawing sets the layer's
// picture, the rule picture and the size of the render target by name.
effect 1
parameter float Smooth = 0.1
parameter float2 ScreenSize = 1280, 720
parameter texture LayerTexture
parameter texture RuleTexture

technique universal
pass P0
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler 0 MinFilter Linear
sampler 0 MagFilter Linear
sampler 1 AddressU Clamp
sampler 1 AddressV Clamp
sampler 1 MinFilter Linear
sampler 1 MagFilter Linear
vertex <<END
#version 330 core
uniform vec2 ScreenSize;
out vec2 uv0;
out vec2 uv1;
out vec4 tint;
void main() {
    // Pre-transformed vertices: screen pixels to clip space.
    vec4 c = vec4(a_position.x / ScreenSize.x * 2.0 - 1.0,
                  1.0 - a_position.y / ScreenSize.y * 2.0, a_position.z, 1.0);
    gl_Position = SolvenkClip(c);
    uv0 = a_tex0.xy;
    uv1 = a_tex1.xy;
    tint = a_diffuse;
}
END
fragment <<END
#version 330 core
uniform sampler2D LayerTexture;
uniform sampler2D RuleTexture;
uniform float Smooth;
in vec2 uv0;
in vec2 uv1;
in vec4 tint;
out vec4 colour;
void main() {
    vec4 picture = texture(LayerTexture, uv0);
    float edge = clamp(Smooth, 0.01, 1.0);
    float rule = texture(RuleTexture, uv1).a;
    float shown = clamp((rule - 1.0 + tint.a * (1.0 + edge)) / edge, 0.0, 1.0);
    colour = vec4(picture.rgb * tint.rgb, picture.a * shown);
}
END
