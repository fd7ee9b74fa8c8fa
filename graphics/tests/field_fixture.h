// The fixture of the field renderer's tests: the recording device with a
// frame device of shader model 3.0 (so that no field feature is dropped for
// the device), one field-map holder, and a camera looking along +z.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/tests/screen_fixture.h"
#include "graphics/d3d_application.h"
#include "graphics/d3d_mesh.h"
#include "graphics/d3d_object.h"
#include "graphics/field_map.h"
#include "graphics/field_model.h"
#include "graphics/x_file_extend.h"
#include "graphics_fixture.h"

namespace graphics_testing {

// The sample content's material effect "NormalMap", as shipped.
inline std::vector<std::uint8_t> ShippedNormalMapEffect() {
    std::ifstream in(std::string(SOLVENK_SHADER_FOLDER) + "/NormalMap.fx", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FieldTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        frame_device_.vertex_shader = 0xFFFE0300u;
        frame_device_.pixel_shader = 0xFFFF0300u;
        app::set_frame_device(&frame_device_);
        map_ = new CFieldMap;
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        map_->Release();
        global_model_clock() = 0;
        app::set_frame_device(nullptr);
        GraphicsTest::TearDown();
    }

    // Loads the model text into the holder, the extension line being the
    // entry of its material `material`; each load gets a path of its own.
    CModel* LoadWithEntry(const std::string& model_text, const std::string& material,
                          const std::string& extension) {
        return LoadWithExtension(model_text, material,
                                 "@material " + material + " " + extension + "\r\n");
    }
    // The same with a whole extension file; `stem` names the model's file.
    CModel* LoadWithExtension(const std::string& model_text, const std::string& stem,
                              const std::string& extension_text) {
        const std::string path = "mesh\\map\\" + stem + std::to_string(loads_++) + ".x";
        AddFile(path, {model_text.begin(), model_text.end()});
        CXFileExtend extend;
        extend.ParseBuffer(reinterpret_cast<const std::uint8_t*>(extension_text.data()),
                           extension_text.size());
        return map_->Load(path.c_str(), &extend, nullptr, nullptr, false, 0);
    }
    static D3DMesh* Container(CModel* model) {
        return static_cast<D3DMesh*>(model->object->frame_root->mesh_container);
    }

    FakeFrameDevice frame_device_;
    CFieldMap* map_ = nullptr;
    int loads_ = 0;
};

}  // namespace graphics_testing
