// A big heal and a chant aura running together at 60 frames a second on the
// recording device: the time of one frame (update and the draw passes their
// particles lie in) and the particles they register per second of effect
// time. Each effect starts again when it ends.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/effect/effect_bench_scene.h"
#include "bench/support/recording_device_folder.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/healing/heals.h"
#include "effect/marks/chant_aura.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// An effect of the list and the serial that tells it from a later one at
// the same address.
struct Running {
    CEffect* effect = nullptr;
    std::uint64_t serial = 0;
    bool Alive() const { return effects_alive(effect, serial); }
    void Take(CEffect* made) {
        effect = made;
        serial = made->serial;
    }
};

// Particles made in the frame just run: a billboard's first update leaves
// its time at 0, every later one adds the frame.
std::int64_t Newborn() {
    std::int64_t count = 0;
    for (const CVertexMgr* manager : g_vertexMgrs)
        if (manager != nullptr)
            for (const CBillboard* b : manager->billboards())
                if (b != nullptr && b->time == 0) ++count;
    return count;
}

void BM_BigHealAndChantAura60Hz(benchmark::State& state) {
    RecordingDeviceFolder folder("effect_bursts");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    D3D_SetView({0, 5, -20}, {0, 3, 0}, {0, 1, 0});
    D3D_SetPerspective(1.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    reset_effect_list_for_testing();
    const float at[3] = {0, 0, 0};
    Running heal, aura;
    gpu::Device* device = d3d_app->device;
    std::int64_t born = 0, frames = 0;
    for (auto _ : state) {
        if (!heal.Alive()) heal.Take(new efEffect::CHeal(at, 1.5f, 1, 0xc85050f0, 5, 1));
        if (!aura.Alive()) aura.Take(new efEffect::CAria(at, 8, 0xff6446, 0xc83232, 0xc86432, 2.0));
        UpdateAllEffects(kFrame);
        device->BeginScene();
        DrawEffectPass(2, 0xFFFFFFFFu);
        DrawEffectPass(5, 0xFFFFFFFFu);
        device->EndScene();
        folder.backend().ClearRecords();
        born += Newborn();  // a walk over a few hundred pointers
        ++frames;
    }
    const double effectSeconds = double(frames) * kFrame;
    state.counters["particles_per_effect_s"] = double(born) / effectSeconds;
    state.counters["frames"] = double(frames);
    EndEffectScene();
}
BENCHMARK(BM_BigHealAndChantAura60Hz)->Unit(benchmark::kMicrosecond);

}  // namespace
