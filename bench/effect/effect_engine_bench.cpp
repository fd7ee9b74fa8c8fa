// The effect engine's per-frame costs on the recording device: one update
// and the draw passes of 200 effects, one update and draw of 5,000
// billboards on one layer, and registering and unregistering effects.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "bench/support/recording_device_folder.h"
#include "effect/engine/billboard.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/engine/vertex_mgr.h"

namespace {

// An effect that lives for ever and draws nothing.
class IdleEffect : public CEffect {
public:
    IdleEffect(std::int32_t layer, std::int32_t mode) : CEffect(layer, 1, -1, 0, mode) {}
    bool Update(double) override { return true; }
};

// A camera looking down +z from the origin, as the draw passes refresh it.
void PlaceCamera() {
    D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    D3D_SetPerspective(1.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
}

// 200 effects spread over layers 0 to 8: one frame's update and the passes
// 0 to 8 (drawing a layer means walking the whole list).
void BM_EffectUpdateAndPasses200(benchmark::State& state) {
    RecordingDeviceFolder folder("effect_passes");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    PlaceCamera();
    reset_effect_list_for_testing();
    for (int i = 0; i < 200; ++i) new IdleEffect(i % 9, 5);
    gpu::Device* device = d3d_app->device;
    for (auto _ : state) {
        UpdateAllEffects(1.0 / 60);
        device->BeginScene();
        for (int pass = 0; pass <= 8; ++pass) DrawEffectPass(pass, 0xFFFFFFFFu);
        device->EndScene();
        folder.backend().ClearRecords();
    }
    state.SetItemsProcessed(state.iterations() * 200);
    EndEffectScene();
}
BENCHMARK(BM_EffectUpdateAndPasses200)->Unit(benchmark::kMicrosecond);

// 5,000 untextured billboards in front of the camera on one layer: one
// frame's update, the layer's pass (20 batches of 256 quads), and both.
void BM_Billboards5000(benchmark::State& state) {
    RecordingDeviceFolder folder("effect_billboards");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    PlaceCamera();
    reset_effect_list_for_testing();
    constexpr std::int32_t kLayer = 8;
    for (int i = 0; i < 5000; ++i) {
        SBillboardParam param;
        const float position[3] = {float(i % 100) - 50, float(i / 100) - 25, 200};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, position, size, 0xFFFFFFFF, rect);
        auto* billboard = new CBillboard(1e9, param, kLayer);
        billboard->positionChannel.tween = TweenVec3By;
        billboard->positionChannel.curve = EaseLinear;
        billboard->positionChannel.argA = {0.1f, 0.2f, 0, 0};
        CVertexMgr::Register(billboard);
    }
    UpdateAllEffects(0);
    const bool update = state.range(0) & 1, draw = state.range(0) & 2;
    gpu::Device* device = d3d_app->device;
    for (auto _ : state) {
        if (update) UpdateAllEffects(1.0 / 60);
        if (draw) {
            device->BeginScene();
            DrawEffectPass(kLayer, 0xFFFFFFFFu);
            device->EndScene();
            folder.backend().ClearRecords();
        }
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetLabel(update && draw ? "update and draw" : update ? "update" : "draw");
    EndEffectScene();
}
BENCHMARK(BM_Billboards5000)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// 10,000 effects constructed (registered into free slots after the first
// round) and deleted (unregistered), in a list that also holds 200 others.
void BM_RegisterUnregister10000(benchmark::State& state) {
    reset_effect_list_for_testing();
    for (int i = 0; i < 200; ++i) new IdleEffect(16, 5);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            auto* effect = new IdleEffect(16, 5);
            benchmark::DoNotOptimize(effect->slot);
            delete effect;
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    reset_effect_list_for_testing();
}
BENCHMARK(BM_RegisterUnregister10000)->Unit(benchmark::kMicrosecond);

// The list's part alone: one effect registered and unregistered 10,000
// times (it takes the same free slot each time).
void BM_RegisterUnregisterListOnly10000(benchmark::State& state) {
    reset_effect_list_for_testing();
    for (int i = 0; i < 200; ++i) new IdleEffect(16, 5);
    IdleEffect effect(16, 0);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            effect.RegisterEffect(5);
            effect.Unregister();
        }
        benchmark::DoNotOptimize(effect.slot);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    reset_effect_list_for_testing();
}
BENCHMARK(BM_RegisterUnregisterListOnly10000)->Unit(benchmark::kMicrosecond);

}  // namespace
