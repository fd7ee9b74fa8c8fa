// The OpenGL back end's copies of resident vertex and index data (meshes'):
// one vertex array, vertex buffer and index buffer for each source id, sent
// on the source's first draw and again only when its version changed, so a
// mesh drawn every frame costs no copy of its data. Needs the back end's
// context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/fvf.h"

namespace gpu {

class GlResidentBuffers {
public:
    // Draws the call, whose `resident` is set, from the source's buffers in
    // the states now set; leaves the source's vertex array bound.
    void Draw(const DrawCall& call, const FvfLayout& layout);
    // Frees the source's buffers, if any.
    void Release(std::uint64_t id);
    void Destroy();

private:
    struct Buffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::uint64_t version = 0;
        FvfLayout layout;
        std::uint32_t stride = 0;
    };

    std::unordered_map<std::uint64_t, Buffers> buffers_;
    std::vector<std::uint32_t> widened_;  // 16-bit indices widened for upload
};

}  // namespace gpu
