// Fuzz target: reads any bytes as a collision mesh file through the file
// layer and the X-file reader, then places a walker on what loaded and moves
// it about. Loading must refuse or build every derived record in bounds, and
// the walker must stay on faces the mesh has.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/log.h"
#include "field/collision_mesh.h"
#include "platform/win/folders.h"
#include "tests/support/fuzz_quiet_output.h"
#include "tests/support/fuzz_temp_folder.h"

namespace {

constexpr const char* kMeshName = "mesh\\fuzzwayB.x";

void WriteMesh(const std::uint8_t* data, std::size_t size) {
    static const solvenk::testing::FuzzTempFolder home("collision-load-fuzz");
    static const std::filesystem::path file = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        const std::filesystem::path program = home.path() / "program";
        std::filesystem::create_directories(program / "mesh");
        win::OverrideProgramFolder(program);
        return program / "mesh" / "fuzzwayB.x";
    }();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The last bytes choose where the walker starts and how it moves, so that
// the fuzzer reaches the outline and corner searches of odd meshes too.
float ByteAt(const std::uint8_t* data, std::size_t size, std::size_t back) {
    return size > back ? static_cast<float>(data[size - 1 - back]) - 128.0f : 0.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    solvenk::testing::SilenceDebugOutput();
    WriteMesh(data, size);
    std::shared_ptr<ombrel::CCollisionMesh> mesh;
    if (gpu::Failed(ombrel::Collision_Load(&mesh, kMeshName)) || !mesh) return 0;
    for (const float radius : {0.0f, 0.5f, 3.0f}) {
        ombrel::SWalker walker;
        walker.radius = radius;
        walker.height = 4.0f;
        const float start[3] = {ByteAt(data, size, 0) / 8, 0, ByteAt(data, size, 1) / 8};
        const std::int32_t face = mesh->PlaceWalker(walker, start);
        if (face >= static_cast<std::int32_t>(mesh->face_count())) __builtin_trap();
        for (int step = 0; step < 4; ++step) {
            walker.flags = static_cast<std::uint32_t>(step & 1);
            const float move[3] = {ByteAt(data, size, 2 + step) / 16, 0,
                                   ByteAt(data, size, 3 + step) / 16};
            const std::int32_t now = mesh->MoveWalker(walker, move);
            if (now >= static_cast<std::int32_t>(mesh->face_count())) __builtin_trap();
        }
    }
    mesh.reset();
    return 0;
}
