// The present's quad over the window's framebuffer.
#include "platform/gpu/gl_present_quad.h"

#include "platform/gpu/gl_programs.h"

namespace gpu {
namespace {

// The quad's corners come from the vertex number, so that it needs no
// vertex buffer: 0 bottom left, 1 bottom right, 2 top left, 3 top right.
const char* const kVertexShader = R"(#version 330 core
out vec2 v_tex;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    v_tex = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 v_tex;
out vec4 o_color;
uniform sampler2D u_picture;
void main() { o_color = texture(u_picture, v_tex); }
)";

}  // namespace

// A failed link returns before the vertex array and sampler are made, so no objects are left
// behind.
bool GlPresentQuad::Init(std::string* log) {
    program_ = LinkProgram(kVertexShader, kFragmentShader, log);
    if (program_ == 0) return false;
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_picture"), 0);
    // The core profile draws only with a vertex array bound, even one without attributes.
    glGenVertexArrays(1, &vao_);
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// OpenGL ignores the name 0 in these calls, so this may follow a failed Init or an earlier
// Destroy.
void GlPresentQuad::Destroy() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteSamplers(1, &sampler_);
    program_ = vao_ = sampler_ = 0;
}

void GlPresentQuad::Draw(GLuint texture, int width, int height, int window_width,
                         int window_height) const {
    const GLint filter = width == window_width && height == window_height ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A bound sampler object overrides the texture's own filter and wrap settings, which therefore
    // stay untouched.
    glBindSampler(0, sampler_);
    // State left by earlier draws could otherwise hide, blend or cut the quad.
    for (const GLenum test : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                              GL_CULL_FACE, GL_CLIP_DISTANCE0})
        glDisable(test);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, window_width, window_height);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    // Vertex 2, for example, has corner (0, 1): it lands at (-1, 1), the top left, and reads
    // texture coordinate (0, 0), the picture's first row.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace gpu
