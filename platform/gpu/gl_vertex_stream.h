// The vertices of the OpenGL back end's draws: copied one draw after another
// into a ring buffer, with consecutive draws that join (same primitive kind,
// vertex format and stride, drawn in one state) merged into one GL draw call.
// GL draws the primitives of one call in order, so the pixels are those of
// the separate draws. Needs the back end's context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/fvf.h"

namespace gpu {

class GlVertexStream {
public:
    void Init();
    void Destroy();

    // Whether the draw can join the pending batch (there is one, and it has
    // the draw's primitive kind, format and stride); the caller checks that
    // the states are the same.
    bool Joins(const DrawCall& call) const;
    // Adds the draw to the pending batch, or starts one; a draw that does
    // not join needs a Flush first.
    void Append(const DrawCall& call, const FvfLayout& layout);
    // Draws the pending batch, if any, in the states now set.
    void Flush();
    bool pending() const { return draws_ > 0; }

private:
    // Copies the vertices into the ring; returns the first vertex's index.
    GLint CopyVertices(const DrawCall& call);
    void SetLayout(const DrawCall& call, const FvfLayout& layout);
    // Turns the batch's first `vertices` vertices, drawn as they are so
    // far, into indices.
    void IndexRuns(std::uint32_t vertices);

    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    static constexpr std::size_t kRingBytes = 4u << 20;
    std::size_t ring_size_ = 0, ring_offset_ = 0;
    std::uint32_t layout_fvf_ = ~0u, layout_stride_ = 0;

    // The pending batch: `vertices` vertices from `first_vertex` of the ring;
    // drawn as they are, or through `indices_` (relative to `first_vertex`,
    // strips and fans separated by the restart index) once `indexed_`.
    std::uint32_t draws_ = 0;
    GLenum mode_ = GL_TRIANGLES;
    std::uint32_t fvf_ = 0, stride_ = 0;
    GLint first_vertex_ = 0;
    std::uint32_t vertices_ = 0;
    bool indexed_ = false;
    std::vector<std::uint32_t> indices_;
};

}  // namespace gpu
