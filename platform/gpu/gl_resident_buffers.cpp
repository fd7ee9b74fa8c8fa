// Resident vertex and index buffers of the OpenGL back end.
#include "platform/gpu/gl_resident_buffers.h"

#include <cstring>

#include "platform/gpu/gl_vertex_stream.h"

namespace gpu {
namespace {

// Keeps GPU copies of vertex and index data by source id and draws from them, sending data only
// when a source is new or its version differs. Draw brings a source's buffers up to date, then its
// vertex attributes, and last issues an indexed draw whose start offsets come from where the
// call's pointers lie inside the source. Release frees one source's objects, and Destroy repeats
// it until none remain.
bool SameLayout(const FvfLayout& a, const FvfLayout& b) {
    return a.position_size == b.position_size && a.blend_weights == b.blend_weights &&
           a.normal == b.normal && a.diffuse == b.diffuse && a.specular == b.specular &&
           a.tangent == b.tangent && a.binormal == b.binormal && a.tex_count == b.tex_count &&
           std::memcmp(a.tex_offset, b.tex_offset, sizeof a.tex_offset) == 0 &&
           std::memcmp(a.tex_size, b.tex_size, sizeof a.tex_size) == 0;
}

}  // namespace

void GlResidentBuffers::Draw(const DrawCall& call, const FvfLayout& layout) {
    const ResidentSource& source = *call.resident;
    const auto [at, added] = buffers_.try_emplace(source.id);
    Buffers& buffers = at->second;
    if (added) {
        glGenVertexArrays(1, &buffers.vao);
        glGenBuffers(1, &buffers.vbo);
        glGenBuffers(1, &buffers.ebo);
    }
    glBindVertexArray(buffers.vao);
    // A new entry starts with version 0, which a source may also carry, so `added` has to force
    // the first upload.
    const bool stale = added || buffers.version != source.version;
    if (stale) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(source.vertex_bytes), source.vertices,
                     GL_STATIC_DRAW);
        // Indices go up as 32 bits, so that none can equal the stream's
        // primitive-restart index.
        const bool wide = call.index_format == kFmtIndex32;
        const std::size_t count = source.index_bytes / (wide ? 4 : 2);
        widened_.resize(count);
        if (wide) {
            std::memcpy(widened_.data(), source.indices, count * 4);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t index;
                std::memcpy(&index, source.indices + i * 2, 2);
                widened_[i] = index;
            }
        }
        // The element-buffer binding is stored in the bound vertex array, so draws without an
        // upload find it there.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * 4), widened_.data(),
                     GL_STATIC_DRAW);
        buffers.version = source.version;
    }
    if (stale || buffers.stride != call.vertex_stride || !SameLayout(buffers.layout, layout)) {
        // Attribute pointers take the buffer bound to GL_ARRAY_BUFFER when they are set, so the
        // source's own must be bound first.
        glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
        SetVertexAttributes(layout, call.vertex_stride);
        buffers.layout = layout;
        buffers.stride = call.vertex_stride;
    }
    const std::size_t index_size = call.index_format == kFmtIndex32 ? 4 : 2;
    // With 16-bit indices, a call starting 12 bytes into the source begins at index 6, which is
    // byte 24 of the widened copy.
    const std::size_t first_index = std::size_t(call.indices - source.indices) / index_size;
    const auto first_vertex = GLint((call.vertices - source.vertices) / call.vertex_stride);
    glDrawElementsBaseVertex(GlPrimitive(call.type), GLsizei(call.index_count), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(first_index * 4),
                             first_vertex + call.base_vertex);
}

void GlResidentBuffers::Release(std::uint64_t id) {
    const auto at = buffers_.find(id);
    if (at == buffers_.end()) return;
    glDeleteBuffers(1, &at->second.vbo);
    glDeleteBuffers(1, &at->second.ebo);
    glDeleteVertexArrays(1, &at->second.vao);
    buffers_.erase(at);
}

void GlResidentBuffers::Destroy() {
    while (!buffers_.empty()) Release(buffers_.begin()->first);
}

}  // namespace gpu
