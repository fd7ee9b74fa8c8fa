// Where a field frame's time goes on the OpenGL back end: the sample field
// at 1280 x 720 drawn stretch by stretch (mirrored pass, under-water pass,
// background, shadow map, the groups between the object phases, glare and
// the final copy, present), each ended by waiting for the renderer, with
// what each asks for (frame_stretches_gl.h). The frames timed beside the
// bare OpenGL loop are drawn whole; the loop draws the frame's draw calls as
// quads that together cover the screen once: the ratio of the two is what
// the field costs over filling the screen once with the same number of
// draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "bench/graphics/frame_stretches_gl.h"
#include "bench/graphics/sample_field_gl.h"
#include "bench/support/paired_timing.h"
#include "platform/gpu/gl_baseline.h"

namespace {

// The field's own callback, which draws nothing between the groups.
int NoObjects(int, std::uint32_t, CFieldMap*) {
    return 1;
}

void BM_FieldPasses_SampleFieldOpenGl(benchmark::State& state) {
    const std::uint64_t linked_before = g_linked_programs;
    SampleFieldGl field([](std::shared_ptr<gpu::Backend> gl) {
        return std::make_shared<CountingBackend>(std::move(gl));
    });
    if (!field.why_not().empty()) {
        state.SkipWithError(field.why_not().c_str());
        return;
    }
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare =
        gpu::BareGlQuads::Create(SampleFieldGl::kWidth, SampleFieldGl::kHeight, &why);
    if (!bare) {
        state.SkipWithError(("no bare OpenGL: " + why).c_str());
        return;
    }
    FrameStretches stretches;
    const auto split_frame = [&] {
        g_stretches = &stretches;
        field_render_state().phase_callback = NoObjects;
        stretches.StartFrame("camera_and_models");
        field.DrawFrame();
        stretches.Mark("");
        UnwrapFieldPhaseCallback();
        field_render_state().phase_callback = nullptr;
        g_stretches = nullptr;
    };
    const auto field_frame = [&] {
        field_render_state().phase_callback = NoObjects;
        field.DrawFrame();
        gpu::FinishCurrentGlWork();
        field_render_state().phase_callback = nullptr;
    };
    // Shaders compile, targets are made and the first frame's draw count is
    // known before timing; the first frame's time and the programs linked
    // up to its end are reported apart.
    const auto first_start = std::chrono::steady_clock::now();
    split_frame();
    const double first_frame_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start)
            .count();
    const std::uint64_t programs_by_first_frame = g_linked_programs - linked_before;
    std::uint64_t draws = 0;
    for (const auto& [name, cost] : stretches.costs) draws += cost.draws;
    stretches.costs.clear();
    const auto quads = std::uint32_t(std::max<std::uint64_t>(1, draws));
    // Quads of one size that together cover the screen once.
    const float size = std::sqrt(float(SampleFieldGl::kWidth * SampleFieldGl::kHeight) /
                                 static_cast<float>(quads));
    const auto bare_frame = [&] { bare->DrawFrame(quads, size); };
    bare_frame();

    // The timed frames are drawn whole; as many frames again, split into
    // stretches whose marks each wait for the renderer, give the breakdown.
    PairedTiming timing;
    timing.Run(state, field_frame, bare_frame);
    timing.Report(state, "bare");
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) split_frame();
    stretches.Report(state, double(state.iterations()));
    state.counters["first_frame_ms"] = first_frame_ms;
    state.counters["programs_linked_by_first_frame"] = double(programs_by_first_frame);
    state.counters["programs_linked"] = double(g_linked_programs - linked_before);
}
BENCHMARK(BM_FieldPasses_SampleFieldOpenGl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
