// The sample field on the OpenGL back end at 1280 x 720 (Mesa off-screen
// where there is no GPU), for the benchmarks that draw field frames: its
// model and extension file with plain-coloured pictures, the material and
// shadow effects from their sources, the sample environment (sky, fog,
// glare, shadow map), and a device whose back end the benchmark may wrap to
// count what it is asked.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/frame_hooks.h"
#include "bench/support/idle_frame_device.h"
#include "core/product.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/object_workers.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_scene.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/image.h"
#include "platform/win/folders.h"
#include "tests/support/build_paths.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

class SampleFieldGl {
public:
    static constexpr std::uint32_t kWidth = 1280, kHeight = 720;

    // `wrap`, when given, receives the OpenGL back end and answers the one
    // the device uses.
    using BackendWrap = std::function<std::shared_ptr<gpu::Backend>(std::shared_ptr<gpu::Backend>)>;

    explicit SampleFieldGl(BackendWrap wrap = {}) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "solvenk-field-gl-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            why_ = "no folder";
            return;
        }
        folder_ = pattern;
        win::OverrideProgramFolder(folder_);
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        Write(folder_ / "mesh/map/sample.x", tools::FieldModelX());
        Write(folder_ / "mesh/map/sample.txt", tools::FieldExtensionText());
        for (const char* name :
             {"ground", "water", "fence", "glow", "lamp0", "lamp1", "lamp2", "sky", "stone"})
            Write(folder_ / "mesh/map" / (std::string(name) + ".png"), Picture(0xC0608040u));
        // The material shading (normal maps, water reflection and refraction),
        // the shadow effect and the glare composite, as the program's packs carry them.
        for (const char* effect_name : {"NormalMap.fx", "ShadowMap.fx", "GlareComposite.fx"}) {
            std::ifstream effect(solvenk::testing::source_path("content/pack/shader") / effect_name,
                                 std::ios::binary);
            Write(folder_ / "shader" / effect_name, {std::istreambuf_iterator<char>(effect), {}});
        }

        frame_device_.vertex_shader = 0xFFFE0300u;  // the shell sees shader model 3.0
        frame_device_.pixel_shader = 0xFFFF0300u;
        app::set_frame_device(&frame_device_);
        gpu::SetBackendFactory([wrap](std::string* reason) {
            std::shared_ptr<gpu::Backend> gl = gpu::CreateOpenGlBackend(reason);
            return gl && wrap ? wrap(gl) : gl;
        });
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = kWidth;
        d3d_present_parameters.back_buffer_height = kHeight;
        d3d_present_parameters.auto_depth_stencil_format = gpu::kFmtD24S8;
        if (!LoadDirect3D9Ex(false) ||
            D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal) != gpu::kOk) {
            why_ = "no OpenGL device";
            return;
        }
        map_ = new CFieldMap;
        const char* model = "mesh\\map\\sample.x";
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(model);
        if (map_->Load(model, extend.get(), nullptr, nullptr, false, 0) == nullptr)
            why_ = "the sample field did not load";
        environment_ = SampleEnvironment();
    }

    ~SampleFieldGl() {
        if (map_ != nullptr) {
            map_->Release();
            ShutdownObjects();
        }
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        app::set_frame_device(nullptr);
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    SampleFieldGl(const SampleFieldGl&) = delete;
    SampleFieldGl& operator=(const SampleFieldGl&) = delete;

    // Empty when the field is ready to draw, else why not.
    const std::string& why_not() const { return why_; }

    // One frame 1/60 s on, the camera circling: the field's passes and the
    // present.
    void DrawFrame() {
        clock_ += 1.0 / 60;
        environment_.camera[3] = static_cast<float>(clock_ * 0.8);
        UpdateAllModels(map_, 1.0 / 60);
        gpu::Device* device = d3d_app->device;
        device->BeginScene();
        SetFieldCameraView(environment_);
        D3D_SetPerspective(environment_.projection[0], environment_.projection[1],
                           environment_.projection[2], environment_.projection[3]);
        SetFieldLights(environment_);
        SetFieldAmbient(environment_);
        SetFieldFog(environment_);
        RenderFieldScene(nullptr, &environment_, nullptr, map_);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    static std::string Picture(std::uint32_t argb) {
        const std::vector<std::uint32_t> pixels(64 * 64, argb);
        std::vector<std::uint8_t> bytes;
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 64, 64, true, &bytes);
        return {bytes.begin(), bytes.end()};
    }

    // The sample field's environment as its file gives it.
    static SFieldEnvironment SampleEnvironment() {
        SFieldEnvironment e;
        e.camera = {0, 0, 0, 0.52f, 0.44f, 120};
        e.projection = {0.52f, 16.0f / 9.0f, 1, 1000};
        e.light_enabled[0] = 1;
        e.lights[0].diffuse = {1, 0.94f, 0.86f, 1};
        e.lights[0].direction[0] = 0.45f;
        e.lights[0].direction[1] = -0.77f;
        e.lights[0].direction[2] = 0.45f;
        e.ambient = 0xFF404050u;
        e.fog = 1;
        e.fog_colour = 0xFF5A78AAu;
        e.fog_start = 60;
        e.fog_end = 260;
        e.background_colour = 0xFF5A78AAu;
        e.sky = "sky.png";
        e.sky_values[0] = 0.01f;
        e.glare_integers[0] = 4;
        e.glare_integers[1] = 2;
        e.glare_reals[0] = 0.05f;
        e.glare_reals[1] = 0.4f;
        e.glare_reals[2] = 0.2f;
        e.shadow_map_values[0] = 0.6f;
        e.shadow_map_values[1] = 0.02f;
        return e;
    }

    std::filesystem::path folder_;
    std::string why_;
    IdleFrameDevice frame_device_;
    CFieldMap* map_ = nullptr;
    SFieldEnvironment environment_;
    double clock_ = 0;
};
