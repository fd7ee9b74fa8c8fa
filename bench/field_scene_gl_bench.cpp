// One frame of the sample field at 1280 x 720 on the OpenGL back end (Mesa
// off-screen where there is no GPU): the mirrored pass, the background, the
// main pass with its shadow map, the glare composite and the present, with
// the sample field's model and extension file and plain-coloured pictures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/frame_hooks.h"
#include "bench/idle_frame_device.h"
#include "core/product.h"
#include "graphics/d3d_application.h"
#include "graphics/field_environment.h"
#include "graphics/field_map.h"
#include "graphics/field_scene.h"
#include "graphics/object_workers.h"
#include "graphics/x_file_extend.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so callers can name nested paths at once. The stream is a
// temporary and closes within its statement, so the file is complete on return.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Encodes a 64 x 64 PNG of a single colour and returns its bytes as a string, the form Write
// takes. 0xC0608040 gives alpha 192, red 96, green 128, blue 64.
std::string Picture(std::uint32_t argb) {
    const std::vector<std::uint32_t> pixels(64 * 64, argb);
    std::vector<std::uint8_t> bytes;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 64, 64, true, &bytes);
    return {bytes.begin(), bytes.end()};
}

// The sample field's environment as its file gives it.
SFieldEnvironment SampleEnvironment() {
    // Fields not assigned here keep the defaults of SFieldEnvironment.
    SFieldEnvironment e;
    e.camera = {0, 0, 0, 0.52f, 0.44f, 120};
    e.projection = {0.52f, 16.0f / 9.0f, 1, 1000};
    e.light_enabled[0] = 1;
    e.lights[0].diffuse = {1, 0.94f, 0.86f, 1};
    // The three parts make a vector of nearly unit length: 0.2025 + 0.5929 + 0.2025 = 0.9979.
    e.lights[0].direction[0] = 0.45f;
    e.lights[0].direction[1] = -0.77f;
    e.lights[0].direction[2] = 0.45f;
    e.ambient = 0xFF404050u;
    e.fog = 1;
    e.fog_colour = 0xFF5A78AAu;
    e.fog_start = 60;
    e.fog_end = 260;
    e.background_colour = 0xFF5A78AAu;
    e.glare_integers[0] = 4;
    e.glare_integers[1] = 2;
    e.glare_reals[0] = 0.05f;
    e.glare_reals[1] = 0.4f;
    e.glare_reals[2] = 0.2f;
    e.shadow_map_values[0] = 0.6f;
    e.shadow_map_values[1] = 0.02f;
    return e;
}

// Builds a throwaway program folder, installs the OpenGL backend and times whole frames, present
// included. A failure after the folder exists falls through to the shared teardown instead of
// returning, so the process-wide settings are still reset.
void BM_RenderFieldScene_SampleFieldOpenGl(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "solvenk-field-gl-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no folder");
        return;
    }
    const fs::path folder = pattern;
    win::OverrideProgramFolder(folder);
    reset_path_tables_for_testing();
    CPathTable::Init(product::kKeyPathW);
    Write(folder / "mesh/map/sample.x", tools::FieldModelX());
    Write(folder / "mesh/map/sample.txt", tools::FieldExtensionText());
    for (const char* name : {"ground", "water", "fence", "glow", "lamp0", "lamp1", "lamp2", "sky"})
        Write(folder / "mesh/map" / (std::string(name) + ".png"), Picture(0xC0608040u));
    // The shadow shader is copied from the source tree; stream-buffer iterators keep each byte,
    // whitespace included.
    std::ifstream effect(SOLVENK_SHADER_SOURCE "/ShadowMap.fx", std::ios::binary);
    Write(folder / "shader/ShadowMap.fx", {std::istreambuf_iterator<char>(effect), {}});

    // A local whose address is registered globally, so it has to be unregistered before this
    // function ends.
    IdleFrameDevice frame_device;  // the shell sees shader model 3.0
    frame_device.vertex_shader = 0xFFFE0300u;
    frame_device.pixel_shader = 0xFFFF0300u;
    app::set_frame_device(&frame_device);
    gpu::SetBackendFactory([](std::string* reason) { return gpu::CreateOpenGlBackend(reason); });
    // Clears what an earlier benchmark in the same process may have left in these shared
    // parameters.
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 1280;
    d3d_present_parameters.back_buffer_height = 720;
    d3d_present_parameters.auto_depth_stencil_format = gpu::kFmtD24S8;
    if (!LoadDirect3D9Ex(false) ||
        D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk) {
        state.SkipWithError("no OpenGL device");
    } else {
        auto* map = new CFieldMap;
        const char* model = "mesh\\map\\sample.x";
        // Declared outside the load check, so the extension data outlives both the map's release
        // and the object shutdown below.
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(model);
        SFieldEnvironment environment = SampleEnvironment();
        if (map->Load(model, extend.get(), nullptr, nullptr, false, 0) == nullptr) {
            state.SkipWithError("the sample field did not load");
        } else {
            gpu::Device* device = d3d_app->device;
            double clock = 0;
            for (auto _ : state) {
                clock += 1.0 / 60;
                // Simulated time drives the camera, not the wall clock, so frame n shows the same
                // view on a fast or slow machine. The value grows by 0.8 / 60, about 0.013, a
                // frame and replaces the sample's 0.52 from the first frame on.
                environment.camera[3] = static_cast<float>(clock * 0.8);
                UpdateAllModels(map, 1.0 / 60);
                device->BeginScene();
                // View, projection, lights, ambient and fog are set anew in each frame, ahead of
                // the render call, because the camera has just moved.
                SetFieldCameraView(environment);
                D3D_SetPerspective(environment.projection[0], environment.projection[1],
                                   environment.projection[2], environment.projection[3]);
                SetFieldLights(environment);
                SetFieldAmbient(environment);
                SetFieldFog(environment);
                RenderFieldScene(nullptr, &environment, nullptr, map);
                device->EndScene();
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
            // Read after the loop, so both show the state the last frame left: 1 means a shadow
            // object was present or reflection was on, which tells whether the timing covers that
            // work.
            state.counters["shadows"] = field_render_state().shadow != nullptr ? 1 : 0;
            state.counters["reflect"] = field_render_state().reflect ? 1 : 0;
        }
        // Also reached when Load failed, since the map object exists either way.
        map->Release();
        ShutdownObjects();
    }
    // Runs with or without a device. The device state goes first, then the factory and frame
    // device, and the folder is deleted once nothing is set to use it.
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
    app::set_frame_device(nullptr);
    reset_path_tables_for_testing();
    win::OverrideProgramFolder({});
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument instead of throwing,
    // and the result is ignored.
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_RenderFieldScene_SampleFieldOpenGl)->Unit(benchmark::kMillisecond);

}  // namespace
