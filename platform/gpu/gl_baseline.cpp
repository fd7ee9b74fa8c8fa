// The bare OpenGL quad loop.
#include "platform/gpu/gl_baseline.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/gpu/gl_programs.h"
#include "platform/gpu/gl_video.h"

namespace gpu {
namespace {

// The vertex of the benchmarks' quads: a pre-transformed position, a
// diffuse colour and one texture coordinate set.
struct QuadVertex {
    // Position in pixels. The shader reads x, y and z but writes 1.0 as the clip-space w, so rhw
    // fills its slot in the 28-byte vertex without affecting the picture.
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_tex0;
uniform vec2 u_target_size;
out vec4 v_diffuse;
out vec2 v_tex;
void main() {
    gl_Position = vec4((a_position.xy + 0.5) / u_target_size * 2.0 - 1.0, a_position.z, 1.0);
    v_diffuse = a_diffuse;
    v_tex = a_tex0;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tex;
out vec4 o_color;
uniform sampler2D u_tex;
void main() { o_color = texture(u_tex, v_tex) * v_diffuse; }
)";

// At 112 bytes a quad, one fill holds 37449 quads, with 16 bytes left over.
constexpr std::size_t kRingBytes = 4u << 20;

}  // namespace

struct BareGlQuads::Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::uint32_t width = 0, height = 0;
    GLuint program = 0, texture = 0, vao = 0, vbo = 0;
    // Starts at the end, so the first quad drawn takes the refill branch in DrawFrame. That branch
    // gives the buffer its storage; Create only makes and binds the name.
    std::size_t ring_offset = kRingBytes;

    // Also runs when Create gives up halfway: names still 0 are ignored by the glDelete calls. The
    // context must be current for those deletes, and goes before its window.
    ~Gl() {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            glDeleteProgram(program);
            glDeleteTextures(1, &texture);
            glDeleteBuffers(1, &vbo);
            glDeleteVertexArrays(1, &vao);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
    }
};

// With size 64 on a 640 by 480 target there are 10 columns and 7 rows, the partial row being
// dropped. Index 73 falls in column 3 and row 7, which wraps to row 0, giving x = 191.5 and y =
// -0.5. A quad larger than the target still gets one column and row, which keeps the modulo from
// dividing by zero. The size must be above zero.
QuadOrigin PlaceQuad(std::uint32_t index, float size, std::uint32_t width, std::uint32_t height) {
    const auto columns = std::max(1u, std::uint32_t(float(width) / size));
    const auto rows = std::max(1u, std::uint32_t(float(height) / size));
    return {float(index % columns) * size - 0.5f, float(index / columns % rows) * size - 0.5f};
}

std::unique_ptr<BareGlQuads> BareGlQuads::Create(std::uint32_t width, std::uint32_t height,
                                                 std::string* why) {
    auto gl = std::make_unique<Gl>();
    gl->width = width;
    gl->height = height;
    if (!CreateGlWindow(int(width), int(height), &gl->window, &gl->context, why)) return nullptr;
    gl->program = LinkProgram(kVertexShader, kFragmentShader, why);
    if (!gl->program) return nullptr;
    // glUniform calls act on the program in use, so this comes first. Program, texture, vertex
    // array and blending then stay set in the context, and DrawFrame relies on them without
    // binding them again.
    glUseProgram(gl->program);
    glUniform2f(glGetUniformLocation(gl->program, "u_target_size"), float(width), float(height));
    glUniform1i(glGetUniformLocation(gl->program, "u_tex"), 0);

    // Opaque white texels leave the vertex colour unchanged when the shader multiplies the two.
    const std::vector<std::uint32_t> texels(64 * 64, 0xFFFFFFFFu);
    glGenTextures(1, &gl->texture);
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &gl->vao);
    glBindVertexArray(gl->vao);
    glGenBuffers(1, &gl->vbo);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the bind must
    // precede it. DrawFrame also maps through this binding.
    glBindBuffer(GL_ARRAY_BUFFER, gl->vbo);
    const auto stride = GLsizei(sizeof(QuadVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(2);
    // GL_BGRA as the size requires normalized unsigned bytes; it swaps blue and red, so the shader
    // sees RGBA from 0 to 1.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, colour)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return std::unique_ptr<BareGlQuads>(new BareGlQuads(std::move(gl)));
}

BareGlQuads::BareGlQuads(std::unique_ptr<Gl> gl) : gl_(std::move(gl)) {}

// Defined here because deleting the unique_ptr's Gl needs the complete type, which the header only
// declares.
BareGlQuads::~BareGlQuads() = default;

void BareGlQuads::DrawFrame(std::uint32_t count, float size) {
    Gl& gl = *gl_;
    SDL_GL_MakeCurrent(gl.window, gl.context);
    // Straight into the window: the least a program can do to show a frame.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLsizei(gl.width), GLsizei(gl.height));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (std::uint32_t i = 0; i < count; ++i) {
        const QuadOrigin o = PlaceQuad(i, size, gl.width, gl.height);
        const QuadVertex quad[4] = {{o.x, o.y, 0, 1, 0xFFFFFFFFu, 0, 0},
                                    {o.x + size, o.y, 0, 1, 0xFFFFFFFFu, 1, 0},
                                    {o.x, o.y + size, 0, 1, 0xFFFFFFFFu, 0, 1},
                                    {o.x + size, o.y + size, 0, 1, 0xFFFFFFFFu, 1, 1}};
        // Asking for fresh storage detaches the old one, which the driver keeps until draws
        // already queued have read it. Writing can then restart at 0 without waiting.
        if (gl.ring_offset + sizeof quad > kRingBytes) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kRingBytes), nullptr, GL_STREAM_DRAW);
            gl.ring_offset = 0;
        }
        // Skipping synchronization works because each range is written once per storage, so no
        // pending draw reads the bytes being replaced.
        void* where = glMapBufferRange(
            GL_ARRAY_BUFFER, GLintptr(gl.ring_offset), GLsizeiptr(sizeof quad),
            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        std::memcpy(where, quad, sizeof quad);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        // The offset grows in whole quads, so it divides evenly into vertices: the third quad, at
        // byte 224, starts at vertex 8.
        glDrawArrays(GL_TRIANGLE_STRIP, GLint(gl.ring_offset / sizeof(QuadVertex)), 4);
        gl.ring_offset += sizeof quad;
    }
    SDL_GL_SwapWindow(gl.window);
    glFinish();
}

void FinishCurrentGlWork() {
    glFinish();
}

void GlSamplesCounter::Begin() {
    // GL allows one active query per target, so a nested Begin keeps the first one counting.
    if (running_) return;
    if (query_ == 0) glGenQueries(1, &query_);
    glBeginQuery(GL_SAMPLES_PASSED, query_);
    running_ = true;
}

std::uint64_t GlSamplesCounter::End() {
    if (!running_) return 0;
    glEndQuery(GL_SAMPLES_PASSED);
    running_ = false;
    GLuint64 samples = 0;
    glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &samples);
    return samples;
}

}  // namespace gpu
