// The ring of draw vertices and the batching of consecutive draws.
#include "platform/gpu/gl_vertex_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gl_shaders.h"

namespace gpu {
namespace {

// Ends one strip or fan and starts the next within a batch.
constexpr std::uint32_t kRestartIndex = 0xFFFFFFFFu;

// The vertices of list draws can follow one another with nothing between them, while strips and
// fans need a restart index where one draw ends and the next begins.
bool IsList(GLenum mode) {
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES;
}

// With a buffer bound, GL reads its pointer arguments as byte offsets. A negative offset would
// become a huge one, so the layout fields that use a negative value for "absent" are tested before
// they come here.
const void* At(std::int32_t offset) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

}  // namespace

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::kPointList:
            return GL_POINTS;
        case PrimitiveType::kLineList:
            return GL_LINES;
        case PrimitiveType::kLineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::kTriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::kTriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::kTriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// The vertex array remembers the element buffer binding but not the GL_ARRAY_BUFFER one, which is
// why Append binds the vertex buffer again. No storage is allocated here: the rings start at size
// 0, so the first write allocates it.
void GlVertexStream::Init() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnable(GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(kRestartIndex);
}

void GlVertexStream::Destroy() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    glDeleteVertexArrays(1, &vao_);
}

// The count is tested first because Flush leaves the old batch's other fields in place. A draw
// with a declared layout always stands alone, as its pointer does not identify the declaration.
bool GlVertexStream::Joins(const DrawCall& call) const {
    return draws_ > 0 && GlPrimitive(call.type) == mode_ && call.fvf == fvf_ &&
           !call.declared_layout && !declared_ && call.vertex_stride == stride_;
}

void GlVertexStream::Append(const DrawCall& call, const FvfLayout& layout) {
    if (draws_ == 0) {
        // These bindings must last until Flush, which uploads and draws through them without
        // binding again. SetLayout needs them too: glVertexAttribPointer records the array buffer
        // bound at that moment.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        mode_ = GlPrimitive(call.type);
        fvf_ = call.fvf;
        declared_ = call.declared_layout;
        stride_ = call.vertex_stride;
        vertices_ = 0;
        indexed_ = false;
        indices_.clear();
        staged_.clear();
        SetLayout(call, layout);
    }
    // An indexed draw copies only the vertices its indices name.
    std::vector<std::uint32_t>& named = draw_indices_;
    named.clear();
    std::uint32_t first = 0, count = call.vertex_count;
    if (call.indices) {
        named.resize(call.index_count);
        if (call.index_format == kFmtIndex32) {
            std::memcpy(named.data(), call.indices, std::size_t(call.index_count) * 4);
        } else {
            for (std::uint32_t i = 0; i < call.index_count; ++i) {
                std::uint16_t index;
                std::memcpy(&index, call.indices + i * 2, 2);
                named[i] = index;
            }
        }
        const auto [low, high] = std::minmax_element(named.begin(), named.end());
        const std::uint32_t lowest = named.empty() ? 0 : *low;
        const std::uint32_t highest = named.empty() ? 0 : *high;
        // With indices 10, 12, 11 and a base vertex of 100, three vertices are copied from vertex
        // 110 on and the indices become 0, 2, 1. A negative base vertex works through unsigned
        // wraparound: 10 with -4 gives 6.
        first = lowest + std::uint32_t(call.base_vertex);
        count = named.empty() ? 0 : highest - lowest + 1;
        for (std::uint32_t& index : named) index -= lowest;
    }
    const std::uint8_t* from = call.vertices + std::size_t(first) * call.vertex_stride;
    staged_.insert(staged_.end(), from, from + std::size_t(count) * call.vertex_stride);
    // The draw's vertices follow the batch's.
    const std::uint32_t base = vertices_;
    ++draws_;
    vertices_ += count;
    // A batch stays without indices as long as its vertices can be drawn straight through: a
    // single unindexed draw, or unindexed lists only. The count already includes this draw, so 1
    // means the first.
    if (!call.indices && !indexed_ && (draws_ == 1 || IsList(mode_))) return;
    // Only the vertices before this draw are indexed here; its own follow below. Strips of 4 and 3
    // vertices give 0, 1, 2, 3, restart, 4, 5, 6.
    if (!indexed_) IndexRuns(base);
    if (!IsList(mode_) && !indices_.empty() && draws_ > 1) indices_.push_back(kRestartIndex);
    if (call.indices) {
        for (std::uint32_t index : named) indices_.push_back(index + base);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) indices_.push_back(base + i);
    }
}

void GlVertexStream::IndexRuns(std::uint32_t vertices) {
    // Before its first indexed draw a batch is one run of vertices: one draw
    // of any kind, or list draws, whose runs read as one.
    indices_.clear();
    for (std::uint32_t i = 0; i < vertices; ++i) indices_.push_back(i);
    indexed_ = true;
}

// Resetting the draw count is enough to end the batch, since the next Append clears the rest when
// it finds the count at 0.
void GlVertexStream::Flush() {
    if (draws_ == 0) return;
    const GLint first_vertex = CopyVertices();
    if (indexed_) {
        const std::size_t at = CopyIndices();
        // GL compares an index with the restart index before it adds the base vertex, so the
        // separators keep working wherever the batch lies in the ring.
        glDrawElementsBaseVertex(mode_, GLsizei(indices_.size()), GL_UNSIGNED_INT,
                                 At(std::int32_t(at)), first_vertex);
    } else {
        glDrawArrays(mode_, first_vertex, GLsizei(vertices_));
    }
    draws_ = 0;
}

// Writes `bytes` from `data` into the ring buffer bound to `target` after
// `offset` (aligned to `align`), orphaning a full ring; returns where they lie.
std::size_t GlVertexStream::WriteRing(GLenum target, Ring& ring, const void* data,
                                      std::size_t bytes, std::size_t align) {
    // Rounds up by division because a vertex stride need not be a power of two: offset 100 with
    // stride 24 becomes 120, which is vertex 5. The alignment must not be 0.
    std::size_t offset = (ring.offset + align - 1) / align * align;
    if (ring.size < bytes || offset + bytes > ring.size) {
        // New storage lets draws already issued keep reading the old one. A batch larger than the
        // capacity gets a buffer of its own size, and the next reallocation for a smaller batch
        // returns to the capacity.
        ring.size = std::max(ring.capacity, bytes);
        glBufferData(target, GLsizeiptr(ring.size), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    // Unsynchronized mapping skips the wait for the GPU. That holds only because offsets grow
    // until the storage is replaced, so no range an earlier draw may still read is written again.
    void* where = glMapBufferRange(
        target, GLintptr(offset), GLsizeiptr(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (where) {
        std::memcpy(where, data, bytes);
        glUnmapBuffer(target);
    } else {
        glBufferSubData(target, GLintptr(offset), GLsizeiptr(bytes), data);
    }
    ring.offset = offset + bytes;
    return offset;
}

// Aligning to the stride makes the division exact. The attribute pointers can then stay at the
// start of the buffer while each batch is reached by its first vertex alone.
GLint GlVertexStream::CopyVertices() {
    return GLint(WriteRing(GL_ARRAY_BUFFER, vertex_ring_, staged_.data(), staged_.size(), stride_) /
                 stride_);
}

std::size_t GlVertexStream::CopyIndices() {
    return WriteRing(GL_ELEMENT_ARRAY_BUFFER, index_ring_, indices_.data(), indices_.size() * 4, 4);
}

// Skips the attribute calls when the vertex array already holds this format and stride. A declared
// layout overwrites the remembered one, so the next plain draw sets its attributes again.
void GlVertexStream::SetLayout(const DrawCall& call, const FvfLayout& layout) {
    // A declared layout is set again each time: another declaration may
    // live at the same address later.
    if (!call.declared_layout && !layout_declared_ && layout_fvf_ == call.fvf &&
        layout_stride_ == call.vertex_stride)
        return;
    layout_fvf_ = call.fvf;
    layout_declared_ = call.declared_layout;
    layout_stride_ = call.vertex_stride;
    SetVertexAttributes(layout, call.vertex_stride);
}

void SetVertexAttributes(const FvfLayout& layout, std::uint32_t vertex_stride) {
    // An attribute left enabled from the previous layout would go on reading the buffer at its old
    // offset. Disabled ones take the constant set with glVertexAttrib, which belongs to the
    // context and not to the vertex array.
    for (GLuint i = 0; i <= kAttribBinormal; ++i) glDisableVertexAttribArray(i);
    const auto stride = GLsizei(vertex_stride);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, GLint(layout.position_size), GL_FLOAT, GL_FALSE, stride,
                          At(0));
    if (layout.blend_weights) {
        glEnableVertexAttribArray(kAttribBlendWeight);
        // Weights lie directly after the position, at byte 12 for a three-float position. An
        // attribute holds at most four components, hence the limit.
        glVertexAttribPointer(kAttribBlendWeight, GLint(std::min(layout.blend_weights, 4u)),
                              GL_FLOAT, GL_FALSE, stride,
                              At(std::int32_t(layout.position_size * 4)));
    }
    if (layout.normal >= 0) {
        glEnableVertexAttribArray(kAttribNormal);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, At(layout.normal));
    } else {
        glVertexAttrib3f(kAttribNormal, 0, 0, 0);
    }
    if (layout.diffuse >= 0) {
        glEnableVertexAttribArray(kAttribDiffuse);
        // A Direct3D colour is 0xAARRGGBB, stored as blue, green, red, alpha in little-endian
        // memory. GL_BGRA puts the channels in order and requires normalization, which maps 255 to
        // 1.0.
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              At(layout.diffuse));
    } else {
        // Direct3D's default for a missing diffuse colour is opaque white; a missing specular
        // colour below is zero.
        glVertexAttrib4f(kAttribDiffuse, 1, 1, 1, 1);
    }
    if (layout.specular >= 0) {
        glEnableVertexAttribArray(kAttribSpecular);
        glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              At(layout.specular));
    } else {
        glVertexAttrib4f(kAttribSpecular, 0, 0, 0, 0);
    }
    const auto frame_vector = [&](GLuint attribute, std::int32_t offset) {
        if (offset < 0) {
            glVertexAttrib3f(attribute, 0, 0, 0);
            return;
        }
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride, At(offset));
    };
    frame_vector(kAttribTangent, layout.tangent);
    frame_vector(kAttribBinormal, layout.binormal);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i < layout.tex_count) {
            glEnableVertexAttribArray(kAttribTexCoord0 + i);
            glVertexAttribPointer(kAttribTexCoord0 + i, GLint(layout.tex_size[i]), GL_FLOAT,
                                  GL_FALSE, stride, At(layout.tex_offset[i]));
        } else {
            // Matches how GL fills the components an array does not supply, with 0, 0 and 1 for
            // the second, third and fourth.
            glVertexAttrib4f(kAttribTexCoord0 + i, 0, 0, 0, 1);
        }
    }
}

}  // namespace gpu
