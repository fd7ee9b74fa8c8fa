// The scenario player's frame without a script: one advance with no input
// and the draw, with the allocations per frame.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"

namespace {

void BM_ScenarioFrameAdvanceAndDraw(benchmark::State& state) {
    message_window(0).state = 2;
    message_window(0).pending_lines = 3;
    scenario_frame_state().click_wait = true;
    const frame_input_t input;
    AdvanceScenarioFrame(0.016, input);  // the first frame asks for the sprite files
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        AdvanceScenarioFrame(0.016, input);
        DrawScenarioFrame();
    }
    state.counters["allocations/frame"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
    reset_page_wait_mark_for_testing();
    reset_message_windows_for_testing();
    reset_scenario_host_for_testing();
}
BENCHMARK(BM_ScenarioFrameAdvanceAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
