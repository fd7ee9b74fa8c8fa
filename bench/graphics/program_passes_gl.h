// A running program's frames split into stretches on the OpenGL back end,
// 1280 x 720, beside a bare OpenGL loop: the program runs in-process on the
// sample content with the counting back end (frame_stretches_gl.h), a scene
// is brought up, and each measured iteration draws one frame, finished but
// not split, and then the bare loop's frame of as many quads as the first
// counted frame made draws, together covering the screen once; `ratio` is
// the frame's time over the bare one. The stretches are reported from as
// many frames again drawn split after the timed ones: each mark waits for
// the renderer, so that a split frame takes longer than the frames a player
// sees (`split_frame_ms` beside the timed frame).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/paired_timing.h"
#include "bench/support/program_run.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/gl_baseline.h"

inline constexpr std::uint32_t kPassesWidth = 1280, kPassesHeight = 720;

// `open(frame)` brings the scene up, calling `frame()` to draw one frame
// uncounted, and returns what went wrong (empty: nothing); `before_frame()`
// runs before every counted frame and returns what went wrong; `report()`
// adds the benchmark's own counters once the frames are drawn.
template <typename Open, typename BeforeFrame, typename Report>
void RunProgramPasses(benchmark::State& state, Open&& open, BeforeFrame&& before_frame,
                      Report&& report) {
    const std::uint64_t linked_before = g_linked_programs;
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare =
        gpu::BareGlQuads::Create(kPassesWidth, kPassesHeight, &why);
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
    const auto frame = [&] { RunFinishedFrame(now); };
    const auto before = [&] {
        if (std::string failed = before_frame(); !failed.empty()) error = std::move(failed);
    };
    const auto timed_frame = [&] {
        before();
        RunFinishedFrame(now);
    };
    const auto counted_frame = [&] {
        before();
        RunStretchedFrame(stretches, now);
    };
    TimedProgramSteps::Times startup;
    const bool started = RunProgramInProcess(
        [&] {
            error = open(frame);
            if (!error.empty()) return;
            // One counted frame gives the draw count of the bare loop.
            counted_frame();
            if (!error.empty()) return;
            std::uint64_t draws = 0;
            for (const auto& [name, cost] : stretches.costs) draws += cost.draws;
            stretches.costs.clear();
            const auto quads = std::uint32_t(std::max<std::uint64_t>(1, draws));
            const float size =
                std::sqrt(float(kPassesWidth * kPassesHeight) / static_cast<float>(quads));
            PairedTiming timing;
            timing.Run(state, timed_frame, [&] { bare->DrawFrame(quads, size); });
            timing.Report(state, "bare");
            for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) counted_frame();
            stretches.Report(state, double(state.iterations()));
            report();
            state.counters["programs_linked"] = double(g_linked_programs - linked_before);
            UnwrapFieldPhaseCallback();
        },
        startup, now);
    gpu::SetBackendFactory({});
    if (!started) error = "the program did not start";
    if (!error.empty()) state.SkipWithError(error.c_str());
}
