// Where a field frame's time goes on the OpenGL back end, stretch by
// stretch: a back end wrapped round the OpenGL one counts what each stretch
// asks for (draw calls, triangles, state changes between draws, cleared,
// uploaded and read-back pixels, textures made, effect programs linked and
// the time their linking took, and the time of presenting, booked apart as
// "present") and the samples it fills,
// and marks a new stretch wherever the render target changes; the field's
// object phase callback is wrapped so that each phase's own drawing (the
// effect passes and objects it draws) and the field groups between phases
// are stretches of their own. Each mark waits for the renderer, so that a
// stretch's time is the time its pixels took; beside it, the drawing
// thread's CPU time in the stretch. The OpenGL calls of the
// frame are counted by kind (uniforms, program switches, bindings, vertex
// attribute set-ups, buffer writes, raster states, draws). The waits split
// the renderer's work and keep the drawing thread from running beside it,
// so a split frame takes longer than an unsplit one; and the back end may
// still hold the last draws of a stretch (quads of one state gathered into
// one draw), which are then booked to the stretch after it.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "app/frame_function.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_glare.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_shadow.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/gl_baseline.h"
#include "platform/gpu/gl_call_counts.h"

// What one stretch of the frame asked of the back end.
struct StretchCost {
    double seconds = 0;
    // Of `seconds`, the CPU time of the drawing thread: the program's own
    // work and the driver's on that thread, not the renderer's threads.
    double cpu_seconds = 0;
    std::uint64_t draws = 0, triangles = 0, state_changes = 0, filled_samples = 0,
                  cleared_pixels = 0, uploaded_pixels = 0, read_back_pixels = 0,
                  created_textures = 0, linked_programs = 0;
    // Of `seconds`, the time the back end spent compiling and linking.
    double link_seconds = 0;
    gpu::GlCallCounts gl;

    void Add(const StretchCost& other) {
        seconds += other.seconds;
        cpu_seconds += other.cpu_seconds;
        draws += other.draws;
        triangles += other.triangles;
        state_changes += other.state_changes;
        filled_samples += other.filled_samples;
        cleared_pixels += other.cleared_pixels;
        uploaded_pixels += other.uploaded_pixels;
        read_back_pixels += other.read_back_pixels;
        created_textures += other.created_textures;
        linked_programs += other.linked_programs;
        link_seconds += other.link_seconds;
        gl = gl + other.gl;
    }
};

// The frame's stretches by name, and the one running now.
class FrameStretches {
public:
    std::map<std::string, StretchCost> costs;
    StretchCost running;

    // A new frame: the first stretch is `label` (the frame's own work before
    // its first draw).
    void StartFrame(const std::string& label) {
        running = {};
        label_ = label;
        target_ = nullptr;
        field_done_ = false;
        context_current_ = false;
        gpu::StartCountingGlCalls();
        gl_since_ = gpu::CountedGlCalls();
        cpu_since_ = ThreadCpuSeconds();
        since_ = std::chrono::steady_clock::now();
    }
    // Waits for the renderer, books what ran since the last mark under the
    // running label, and goes on under `next`.
    void Mark(const std::string& next) {
        gpu::FinishCurrentGlWork();
        running.filled_samples += samples_.End();
        const auto now = std::chrono::steady_clock::now();
        running.seconds = std::chrono::duration<double>(now - since_).count();
        const gpu::GlCallCounts gl_now = gpu::CountedGlCalls();
        running.gl = gl_now - gl_since_;
        gl_since_ = gl_now;
        const double cpu_now = ThreadCpuSeconds();
        running.cpu_seconds = cpu_now - cpu_since_;
        cpu_since_ = cpu_now;
        costs[label_].Add(running);
        running = {};
        label_ = next;
        since_ = now;
    }
    // Called by the back end before it draws or clears into `target`:
    // marks a new stretch when the target changed, and counts samples from
    // here once the device's context is known to be current.
    void BeforeWork(const gpu::Surface* target);
    // Called after each call the back end forwarded: the device's context
    // is current (it is made current on each call, and another loop's may
    // be current when a frame starts).
    void AfterCall() {
        context_current_ = true;
        samples_.Begin();
    }
    // The field's overlay phase ran: the back buffer's later drawing is the
    // frame's after the field.
    void FieldDone() { field_done_ = true; }
    // The running stretch's name.
    const std::string& label() const { return label_; }

    // Per-frame counters of every stretch, `frames` frames booked, and the
    // split frame's whole time as `split_frame_ms`.
    void Report(benchmark::State& state, double frames) const {
        gpu::GlCallCounts gl;
        double seconds = 0;
        for (const auto& [name, cost] : costs) {
            gl = gl + cost.gl;
            seconds += cost.seconds;
        }
        state.counters["split_frame_ms"] = seconds / frames * 1e3;
        const std::pair<const char*, std::uint64_t> gl_counts[] = {
            {"gl_uniforms", gl.uniforms},
            {"gl_program_switches", gl.program_switches},
            {"gl_texture_binds", gl.texture_binds},
            {"gl_sampler_parameters", gl.sampler_parameters},
            {"gl_vertex_array_binds", gl.vertex_array_binds},
            {"gl_buffer_binds", gl.buffer_binds},
            {"gl_attribute_setups", gl.attribute_setups},
            {"gl_buffer_writes", gl.buffer_writes},
            {"gl_framebuffer_binds", gl.framebuffer_binds},
            {"gl_raster_states", gl.raster_states},
            {"gl_draws", gl.draws},
        };
        for (const auto& [name, count] : gl_counts) state.counters[name] = double(count) / frames;
        for (const auto& [name, cost] : costs) {
            state.counters[name + "_ms"] = cost.seconds / frames * 1e3;
            state.counters[name + "_cpu_ms"] = cost.cpu_seconds / frames * 1e3;
            state.counters[name + "_draws"] = double(cost.draws) / frames;
            state.counters[name + "_tris"] = double(cost.triangles) / frames;
            state.counters[name + "_state_changes"] = double(cost.state_changes) / frames;
            state.counters[name + "_filled_px"] = double(cost.filled_samples) / frames;
            state.counters[name + "_cleared_px"] = double(cost.cleared_pixels) / frames;
            state.counters[name + "_uploaded_px"] = double(cost.uploaded_pixels) / frames;
            state.counters[name + "_read_back_px"] = double(cost.read_back_pixels) / frames;
            state.counters[name + "_made_textures"] = double(cost.created_textures) / frames;
            state.counters[name + "_linked_programs"] = double(cost.linked_programs) / frames;
            state.counters[name + "_link_ms"] = cost.link_seconds / frames * 1e3;
        }
    }

private:
    static double ThreadCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    std::string label_;
    const gpu::Surface* target_ = nullptr;
    bool field_done_ = false;
    bool context_current_ = false;
    std::chrono::steady_clock::time_point since_;
    gpu::GlCallCounts gl_since_;
    double cpu_since_ = 0;
    gpu::GlSamplesCounter samples_;
};

inline FrameStretches* g_stretches = nullptr;

// One frame of the program with its drawing finished; the program's clock
// (`now`, seconds) moves a 30th of a second on.
inline void RunFinishedFrame(double& now) {
    app::RunFrame(true);
    gpu::FinishCurrentGlWork();
    now += 1.0 / 30;
}
// One frame of the program split into `stretches` by the field's phase
// callback (WrapFieldPhaseCallback); the clock moves as above.
inline void RunStretchedFrame(FrameStretches& stretches, double& now) {
    g_stretches = &stretches;
    stretches.StartFrame("update_before_first_draw");
    app::RunFrame(true);
    stretches.Mark("");
    g_stretches = nullptr;
    now += 1.0 / 30;
}
// Effect programs the counting back end linked since the process began,
// counted while no frame is either.
inline std::uint64_t g_linked_programs = 0;

// The pass of the field being drawn, from the pass word.
inline std::string FieldPassName(std::uint32_t pass_flags) {
    if ((pass_flags & kFieldPassMirrored) != 0) return "mirror";
    if ((pass_flags & kFieldPassUnder) != 0) return "under";
    if ((pass_flags & kFieldPassShadowMap) != 0) return "shadow_map";
    if ((pass_flags & kFieldPassShadowReceive) != 0) return "main_shadow_receive";
    return "main";
}

// The name of a render target: the field's own targets by their names, the
// back buffer, or another target by its size.
inline std::string TargetName(const gpu::Surface* target) {
    if (target == nullptr) return "none";
    const FieldRenderState& field = field_render_state();
    const gpu::BaseTexture* texture = target->container();
    if (texture == nullptr) return "back_buffer";
    const auto is = [&](const gpu::Ref<D3DTexture>& slot) {
        return slot && slot->texture.Get() == texture;
    };
    if (is(field.reflect)) return "REFLECT";
    if (is(field.under)) return "UNDER";
    if (is(field.scene)) return "SCENE";
    if (is(field.glare)) return "GLARE";
    if (is(glare_sum_target())) return "GLARE_SUM";
    if (field.shadow && is(field.shadow->shadow_map)) return "SHADOWMAP";
    return "target_" + std::to_string(target->desc().width) + "x" +
           std::to_string(target->desc().height);
}

inline void FrameStretches::BeforeWork(const gpu::Surface* target) {
    if (target != target_) {
        target_ = target;
        std::string name = TargetName(target);
        if (name == "back_buffer")
            name += field_done_ ? ".after_field" : ".before_field_or_glare_composite";
        else
            name = FieldPassName(field_render_state().pass_flags) + "." + name + ".start";
        Mark(name);
    }
    if (context_current_) samples_.Begin();
}

// The field's phase callback in force before the wrap, which the wrap calls.
inline FieldPhaseCallback g_wrapped_phase_callback = nullptr;

// Marks the field groups drawn before the phase, then the phase's own
// drawing (effects and objects), then goes on with the groups after it.
inline int TimedPhase(int phase, std::uint32_t pass_flags, CFieldMap* map) {
    if (g_stretches == nullptr || g_wrapped_phase_callback == nullptr)
        return g_wrapped_phase_callback != nullptr
                   ? g_wrapped_phase_callback(phase, pass_flags, map)
                   : 1;
    const std::string pass = phase == kPhaseOverlay ? "overlay" : FieldPassName(pass_flags);
    const std::string number = std::to_string(phase);
    g_stretches->Mark(pass + ".phase" + number + "_drawing");
    const int going_on = g_wrapped_phase_callback(phase, pass_flags, map);
    if (phase == kPhaseOverlay) {
        g_stretches->FieldDone();
        g_stretches->Mark("after_field_and_present");
    } else {
        g_stretches->Mark(pass + ".groups_after_phase" + number);
    }
    return going_on;
}

// Puts TimedPhase in front of the field's phase callback when its owner set
// it afresh (the field object sets its own each frame).
inline void WrapFieldPhaseCallback() {
    FieldPhaseCallback& installed = field_render_state().phase_callback;
    if (installed == nullptr || installed == TimedPhase) return;
    g_wrapped_phase_callback = installed;
    installed = TimedPhase;
}

// Gives the field its own phase callback back.
inline void UnwrapFieldPhaseCallback() {
    FieldPhaseCallback& installed = field_render_state().phase_callback;
    if (installed == TimedPhase) installed = g_wrapped_phase_callback;
    g_wrapped_phase_callback = nullptr;
}

// The OpenGL back end, counting into g_stretches.
class CountingBackend final : public gpu::Backend {
public:
    explicit CountingBackend(std::shared_ptr<gpu::Backend> inner) : inner_(std::move(inner)) {}

    const gpu::AdapterInfo& adapter() const override { return inner_->adapter(); }
    gpu::Hresult Open(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Open(d, p);
    }
    gpu::Hresult Reset(gpu::Device& d, const gpu::PresentParameters& p) override {
        return inner_->Reset(d, p);
    }
    // The present is a stretch of its own, apart from the passes before it.
    gpu::Hresult Present(gpu::Device& d) override {
        if (g_stretches == nullptr) return inner_->Present(d);
        const std::string going_on = g_stretches->label();
        g_stretches->Mark("present");
        const gpu::Hresult hr = inner_->Present(d);
        g_stretches->Mark(going_on);
        return hr;
    }
    gpu::Hresult CreateTexture(gpu::BaseTexture& t) override {
        if (g_stretches != nullptr) ++g_stretches->running.created_textures;
        return inner_->CreateTexture(t);
    }
    gpu::Hresult CreateSurface(gpu::Surface& s) override { return inner_->CreateSurface(s); }
    void Upload(gpu::Surface& s) override {
        if (g_stretches != nullptr) g_stretches->running.uploaded_pixels += Pixels(s);
        inner_->Upload(s);
    }
    void Download(gpu::Surface& s) override {
        if (g_stretches != nullptr) g_stretches->running.read_back_pixels += Pixels(s);
        inner_->Download(s);
    }
    std::uint32_t AvailableTextureMem() const override { return inner_->AvailableTextureMem(); }
    gpu::Hresult Clear(gpu::Device& d, std::uint32_t count, const gpu::Rect* rects,
                       std::uint32_t flags, gpu::Color color, float z,
                       std::uint32_t stencil) override {
        if (g_stretches != nullptr) {
            Before(d);
            const gpu::Rect area = gpu::ClearArea(d.state());
            g_stretches->running.cleared_pixels +=
                std::uint64_t(std::max(0, area.right - area.left)) *
                std::uint64_t(std::max(0, area.bottom - area.top));
        }
        const gpu::Hresult hr = inner_->Clear(d, count, rects, flags, color, z, stencil);
        if (g_stretches != nullptr) g_stretches->AfterCall();
        return hr;
    }
    gpu::Hresult Draw(gpu::Device& d, const gpu::DrawCall& call) override {
        if (g_stretches != nullptr) {
            Before(d);
            ++g_stretches->running.draws;
            g_stretches->running.triangles += call.primitive_count;
            g_stretches->running.state_changes += StateChanges(d.state());
        }
        const gpu::Hresult hr = inner_->Draw(d, call);
        if (g_stretches != nullptr) g_stretches->AfterCall();
        return hr;
    }
    gpu::Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                                std::unique_ptr<gpu::NativeProgram>* program,
                                std::string* log) override {
        ++g_linked_programs;
        if (g_stretches == nullptr) return inner_->CompileProgram(vertex, fragment, program, log);
        const auto start = std::chrono::steady_clock::now();
        const gpu::Hresult hr = inner_->CompileProgram(vertex, fragment, program, log);
        // The compiler may hand the work to its own threads: it is done when
        // a draw can use the program, so the wait is booked here too.
        gpu::FinishCurrentGlWork();
        ++g_stretches->running.linked_programs;
        g_stretches->running.link_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return hr;
    }
    bool AcceptsRenderState(std::uint32_t s) const override {
        return inner_->AcceptsRenderState(s);
    }
    bool ReadsRenderState(std::uint32_t s) const override { return inner_->ReadsRenderState(s); }

private:
    static std::uint64_t Pixels(const gpu::Surface& s) {
        return std::uint64_t(s.desc().width) * std::uint64_t(s.desc().height);
    }

    // The field may have set its phase callback afresh, and the target may
    // have changed: the call is booked to the stretch it starts.
    static void Before(gpu::Device& d) {
        WrapFieldPhaseCallback();
        g_stretches->BeforeWork(d.state().render_targets[0]);
    }

    // The render, sampler and stage states and textures that differ from
    // the previous draw's.
    std::uint64_t StateChanges(const gpu::DeviceState& now) {
        std::uint64_t changed = 0;
        // Most draws change none of these: a block equal as a whole is not
        // walked, so that the counting costs the frame little.
        const auto count = [&changed](const auto& was, const auto& is) {
            if (std::memcmp(was.data(), is.data(), sizeof was) == 0) return;
            for (std::size_t i = 0; i < was.size(); ++i) changed += was[i] != is[i] ? 1 : 0;
        };
        count(last_.render, now.render);
        for (std::size_t i = 0; i < now.sampler.size(); ++i)
            count(last_.sampler[i], now.sampler[i]);
        for (std::size_t i = 0; i < now.stage.size(); ++i) count(last_.stage[i], now.stage[i]);
        count(last_.textures, now.textures);
        last_.render = now.render;
        last_.sampler = now.sampler;
        last_.stage = now.stage;
        last_.textures = now.textures;
        return changed;
    }

    std::shared_ptr<gpu::Backend> inner_;
    struct LastDrawStates {
        decltype(gpu::DeviceState::render) render{};
        decltype(gpu::DeviceState::sampler) sampler{};
        decltype(gpu::DeviceState::stage) stage{};
        decltype(gpu::DeviceState::textures) textures{};
    } last_;
};
