// Cost of the launcher's display loader over two displays of 300 modes each
// (a recording Direct3D object): the whole load (reading the adapters' modes
// through the Direct3D shape, building, sorting and labelling the list) in a
// window and in full screen, and the list building alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/display_settings.h"
#include "app/settings_values.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace {

constexpr int kModesPerDisplay = 300;

// 100 sizes at three rates, in both colour depths' share.
gpu::DisplayOutput ManyModes(std::uint32_t width, std::uint32_t height, std::int32_t x) {
    gpu::DisplayOutput output;
    output.desktop = {width, height, 60, gpu::kFmtX8R8G8B8};
    output.monitor = {x, 0, x + static_cast<std::int32_t>(width),
                      static_cast<std::int32_t>(height)};
    for (int i = 0; i < kModesPerDisplay; ++i) {
        const auto size = static_cast<std::uint32_t>(i / 3);
        const std::uint32_t rates[] = {60, 75, 144};
        output.modes.push_back({640 + size * 16, 480 + size * 9, rates[i % 3],
                                i % 10 == 0 ? gpu::kFmtR5G6B5 : gpu::kFmtX8R8G8B8});
    }
    return output;
}

class BenchDisplay final : public app::display_device_i {
public:
    BenchDisplay() {
        auto backend = std::make_shared<gpu::RecordingBackend>();
        gpu::AdapterInfo& info = backend->mutable_adapter();
        const gpu::DisplayOutput first = ManyModes(1920, 1080, 0);
        info.desktop = first.desktop;
        info.modes = first.modes;
        info.monitor = first.monitor;
        info.other_outputs = {ManyModes(2560, 1440, 1920)};
        gpu::Direct3D::Create(backend, d3d_.Put());
        app::set_display_device(this);
    }
    ~BenchDisplay() override { app::set_display_device(nullptr); }
    const gpu::Direct3D* direct3d() override { return d3d_.Get(); }
    std::optional<app::device_abilities_t> check_device(std::uint32_t) override {
        return app::device_abilities_t{};
    }
    void take_present_choice(const app::present_choice_t&) override {}

private:
    gpu::Ref<gpu::Direct3D> d3d_;
};

void BM_LoadDisplaySettings(benchmark::State& state) {
    BenchDisplay display;
    reset_settings_values_for_testing();
    settings_values().Fullscreen = static_cast<std::int32_t>(state.range(0));
    settings_values().ScreenWidth = 1600;
    settings_values().ScreenHeight = 900;
    for (auto _ : state) {
        app::load_display_settings(nullptr);
        benchmark::DoNotOptimize(app::display_state().modes.selected);
    }
    state.counters["offered"] = static_cast<double>(app::display_state().modes.entries.size());
    reset_settings_values_for_testing();
    app::reset_display_settings_for_testing();
}
// 0 in a window (the first display's sizes), 1 in full screen (both displays).
BENCHMARK(BM_LoadDisplaySettings)->Arg(0)->Arg(1);

void BM_BuildFullScreenModeList(benchmark::State& state) {
    const std::vector<gpu::DisplayOutput> displays = {ManyModes(1920, 1080, 0),
                                                      ManyModes(2560, 1440, 1920)};
    const app::mode_request_t request{true, 1600, 900, 75, 1, gpu::kFmtX8R8G8B8};
    for (auto _ : state) benchmark::DoNotOptimize(app::BuildModeList(displays, request).selected);
}
BENCHMARK(BM_BuildFullScreenModeList);

}  // namespace
