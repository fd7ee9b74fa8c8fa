// Effect meshes and lightning on the recording device: a frame that creates
// and draws 100 cylinder effect models (device buffer creation included), and
// a frame that rebuilds and draws 100 bolts of 33 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"

namespace {

// A camera looking down +z: w = z, 10 pixels per unit at depth 1.
void SetBenchCamera() {
    SEffectCamera& camera = EffectCamera();
    camera.viewProj = gpu::MatrixIdentity();
    // The fourth column yields w, so a 1 here adds z and the 0 below removes the constant; a point
    // at depth 10 has its x and y divided by 10.
    camera.viewProj.m[2][3] = 1;
    camera.viewProj.m[3][3] = 0;
    camera.halfWidth = 640;
    camera.halfHeight = 360;
    camera.xOffset = 1;
    camera.yOffset = 1;
    camera.projScale = 640;
}

// Building, drawing and destroying the models all happen inside the timed loop, so each iteration
// pays for 100 fresh meshes.
void BM_CreateAndDraw100CylinderModels(benchmark::State& state) {
    RecordingDeviceFolder folder("effect_models");
    // SkipWithError does not leave the function, so the return is what keeps the device from being
    // used when none started.
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    SetBenchCamera();
    gpu::Device* device = d3d_app->device;
    SEffectModelParam param;
    param.scale = {1, 0.2f, 1};
    param.topColour = 0xFF6464C8;
    param.bottomColour = 0x00FFFFFF;
    param.uvRect = {0, 0, 8, 1};
    for (auto _ : state) {
        std::vector<std::unique_ptr<CEffectModel>> models;
        models.reserve(100);
        device->BeginScene();
        for (int i = 0; i < 100; ++i) {
            // Integer division makes ten rows of ten: model 37 stands at x 7, depth 8. Depths run
            // from 5 to 14, so w is never zero at a model's position.
            param.position = {float(i % 10), 0, 5.0f + float(i / 10)};
            auto model = std::make_unique<CEffectModel>(1.0, param, 5);
            // Off the effect list, the model belongs to its unique_ptr alone, and the loop calls
            // Update and Draw itself.
            model->Unregister();
            model->mesh.CreateCylinder(32, 0.5f, 1.0f);
            model->alphaChannel.tween = TweenFloatTo;
            model->alphaChannel.curve = EaseLinear;
            // The caller moves the time; with a zero step, Update then sets up every model for the
            // same moment.
            model->time = 0.5;
            model->Update(0);
            model->Draw();
            models.push_back(std::move(model));
        }
        device->EndScene();
        models.clear();
        folder.backend().ClearRecords();
    }
    // The camera is shared state, so it is put back to its defaults for whatever runs next.
    EffectCamera() = {};
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CreateAndDraw100CylinderModels)->Unit(benchmark::kMicrosecond);

// The bolts are made once, outside the timing; only rebuilding their paths, drawing them and
// clearing the records is measured.
void BM_Draw100BoltsOf33Points(benchmark::State& state) {
    RecordingDeviceFolder folder("effect_bolts");
    if (!folder.started()) {
        state.SkipWithError("no recording device");
        return;
    }
    SetBenchCamera();
    gpu::Device* device = d3d_app->device;
    std::vector<std::unique_ptr<CLightningVolt>> bolts;
    for (int i = 0; i < 100; ++i) {
        const float start[3] = {float(i % 10) - 5, 3, 10};
        // This is the midpoint of start and end: bolt 23 runs from x -2 through -1.5 to -1. Bolts
        // ten apart share the same place.
        const float through[3] = {float(i % 10) - 4.5f, 1, 10};
        const float end[3] = {float(i % 10) - 4, -1, 10};
        auto bolt = std::make_unique<CLightningVolt>(start, through, end, 0.1f, 0.3f, 32, 1e9);
        bolt->Unregister();
        bolts.push_back(std::move(bolt));
    }
    for (auto _ : state) {
        device->BeginScene();
        for (auto& bolt : bolts) {
            bolt->BuildPath();
            bolt->Draw();
        }
        device->EndScene();
        folder.backend().ClearRecords();
    }
    bolts.clear();
    EffectCamera() = {};
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Draw100BoltsOf33Points)->Unit(benchmark::kMicrosecond);

}  // namespace
