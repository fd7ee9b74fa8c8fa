// Built-in shader sources: the fixed-function variants are written out from
// their key, with every selecting state a constant of the program text.
#include "platform/gpu/gl_shaders.h"

#include "platform/gpu/types.h"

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

namespace {

// Builds the GLSL text of a vertex and a fragment program from one FixedFunctionKey, appending
// lines only for the features the key turns on. The two halves meet through the v_ variables, so
// the tests on `flat` and `fog` in FixedVertexShader and FixedFragmentShader must stay alike, or
// the programs will not link. Uniform declarations likewise hang on the same key tests as the code
// that reads them. The fragment program runs texture stages, specular, fog and alpha test in that
// order, all on the variable `current`. The preamble at the end gives effect programs the same
// inputs and position conversion.
std::string Digit(int value) {
    return std::to_string(value);
}

// The colour a material takes from its source.
std::string MaterialSource(std::uint8_t source, const char* material) {
    if (source == 1) return "a_diffuse";
    if (source == 2) return "a_specular";
    return material;
}

// Repeats the tests of the coordinate loop in FixedVertexShader, so that u_tex_matrix is declared
// exactly when some line reads it.
bool UsesTextureMatrix(const FixedFunctionKey& key) {
    for (int s = 0; s < key.stage_count; ++s)
        if (key.stages[s].texture != 0 && key.stages[s].coord_transform) return true;
    return false;
}

// Decides whether `eye` and u_world_view exist in the vertex program. Lighting, the clip plane and
// fog by eye depth or distance read them; fog from the vertex alpha or from 1 / a_position.w does
// not. A new use of `eye` needs its condition added here, or the variant fails to compile.
bool UsesEyePosition(const FixedFunctionKey& key) {
    return key.lighting || key.clip_plane ||
           (key.fog != FogKind::kNone && key.fog != FogKind::kVertexAlpha &&
            key.fog_depth != FogDepth::kW);
}

// Appends the per-vertex lighting sum, worked out in eye space. It relies on `eye` being computed
// by earlier lines, and it overwrites v_diffuse and v_specular.
void AppendLighting(const FixedFunctionKey& key, std::string& s) {
    s += "    vec4 md = " + MaterialSource(key.diffuse_source, "u_mat_diffuse") + ";\n";
    s += "    vec4 ma = " + MaterialSource(key.ambient_source, "u_mat_ambient") + ";\n";
    s += "    vec4 me = " + MaterialSource(key.emissive_source, "u_mat_emissive") + ";\n";
    // The matrix may scale the normal, so its length is divided out; a zero normal stays zero
    // instead of being divided by zero, and then gets no diffuse light.
    s += R"(    vec3 n = mat3(u_world_view) * a_normal;
    float len = length(n);
    n = len > 0.0 ? n / len : n;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    vec3 ambient = u_global_ambient.rgb;
    vec3 to_eye = normalize(-eye);
)";
    // GLSL has no zero-length arrays, so with no lights both this loop and the u_light_ arrays are
    // left out, and only emissive and global ambient light remain.
    if (key.light_count > 0) {
        s += "    for (int i = 0; i < " + Digit(key.light_count) + "; ++i) {\n";
        // `l` points from the vertex to the light; a w of 0 marks a light given by direction
        // alone, with no distance falloff. Otherwise `a` holds three factors and the range: with
        // (1, 0, 0.25, 10) a light 2 away gets 1 / (1 + 0.25 * 4) = 0.5, and one beyond 10 gives
        // nothing. No cosine is below -1, so a cone.x of -1.5 or less turns the cone off. Between
        // the two cone cosines the light fades: 0.9 and 0.7 with rho 0.8 give 0.5 to the power
        // cone.z.
        s += R"(        vec3 l;
        float att = 1.0;
        if (u_light_position[i].w == 0.0) {
            l = normalize(u_light_position[i].xyz);
        } else {
            vec3 d = u_light_position[i].xyz - eye;
            float dist = length(d);
            l = dist > 0.0 ? d / dist : vec3(0.0);
            vec4 a = u_light_attenuation[i];
            att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6);
        }
        vec4 cone = u_light_spot[i];
        if (cone.x > -1.5) {
            float rho = dot(-l, u_light_direction[i].xyz);
            att *= rho > cone.x ? 1.0
                 : rho <= cone.y ? 0.0
                 : pow(clamp((rho - cone.y) / max(cone.x - cone.y, 1e-6), 0.0, 1.0), cone.z);
        }
        float lit = dot(n, l);
        diffuse += u_light_diffuse[i].rgb * max(lit, 0.0) * att;
        ambient += u_light_ambient[i].rgb * att;
)";
        // The highlight uses the half vector between the light and eye directions. Without this
        // block `specular` stays zero, and so does v_specular.
        if (key.specular)
            s += R"(        if (lit > 0.0 && u_mat_power > 0.0)
            specular += u_light_specular[i].rgb *
                        pow(max(dot(n, normalize(l + to_eye)), 0.0), u_mat_power) * att;
)";
        s += "    }\n";
    }
    // Alpha comes from the diffuse source alone; lights do not touch it. v_specular gets a zero
    // alpha, so vertex-alpha fog has to read a_specular instead.
    s +=
        R"(    v_diffuse = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0), md.a);
    v_specular = vec4(clamp(u_mat_specular.rgb * specular, 0.0, 1.0), 0.0);
)";
}

// A stage argument: its source, complemented and alpha-replicated as asked.
std::string Argument(std::uint8_t arg, int stage) {
    std::string r;
    switch (arg & kTaSelectMask) {
        case kTaDiffuse:
            r = "v_diffuse";
            break;
        case kTaTexture:
            r = "t" + Digit(stage);
            break;
        case kTaTFactor:
            r = "u_tfactor";
            break;
        case kTaSpecular:
            r = "v_specular";
            break;
        case kTaConstant:
            r = "u_constant" + Digit(stage);
            break;
        default:
            r = "current";
            break;
    }
    // The complement comes before the replication, so an argument with both flags becomes one
    // minus the source's alpha in all four channels.
    if (arg & kTaComplement) r = "(vec4(1.0) - " + r + ")";
    if (arg & kTaAlphaReplicate) r = "vec4(" + r + ".a)";
    return r;
}

// A stage operation on the arguments named a1 and a2.
std::string Operation(std::uint8_t op, int stage) {
    // Each expression must be a vec4, since AppendStage takes .rgb of it for the colour and .a for
    // the alpha.
    switch (op) {
        case kTopSelectArg2:
            return "a2";
        case kTopModulate:
            return "a1 * a2";
        case kTopModulate2x:
            return "a1 * a2 * 2.0";
        case kTopModulate4x:
            return "a1 * a2 * 4.0";
        case kTopAdd:
            return "a1 + a2";
        case kTopAddSigned:
            return "a1 + a2 - 0.5";
        case kTopAddSigned2x:
            return "(a1 + a2 - 0.5) * 2.0";
        case kTopSubtract:
            return "a1 - a2";
        case kTopAddSmooth:
            return "a1 + a2 - a1 * a2";
        case kTopBlendDiffuseAlpha:
            return "mix(a2, a1, v_diffuse.a)";
        case kTopBlendTextureAlpha:
            return "mix(a2, a1, t" + Digit(stage) + ".a)";
        case kTopBlendFactorAlpha:
            return "mix(a2, a1, u_tfactor.a)";
        case kTopBlendCurrentAlpha:
            return "mix(a2, a1, current.a)";
        case kTopModulateAlphaAddColor:
            return "vec4(a1.rgb + a1.a * a2.rgb, a1.a)";
        // Treats both colours as directions packed as 0.5 + n / 2, and the factor 4 undoes the
        // packing: (0.5, 0.5, 1) with itself gives 4 * 0.25 = 1.
        case kTopDotProduct3:
            return "vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0))";
        // Selecting the first argument lands here, as does any operation not listed.
        default:
            return "a1";
    }
}

void AppendStage(const FixedFunctionKey::Stage& stage, int s, std::string& out) {
    const std::string n = Digit(s);
    // The braces give each stage its own scope, so that a1, a2, c and a can be declared again in
    // the next one.
    out += "    {\n";
    // The stage's t variable is declared even without a texture, as opaque white, so that
    // arguments and blends naming it still compile.
    if (stage.texture == 1)
        out += "        vec4 t" + n + " = texture(u_tex" + n + ", v_tex" + n + ".xy);\n";
    else if (stage.texture == 2)
        out += "        vec4 t" + n + " = texture(u_cube" + n + ", v_tex" + n + ".xyz);\n";
    else
        out += "        vec4 t" + n + " = vec4(1.0);\n";
    out += "        vec4 a1 = " + Argument(stage.color_arg1, s) + ";\n";
    out += "        vec4 a2 = " + Argument(stage.color_arg2, s) + ";\n";
    out += "        vec3 c = (" + Operation(stage.color_op, s) + ").rgb;\n";
    if (stage.alpha_op == kTopDisable) {
        out += "        float a = current.a;\n";
    } else {
        // a1 and a2 are overwritten only after c has been taken from them, and `current` holds the
        // previous stage's result until the last line, so the alpha half sees the same inputs as
        // the colour half.
        out += "        a1 = " + Argument(stage.alpha_arg1, s) + ";\n";
        out += "        a2 = " + Argument(stage.alpha_arg2, s) + ";\n";
        out += "        float a = (" + Operation(stage.alpha_op, s) + ").a;\n";
    }
    out += "        current = clamp(vec4(c, a), 0.0, 1.0);\n    }\n";
}

// Gives no operator for `never` or `always`: FixedFragmentShader writes a bare discard for the
// first and no test for the second, and neither needs u_alpha_ref.
const char* Comparison(std::uint8_t func) {
    switch (func) {
        case kCmpLess:
            return "<";
        case kCmpEqual:
            return "==";
        case kCmpLessEqual:
            return "<=";
        case kCmpGreater:
            return ">";
        case kCmpNotEqual:
            return "!=";
        case kCmpGreaterEqual:
            return ">=";
        default:
            return nullptr;
    }
}

// The factor f is the share of the pixel's own colour that remains: 1 is no fog, 0 is all fog.
// Linear fog from 10 to 50 at depth 20 gives (50 - 20) / 40 = 0.75. Equal start and end would
// divide by zero, so f is then 1.
void AppendFog(FogKind fog, std::string& s) {
    switch (fog) {
        case FogKind::kExp:
            s += "    float f = exp(-u_fog.z * v_fog);\n";
            break;
        case FogKind::kExp2:
            s += "    float f = exp(-(u_fog.z * v_fog) * (u_fog.z * v_fog));\n";
            break;
        case FogKind::kLinear:
            s += "    float f = u_fog.y != u_fog.x ? (u_fog.y - v_fog) / (u_fog.y - u_fog.x) : "
                 "1.0;\n";
            break;
        default:
            s += "    float f = v_fog;\n";
            break;
    }
    s += "    current.rgb = mix(u_fog_colour.rgb, current.rgb, clamp(f, 0.0, 1.0));\n";
}

}  // namespace

std::string FixedVertexShader(const FixedFunctionKey& key) {
    std::string s = "#version 330 core\n" SOLVENK_VERTEX_INPUTS;
    if (key.pretransformed) {
        s += "uniform vec2 u_target_size;\n";
    } else {
        s += "uniform vec2 u_half_pixel;\nuniform mat4 u_world_view_proj;\n";
    }
    if (UsesEyePosition(key)) s += "uniform mat4 u_world_view;\n";
    if (key.lighting) {
        s += "uniform vec4 u_mat_diffuse;\nuniform vec4 u_mat_ambient;\n"
             "uniform vec4 u_mat_emissive;\nuniform vec4 u_global_ambient;\n"
             "uniform vec4 u_mat_specular;\nuniform float u_mat_power;\n";
        if (key.light_count > 0) {
            const std::string n = Digit(key.light_count);
            for (const char* name :
                 {"diffuse", "ambient", "position", "attenuation", "specular", "direction", "spot"})
                s += "uniform vec4 u_light_" + std::string(name) + "[" + n + "];\n";
        }
    }
    if (UsesTextureMatrix(key)) s += "uniform mat4 u_tex_matrix[2];\n";
    if (key.clip_plane) s += "uniform vec4 u_clip_plane;\n";
    if (key.depth_bias) s += "uniform float u_depth_bias;\n";
    const std::string colour = key.flat ? "flat out vec4 " : "out vec4 ";
    s += colour + "v_diffuse;\n" + colour + "v_specular;\nout vec4 v_tex0;\nout vec4 v_tex1;\n";
    if (key.fog != FogKind::kNone) s += "out float v_fog;\n";
    s += "void main() {\n";
    if (key.pretransformed) {
        // a_position.w holds 1 / w. The position is multiplied by w so that the divide gives it
        // back while interpolation stays perspective-correct. The added 0.5 moves Direct3D's pixel
        // centres to OpenGL's: on a target 640 wide, x = -0.5 maps to -1 and 639.5 to 1.
        s += R"(    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = (a_position.xy + 0.5) / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (a_position.z * 2.0 - 1.0) * w, w);
)";
    } else {
        // y is negated because rows are stored top first, and z goes from Direct3D's range of 0 to
        // w to OpenGL's -w to w: z = 0 gives -w and z = w gives w. The half-pixel shift is scaled
        // by w so that the divide leaves it at its intended size.
        s += R"(    vec4 c = u_world_view_proj * vec4(a_position.xyz, 1.0);
    gl_Position = vec4(c.x + c.w * u_half_pixel.x, -c.y + c.w * u_half_pixel.y,
                       2.0 * c.z - c.w, c.w);
)";
    }
    // Direct3D adds the bias to the depth after the divide (0 to 1); the
    // clip-space z runs over twice that range.
    if (key.depth_bias) s += "    gl_Position.z += 2.0 * u_depth_bias * gl_Position.w;\n";
    if (UsesEyePosition(key))
        s += "    vec3 eye = (u_world_view * vec4(a_position.xyz, 1.0)).xyz;\n";
    if (key.clip_plane) s += "    gl_ClipDistance[0] = dot(u_clip_plane, vec4(eye, 1.0));\n";
    // Unlit variants keep these vertex colours; AppendLighting writes over both.
    s += "    v_diffuse = a_diffuse;\n    v_specular = a_specular;\n";
    if (key.lighting) AppendLighting(key, s);
    // Runs over both stages whatever the stage count, since the fragment program declares both
    // inputs; unused ones get zero.
    for (int stage = 0; stage < kFixedStages; ++stage) {
        const std::string n = Digit(stage);
        const FixedFunctionKey::Stage& st = key.stages[stage];
        if (stage >= key.stage_count || st.texture == 0) {
            s += "    v_tex" + n + " = vec4(0.0);\n";
            continue;
        }
        const std::string set = "a_tex" + Digit(st.coord_index);
        // The third component is 1, so the matrix's third column acts as the offset of the
        // coordinates.
        if (st.coord_transform)
            s += "    v_tex" + n + " = u_tex_matrix[" + n + "] * vec4(" + set + ".xy, 1.0, 0.0);\n";
        else
            s += "    v_tex" + n + " = " + set + ";\n";
    }
    switch (key.fog) {
        case FogKind::kNone:
            break;
        case FogKind::kVertexAlpha:
            s += "    v_fog = a_specular.a;\n";
            break;
        default:
            if (key.fog_depth == FogDepth::kW)
                s += "    v_fog = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n";
            else if (key.fog_depth == FogDepth::kEyeDistance)
                s += "    v_fog = length(eye);\n";
            else
                s += "    v_fog = eye.z;\n";
            break;
    }
    s += "}\n";
    return s;
}

std::string FixedFragmentShader(const FixedFunctionKey& key) {
    std::string s = "#version 330 core\n";
    if (key.flat) s += "flat ";
    s += "in vec4 v_diffuse;\n";
    if (key.flat) s += "flat ";
    s += R"(in vec4 v_specular;
in vec4 v_tex0;
in vec4 v_tex1;
out vec4 o_color;
uniform vec4 u_tfactor;
uniform vec4 u_constant0;
uniform vec4 u_constant1;
)";
    if (key.fog != FogKind::kNone)
        s += "in float v_fog;\nuniform vec4 u_fog_colour;\nuniform vec3 u_fog;\n";
    if (Comparison(key.alpha_func)) s += "uniform float u_alpha_ref;\n";
    for (int stage = 0; stage < key.stage_count; ++stage) {
        const std::string n = Digit(stage);
        if (key.stages[stage].texture == 1) s += "uniform sampler2D u_tex" + n + ";\n";
        if (key.stages[stage].texture == 2) s += "uniform samplerCube u_cube" + n + ";\n";
    }
    s += "void main() {\n    vec4 current = v_diffuse;\n";
    for (int stage = 0; stage < key.stage_count; ++stage) AppendStage(key.stages[stage], stage, s);
    // Added after the stages, so that no texture tints the highlight, and before the fog, so that
    // fog covers it.
    if (key.specular) s += "    current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);\n";
    if (key.fog != FogKind::kNone) AppendFog(key.fog, s);
    // Direct3D compares the alpha as an integer from 0 to 255.
    if (key.alpha_func == kCmpNever) {
        s += "    discard;\n";
    } else if (const char* op = Comparison(key.alpha_func)) {
        // Adding 0.5 before the floor rounds to the nearest step: alpha 0.5 gives 128, which
        // passes a greater-or-equal test against 128.
        s += "    if (!(floor(current.a * 255.0 + 0.5) " + std::string(op) +
             " u_alpha_ref)) discard;\n";
    }
    s += "    o_color = current;\n}\n";
    return s;
}

// SolvenkClip makes the same conversion as the untransformed path of FixedVertexShader. The two
// must change together, or effect and fixed-function geometry would no longer line up in pixels
// and depth.
const char* const kEffectVertexPreamble =
    "\n" SOLVENK_VERTEX_INPUTS R"(layout(location = 8) in vec4 a_blend_weight;
layout(location = 9) in vec3 a_tangent;
layout(location = 10) in vec3 a_binormal;
uniform vec2 u_solvenk_half_pixel;
vec4 SolvenkClip(vec4 c) {
    return vec4(c.x + c.w * u_solvenk_half_pixel.x, -c.y + c.w * u_solvenk_half_pixel.y,
                2.0 * c.z - c.w, c.w);
}
)";

}  // namespace gpu
