// What the effect benchmarks share: a camera looking at the origin, small
// pictures under every name an effect loads (each loads once and is shared
// as in the running program), the counts of live particles and effects,
// and a frame clock that tells the update's time from the vertex writing's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/engine/vertex_mgr.h"
#include "graphics/device/d3d_application.h"
#include "tools/png_encoder.h"

inline void PrepareEffectScene(RecordingDeviceFolder& folder, const gpu::Vector3& eye,
                               std::initializer_list<const char*> pictures) {
    D3D_SetView(eye, {0, 0, 0}, {0, 1, 0});
    D3D_SetPerspective(1.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    tools::PictureCanvas canvas(16, 16);
    canvas.Fill({255, 255, 255, 128});
    const std::vector<std::uint8_t> png = tools::EncodePng(canvas);
    const std::filesystem::path folder_path = folder.folder() / "bmp" / "effect";
    std::filesystem::create_directories(folder_path);
    for (const char* name : pictures) {
        std::ofstream out(folder_path / (std::string(name) + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
}

inline std::size_t LiveParticles() {
    std::size_t count = 0;
    for (const CVertexMgr* manager : g_vertexMgrs)
        if (manager != nullptr)
            for (const CBillboard* b : manager->billboards()) count += b != nullptr;
    return count;
}

// How many effects of type T the effect list holds.
template <typename T>
std::size_t LiveEffects() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects) count += dynamic_cast<const T*>(effect) != nullptr;
    return count;
}

// Prepares the scene, or marks the benchmark skipped when no device started.
inline bool StartEffectScene(benchmark::State& state, RecordingDeviceFolder& folder,
                             const gpu::Vector3& eye, std::initializer_list<const char*> pictures) {
    if (!folder.started()) {
        state.SkipWithError("no device");
        return false;
    }
    PrepareEffectScene(folder, eye, pictures);
    return true;
}

// Leaves no effect and no camera record behind for the next benchmark.
inline void EndEffectScene() {
    reset_effect_list_for_testing();
    EffectCamera() = {};
}

// Runs effect frames of 1/60 s and, when `draw` is set, the passes of the
// given layers after each, keeping the two times apart; it also counts the
// draw calls and the busiest frame's live particles.
class effect_frame_clock_t {
public:
    effect_frame_clock_t(RecordingDeviceFolder& folder, bool draw) : folder_(folder), draw_(draw) {}

    void Frame(std::initializer_list<std::int32_t> layers) {
        Run([&] {
            for (const std::int32_t layer : layers) DrawEffectPass(layer, 0xFFFFFFFFu);
        });
    }

    // A frame drawing every layer from 0 to `last`.
    void FrameThroughLayer(std::int32_t last) {
        Run([&] {
            for (std::int32_t layer = 0; layer <= last; ++layer) DrawEffectPass(layer, 0xFFFFFFFFu);
        });
    }

    // The per-frame figures as counters, and which of them the run measured.
    void Report(benchmark::State& state) const {
        state.counters["update_us_per_frame"] = update_seconds_ / double(frames_) * 1e6;
        state.counters["peak_live_particles"] = double(peak_particles_);
        if (draw_) {
            state.counters["vertex_write_us_per_frame"] = draw_seconds_ / double(frames_) * 1e6;
            state.counters["draw_calls_per_frame"] = double(draw_calls_) / double(frames_);
        }
        state.SetLabel(draw_ ? "update and vertex writing" : "update");
    }

private:
    template <typename DrawLayers>
    void Run(const DrawLayers& draw_layers) {
        const auto start = std::chrono::steady_clock::now();
        UpdateAllEffects(1.0 / 60);
        const auto updated = std::chrono::steady_clock::now();
        if (draw_) {
            d3d_app->device->BeginScene();
            draw_layers();
            d3d_app->device->EndScene();
        }
        const auto drawn = std::chrono::steady_clock::now();
        update_seconds_ += std::chrono::duration<double>(updated - start).count();
        draw_seconds_ += std::chrono::duration<double>(drawn - updated).count();
        if (draw_) {
            draw_calls_ += folder_.backend().draws().size();
            folder_.backend().ClearRecords();
        }
        peak_particles_ = std::max(peak_particles_, LiveParticles());
        ++frames_;
    }

    RecordingDeviceFolder& folder_;
    bool draw_;
    double update_seconds_ = 0, draw_seconds_ = 0;
    std::size_t draw_calls_ = 0, peak_particles_ = 0;
    std::int64_t frames_ = 0;
};
