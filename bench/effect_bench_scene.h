// What the effect benchmarks share: a camera looking at the origin, small
// pictures under every name an effect loads (each loads once and is shared
// as in the running program), and the count of live particles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/recording_device_folder.h"
#include "effect/vertex_mgr.h"
#include "graphics/d3d_application.h"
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
