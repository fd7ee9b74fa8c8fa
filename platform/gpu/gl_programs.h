// GLSL programs of the OpenGL back end: linking; the fixed-function variants,
// each compiled once on first use; and the programs of effect passes. Each
// keeps the uniform values last sent to it, so that only changed values are
// sent again. Needs the back end's context current.
#pragma once

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_fixed_function.h"
#include "platform/gpu/gl_shaders.h"

namespace gpu {

// The linked program, or 0 with the compiler's or linker's text in `log`.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string* log);

class FixedProgram {
public:
    FixedProgram(GLuint name, const FixedFunctionKey& key);
    ~FixedProgram();
    FixedProgram(const FixedProgram&) = delete;
    FixedProgram& operator=(const FixedProgram&) = delete;

    GLuint name() const { return name_; }
    // Sends the uniforms whose values differ from those last sent; the
    // program must be in use.
    void Send(const FixedUniformValues& values);

    struct Uniform {
        GLint location;
        std::size_t offset;  // in floats, into FixedUniformValues
        std::size_t floats;
        enum class Kind { kFloat, kVec2, kVec3, kVec4, kMat4 } kind;
        GLsizei count;
        bool sent = false;
    };

private:
    GLuint name_;
    std::vector<Uniform> uniforms_;  // those the program has
    FixedUniformValues sent_{};
};

class FixedPrograms {
public:
    // The variant of `key`, linked on first use; null when it does not link,
    // with the reason in `log` the first time.
    FixedProgram* Get(const FixedFunctionKey& key, std::string* log);
    // Deletes every variant; the context must still be current.
    void Clear() { programs_.clear(); }

private:
    std::map<FixedFunctionKey, std::unique_ptr<FixedProgram>> programs_;
};

// The program of an effect pass, with its uniforms' locations looked up once.
class EffectProgram : public NativeProgram {
public:
    explicit EffectProgram(GLuint name) : name_(name) {}
    ~EffectProgram() override;
    EffectProgram(const EffectProgram&) = delete;
    EffectProgram& operator=(const EffectProgram&) = delete;

    GLuint name() const { return name_; }
    // Whether the program has the uniform.
    bool Has(const std::string& uniform) { return Find(uniform).location >= 0; }
    // Send a value unless it is the one last sent; the program must be in
    // use. Texture constants send their unit with SendUnit.
    void SendValues(const ShaderConstant& constant);
    void SendUnit(const std::string& uniform, GLint unit);
    void SendHalfPixel(float x, float y);

private:
    struct Uniform {
        GLint location = -1;
        std::vector<float> sent;
        bool has_sent = false;
    };
    Uniform& Find(const std::string& uniform);
    // Whether `values` differ from those last sent (and remembers them).
    static bool Changed(Uniform& u, const float* values, std::size_t count);

    GLuint name_;
    std::unordered_map<std::string, Uniform> uniforms_;
};

}  // namespace gpu
