// The frame function's own cost with an empty process list, and the update
// loop over planes that have update callbacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "bench/support/idle_frame_device.h"
#include "graphics/device/plane_update.h"

namespace {

void BM_ScreenRunFrameEmpty(benchmark::State& state) {
    IdleFrameDevice device;  // only the frame's own work is measured
    app::set_frame_device(&device);
    double now = 1.0;
    app::set_frame_clock([&now] { return now; });
    app::set_frame_sleep([] {});
    for (auto _ : state) {
        now += 1.0 / 60;
        app::RunFrame(true);
    }
    app::set_frame_device(nullptr);
    app::reset_frame_function_for_testing();
}
BENCHMARK(BM_ScreenRunFrameEmpty);

struct BenchPlane {
    std::uint32_t flags = 0;
    double time = 0;
    bool has_update() const { return true; }
    void Update(double dt) { time += dt; }
};

void BM_ScreenPlaneUpdate(benchmark::State& state) {
    std::vector<BenchPlane> storage(static_cast<std::size_t>(state.range(0)));
    std::vector<BenchPlane*> planes;
    for (BenchPlane& plane : storage) planes.push_back(&plane);
    for (auto _ : state) {
        graphics::UpdateMarkedPlanes(planes, 1.0 / 60);
        benchmark::DoNotOptimize(storage.front().time);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScreenPlaneUpdate)->Arg(100)->Arg(1000);

}  // namespace
