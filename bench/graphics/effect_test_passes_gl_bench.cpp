// Where a frame of the effect test scene goes on the OpenGL back end, 1280 x
// 720, with effect numbers 1 to 200 live (started afresh every second) or
// none: the program runs in-process on the sample content as the effect
// test scene benchmark runs it, and each frame is split into stretches
// (frame_stretches_gl.h): the frame's own work before its first draw, the
// shadow map, the mirrored and under-water targets, the background, the
// field groups between the object phases, each phase's own drawing (the
// effect passes: phase 8 draws effect pass 1; phase 9 passes 0 and 2 and
// the objects; 12 pass 4; 13 the objects and pass 5; 14 the objects, their
// shadows and pass 6; the overlay phase 15 pass 8), the glare composite and
// final copy, and what follows the field up to the present. Each stretch
// reports its time, draw calls, triangles, state changes, filled, cleared,
// uploaded and read-back pixels and textures made, per frame. Beside it, in
// the same run, the bare OpenGL loop draws the frame's draw calls as quads
// that together cover the screen once; `ratio` is the frame's time over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/frame_function.h"
#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/paired_timing.h"
#include "bench/support/program_run.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/gl_baseline.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
// Frames between two starts of the 200 effects (one second at 30 fps).
constexpr int kRestartFrames = 30;

void BM_EffectTestPasses_OpenGl(benchmark::State& state) {
    const bool with_effects = state.range(0) != 0;
    const std::uint64_t linked_before = g_linked_programs;
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare = gpu::BareGlQuads::Create(kWidth, kHeight, &why);
    if (!bare) {
        state.SkipWithError(("no bare OpenGL: " + why).c_str());
        return;
    }
    gpu::SetBackendFactory([](std::string* reason) -> std::shared_ptr<gpu::Backend> {
        std::shared_ptr<gpu::Backend> gl = gpu::CreateOpenGlBackend(reason);
        if (!gl) return nullptr;
        return std::make_shared<CountingBackend>(std::move(gl));
    });
    FrameStretches stretches;
    std::string error;
    double now = 20.0;
    const auto frame = [&] {
        app::RunFrame(true);
        gpu::FinishCurrentGlWork();
        now += 1.0 / 30;
    };
    const auto counted_frame = [&] {
        g_stretches = &stretches;
        stretches.StartFrame("update_before_first_draw");
        app::RunFrame(true);
        stretches.Mark("");
        g_stretches = nullptr;
        now += 1.0 / 30;
    };
    TimedProgramSteps::Times startup;
    const bool started = RunProgramInProcess(
        [&] {
            error = OpenEffectTest(frame);
            if (!error.empty()) return;
            int since_start = kRestartFrames;
            const auto keep_effects_live = [&] {
                if (!with_effects || since_start++ < kRestartFrames) return true;
                since_start = 1;
                DeleteStartedEffects();
                return StartTwoHundred() > 0;
            };
            // One counted frame gives the draw count of the bare loop.
            if (!keep_effects_live()) {
                error = "no effect started";
                return;
            }
            counted_frame();
            std::uint64_t draws = 0;
            for (const auto& [name, cost] : stretches.costs) draws += cost.draws;
            stretches.costs.clear();
            const auto quads = std::uint32_t(std::max<std::uint64_t>(1, draws));
            const float size = std::sqrt(float(kWidth * kHeight) / static_cast<float>(quads));
            PairedTiming timing;
            timing.Run(
                state,
                [&] {
                    if (!keep_effects_live()) error = "no effect started";
                    counted_frame();
                },
                [&] { bare->DrawFrame(quads, size); });
            timing.Report(state, "bare");
            stretches.Report(state, double(state.iterations()));
            state.counters["programs_linked"] = double(g_linked_programs - linked_before);
            UnwrapFieldPhaseCallback();
        },
        startup, now);
    gpu::SetBackendFactory({});
    if (!started) error = "the program did not start";
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_EffectTestPasses_OpenGl)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
