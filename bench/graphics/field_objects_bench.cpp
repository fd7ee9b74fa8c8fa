// The field object framework: a walker placed on a 10,000-face collision
// floor and moved ten times by 0.4 (with the faces its searches visit per
// move), and one field frame of the sample field with 100 walker models and
// their ground shadows, updated and drawn through the render phases on the
// recording device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/support/recording_device_folder.h"
#include "effect/engine/effect_list.h"
#include "field/collision_mesh.h"
#include "field/field_objects.h"
#include "field/figure_objects.h"
#include "field/object_shadow.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/object_workers.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_model.h"
#include "tools/x_file_models.h"

namespace {

// A gently rolling floor of 50 x 100 unit cells, two faces each.
std::unique_ptr<ombrel::CCollisionMesh> RollingFloor() {
    constexpr std::uint32_t kColumns = 50, kRows = 100;
    std::vector<gpu::Vector3> positions;
    // Vertices go row by row, 51 to a row and 51 x 101 = 5,151 in all; the index formula below
    // relies on this order.
    for (std::uint32_t z = 0; z <= kRows; ++z)
        for (std::uint32_t x = 0; x <= kColumns; ++x)
            positions.push_back({float(x), 0.2f * std::sin(float(x + z) * 0.3f), float(z)});
    std::vector<std::uint32_t> indices;
    for (std::uint32_t z = 0; z < kRows; ++z)
        for (std::uint32_t x = 0; x < kColumns; ++x) {
            // a and b are the cell's corners at z and z + 1. For x = 2, z = 1 they are 53 and 104,
            // giving the faces (53, 104, 54) and (54, 104, 105), which share the edge from 104 to
            // 54.
            const std::uint32_t a = z * (kColumns + 1) + x, b = a + kColumns + 1;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    // One entry per face, all 0, so every face refers to the single colour passed below.
    std::vector<std::uint32_t> attributes(indices.size() / 3, 0);
    auto mesh = std::make_unique<ombrel::CCollisionMesh>();
    mesh->SetCollisionFromArrays(std::move(positions), std::move(indices), std::move(attributes),
                                 {gpu::ColorValue{1, 1, 1, 1}});
    return mesh;
}

void BM_WalkerPlacedAndMovedTenTimesOn10000Faces(benchmark::State& state) {
    const std::unique_ptr<ombrel::CCollisionMesh> mesh = RollingFloor();
    if (mesh->face_count() != 10000) {
        state.SkipWithError("the floor did not build");
        return;
    }
    // The count so far is dropped so that it is not charged to the first placing. In the loop, one
    // take after placing and one after the moves keep the two figures apart.
    mesh->TakeVisitedCount();
    std::size_t placing = 0, visited = 0;
    for (auto _ : state) {
        // A new walker each time makes every pass start from the same state, in the middle of the
        // 50 x 100 floor. Ten moves ask for 2.4 in x and 3.2 in z in total, well short of the
        // edges.
        ombrel::SWalker walker;
        walker.radius = 0.5f;
        walker.height = 2.0f;
        const float start[3] = {25.0f, 0.0f, 50.0f};
        benchmark::DoNotOptimize(mesh->PlaceWalker(walker, start));
        placing += mesh->TakeVisitedCount();
        for (int move = 0; move < 10; ++move) {
            // Diagonal steps that cross cell edges.
            const float step[3] = {0.4f * 0.6f, 0.0f, 0.4f * 0.8f};
            benchmark::DoNotOptimize(mesh->MoveWalker(walker, step));
        }
        visited += mesh->TakeVisitedCount();
    }
    // At least 1, so that the averages never divide by zero.
    const double runs = double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["faces_per_placing"] = double(placing) / runs;
    state.counters["faces_per_move"] = double(visited) / (runs * 10);
}
BENCHMARK(BM_WalkerPlacedAndMovedTenTimesOn10000Faces)->Unit(benchmark::kMicrosecond);

// Writes the sample models to the device's folder, builds a field with walkers from them and runs
// frames on it. Build must succeed before Frame is called, as Frame uses field_ unchecked.
class FieldFrameBench : public RecordingDeviceFolder {
public:
    FieldFrameBench() : RecordingDeviceFolder("field-objects-bench") {
        const std::filesystem::path mesh = folder() / "mesh";
        std::filesystem::create_directories(mesh / "map");
        std::filesystem::create_directories(mesh / "enemy");
        std::ofstream(mesh / "map" / "sample.x", std::ios::binary) << tools::FieldModelX();
        std::ofstream(mesh / "map" / "sample.txt", std::ios::binary) << tools::FieldExtensionText();
        std::ofstream(mesh / "enemy" / "walker.x", std::ios::binary) << tools::WalkerModelX();
    }
    ~FieldFrameBench() {
        // The field is held both by the object list and by field_, so it goes only when both have
        // let go. The shared shadow texture is unset before its release, and all of this runs
        // before the base class is destroyed.
        ombrel::ObjectList().clear();
        field_.reset();
        ombrel::SetSharedShadowTexture(nullptr);
        if (shadow_ != nullptr) shadow_->Release();
        ombrel::FieldEnvironment().Reset();
        ClearAllEffects();
        ShutdownObjects();
    }

    // Stops at the first failure and leaves what was made so far to the destructor, which copes
    // with a shadow texture that was never created.
    bool Build(int count) {
        field_ = std::make_shared<ombrel::CFieldObj>();
        if (!field_->Load("map\\sample.x")) return false;
        ombrel::ObjectList().push_back(field_);
        if (gpu::Failed(
                CreateEmptyTexture(&shadow_, 32, 32, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged)))
            return false;
        ombrel::SetSharedShadowTexture(shadow_);
        for (int i = 0; i < count; ++i) {
            const ombrel::ObjectPtr walker = ombrel::CreateObject(3, "enemy\\walker.x");
            if (!walker) return false;
            walker->shadow_radius = 1.0f;
            // Rows of ten, 8 apart: walker 0 stands at (-40, -40) and walker 99 at (32, 32).
            walker->SetPosition(float(i % 10) * 8 - 40, 0, float(i / 10) * 8 - 40);
            walker->SetAnimation("walk", 1, 0.0);
        }
        return true;
    }
    void Frame() {
        for (const ombrel::ObjectPtr& object : ombrel::ObjectList()) object->Update(1.0 / 60);
        gpu::Device* d = d3d_app->device;
        d->BeginScene();
        field_->RenderScene(nullptr, nullptr);
        d->EndScene();
        // Without this the recorded calls would pile up from frame to frame.
        backend().ClearRecords();
    }

private:
    std::shared_ptr<ombrel::CFieldObj> field_;
    D3DTexture* shadow_ = nullptr;
};

void BM_FieldFrameWith100Objects(benchmark::State& state) {
    FieldFrameBench bench;
    if (!bench.started() || !bench.Build(100)) {
        state.SkipWithError("the field did not load");
        return;
    }
    // Building comes before the timed loop and the teardown after it, so neither is part of the
    // frame time.
    for (auto _ : state) bench.Frame();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FieldFrameWith100Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
