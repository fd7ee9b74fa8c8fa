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
// subset shows its picture and vertex colours as they are. "LightTypes"
// holds a bit for each light type the lights have (1 << type: 2 point, 4
// spot, 8 directional).
// The switches (the map kind, the lights to visit and their types, lighting,
// the alpha test, the mirror and the cube map) are variants: the programs
// are compiled for each set of their values that draws, so that a program
// holds only its technique's code, visits the lights in a loop unrolled at
// compile time, and discards no pixel without an alpha test (a CPU renderer
// would otherwise run every branch for every pixel, and could not test
// depth before shading).
effect 1
variant LightTypes = 14
variant MapKind = 0
variant LightCount = 8
variant Lighting = 1
variant AlphaFunc = 8
variant ReflectEnable = 0
variant CubeEnable = 0
parameter float4x4 mWV
parameter float4x4 mP
parameter float4x4 mTex0
parameter float4x4 mTex1
parameter float4 vEyePos
parameter float4 AmbientColor
parameter float4 LightObj[52]
parameter float4 Material[5]
parameter float4 LightSpecular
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
uniform vec4 AmbientColor;
uniform vec4 LightObj[52];
uniform vec4 Material[5];
uniform vec4 LightSpecular;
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

float Word(int k) { return LightObj[k / 4][k % 4]; }
vec3 Triple(int k) { return vec3(Word(k), Word(k + 1), Word(k + 2)); }

// A spot light's share at a point seen from it along -to_light: all of it
// inside the inner cone (theta), none outside the outer one (phi) or past
// its range, between them falling off by the power of its falloff.
float SpotFactor(int b, vec3 to_light, float distance) {
    vec3 axis = Triple(b + 16);
    if (distance > Word(b + 19) || dot(axis, axis) == 0.0) return 0.0;
    float rho = dot(-to_light, normalize(axis));
    float inner = cos(Word(b + 24) * 0.5);
    float outer = cos(Word(b + 25) * 0.5);
    if (rho > inner) return 1.0;
    if (rho <= outer) return 0.0;
    return pow(clamp((rho - outer) / max(inner - outer, 1e-6), 0.0, 1.0), Word(b + 20));
}

// Diffuse and specular light reaching the surface with normal n.
vec3 Shade(vec3 n, vec3 eye, out vec3 specular) {
    specular = vec3(0.0);
    if (Lighting == 0) return vec3(1.0);
    vec3 lit = Material[3].rgb + AmbientColor.rgb * Material[1].rgb;
    // Records from LightCount on are all unlit.
    for (int i = 0; i < LightCount; ++i) {
        int b = i * 26;
        int type = floatBitsToInt(Word(b));
        vec3 to_light;
        float attenuation = 1.0;
        if ((LightTypes & 8) != 0 && type == 3) {
            to_light = -normalize(Triple(b + 16));
        } else if ((LightTypes & 6) != 0 && (type == 1 || type == 2)) {
            vec3 d = Triple(b + 13) - v_position;
            float distance = length(d);
            to_light = d / max(distance, 1e-6);
            attenuation = 1.0 / max(Word(b + 21) + Word(b + 22) * distance +
                                    Word(b + 23) * distance * distance, 1e-6);
            if ((LightTypes & 4) != 0 && type == 2)
                attenuation *= SpotFactor(b, to_light, distance);
        } else {
            continue;
        }
        float lambert = max(dot(n, to_light), 0.0);
        // Directional lights shade by theta and add phi (white when unlit).
        float weight = (LightTypes & 8) != 0 && type == 3 ? Word(b + 24) * lambert + Word(b + 25)
                                                          : lambert;
        lit += (Triple(b + 1) * weight * Material[0].rgb + Triple(b + 9) * Material[1].rgb) *
               attenuation;
        if (Power > 0.0 && lambert > 0.0) {
            vec3 h = normalize(to_light + eye);
            specular += Triple(b + 5) * pow(max(dot(n, h), 0.0), Power) * attenuation;
        }
    }
    specular *= LightSpecular.rgb;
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

technique WaterUnderMap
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
