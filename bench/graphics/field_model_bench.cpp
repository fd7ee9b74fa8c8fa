// The model update of a field: 200 models of the sample walker (each its own
// animated duplicate) and of a static crate, advanced by one 60 Hz frame, and
// one field scene frame over 200 models, on the recording device.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "platform/gpu/recording_backend.h"
#include "tools/x_file_models.h"

namespace {

class FieldBench : public RecordingDeviceFolder {
public:
    FieldBench() : RecordingDeviceFolder("field-bench") {
        std::filesystem::create_directories(folder() / "mesh");
        std::ofstream(folder() / "mesh" / "walker.x", std::ios::binary) << tools::WalkerModelX();
        std::ofstream(folder() / "mesh" / "crate.x", std::ios::binary) << tools::CrateModelX();
    }
    ~FieldBench() {
        for (CModel* model : models_) model->Release();
        ShutdownObjects();
    }

    bool Add(const char* path, int count) {
        for (int i = 0; i < count; ++i) {
            auto* model = new CModel;
            models_.push_back(model);
            if (model->Load(path, nullptr, nullptr, false, 0) != gpu::kOk) return false;
            model->SetWorldMatrix(
                gpu::MatrixTranslation(float(i % 20) * 10, 0, float(i / 20) * 10));
        }
        return true;
    }

private:
    std::vector<CModel*> models_;
};

void UpdateAllModelsBench(benchmark::State& state, const char* path) {
    FieldBench bench;
    if (!bench.started() || !bench.Add(path, 200)) {
        state.SkipWithError("the models did not load");
        return;
    }
    for (auto _ : state) UpdateAllModels(nullptr, 1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 200);
}

void BM_UpdateAllModels_AnimatedWalkers(benchmark::State& state) {
    UpdateAllModelsBench(state, "mesh\\walker.x");
}
void BM_UpdateAllModels_StaticCrates(benchmark::State& state) {
    UpdateAllModelsBench(state, "mesh\\crate.x");
}
BENCHMARK(BM_UpdateAllModels_AnimatedWalkers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAllModels_StaticCrates)->Unit(benchmark::kMicrosecond);

// One frame of the field scene (every pass with its phases) over 200 crates
// as field models, on the recording device: the renderer's own CPU time.
void BM_RenderFieldScene_200Models(benchmark::State& state) {
    FieldBench bench;
    if (!bench.started() || !bench.Add("mesh\\crate.x", 200)) {
        state.SkipWithError("the models did not load");
        return;
    }
    auto* map = new CFieldMap;
    SFieldEnvironment environment;
    D3D_SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 1000.0f);
    D3D_SetView({95, 60, -60}, {95, 0, 95}, {0, 1, 0});
    gpu::Device* device = d3d_app->device;
    for (auto _ : state) {
        device->BeginScene();
        RenderFieldScene(nullptr, &environment, nullptr, map);
        device->EndScene();
        if (auto* recording = dynamic_cast<gpu::RecordingBackend*>(&device->backend()))
            recording->ClearRecords();
    }
    map->Release();
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_RenderFieldScene_200Models)->Unit(benchmark::kMicrosecond);

}  // namespace
