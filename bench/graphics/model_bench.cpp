// The model layer: reading a 10,000-vertex mesh from a text and from a
// binary X file; skinning 50 containers of 2,000 vertices and 30 bones on the
// calling thread and on the worker pool; duplicating the sample walker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/device/d3d_object.h"
#include "graphics/device/object_workers.h"
#include "platform/gpu/d3dx_hierarchy.h"
#include "platform/gpu/x_file.h"
#include "platform/win/folders.h"
#include "tools/x_file_models.h"

namespace {

// A grid of 100 columns and `rows` rows of vertices with texture
// coordinates, and, when `bones` > 0, that many bones each moving an equal
// run of the vertices.
std::string GridX(int rows, int bones) {
    // A row is 100 vertices, so 100 rows make the 10,000-vertex grid and 20 rows the 2,000-vertex
    // one. `rows` must be at least 2, because the texture coordinates divide by rows - 1.
    constexpr int kSide = 100;
    std::string out = "xof 0303txt 0032\nFrame Root {\n";
    // The names B0, B1 and so on must match those in the SkinWeights blocks below, which refer to
    // a bone by its frame's name.
    for (int b = 0; b < bones; ++b) out += " Frame B" + std::to_string(b) + " {}\n";
    out += " Mesh Grid {\n  " + std::to_string(kSide * rows) + ";\n";
    char line[96];
    for (int i = 0; i < kSide * rows; ++i) {
        // Array elements are separated by a comma and the last one is closed by a semicolon, here
        // and in the lists below.
        std::snprintf(line, sizeof line, "  %.6f;%.6f;0.000000;%s\n", (i % kSide) * 0.1,
                      (i / kSide) * 0.1, i + 1 == kSide * rows ? ";" : ",");
        out += line;
    }
    const int quads = (kSide - 1) * (rows - 1);
    out += "  " + std::to_string(quads) + ";\n";
    for (int q = 0; q < quads; ++q) {
        // A row has 99 quads but 100 vertices, so the two indices drift apart by one per row: q =
        // 99 gives x = 0, y = 1, v = 100, and the corners 100, 101, 201, 200, in order around the
        // quad.
        const int x = q % (kSide - 1), y = q / (kSide - 1), v = y * kSide + x;
        std::snprintf(line, sizeof line, "  4;%d,%d,%d,%d;%s\n", v, v + 1, v + kSide + 1, v + kSide,
                      q + 1 == quads ? ";" : ",");
        out += line;
    }
    out += "  MeshTextureCoords {\n   " + std::to_string(kSide * rows) + ";\n";
    for (int i = 0; i < kSide * rows; ++i) {
        // 99.0 is kSide - 1, so both coordinates run from 0 to exactly 1 across the grid.
        std::snprintf(line, sizeof line, "   %.6f;%.6f;%s\n", (i % kSide) / 99.0,
                      (i / kSide) / double(rows - 1), i + 1 == kSide * rows ? ";" : ",");
        out += line;
    }
    out += "  }\n";
    // Rounded up so that the runs cover every vertex: 2,000 vertices over 30 bones give 67 each,
    // and the last bone, starting at 1,943, takes the remaining 57.
    const int per_bone = bones > 0 ? (kSide * rows + bones - 1) / bones : 0;
    for (int b = 0; b < bones; ++b) {
        const int first = b * per_bone;
        const int count = std::min(per_bone, kSide * rows - first);
        // Rounding up can use up the vertices before the bones; the bones left over then get no
        // SkinWeights block.
        if (count <= 0) break;
        out += "  SkinWeights { \"B" + std::to_string(b) + "\"; " + std::to_string(count) + "; ";
        for (int i = 0; i < count; ++i)
            out += std::to_string(first + i) + (i + 1 < count ? "," : ";");
        // Runs do not overlap, so each vertex follows a single bone at full weight. The matrix
        // after the weights is the identity.
        for (int i = 0; i < count; ++i) out += i + 1 < count ? "1.0," : "1.0;";
        out += " 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
    }
    return out + " }\n}\n";
}

class CountingAllocator final : public gpu::AllocateHierarchyInterface {
public:
    gpu::Hresult CreateFrame(const char* name, gpu::Frame** frame) override {
        auto made = std::make_unique<gpu::Frame>();
        // The unique_ptr owns the frame until it is named, so an exception before the release does
        // not leak it.
        made->name = name;
        *frame = made.release();
        return gpu::kOk;
    }
    gpu::Hresult CreateMeshContainer(const char*, const gpu::MeshData* data, const gpu::XMaterial*,
                                     const void*, std::uint32_t, const std::uint32_t*,
                                     gpu::SkinInfo*, gpu::MeshContainer** out) override {
        vertices += data->mesh->GetNumVertices();
        *out = new gpu::MeshContainer;
        return gpu::kOk;
    }
    gpu::Hresult DestroyFrame(gpu::Frame* frame) override {
        delete frame;
        return gpu::kOk;
    }
    gpu::Hresult DestroyMeshContainer(gpu::MeshContainer* container) override {
        delete container;
        return gpu::kOk;
    }
    std::size_t vertices = 0;
};

// Times a load together with the destruction of what it built. The rate is in bytes of the given
// file, so for text against binary compare the time per iteration, which covers the same mesh.
void ReadMesh(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    CountingAllocator allocator;
    for (auto _ : state) {
        gpu::Frame* root = nullptr;
        if (gpu::Failed(gpu::LoadMeshHierarchyFromXInMemory(file.data(), file.size(), 0, nullptr,
                                                            &allocator, nullptr, &root, nullptr))) {
            state.SkipWithError("the grid did not load");
            return;
        }
        // Goes through the allocator that made the frames, so that each `new` meets its `delete`.
        gpu::FrameDestroy(root, &allocator);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_ReadTextMesh10000(benchmark::State& state) {
    const std::string text = GridX(100, 0);
    ReadMesh(state, std::vector<std::uint8_t>(text.begin(), text.end()));
}
BENCHMARK(BM_ReadTextMesh10000)->Unit(benchmark::kMillisecond);

void BM_ReadBinaryMesh10000(benchmark::State& state) {
    // The conversion runs once, while the argument is built, and stays outside the timed loop.
    ReadMesh(state, gpu::XFileTextToBinary(GridX(100, 0)));
}
BENCHMARK(BM_ReadBinaryMesh10000)->Unit(benchmark::kMillisecond);

// An object loaded from a loose file of a program folder in the temporary
// folder.
D3DObject* LoadObject(const std::string& text, const char* name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "solvenk_model_bench";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the load opens it.
    std::ofstream(folder / name, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    win::OverrideProgramFolder(folder);
    D3DObject* object = nullptr;
    // `object` stays null unless the load sets it, which is what the callers test.
    CreateD3DObject(name, 0, &object);
    win::OverrideProgramFolder({});
    std::filesystem::remove_all(folder);
    return object;
}

// 50 skinned containers of a 2,000-vertex, 30-bone mesh.
void Skinning(benchmark::State& state, bool pool) {
    // Static because the library may call a benchmark several times while settling its iteration
    // count; both skinning benchmarks share the one text.
    static const std::string text = GridX(20, 30);
    D3DObject* source = LoadObject(text, "solvenk_skin_bench.x");
    if (!source) {
        state.SkipWithError("the skinned grid did not load");
        return;
    }
    std::vector<D3DObject*> objects;
    for (int i = 0; i < 50; ++i) objects.push_back(D3DObject::Duplicate(source));
    for (auto _ : state) {
        // The depth is the only difference between the two variants. It is raised just while the
        // jobs are queued and is back at 0 before the flush.
        if (pool) skinning_update_depth() = 1;
        // Relies on the root frame carrying the mesh itself; GridX writes the mesh directly inside
        // Frame Root.
        for (D3DObject* o : objects)
            QueueSkinningJob(o, static_cast<D3DMesh*>(o->frame_root->mesh_container));
        skinning_update_depth() = 0;
        FlushObjectWorkers();
    }
    state.counters["workers"] = double(pool ? skinning_worker_count() : 1);
    for (D3DObject* o : objects) o->Release();
    source->Release();
    ShutdownObjects();
}

void BM_Skin50ContainersOnTheCallingThread(benchmark::State& state) {
    Skinning(state, false);
}
// Wall-clock time, since CPU time by default counts the calling thread alone and would miss work
// done on the pool. Both variants use it so that they compare.
BENCHMARK(BM_Skin50ContainersOnTheCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Skin50ContainersOnThePool(benchmark::State& state) {
    Skinning(state, true);
}
BENCHMARK(BM_Skin50ContainersOnThePool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuplicateWalker(benchmark::State& state) {
    D3DObject* walker = LoadObject(tools::WalkerModelX(), "solvenk_walker_bench.x");
    if (!walker) {
        state.SkipWithError("the walker did not load");
        return;
    }
    // Each copy is released at once, so the figure includes the release and copies do not pile up.
    for (auto _ : state) D3DObject::Duplicate(walker)->Release();
    walker->Release();
    ShutdownObjects();
}
BENCHMARK(BM_DuplicateWalker)->Unit(benchmark::kMicrosecond);

}  // namespace
