// Figure parts: a frame of 1,000 round shadows handed into the shared batch
// and drawn in one call, and a frame of 200 model figures (the sample
// walker) advancing, turning and being placed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "figure/figure.h"
#include "figure/round_shadow.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "tools/x_file_models.h"

namespace {

using vessik::puppet::shadow_t;

// 1,000 figures' shadows, each moved a little every frame so that every
// square is rebuilt, then the batch drawn and emptied.
void BM_ShadowBatchOf1000(benchmark::State& state) {
    RecordingDeviceFolder folder("shadow_batch");
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    constexpr int kShadows = 1000;
    vessik::core::scene_3d_t host;
    std::vector<std::unique_ptr<shadow_t>> shadows;
    for (int i = 0; i < kShadows; ++i)
        shadows.push_back(
            std::make_unique<shadow_t>(vessik::puppet::shared_shadow_batch(host),
                                       std::vector<std::unique_ptr<vessik::puppet::locater_t>>{},
                                       1.5f, 60.0f, gpu::Vector3{}));
    auto batch = vessik::puppet::shared_shadow_batch(host);
    gpu::Device* device = d3d_app->device;
    vessik::render::layer_record_t layer;
    float wobble = 0.0f;
    for (auto _ : state) {
        wobble += 0.01f;
        device->BeginScene();
        for (int i = 0; i < kShadows; ++i) {
            shadow_t& s = *shadows[static_cast<std::size_t>(i)];
            s.set_place({static_cast<float>(i % 40) + wobble, 0.0f, static_cast<float>(i / 40)},
                        1.0f + 0.001f * static_cast<float>(i % 7));
            s.prepare(255);
        }
        ++layer.frame;
        batch->render(layer);
        device->EndScene();
        folder.backend().ClearRecords();
    }
    state.counters["squares"] = kShadows;
    state.SetItemsProcessed(state.iterations() * kShadows);
}
BENCHMARK(BM_ShadowBatchOf1000)->Unit(benchmark::kMicrosecond);

// 200 model figures of the sample walker playing "walk", each turning
// toward a facing that changes every frame, advanced by 1/60 s and placed.
void BM_ModelFigures200(benchmark::State& state) {
    RecordingDeviceFolder folder("model_figures");
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    std::filesystem::create_directories(folder.folder() / "mesh");
    const std::string walker = tools::WalkerModelX();
    std::ofstream(folder.folder() / "mesh" / "walker.x", std::ios::binary) << walker;
    constexpr int kFigures = 200;
    std::vector<std::shared_ptr<vessik::puppet_t>> figures;
    for (int i = 0; i < kFigures; ++i) {
        auto figure = vessik::puppet_t::make(nullptr, vessik::puppet::kKindModel, "walker", 1.0f, 0,
                                             /*detached=*/true);
        figure->raw->base = {static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)};
        figure->play("walk");
        figures.push_back(std::move(figure));
    }
    vessik::advance_info_t info;
    info.advancing = true;
    info.dt = 1.0 / 60.0;
    vessik::render::view_record_t view;
    float facing = 0.0f;
    for (auto _ : state) {
        facing += 0.05f;
        for (auto& figure : figures) {
            figure->raw->holder->yaw = std::fmod(facing, 6.2831853f);
            figure->raw->advance(info);
            figure->raw->prepare(&view);
        }
    }
    state.counters["figures"] = kFigures;
    state.SetItemsProcessed(state.iterations() * kFigures);
}
BENCHMARK(BM_ModelFigures200)->Unit(benchmark::kMicrosecond);

}  // namespace
