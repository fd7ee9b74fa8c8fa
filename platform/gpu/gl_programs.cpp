// Program linking and the fixed-function variant cache.
#include "platform/gpu/gl_programs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace gpu {
namespace {

// Builds GLSL programs and sends their uniforms only when the values change. FixedPrograms::Get
// turns a key into shader text, links it and keeps the result; the new FixedProgram matches a
// fixed table of uniforms against the program once, and Send then compares floats with a copy of
// those last sent. EffectProgram has no table and instead looks names up on first use, keeping
// location and last values together. The remembered values stand for what the OpenGL program
// holds, so uniforms must be sent through these classes, with that program in use.
GLuint CompileShader(GLenum kind, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one character, so that the buffer is valid when there is no log. OpenGL's
        // length includes the terminating zero, and assigning from c_str() below drops it.
        std::string text_log(std::max(length, 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text_log.data());
        if (log) *log = text_log.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

using Kind = FixedProgram::Uniform::Kind;

// Every uniform a variant may have, where its value lies and how it is sent.
struct UniformRow {
    const char* name;
    std::size_t offset;  // bytes into FixedUniformValues
    Kind kind;
    bool per_light;  // an array of one element per enabled light
    GLsizei count;   // elements, when not per light
};

// Order does not matter, and names a variant lacks are dropped by FixedProgram's constructor.
// Per-light rows give a count of 0 because the key's light count replaces it. u_constant1 starts
// four floats into stage_constant, at the second stage's colour.
constexpr UniformRow kUniformRows[] = {
    // name, offset, kind, per_light, count
    {"u_target_size", offsetof(FixedUniformValues, target_size), Kind::kVec2, false, 1},
    {"u_half_pixel", offsetof(FixedUniformValues, half_pixel), Kind::kVec2, false, 1},
    {"u_world_view_proj", offsetof(FixedUniformValues, world_view_proj), Kind::kMat4, false, 1},
    {"u_world_view", offsetof(FixedUniformValues, world_view), Kind::kMat4, false, 1},
    {"u_mat_diffuse", offsetof(FixedUniformValues, mat_diffuse), Kind::kVec4, false, 1},
    {"u_mat_ambient", offsetof(FixedUniformValues, mat_ambient), Kind::kVec4, false, 1},
    {"u_mat_emissive", offsetof(FixedUniformValues, mat_emissive), Kind::kVec4, false, 1},
    {"u_global_ambient", offsetof(FixedUniformValues, global_ambient), Kind::kVec4, false, 1},
    {"u_mat_specular", offsetof(FixedUniformValues, mat_specular), Kind::kVec4, false, 1},
    {"u_mat_power", offsetof(FixedUniformValues, mat_power), Kind::kFloat, false, 1},
    {"u_light_specular", offsetof(FixedUniformValues, light_specular), Kind::kVec4, true, 0},
    {"u_light_direction", offsetof(FixedUniformValues, light_direction), Kind::kVec4, true, 0},
    {"u_light_spot", offsetof(FixedUniformValues, light_spot), Kind::kVec4, true, 0},
    {"u_clip_plane", offsetof(FixedUniformValues, clip_plane), Kind::kVec4, false, 1},
    {"u_depth_bias", offsetof(FixedUniformValues, depth_bias), Kind::kFloat, false, 1},
    {"u_light_diffuse", offsetof(FixedUniformValues, light_diffuse), Kind::kVec4, true, 0},
    {"u_light_ambient", offsetof(FixedUniformValues, light_ambient), Kind::kVec4, true, 0},
    {"u_light_position", offsetof(FixedUniformValues, light_position), Kind::kVec4, true, 0},
    {"u_light_attenuation", offsetof(FixedUniformValues, light_attenuation), Kind::kVec4, true, 0},
    {"u_tex_matrix", offsetof(FixedUniformValues, tex_matrix), Kind::kMat4, false, kFixedStages},
    {"u_tfactor", offsetof(FixedUniformValues, tfactor), Kind::kVec4, false, 1},
    {"u_constant0", offsetof(FixedUniformValues, stage_constant), Kind::kVec4, false, 1},
    {"u_constant1", offsetof(FixedUniformValues, stage_constant) + 4 * sizeof(float), Kind::kVec4,
     false, 1},
    {"u_alpha_ref", offsetof(FixedUniformValues, alpha_ref), Kind::kFloat, false, 1},
    {"u_fog_colour", offsetof(FixedUniformValues, fog_colour), Kind::kVec4, false, 1},
    {"u_fog", offsetof(FixedUniformValues, fog), Kind::kVec3, false, 1},
};

// The size of one element; the constructor multiplies it by the count, so a kVec4 row for three
// lights covers 12 floats.
std::size_t FloatsOf(Kind kind) {
    switch (kind) {
        case Kind::kFloat:
            return 1;
        case Kind::kVec2:
            return 2;
        case Kind::kVec3:
            return 3;
        case Kind::kVec4:
            return 4;
        case Kind::kMat4:
            return 16;
    }
    return 0;
}

}  // namespace

GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string* log) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        // The vertex shader has already compiled here and would leak without this.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go when the program does. Doing this
    // before the status check covers both outcomes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text_log(std::max(length, 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, text_log.data());
        if (log) *log = text_log.c_str();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Takes ownership of `name`, which the destructor deletes.
FixedProgram::FixedProgram(GLuint name, const FixedFunctionKey& key) : name_(name) {
    for (const UniformRow& row : kUniformRows) {
        const GLint location = glGetUniformLocation(name, row.name);
        // OpenGL gives -1 for a uniform the variant does not declare or the compiler removed as
        // unused.
        if (location < 0) continue;
        const GLsizei count = row.per_light ? GLsizei(key.light_count) : row.count;
        // Offsets change from bytes to floats here: half_pixel lies 8 bytes in, after two floats,
        // and so gets offset 2.
        uniforms_.push_back({location, row.offset / sizeof(float),
                             FloatsOf(row.kind) * std::size_t(count), row.kind, count});
    }
    // The samplers read their stage's units, which never change.
    glUseProgram(name);
    // glUniform1i acts on the program in use, hence the call above; this program is still in use
    // when the constructor returns.
    for (int s = 0; s < kFixedStages; ++s) {
        const std::string n = std::to_string(s);
        const GLint plain = glGetUniformLocation(name, ("u_tex" + n).c_str());
        if (plain >= 0) glUniform1i(plain, s);
        const GLint cube = glGetUniformLocation(name, ("u_cube" + n).c_str());
        // Cube maps get units of their own, since OpenGL does not let samplers of different types
        // in one program read the same unit.
        if (cube >= 0) glUniform1i(cube, kCubeUnitBase + s);
    }
}

FixedProgram::~FixedProgram() {
    glDeleteProgram(name_);
}

void FixedProgram::Send(const FixedUniformValues& values) {
    // Reads the whole struct as one array of floats, which holds only while its members are all
    // floats without padding. A member of another type would break the offsets and the comparison.
    const auto* wanted = reinterpret_cast<const float*>(&values);
    auto* sent = reinterpret_cast<float*>(&sent_);
    for (Uniform& u : uniforms_) {
        const float* v = wanted + u.offset;
        float* last = sent + u.offset;
        const std::size_t bytes = u.floats * sizeof(float);
        // The flag lets the first send through whatever the zeroed copy holds. Comparing bytes
        // makes an unchanged NaN count as equal, while 0.0 and -0.0 count as different.
        if (u.sent && std::memcmp(v, last, bytes) == 0) continue;
        // One changed float sends the uniform's whole array again, so the copy is refreshed over
        // the same range.
        std::memcpy(last, v, bytes);
        u.sent = true;
        switch (u.kind) {
            case Kind::kFloat:
                glUniform1fv(u.location, u.count, v);
                break;
            case Kind::kVec2:
                glUniform2fv(u.location, u.count, v);
                break;
            case Kind::kVec3:
                glUniform3fv(u.location, u.count, v);
                break;
            case Kind::kVec4:
                glUniform4fv(u.location, u.count, v);
                break;
            case Kind::kMat4:
                // Row-major matrices with row vectors read the same as
                // column-major ones multiplied on the left of a column.
                glUniformMatrix4fv(u.location, u.count, GL_FALSE, v);
                break;
        }
    }
}

FixedProgram* FixedPrograms::Get(const FixedFunctionKey& key, std::string* log) {
    // A key found with a null program is a variant that failed before; it returns null at once and
    // leaves `log` alone.
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.get();
    // A variant that does not link is remembered as such and not tried again.
    const GLuint name = LinkProgram(FixedVertexShader(key), FixedFragmentShader(key), log);
    auto program = name ? std::make_unique<FixedProgram>(name, key) : nullptr;
    // The map owns the program, so the pointer returned is good until Clear.
    return programs_.emplace(key, std::move(program)).first->second.get();
}

EffectProgram::~EffectProgram() {
    glDeleteProgram(name_);
}

// A name the program lacks is stored too, with location -1, so OpenGL is asked once per name. The
// reference stays valid when more names are added, as unordered_map does not move its elements.
EffectProgram::Uniform& EffectProgram::Find(const std::string& uniform) {
    auto it = uniforms_.find(uniform);
    if (it == uniforms_.end()) {
        it = uniforms_.emplace(uniform, Uniform{}).first;
        it->second.location = glGetUniformLocation(name_, uniform.c_str());
    }
    return it->second;
}

// A different number of values counts as a change, and floats are compared by their bits. The new
// values are recorded before anything is sent, so a caller that gets true must send them.
bool EffectProgram::Changed(Uniform& u, const float* values, std::size_t count) {
    if (u.has_sent && u.sent.size() == count &&
        std::equal(values, values + count, u.sent.begin(),
                   [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        return false;
    u.sent.assign(values, values + count);
    u.has_sent = true;
    return true;
}

void EffectProgram::SendHalfPixel(float x, float y) {
    Uniform& u = Find("u_solvenk_half_pixel");
    const float values[2] = {x, y};
    // The location is tested first, so nothing is recorded for a uniform the program lacks.
    if (u.location >= 0 && Changed(u, values, 2)) glUniform2fv(u.location, 1, values);
}

void EffectProgram::SendUnit(const std::string& uniform, GLint unit) {
    Uniform& u = Find(uniform);
    // Kept as a float to share Changed with the other uniforms; texture unit numbers are small
    // enough to be exact.
    const float value = float(unit);
    if (u.location >= 0 && Changed(u, &value, 1)) glUniform1i(u.location, unit);
}

void EffectProgram::SendValues(const ShaderConstant& c) {
    Uniform& u = Find(c.name);
    // Changed comes last because it records the values: it must run only when nothing else
    // prevents the send.
    if (u.location < 0 || c.values.empty() || !Changed(u, c.values.data(), c.values.size())) return;
    const GLint loc = u.location;
    const auto count = GLsizei(c.count);
    if (c.kind == ShaderConstant::Kind::kInt) {
        // Integer constants arrive as floats and are converted here, dropping any fraction: 3.0
        // becomes 3.
        const std::vector<GLint> ints(c.values.begin(), c.values.end());
        if (c.columns == 1)
            glUniform1iv(loc, count, ints.data());
        else if (c.columns == 2)
            glUniform2iv(loc, count, ints.data());
        else if (c.columns == 3)
            glUniform3iv(loc, count, ints.data());
        else
            glUniform4iv(loc, count, ints.data());
        return;
    }
    // OpenGL reads `count` elements of the chosen shape from here, so `values` must hold that
    // many: two 4x4 matrices need 32 floats.
    const float* v = c.values.data();
    // Row-major matrices with row vectors read the same as column-major ones
    // multiplied on the left of a column.
    if (c.rows == 4 && c.columns == 4)
        glUniformMatrix4fv(loc, count, GL_FALSE, v);
    else if (c.rows == 3 && c.columns == 3)
        glUniformMatrix3fv(loc, count, GL_FALSE, v);
    else if (c.columns == 1)
        glUniform1fv(loc, count, v);
    else if (c.columns == 2)
        glUniform2fv(loc, count, v);
    else if (c.columns == 3)
        glUniform3fv(loc, count, v);
    else
        glUniform4fv(loc, count, v);
}

}  // namespace gpu
