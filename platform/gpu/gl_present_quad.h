// The back buffer shown in the window: one textured quad drawn into the
// window's framebuffer, its rows turned over (ours run top first, the
// window's bottom first) and stretched to the drawable's size.
//
// A quad rather than glBlitFramebuffer: Mesa's software rasteriser builds the
// blit's shaders anew in every process (its shader cache does not keep
// them), which costs the first presented frame tens of milliseconds, while
// the quad's shaders come from that cache after the first run.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace gpu {

class GlPresentQuad {
public:
    // Links the program and makes the vertex array and sampler; the context
    // must be current. False, with the compiler's text in `log`, when the
    // program does not link.
    bool Init(std::string* log);
    void Destroy();

    // Draws the 2D texture `texture` of width x height over the bound draw
    // framebuffer of window_width x window_height, point-sampled when the
    // sizes match (an exact copy), else filtered linearly. Leaves blending,
    // depth, stencil, scissor, culling and clipping off, every colour
    // channel written, and its program, vertex array, texture and sampler
    // bound on unit 0: the caller's state cache forgets its state after.
    void Draw(GLuint texture, int width, int height, int window_width, int window_height) const;

private:
    GLuint program_ = 0, vao_ = 0, sampler_ = 0;
};

}  // namespace gpu
