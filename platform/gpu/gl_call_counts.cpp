// Counting hooks in front of libepoxy's OpenGL entry points.
#include "platform/gpu/gl_call_counts.h"

#include <epoxy/gl.h>

#include <mutex>
#include <type_traits>

namespace gpu {
namespace {

// Plain integers, incremented by the hooks without a lock, so hooked calls and reads must not run
// on several threads at once.
GlCallCounts g_counts;

// One hook per entry point: libepoxy keeps each entry point in a global
// function pointer, which first points at a resolver that resolves the
// driver's function only while it finds itself in the pointer, writes it
// there and calls it. The hook puts back what the pointer held for the
// call, takes what the call left there (the driver's function, once
// resolved) and puts itself in front again.
template <auto* kSlot, std::uint64_t GlCallCounts::*kCount, typename Function>
struct Hook;

// Matching the pointer type splits it into result and arguments, so Call gets exactly the
// signature and calling convention that callers of the slot expect.
template <auto* kSlot, std::uint64_t GlCallCounts::*kCount, typename R, typename... A>
struct Hook<kSlot, kCount, R(EPOXY_CALLSPEC*)(A...)> {
    static inline R(EPOXY_CALLSPEC* forward)(A...) = nullptr;

    static R EPOXY_CALLSPEC Call(A... args) {
        ++(g_counts.*kCount);
        *kSlot = forward;
        // A void result can't be stored in a variable, hence two branches. In both, Install runs
        // after the forwarded call, to pick up whatever pointer that call left in the slot.
        if constexpr (std::is_void_v<R>) {
            forward(args...);
            Install();
        } else {
            R result = forward(args...);
            Install();
            return result;
        }
    }
    // Must run only while the slot holds something other than Call. Otherwise forward would become
    // Call itself and the next call would recurse without end; Call avoids this by restoring the
    // slot first.
    static void Install() {
        forward = *kSlot;
        *kSlot = &Call;
    }
};

// Dereferencing kSlot yields a reference to the function pointer; without stripping it, the Hook
// specialization would not match.
template <auto* kSlot, std::uint64_t GlCallCounts::*kCount>
void Count() {
    Hook<kSlot, kCount, std::remove_reference_t<decltype(*kSlot)>>::Install();
}

using C = GlCallCounts;

// Only the entry points listed here are counted; glClear, for one, passes unseen. Several may
// share a counter: a first BareGlQuads frame of three quads adds 4 to buffer_writes, one
// glBufferData and three glMapBufferRange calls, and 3 to draws.
void InstallHooks() {
    Count<&epoxy_glUniform1fv, &C::uniforms>();
    Count<&epoxy_glUniform2fv, &C::uniforms>();
    Count<&epoxy_glUniform3fv, &C::uniforms>();
    Count<&epoxy_glUniform4fv, &C::uniforms>();
    Count<&epoxy_glUniform1i, &C::uniforms>();
    Count<&epoxy_glUniform1iv, &C::uniforms>();
    Count<&epoxy_glUniform2iv, &C::uniforms>();
    Count<&epoxy_glUniform3iv, &C::uniforms>();
    Count<&epoxy_glUniform4iv, &C::uniforms>();
    Count<&epoxy_glUniformMatrix3fv, &C::uniforms>();
    Count<&epoxy_glUniformMatrix4fv, &C::uniforms>();
    Count<&epoxy_glUseProgram, &C::program_switches>();
    Count<&epoxy_glBindTexture, &C::texture_binds>();
    Count<&epoxy_glBindSampler, &C::texture_binds>();
    Count<&epoxy_glActiveTexture, &C::texture_binds>();
    Count<&epoxy_glSamplerParameteri, &C::sampler_parameters>();
    Count<&epoxy_glSamplerParameterfv, &C::sampler_parameters>();
    Count<&epoxy_glBindVertexArray, &C::vertex_array_binds>();
    Count<&epoxy_glBindBuffer, &C::buffer_binds>();
    Count<&epoxy_glVertexAttribPointer, &C::attribute_setups>();
    Count<&epoxy_glEnableVertexAttribArray, &C::attribute_setups>();
    Count<&epoxy_glDisableVertexAttribArray, &C::attribute_setups>();
    Count<&epoxy_glVertexAttrib3f, &C::attribute_setups>();
    Count<&epoxy_glVertexAttrib4f, &C::attribute_setups>();
    Count<&epoxy_glBufferData, &C::buffer_writes>();
    Count<&epoxy_glBufferSubData, &C::buffer_writes>();
    Count<&epoxy_glMapBufferRange, &C::buffer_writes>();
    Count<&epoxy_glBindFramebuffer, &C::framebuffer_binds>();
    Count<&epoxy_glEnable, &C::raster_states>();
    Count<&epoxy_glDisable, &C::raster_states>();
    Count<&epoxy_glBlendFuncSeparate, &C::raster_states>();
    Count<&epoxy_glBlendEquationSeparate, &C::raster_states>();
    Count<&epoxy_glBlendColor, &C::raster_states>();
    Count<&epoxy_glDepthFunc, &C::raster_states>();
    Count<&epoxy_glDepthMask, &C::raster_states>();
    Count<&epoxy_glStencilFuncSeparate, &C::raster_states>();
    Count<&epoxy_glStencilOpSeparate, &C::raster_states>();
    Count<&epoxy_glStencilMask, &C::raster_states>();
    Count<&epoxy_glCullFace, &C::raster_states>();
    Count<&epoxy_glScissor, &C::raster_states>();
    Count<&epoxy_glColorMask, &C::raster_states>();
    Count<&epoxy_glPolygonMode, &C::raster_states>();
    Count<&epoxy_glViewport, &C::raster_states>();
    Count<&epoxy_glDepthRange, &C::raster_states>();
    Count<&epoxy_glProvokingVertex, &C::raster_states>();
    Count<&epoxy_glDrawArrays, &C::draws>();
    Count<&epoxy_glDrawElementsBaseVertex, &C::draws>();
}

// The sum and difference below walk this table. A counter left out of it would keep the left
// operand's value in both results.
constexpr std::uint64_t GlCallCounts::*kEveryCount[] = {
    &C::uniforms,
    &C::program_switches,
    &C::texture_binds,
    &C::sampler_parameters,
    &C::vertex_array_binds,
    &C::buffer_binds,
    &C::attribute_setups,
    &C::buffer_writes,
    &C::framebuffer_binds,
    &C::raster_states,
    &C::draws,
};

}  // namespace

GlCallCounts GlCallCounts::operator+(const GlCallCounts& other) const {
    GlCallCounts sum = *this;
    for (auto count : kEveryCount) sum.*count += other.*count;
    return sum;
}

// The counters are unsigned, so the right operand must be the older snapshot: 120 draws minus 100
// gives 20, while the reverse would wrap to a huge number.
GlCallCounts GlCallCounts::operator-(const GlCallCounts& earlier) const {
    GlCallCounts difference = *this;
    for (auto count : kEveryCount) difference.*count -= earlier.*count;
    return difference;
}

// Installing once matters, since a second pass would save each hook as its own forward target.
// Calls made before the first start are not in the totals, and the hooks stay in place afterwards.
void StartCountingGlCalls() {
    static std::once_flag once;
    std::call_once(once, InstallHooks);
}

// Returns a copy of the running totals, which are never reset; subtract two copies to get the
// calls made between them.
GlCallCounts CountedGlCalls() {
    return g_counts;
}

}  // namespace gpu
