// The model update of a field: 200 models of the sample walker (each its own
// animated duplicate) and of a static crate, advanced by one 60 Hz frame,
// on the recording device.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/product.h"
#include "graphics/d3d_application.h"
#include "graphics/field_model.h"
#include "graphics/object_workers.h"
#include "platform/gpu/recording_backend.h"
#include "platform/win/folders.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

// Owns what one run needs: a temporary program folder with two model files, a recording device and
// the loaded models. Setup changes process-wide state (program folder, path tables, backend
// factory, device), which the destructor resets, so two instances must not overlap.
class FieldBench {
public:
    FieldBench() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "solvenk-field-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the mutable string. On
        // failure folder_ stays empty, which the destructor checks before it deletes anything.
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        win::OverrideProgramFolder(folder_);
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        auto backend = std::make_shared<gpu::RecordingBackend>();
        // The lambda holds the shared pointer by value, so each call hands out the same backend
        // for as long as the factory is installed.
        gpu::SetBackendFactory([backend](std::string*) { return backend; });
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = 1280;
        d3d_present_parameters.back_buffer_height = 720;
        started_ = LoadDirect3D9Ex(false) &&
                   D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) == gpu::kOk;
        std::filesystem::create_directories(folder_ / "mesh");
        std::ofstream(folder_ / "mesh" / "walker.x", std::ios::binary) << tools::WalkerModelX();
        std::ofstream(folder_ / "mesh" / "crate.x", std::ios::binary) << tools::CrateModelX();
    }
    ~FieldBench() {
        // Models are released before the object shutdown and the application reset; the folder is
        // deleted last.
        for (CModel* model : models_) model->Release();
        ShutdownObjects();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    FieldBench(const FieldBench&) = delete;
    FieldBench& operator=(const FieldBench&) = delete;

    bool Add(const char* path, int count) {
        for (int i = 0; i < count; ++i) {
            auto* model = new CModel;
            // Stored before loading, so the destructor also releases a model whose Load fails.
            models_.push_back(model);
            if (model->Load(path, nullptr, nullptr, false, 0) != gpu::kOk) return false;
            // Rows of 20 at a spacing of 10, by integer division: i = 45 lands at x = 50, z = 20.
            model->SetWorldMatrix(
                gpu::MatrixTranslation(float(i % 20) * 10, 0, float(i / 20) * 10));
        }
        return true;
    }

    bool started_ = false;

private:
    std::filesystem::path folder_;
    std::vector<CModel*> models_;
};

void UpdateAllModelsBench(benchmark::State& state, const char* path) {
    FieldBench bench;
    if (!bench.started_ || !bench.Add(path, 200)) {
        state.SkipWithError("the models did not load");
        return;
    }
    // Loading stays outside the timed loop, and the models are not reset between iterations, so
    // time keeps advancing through the run.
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

}  // namespace
