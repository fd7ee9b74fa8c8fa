// The field's material shading. Every technique lights the subset per pixel
// in its own object space with the eight device lights ("LightObj", each
// Direct3D's light record of 26 words: type, diffuse, specular, ambient,
// position, direction, range, falloff, three attenuations, theta, phi; spot
// lights shine within their cones and range) and
// the device material ("Material": diffuse, ambient, specular, emissive,
// power), then fogs it. The techniques share one pair of programs; the
// drawing code sets "MapKind" to the technique's number:
//   0 DefaultMap     the picture, lit by the mesh normals
//   1 DefaultMap2    the picture twice, through the two scroll transforms
//   2 NormalMap      lit by the normal map
//   3 ParallaxMap    the same, the picture shifted by the map's height (alpha)
//   4 ReflectMap     normal-mapped, with the mirrored view or the cube map
//   5 WaterMap       water: the mirrored view, rippled by the normal map
//   6 UnderMap       water: the view below the surface, rippled
//   7 WaterUnderMap  water: both, by the viewing angle
// Effect programs replace the fixed stages, so the fog colour, the alpha
// test and whether lighting is on come as parameters as well; unlit, a
// subset shows its picture and vertex colours as they are.
// A light adds (diffuse x lambert x material diffuse + ambient x material
// ambient) x attenuation, and, where lambert is above 0 and the material's
// power is, specular x material specular x (n . half way)^power x
// attenuation; to the emissive colour plus the ambient light x material
// ambient. Lambert is n . the way to the light. A directional light's
// attenuation is 1 and its diffuse weighs theta x lambert + phi in place of
// lambert; a point's or spot's is 1 / (a0 + a1 d + a2 d^2) at distance d, and
// a spot's is also 0 past its range, 1 inside its inner cone (rho above
// cos(theta / 2), rho the cosine between its axis and the way from it), 0
// outside the outer one (rho at most cos(phi / 2)) and between them
// ((rho - outer) / (inner - outer))^falloff.
// The drawing code works out from the records, once per draw, what of that
// depends on a light alone, and hands the lights over kind by kind: first
// "DirectionalLights" directional ones, then "PointLights" points, then
// "SpotLights" spots, a light to a slot of these arrays:
//   LightPlace    the way to a directional light; a point's or spot's
//                 position, with a spot's range in w
//   LightAxis     the reverse of a spot's axis
//   LightCone     a spot's inner and outer cosines, 1 / their difference (at
//                 least 1e-6) and its falloff
//   LightFalloff  a point's or spot's three attenuations
//   LightDiffuse  diffuse x material diffuse (a directional light's x theta)
//   LightAmbient  ambient x material ambient (a directional light's plus
//                 diffuse x phi x material diffuse)
//   LightShine    specular x material specular
// and "LitBase", the emissive colour plus the ambient light x material
// ambient. "Specular" is 1 when the material's power is above 0 and a light
// has a specular colour.
// The switches (the map kind, the lights of each kind, specular light,
// lighting, the alpha test, the mirror and the cube map) are variants: the
// programs are compiled for each set of their values that draws, so that a
// program holds only its technique's code, runs each light's code written
// out for its kind, and discards no pixel without an alpha test (a CPU
// renderer would otherwise run every branch for every pixel, and could not
// test depth before shading).
effect 1
variant MapKind = 0
variant DirectionalLights = 0
variant PointLights = 0
variant SpotLights = 0
variant Specular = 0
variant Lighting = 1
variant AlphaFunc = 8
variant ReflectEnable = 0
variant CubeEnable = 0
parameter float4x4 mWV
parameter float4x4 mP
parameter float4x4 mTex0
parameter float4x4 mTex1
parameter float4 vEyePos
parameter float4 LightObj[52]
parameter float4 Material[5]
parameter float4 LightPlace[8]
parameter float4 LightAxis[8]
parameter float4 LightCone[8]
parameter float4 LightFalloff[8]
parameter float4 LightDiffuse[8]
parameter float4 LightAmbient[8]
parameter float4 LightShine[8]
parameter float4 LitBase
parameter float Power = 0
parameter float4 vFog
parameter float4 FogColor
parameter float AlphaRef = 0
parameter float WaterWave = 0.06
parameter float UnderWave = 0.02
parameter float Aspect = 1
parameter float HeightScale = 0.03
parameter texture DecaleTex
parameter texture NormalMap
parameter texture ReflectMap
parameter texture CubeMap
parameter texture UnderMap

shader field_vs <<END
#version 330 core
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mTex0;
uniform mat4 mTex1;
out vec3 v_position;
out vec3 v_normal;
out vec3 v_tangent;
out vec3 v_binormal;
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_colour;
out vec4 v_clip;
out float v_depth;
void main() {
    vec4 p = vec4(a_position.xyz, 1.0);
    v_position = p.xyz;
    v_normal = a_normal;
    v_tangent = a_tangent;
    v_binormal = a_binormal;
    v_uv0 = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_uv1 = (mTex1 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_colour = a_diffuse;
    vec4 view = mWV * p;
    v_depth = view.z;
    v_clip = mP * view;
    gl_Position = SolvenkClip(v_clip);
}
END

shader field_fs <<END
#version 330 core
uniform vec4 vEyePos;
uniform vec4 Material[5];
uniform vec4 LightPlace[8];
uniform vec4 LightAxis[8];
uniform vec4 LightCone[8];
uniform vec4 LightFalloff[8];
uniform vec4 LightDiffuse[8];
uniform vec4 LightAmbient[8];
uniform vec4 LightShine[8];
uniform vec4 LitBase;
uniform float Power;
uniform vec4 vFog;
uniform vec4 FogColor;
uniform float AlphaRef;
uniform float WaterWave;
uniform float UnderWave;
uniform float Aspect;
uniform float HeightScale;
uniform sampler2D DecaleTex;
uniform sampler2D NormalMap;
uniform sampler2D ReflectMap;
uniform samplerCube CubeMap;
uniform sampler2D UnderMap;
in vec3 v_position;
in vec3 v_normal;
in vec3 v_tangent;
in vec3 v_binormal;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_colour;
in vec4 v_clip;
in float v_depth;
out vec4 colour;

// Adds light i's share at the surface with normal n: its diffuse colour by
// lambert and its ambient colour, both by the attenuation, and its
// specular share where lambert is above 0.
void Add(int i, vec3 n, vec3 eye, vec3 to_light, float attenuation, inout vec3 lit,
         inout vec3 specular) {
    float lambert = max(dot(n, to_light), 0.0);
    lit += (LightDiffuse[i].rgb * lambert + LightAmbient[i].rgb) * attenuation;
    if (Specular != 0 && lambert > 0.0) {
        vec3 h = normalize(to_light + eye);
        specular += LightShine[i].rgb * pow(max(dot(n, h), 0.0), Power) * attenuation;
    }
}

void AddDirectional(int i, vec3 n, vec3 eye, inout vec3 lit, inout vec3 specular) {
    Add(i, n, eye, LightPlace[i].xyz, 1.0, lit, specular);
}

// The way from the surface to light i, its distance and the attenuation.
vec3 Toward(int i, out float distance, out float attenuation) {
    vec3 d = LightPlace[i].xyz - v_position;
    distance = length(d);
    vec3 k = LightFalloff[i].xyz;
    attenuation = 1.0 / max(k.x + k.y * distance + k.z * distance * distance, 1e-6);
    return d / max(distance, 1e-6);
}

void AddPoint(int i, vec3 n, vec3 eye, inout vec3 lit, inout vec3 specular) {
    float distance, attenuation;
    vec3 to_light = Toward(i, distance, attenuation);
    Add(i, n, eye, to_light, attenuation, lit, specular);
}

void AddSpot(int i, vec3 n, vec3 eye, inout vec3 lit, inout vec3 specular) {
    float distance, attenuation;
    vec3 to_light = Toward(i, distance, attenuation);
    vec4 cone = LightCone[i];
    float rho = dot(to_light, LightAxis[i].xyz);
    float share = rho > cone.x    ? 1.0
                  : rho <= cone.y ? 0.0
                                  : pow(clamp((rho - cone.y) * cone.z, 0.0, 1.0), cone.w);
    if (distance > LightPlace[i].w) share = 0.0;
    Add(i, n, eye, to_light, attenuation * share, lit, specular);
}

// Diffuse and specular light reaching the surface with normal n. Each
// light's code is written out for its slot: the variants leave out the
// slots no light takes.
vec3 Shade(vec3 n, vec3 eye, out vec3 specular) {
    specular = vec3(0.0);
    if (Lighting == 0) return vec3(1.0);
    vec3 lit = LitBase.rgb;
    if (DirectionalLights > 0) AddDirectional(0, n, eye, lit, specular);
    if (DirectionalLights > 1) AddDirectional(1, n, eye, lit, specular);
    if (DirectionalLights > 2) AddDirectional(2, n, eye, lit, specular);
    if (DirectionalLights > 3) AddDirectional(3, n, eye, lit, specular);
    if (DirectionalLights > 4) AddDirectional(4, n, eye, lit, specular);
    if (DirectionalLights > 5) AddDirectional(5, n, eye, lit, specular);
    if (DirectionalLights > 6) AddDirectional(6, n, eye, lit, specular);
    if (DirectionalLights > 7) AddDirectional(7, n, eye, lit, specular);
    const int points = DirectionalLights;
    if (PointLights > 0) AddPoint(points, n, eye, lit, specular);
    if (PointLights > 1) AddPoint(points + 1, n, eye, lit, specular);
    if (PointLights > 2) AddPoint(points + 2, n, eye, lit, specular);
    if (PointLights > 3) AddPoint(points + 3, n, eye, lit, specular);
    if (PointLights > 4) AddPoint(points + 4, n, eye, lit, specular);
    if (PointLights > 5) AddPoint(points + 5, n, eye, lit, specular);
    if (PointLights > 6) AddPoint(points + 6, n, eye, lit, specular);
    if (PointLights > 7) AddPoint(points + 7, n, eye, lit, specular);
    const int spots = DirectionalLights + PointLights;
    if (SpotLights > 0) AddSpot(spots, n, eye, lit, specular);
    if (SpotLights > 1) AddSpot(spots + 1, n, eye, lit, specular);
    if (SpotLights > 2) AddSpot(spots + 2, n, eye, lit, specular);
    if (SpotLights > 3) AddSpot(spots + 3, n, eye, lit, specular);
    if (SpotLights > 4) AddSpot(spots + 4, n, eye, lit, specular);
    if (SpotLights > 5) AddSpot(spots + 5, n, eye, lit, specular);
    if (SpotLights > 6) AddSpot(spots + 6, n, eye, lit, specular);
    if (SpotLights > 7) AddSpot(spots + 7, n, eye, lit, specular);
    return clamp(lit, 0.0, 1.0);
}

bool AlphaPasses(float a) {
    float v = floor(a * 255.0 + 0.5);
    if (AlphaFunc == 1) return false;
    if (AlphaFunc == 2) return v < AlphaRef;
    if (AlphaFunc == 3) return v == AlphaRef;
    if (AlphaFunc == 4) return v <= AlphaRef;
    if (AlphaFunc == 5) return v > AlphaRef;
    if (AlphaFunc == 6) return v != AlphaRef;
    if (AlphaFunc == 7) return v >= AlphaRef;
    return true;
}

void main() {
    vec3 eye = normalize(vEyePos.xyz - v_position);
    vec3 normal = normalize(v_normal);
    vec2 uv = v_uv0;
    bool mapped = MapKind >= 2;
    if (MapKind == 3) {
        // The picture's texels stand out by the map's height, seen at an angle.
        float height = texture(NormalMap, uv).a * HeightScale - HeightScale * 0.5;
        uv += height * vec2(dot(eye, normalize(v_binormal)), -dot(eye, normalize(v_tangent)));
    }
    vec3 bump = vec3(0.0, 0.0, 1.0);
    if (mapped) {
        bump = texture(NormalMap, uv).xyz * 2.0 - 1.0;
        normal = normalize(bump.x * v_binormal + bump.y * v_tangent + bump.z * v_normal);
    }
    vec4 picture = texture(DecaleTex, uv);
    vec4 base = picture * v_colour * vec4(1.0, 1.0, 1.0, Material[0].a);
    if (MapKind == 1) {
        vec4 second = texture(DecaleTex, v_uv1);
        base.rgb *= second.rgb;
        base.a = clamp(2.0 * clamp(2.0 * picture.a * v_colour.a, 0.0, 1.0) * second.a, 0.0, 1.0);
    }
    vec3 specular;
    vec3 lit = base.rgb * Shade(normal, eye, specular);
    vec4 result = vec4(lit, base.a);

    // Where the surface lies on the screen, rippled by the normal map.
    vec2 screen = vec2(v_clip.x / v_clip.w * 0.5 + 0.5, 0.5 - v_clip.y / v_clip.w * 0.5);
    vec2 ripple = bump.xy * vec2(1.0 / max(Aspect, 1e-3), 1.0);
    // Only the techniques that show the mirror or the view below read them.
    vec3 mirrored = vec3(0.0);
    if (MapKind == 4 || MapKind == 5 || MapKind == 7) {
        if (ReflectEnable != 0)
            mirrored = texture(ReflectMap, screen + ripple * WaterWave).rgb;
        else if (CubeEnable != 0)
            mirrored = texture(CubeMap, reflect(-eye, normal)).rgb;
    }
    // Grazing views see more of the mirror than of the surface.
    float fresnel = clamp(0.25 + 0.75 * pow(1.0 - max(dot(eye, normalize(v_normal)), 0.0), 3.0),
                          0.0, 1.0);
    vec3 below = vec3(0.0);
    if (MapKind >= 6) below = texture(UnderMap, screen + ripple * UnderWave).rgb;
    if (MapKind == 4) {
        result.rgb = mix(lit, mirrored, 0.35);
    } else if (MapKind == 5) {
        result.rgb = mix(lit, mirrored, max(fresnel, 0.5));
        result.a = max(base.a, fresnel);
    } else if (MapKind == 6) {
        result = vec4(mix(below, lit, base.a * 0.5), 1.0);
    } else if (MapKind == 7) {
        vec3 water = mix(below, mirrored, fresnel);
        result = vec4(mix(water, lit, base.a * 0.5), 1.0);
    }
    result.rgb = clamp(result.rgb + specular, 0.0, 1.0);
    if (!AlphaPasses(result.a)) discard;
    if (vFog.x != 0.0 || vFog.y != 0.0)
        result.rgb = mix(FogColor.rgb, result.rgb, clamp(vFog.x + vFog.y * v_depth, 0.0, 1.0));
    colour = result;
}
END

technique DefaultMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
vertex use field_vs
fragment use field_fs

technique DefaultMap2
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

technique NormalMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

technique ParallaxMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

technique ReflectMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

technique WaterMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

technique UnderMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs

// A pass's n-th sampler is the n-th texture its program reads: here the
// view below comes fourth, after the mirror or the cube map, so sampler 3
// holds it at the screen's edges as well.
technique WaterUnderMap
pass P0
sampler 0 AddressU Wrap
sampler 0 AddressV Wrap
sampler 1 AddressU Wrap
sampler 1 AddressV Wrap
sampler 2 AddressU Clamp
sampler 2 AddressV Clamp
sampler 3 AddressU Clamp
sampler 3 AddressV Clamp
sampler 4 AddressU Clamp
sampler 4 AddressV Clamp
vertex use field_vs
fragment use field_fs
