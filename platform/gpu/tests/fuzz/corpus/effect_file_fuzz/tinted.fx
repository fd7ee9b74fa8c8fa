effect 1
// A tinted draw.
parameter float4x4 mWVP
parameter float4 tint = 1, 0.5, 0.25, 1
parameter texture base
shader vs <<END
#version 330 core
uniform mat4 mWVP;
void main() { gl_Position = SolvenkClip(mWVP * vec4(a_position.xyz, 1.0)); }
END
technique Tinted
pass P0
state AlphaBlendEnable true
state SrcBlend SrcAlpha
state DestBlend InvSrcAlpha
sampler 0 MinFilter Linear
sampler 15 AddressU Clamp
vertex use vs
fragment <<END
#version 330 core
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
END
