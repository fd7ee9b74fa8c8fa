// Counts of the OpenGL calls the process makes, by kind, for benchmarks that
// show what a frame asks of the driver: once counting is on, every call of
// the kinds below goes through a counting hook in front of the driver's
// function, for the rest of the process.
#pragma once

#include <cstdint>

namespace gpu {

struct GlCallCounts {
    std::uint64_t uniforms = 0;            // glUniform*
    std::uint64_t program_switches = 0;    // glUseProgram
    std::uint64_t texture_binds = 0;       // glBindTexture, glBindSampler, glActiveTexture
    std::uint64_t sampler_parameters = 0;  // glSamplerParameter*
    std::uint64_t vertex_array_binds = 0;  // glBindVertexArray
    std::uint64_t buffer_binds = 0;        // glBindBuffer
    std::uint64_t attribute_setups = 0;    // glVertexAttrib*, glEnable/DisableVertexAttribArray
    std::uint64_t buffer_writes = 0;       // glBufferData, glBufferSubData, glMapBufferRange
    std::uint64_t framebuffer_binds = 0;   // glBindFramebuffer
    std::uint64_t raster_states = 0;  // glEnable/glDisable, blend, depth, stencil, viewport ...
    std::uint64_t draws = 0;          // glDraw*

    GlCallCounts operator+(const GlCallCounts& other) const;
    GlCallCounts operator-(const GlCallCounts& earlier) const;
};

// Puts the counting hooks in front of the driver's functions (once; later
// calls do nothing). Any thread may call; counts are not atomic, so the
// counted calls must come from one thread.
void StartCountingGlCalls();

// The calls counted since StartCountingGlCalls.
GlCallCounts CountedGlCalls();

}  // namespace gpu
