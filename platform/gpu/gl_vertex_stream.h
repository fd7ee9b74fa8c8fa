// The vertices of the OpenGL back end's draws: consecutive draws that join
// (same primitive kind, vertex format and stride, drawn in one state) are
// gathered and go out as one GL draw call, their vertices copied in one piece
// into a ring buffer.
// GL draws the primitives of one call in order, so the pixels are those of
// the separate draws. Needs the back end's context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/fvf.h"

namespace gpu {

// Points the bound vertex array's attributes at the bound GL_ARRAY_BUFFER,
// vertices `stride` bytes apart laid out as `layout` says.
void SetVertexAttributes(const FvfLayout& layout, std::uint32_t stride);

// The GL primitive mode of a Direct3D primitive type.
GLenum GlPrimitive(PrimitiveType type);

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

private:
    // Batches go one after another into ring buffers, so that small ones do
    // not each make the driver allocate storage.
    struct Ring {
        std::size_t capacity;  // bytes allocated at least
        std::size_t size = 0, offset = 0;
    };
    static std::size_t WriteRing(GLenum target, Ring& ring, const void* data, std::size_t bytes,
                                 std::size_t align);
    // Copy the batch's vertices (indices) into their ring; return the first
    // vertex's index (the indices' byte offset) there.
    GLint CopyVertices();
    std::size_t CopyIndices();
    void SetLayout(const DrawCall& call, const FvfLayout& layout);
    // Turns the batch's first `vertices` vertices, drawn as they are so
    // far, into indices.
    void IndexRuns(std::uint32_t vertices);

    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    Ring vertex_ring_{4u << 20}, index_ring_{1u << 20};
    std::uint32_t layout_fvf_ = ~0u, layout_stride_ = 0;
    const FvfLayout* layout_declared_ = nullptr;

    // The pending batch: `vertices_` vertices in `staged_`, drawn as they
    // are, or through `indices_` (strips and fans separated by the restart
    // index) once `indexed_`.
    std::uint32_t draws_ = 0;
    GLenum mode_ = GL_TRIANGLES;
    std::uint32_t fvf_ = 0, stride_ = 0;
    const FvfLayout* declared_ = nullptr;
    std::vector<std::uint8_t> staged_;
    std::uint32_t vertices_ = 0;
    bool indexed_ = false;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint32_t> draw_indices_;  // one draw's, relative to its lowest
};

}  // namespace gpu
