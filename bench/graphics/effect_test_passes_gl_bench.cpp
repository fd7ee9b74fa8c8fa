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

#include <string>

#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/program_passes_gl.h"

namespace {

// Frames between two starts of the 200 effects (one second at 30 fps).
constexpr int kRestartFrames = 30;

void BM_EffectTestPasses_OpenGl(benchmark::State& state) {
    const bool with_effects = state.range(0) != 0;
    int since_start = kRestartFrames;
    RunProgramPasses(
        state, [](const auto& frame) { return OpenEffectTest(frame); },
        [&]() -> std::string {
            if (!with_effects || since_start++ < kRestartFrames) return {};
            since_start = 1;
            DeleteStartedEffects();
            return StartTwoHundred() > 0 ? "" : "no effect started";
        },
        [] {});
}
BENCHMARK(BM_EffectTestPasses_OpenGl)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
