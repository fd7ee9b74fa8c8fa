// The field's shadow map. Pass 0 draws the shadow casters' depth as seen
// from the light into the map; pass 1 draws the shadow receivers over the
// frame, multiplying what is there by the light that reaches them.
// "CutOut" is a variant: the drawing code sets it to 0 for a picture without
// cut-out texels, whose programs then discard nothing, so that a CPU renderer
// can test depth before shading.
// A pass's n-th sampler is the n-th texture its program reads: the receiver
// reads the map first, so that the map keeps sampler 0's states (the
// nearest texel, held at the edges) whether or not the picture is read.
effect 1
variant CutOut = 1
parameter float4x4 mP
parameter float4x4 mLVP
parameter float4x4 mWV
parameter float4x4 mWVP
parameter float4x4 mTex0
parameter texture ShadowTex
parameter texture SceneTex
parameter float TexSize = 1024
parameter float Bias = 0.01
parameter float LightAmbient = 0.3

technique RenderShadowScene
pass Caster
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
vertex <<END
#version 330 core
uniform mat4 mWVP;
uniform mat4 mTex0;
out vec2 uv;
void main() {
    uv = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    gl_Position = SolvenkClip(mWVP * vec4(a_position.xyz, 1.0));
}
END
fragment <<END
#version 330 core
uniform sampler2D SceneTex;
in vec2 uv;
out vec4 colour;
void main() {
    // Cut-out texels cast no shadow (the alpha reference of 96).
    if (CutOut != 0 && texture(SceneTex, uv).a < 0.375) discard;
    colour = vec4(gl_FragCoord.z, gl_FragCoord.z, gl_FragCoord.z, 1.0);
}
END

pass Receiver
sampler 0 AddressU Clamp
sampler 0 AddressV Clamp
sampler 0 MinFilter Point
sampler 0 MagFilter Point
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
vertex <<END
#version 330 core
uniform mat4 mP;
uniform mat4 mWV;
uniform mat4 mLVP;
uniform mat4 mTex0;
out vec4 light_clip;
out vec2 uv;
void main() {
    light_clip = mLVP * vec4(a_position.xyz, 1.0);
    uv = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    gl_Position = SolvenkClip(mP * (mWV * vec4(a_position.xyz, 1.0)));
    // A hair nearer than the colour pass drew the same surface, so that
    // the depth test (less or equal) always lets the receiver through.
    gl_Position.z -= 0.0005 * gl_Position.w;
}
END
fragment <<END
#version 330 core
#extension GL_ARB_texture_gather : enable
uniform sampler2D SceneTex;
uniform sampler2D ShadowTex;
uniform float TexSize;
uniform float Bias;
uniform float LightAmbient;
in vec4 light_clip;
in vec2 uv;
out vec4 colour;
#ifndef GL_ARB_texture_gather
// 1 where the light reaches `depth` at the map's point `at`, else 0.
float Reaches(vec2 at, float depth) {
    return depth <= texture(ShadowTex, at).r ? 1.0 : 0.0;
}
#endif
void main() {
    if (CutOut != 0 && texture(SceneTex, uv).a < 0.375) discard;
    vec3 p = light_clip.xyz / light_clip.w;
    vec2 st = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    float lit = 1.0;
    if (st.x >= 0.0 && st.x <= 1.0 && st.y >= 0.0 && st.y <= 1.0 && p.z <= 1.0) {
        // Four neighbouring texels soften the shadow's edge: those half a
        // texel either way of the point, which one gather reads at once. The
        // bias is in twentieths of the light's depth range, so that the
        // environment's small values keep a surface from shadowing itself.
        float depth = p.z - Bias * 0.05;
#ifdef GL_ARB_texture_gather
        float sum = dot(vec4(lessThanEqual(vec4(depth), textureGather(ShadowTex, st))), vec4(1.0));
#else
        // Written out rather than looped: a CPU renderer may run a loop as
        // one, turn by turn, for every pixel.
        float half_texel = 0.5 / max(TexSize, 1.0);
        float sum = Reaches(st + vec2(-half_texel, -half_texel), depth) +
                    Reaches(st + vec2(half_texel, -half_texel), depth) +
                    Reaches(st + vec2(-half_texel, half_texel), depth) +
                    Reaches(st + vec2(half_texel, half_texel), depth);
#endif
        lit = mix(LightAmbient, 1.0, sum * 0.25);
    }
    colour = vec4(lit, lit, lit, 1.0);
}
END
