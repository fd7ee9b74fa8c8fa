// The scenario's layers on the recording device: 50 colour layers, each
// running four commands at once (move, fade, scale, turn), advanced and
// drawn as the scenario frame does, against the bare baseline of drawing the
// same 50 quads. The recorded draws are dropped after each frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "bench/support/allocation_count.h"
#include "bench/support/recording_device_folder.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/player/scenario_host.h"

namespace {

namespace kind = layer_command_kind;

constexpr int kLayers = 50;
// Long enough that no command ends while the benchmark runs.
constexpr double kForever = -1e9;

class LayerScene : public RecordingDeviceFolder {
public:
    LayerScene() : RecordingDeviceFolder("scenario-layers") {
        app::base_screen_size() = {1280, 720};
        app::content_rect() = {};
        if (!started()) return;
        for (int i = 0; i < kLayers; ++i) {
            const std::string name = "layer" + std::to_string(i);
            CreateColourLayer(name.c_str(), 0xFF204080u + static_cast<std::uint32_t>(i), i % 7, 64,
                              64);
            std::vector<layer_command_t> commands = {
                MakeTweenCommand(kind::kMove, {.real = 1200.0f}, kForever),
                MakeTweenCommand(kind::kAlpha, {.integer = 0}, kForever),
                MakeTweenCommand(kind::kScale, {.real = 2.0f}, kForever),
                MakeTweenCommand(kind::kRotate, {.real = 360.0f}, kForever),
            };
            SetLayerCommands(FindLayer(name.c_str()), commands, /*mode=*/0);
        }
    }
    ~LayerScene() {
        RemoveLayers(nullptr);
        command_duration_total() = 0;
        reset_scenario_host_for_testing();
    }
};

void BM_AdvanceAndDrawLayers(benchmark::State& state) {
    LayerScene scene;
    if (!scene.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    gpu::Device* device = d3d_app->device;
    const std::uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        AdvanceLayers(0.016);
        device->BeginScene();
        DrawScenarioScene(1.0f);
        device->EndScene();
        scene.backend().ClearRecords();
    }
    state.counters["allocations/frame"] = static_cast<double>(BenchAllocationCount() - before) /
                                          static_cast<double>(state.iterations());
}
BENCHMARK(BM_AdvanceAndDrawLayers)->Unit(benchmark::kMicrosecond);

// The command player alone: the sort and the 200 commands of a frame.
void BM_AdvanceLayersOnly(benchmark::State& state) {
    LayerScene scene;
    if (!scene.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    for (auto _ : state) AdvanceLayers(0.016);
}
BENCHMARK(BM_AdvanceLayersOnly)->Unit(benchmark::kMicrosecond);

// The bare baseline: the same two clears (the whole target, then the
// content) and the same 50 quads drawn; nothing advanced, sorted or set.
void BM_DrawLayerQuadsBaseline(benchmark::State& state) {
    LayerScene scene;
    if (!scene.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    gpu::Device* device = d3d_app->device;
    for (auto _ : state) {
        device->BeginScene();
        device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
        for (scenario_layer_t& entry : scenario_layers()) entry.layer->Draw(true);
        device->EndScene();
        scene.backend().ClearRecords();
    }
}
BENCHMARK(BM_DrawLayerQuadsBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
