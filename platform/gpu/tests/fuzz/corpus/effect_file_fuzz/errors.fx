effect 1
parameter float4 v = 1, 2, 3, 4, 5
parameter texture t = 1
parameter float a[0]
parameter float a
parameter float a
technique T
pass P
state Unknown 1
sampler 99 MinFilter Linear
vertex <<END
void main() {}
