// The scene's drawing states and 3D layer on the recording back end: opening
// and closing the 2D state, and one 3D draw over many render nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace {

using namespace vessik;

// The device layer's application object over a recording device.
class recording_device_t {
public:
    // The factory is installed before the load call, so that the device is created on the
    // recording back end. The lambda's copy of the shared pointer keeps that back end alive after
    // the constructor returns.
    recording_device_t() {
        auto backend = std::make_shared<gpu::RecordingBackend>();
        gpu::SetBackendFactory([backend](std::string*) { return backend; });
        ok = LoadDirect3D9Ex(false);
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = 1280;
        d3d_present_parameters.back_buffer_height = 720;
        // A failed load short-circuits here, so SetDevice is not called and ok stays false.
        ok = ok && D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) == gpu::kOk;
    }
    // Runs after a failed start too, since the constructor itself always completes.
    ~recording_device_t() {
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
    }
    bool ok = false;
};

void BM_Scoped2DStateOpenClose(benchmark::State& state) {
    recording_device_t device;
    if (!device.ok) {
        state.SkipWithError("no device");
        return;
    }
    // The object is built and destroyed within each pass, so one iteration times both the opening
    // and the closing.
    for (auto _ : state) {
        graphic::scoped_2d_state scoped;
        benchmark::DoNotOptimize(&scoped);
    }
}
BENCHMARK(BM_Scoped2DStateOpenClose);

class counted_node_t : public render::node_t {
public:
    // Does next to nothing per call, so the time measured is mostly the layer's own walk over its
    // nodes.
    void render(const render::layer_record_t& layer) override { sum += layer.layer; }
    long sum = 0;
};

void BM_Scene3DDraw(benchmark::State& state) {
    recording_device_t device;
    if (!device.ok) {
        state.SkipWithError("no device");
        return;
    }
    core::scene_3d_t layer;
    std::vector<std::shared_ptr<counted_node_t>> nodes;
    for (int i = 0; i < state.range(0); ++i) {
        auto node = std::make_shared<counted_node_t>();
        // Priorities run from 0 to 16 and then repeat: node 16 gets 16 and node 17 gets 0, so many
        // nodes tie and neighbours differ.
        node->priority = static_cast<float>(i % 17);
        nodes.push_back(layer.nodes().add(node));
    }
    const core::has_3d_t::layer_function_t draw_layer = [](core::has_3d_t::LAYER) {};
    const core::has_3d_t::prepare_function_t prepare = [] {};
    for (auto _ : state) layer.draw(draw_layer, prepare);
    // Counts nodes, not draws: with an argument of 1000, each iteration adds 1,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    core::reset_scene_3d_for_testing();
}
BENCHMARK(BM_Scene3DDraw)->Arg(1000);

}  // namespace
