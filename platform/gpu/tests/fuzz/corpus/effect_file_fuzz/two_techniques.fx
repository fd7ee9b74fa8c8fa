effect 1
parameter float4x4 bones[4]
parameter float3x3 normal
parameter int mode = 2
parameter bool lit = 1
parameter float2 offset = 0.5, -0.5
parameter float3 light = 0, 1, 0
parameter float alpha
shader vs <<V
void main() {}
V
shader fs <<F
void main() {}
F
technique First
pass A
state CullMode None
state ZEnable 0x1
vertex use vs
fragment use fs
pass B
state FillMode Wireframe
sampler 1 MagFilter Point
sampler 2 MipFilter NoFilter
vertex use vs
fragment use fs
technique second
pass only
vertex <<X
void main() {}
X
fragment <<Y
void main() {}
Y
