// Built-in shader sources.
#include "platform/gpu/gl_shaders.h"

namespace gpu {

// The vertex attributes every vertex program reads, at the locations the
// back end binds its vertex formats to.
#define SOLVENK_VERTEX_INPUTS                    \
    "layout(location = 0) in vec4 a_position;\n" \
    "layout(location = 1) in vec3 a_normal;\n"   \
    "layout(location = 2) in vec4 a_diffuse;\n"  \
    "layout(location = 3) in vec4 a_specular;\n" \
    "layout(location = 4) in vec4 a_tex0;\n"     \
    "layout(location = 5) in vec4 a_tex1;\n"     \
    "layout(location = 6) in vec4 a_tex2;\n"     \
    "layout(location = 7) in vec4 a_tex3;\n"

const char* const kFixedVertexShader = "#version 330 core\n" SOLVENK_VERTEX_INPUTS R"(
uniform bool u_pretransformed;
uniform vec2 u_target_size;
uniform vec2 u_half_pixel;
uniform mat4 u_world_view_proj;
uniform mat4 u_world_view;
uniform bool u_lighting;
uniform vec4 u_mat_diffuse;
uniform vec4 u_mat_ambient;
uniform vec4 u_mat_emissive;
uniform vec4 u_global_ambient;
uniform int u_diffuse_source;
uniform int u_ambient_source;
uniform int u_emissive_source;
uniform int u_light_count;
uniform vec4 u_light_diffuse[8];
uniform vec4 u_light_ambient[8];
uniform vec4 u_light_position[8];
uniform vec4 u_light_attenuation[8];
uniform int u_tex_index[2];
uniform bool u_tex_transform[2];
uniform mat4 u_tex_matrix[2];

out vec4 v_diffuse;
out vec4 v_specular;
out vec4 v_tex[2];

vec4 Source(int source, vec4 material) {
    if (source == 1) return a_diffuse;
    if (source == 2) return a_specular;
    return material;
}

vec4 TexSet(int index) {
    if (index == 1) return a_tex1;
    if (index == 2) return a_tex2;
    if (index == 3) return a_tex3;
    return a_tex0;
}

void main() {
    if (u_pretransformed) {
        float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
        vec2 ndc = (a_position.xy + 0.5) / u_target_size * 2.0 - 1.0;
        gl_Position = vec4(ndc * w, (a_position.z * 2.0 - 1.0) * w, w);
    } else {
        vec4 c = u_world_view_proj * vec4(a_position.xyz, 1.0);
        gl_Position = vec4(c.x + c.w * u_half_pixel.x, -c.y + c.w * u_half_pixel.y,
                           2.0 * c.z - c.w, c.w);
    }
    v_diffuse = a_diffuse;
    v_specular = a_specular;
    if (u_lighting && !u_pretransformed) {
        vec4 md = Source(u_diffuse_source, u_mat_diffuse);
        vec4 ma = Source(u_ambient_source, u_mat_ambient);
        vec4 me = Source(u_emissive_source, u_mat_emissive);
        vec3 p = (u_world_view * vec4(a_position.xyz, 1.0)).xyz;
        vec3 n = mat3(u_world_view) * a_normal;
        float len = length(n);
        n = len > 0.0 ? n / len : n;
        vec3 diffuse = vec3(0.0);
        vec3 ambient = u_global_ambient.rgb;
        for (int i = 0; i < u_light_count; ++i) {
            vec3 l;
            float att = 1.0;
            if (u_light_position[i].w == 0.0) {
                l = normalize(u_light_position[i].xyz);
            } else {
                vec3 d = u_light_position[i].xyz - p;
                float dist = length(d);
                l = dist > 0.0 ? d / dist : vec3(0.0);
                vec4 a = u_light_attenuation[i];
                att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6);
            }
            diffuse += u_light_diffuse[i].rgb * max(dot(n, l), 0.0) * att;
            ambient += u_light_ambient[i].rgb * att;
        }
        v_diffuse = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0), md.a);
        v_specular = vec4(0.0);
    }
    for (int s = 0; s < 2; ++s) {
        vec4 t = TexSet(u_tex_index[s]);
        if (u_tex_transform[s]) t = u_tex_matrix[s] * vec4(t.xy, 1.0, 0.0);
        v_tex[s] = t;
    }
}
)";

const char* const kFixedFragmentShader = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec4 v_tex[2];
out vec4 o_color;

uniform sampler2D u_tex[2];
uniform samplerCube u_cube[2];
uniform int u_tex_kind[2];  // 0 none, 1 plain, 2 cube
uniform int u_color_op[2];
uniform int u_color_arg1[2];
uniform int u_color_arg2[2];
uniform int u_alpha_op[2];
uniform int u_alpha_arg1[2];
uniform int u_alpha_arg2[2];
uniform vec4 u_tfactor;
uniform bool u_specular_enable;
uniform int u_alpha_func;
uniform float u_alpha_ref;

vec4 Arg(int a, vec4 current, vec4 tex) {
    int which = a & 15;
    vec4 r = current;
    if (which == 0) r = v_diffuse;
    else if (which == 2) r = tex;
    else if (which == 3) r = u_tfactor;
    else if (which == 4) r = v_specular;
    if ((a & 16) != 0) r = vec4(1.0) - r;
    if ((a & 32) != 0) r = vec4(r.a);
    return r;
}

vec4 Op(int op, vec4 a1, vec4 a2, vec4 tex, vec4 current) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return a1 * a2 * 2.0;
    if (op == 6) return a1 * a2 * 4.0;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 9) return (a1 + a2 - 0.5) * 2.0;
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, v_diffuse.a);
    if (op == 13) return mix(a2, a1, tex.a);
    if (op == 14) return mix(a2, a1, u_tfactor.a);
    if (op == 16) return mix(a2, a1, current.a);
    if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
    if (op == 24) return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
    return a1;
}

bool Passes(int func, float value, float ref) {
    if (func == 1) return false;
    if (func == 2) return value < ref;
    if (func == 3) return value == ref;
    if (func == 4) return value <= ref;
    if (func == 5) return value > ref;
    if (func == 6) return value != ref;
    if (func == 7) return value >= ref;
    return true;
}

vec4 Sample(int kind, sampler2D plain, samplerCube cube, vec4 coord) {
    if (kind == 1) return texture(plain, coord.xy);
    if (kind == 2) return texture(cube, coord.xyz);
    return vec4(1.0);
}

vec4 Stage(int s, vec4 current, vec4 tex) {
    vec4 c = Op(u_color_op[s], Arg(u_color_arg1[s], current, tex),
                Arg(u_color_arg2[s], current, tex), tex, current);
    vec4 a = u_alpha_op[s] == 1
                 ? current
                 : Op(u_alpha_op[s], Arg(u_alpha_arg1[s], current, tex),
                      Arg(u_alpha_arg2[s], current, tex), tex, current);
    return clamp(vec4(c.rgb, a.a), 0.0, 1.0);
}

void main() {
    vec4 current = v_diffuse;
    if (u_color_op[0] != 1) {
        current = Stage(0, current, Sample(u_tex_kind[0], u_tex[0], u_cube[0], v_tex[0]));
        if (u_color_op[1] != 1)
            current = Stage(1, current, Sample(u_tex_kind[1], u_tex[1], u_cube[1], v_tex[1]));
    }
    if (u_specular_enable) current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);
    // Direct3D compares the alpha as an integer from 0 to 255.
    if (!Passes(u_alpha_func, floor(current.a * 255.0 + 0.5), u_alpha_ref)) discard;
    o_color = current;
}
)";

const char* const kEffectVertexPreamble =
    "\n" SOLVENK_VERTEX_INPUTS R"(layout(location = 8) in vec4 a_blend_weight;
uniform vec2 u_solvenk_half_pixel;
vec4 SolvenkClip(vec4 c) {
    return vec4(c.x + c.w * u_solvenk_half_pixel.x, -c.y + c.w * u_solvenk_half_pixel.y,
                2.0 * c.z - c.w, c.w);
}
)";

}  // namespace gpu
