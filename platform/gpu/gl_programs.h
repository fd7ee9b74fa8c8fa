// GLSL programs of the OpenGL back end: linking, and the fixed-function
// variants, each compiled once on first use and kept with the uniform values
// last sent to it so that only changed values are sent again. Needs the
// back end's context current.
#pragma once

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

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
    // with the reason in `log`.
    FixedProgram* Get(const FixedFunctionKey& key, std::string* log);
    std::size_t size() const { return programs_.size(); }
    // Deletes every variant; the context must still be current.
    void Clear() { programs_.clear(); }

private:
    std::map<FixedFunctionKey, std::unique_ptr<FixedProgram>> programs_;
};

}  // namespace gpu
