// The field's glare composite. Pass P0 draws it in one pass: the scene
// dimmed to 217/255, the copies' sum added and held at white (Summed = 1),
// then the scene laid over at Overlay (0 to 1). Pass Sum adds up Copies
// copies of the glare, each at its place and times Grey, held at white. Each
// step is rounded to a byte as the blended draws it stands for round it on
// an 8-bit target. The drawing passes pre-transformed vertices in pixels of
// the viewport, the viewport's size and the pictures by name.
effect 1
variant Summed = 1
variant Copies = 8
parameter float Overlay = 0
parameter float2 ScreenSize = 1280, 720
parameter texture SceneTexture
parameter texture SumTexture
parameter texture GlareTexture
parameter float Grey = 0
parameter float4 CopyPlaces[8]

technique universal
pass P0
state AlphaBlendEnable false
state AlphaTestEnable false
state ZEnable false
state ZWriteEnable false
sampler 0 AddressU Clamp
sampler 0 AddressV Clamp
sampler 0 MinFilter Point
sampler 0 MagFilter Point
sampler 1 AddressU Clamp
sampler 1 AddressV Clamp
sampler 1 MinFilter Linear
sampler 1 MagFilter Linear
vertex <<END
#version 330 core
uniform vec2 ScreenSize;
out vec2 uv0;
out vec2 uv1;
void main() {
    vec4 c = vec4(a_position.x / ScreenSize.x * 2.0 - 1.0,
                  1.0 - a_position.y / ScreenSize.y * 2.0, 0.0, 1.0);
    gl_Position = SolvenkClip(c);
    uv0 = a_tex0.xy;
    uv1 = a_tex1.xy;
}
END
fragment <<END
#version 330 core
uniform sampler2D SceneTexture;
uniform sampler2D SumTexture;
uniform float Overlay;
in vec2 uv0;
in vec2 uv1;
out vec4 colour;
// To the nearest byte, as a draw writes it; times the reciprocal, which
// gives the same byte and which a CPU renderer works out far faster than a
// quotient.
vec4 Byte(vec4 c) {
    return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}
void main() {
    vec4 scene = texture(SceneTexture, uv0);
    vec4 c = Byte(scene * vec4(vec3(217.0 / 255.0), 1.0));
#if Summed
    c = min(c + Byte(texture(SumTexture, uv1)), 1.0);
#endif
    // The overlay's factor is its opacity times the scene's alpha, a byte;
    // its two terms are rounded apart, as a blend rounds them.
    float k = Byte(vec4(Overlay * scene.a)).a;
    colour = Byte(vec4(scene.rgb, k) * k) + Byte(c * (1.0 - k));
}
END

pass Sum
state AlphaTestEnable false
state ZEnable false
state ZWriteEnable false
// The copies are magnified linearly: a point-sampled copy would show the
// glare's texels as blocks.
sampler 0 AddressU Clamp
sampler 0 AddressV Clamp
sampler 0 MinFilter Linear
sampler 0 MagFilter Linear
vertex <<END
#version 330 core
uniform vec2 ScreenSize;
void main() {
    vec4 c = vec4(a_position.x / ScreenSize.x * 2.0 - 1.0,
                  1.0 - a_position.y / ScreenSize.y * 2.0, 0.0, 1.0);
    gl_Position = SolvenkClip(c);
}
END
fragment <<END
#version 330 core
uniform sampler2D GlareTexture;
uniform float Grey;
// A copy's place: the scale (xy) and offset (zw) that take a pixel's window
// coordinates to the copy's coordinates in the glare.
uniform vec4 CopyPlaces[8];
out vec4 colour;
vec4 Byte(vec4 c) {
    return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}
void main() {
    vec4 grey = vec4(vec3(Grey), 1.0);
    vec4 sum = vec4(0.0);
    // A count known when compiled: the loop is unrolled.
    for (int i = 0; i < Copies; ++i) {
        vec2 at = gl_FragCoord.xy * CopyPlaces[i].xy + CopyPlaces[i].zw;
        sum += Byte(texture(GlareTexture, at) * grey);
    }
    colour = min(sum, 1.0);
}
END
