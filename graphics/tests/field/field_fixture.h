// The fixture of the field renderer's tests: the recording device with a
// frame device of shader model 3.0 (so that no field feature is dropped for
// the device), one field-map holder, and a camera looking along +z.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_hooks.h"
#include "app/tests/screen_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/tests/graphics_fixture.h"
#include "tests/support/build_paths.h"

namespace graphics_testing {

// The sample content's material effect "NormalMap", as shipped.
inline std::vector<std::uint8_t> ShippedNormalMapEffect() {
    std::ifstream in(solvenk::testing::source_path("content/pack/shader/NormalMap.fx"),
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One textured rectangle of a field model: its corners as the camera sees
// them (top left, top right, bottom left, bottom right), drawn clockwise,
// with its own material and extension line.
struct Quad {
    std::string material;
    gpu::Vector3 corner[4];
    gpu::Vector3 normal;
    std::string texture;
    std::string extension;
};

inline std::string QuadsX(const std::vector<Quad>& quads) {
    std::string positions, normals, uvs, faces, face_materials, materials, names;
    const auto n = quads.size();
    char line[160];
    for (std::size_t q = 0; q < n; ++q) {
        const Quad& quad = quads[q];
        for (const gpu::Vector3& p : quad.corner) {
            std::snprintf(line, sizeof line, "%g;%g;%g;,", p.x, p.y, p.z);
            positions += line;
            std::snprintf(line, sizeof line, "%g;%g;%g;,", quad.normal.x, quad.normal.y,
                          quad.normal.z);
            normals += line;
        }
        uvs += "0;0;,1;0;,0;1;,1;1;,";
        const auto b = static_cast<unsigned>(q * 4);
        std::snprintf(line, sizeof line, "3;%u,%u,%u;,3;%u,%u,%u;,", b, b + 1, b + 2, b + 2, b + 1,
                      b + 3);
        faces += line;
        std::snprintf(line, sizeof line, "%zu,%zu,", q, q);
        face_materials += line;
        materials += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + quad.texture +
                     "\"; } }";
        names += "\"" + quad.material + "\",";
    }
    const auto close = [](std::string s) {
        s.back() = ';';
        return s + ";";
    };
    const std::string count = std::to_string(n * 4), face_count = std::to_string(n * 2);
    std::string names_list = names;
    names_list.back() = ';';
    return "xof 0303txt 0032\n"
           "template MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
           " DWORD nMaterials;\n array STRING names[nMaterials];\n}\n"
           "Frame F { Mesh M { " +
           count + ";" + close(positions) + face_count + ";" + close(faces) + " MeshNormals { " +
           count + ";" + close(normals) + face_count + ";" + close(faces) +
           " } MeshTextureCoords { " + count + ";" + close(uvs) + " } MeshMaterialList { " +
           std::to_string(n) + ";" + face_count + ";" + close(face_materials) + materials +
           " } MeshMaterialName { " + std::to_string(n) + ";" + names_list + " } } }\n";
}

// An upright rectangle facing the camera (-z) at depth z.
inline Quad Upright(std::string material, float left, float right, float bottom, float top, float z,
                    std::string texture, std::string extension) {
    return {std::move(material),
            {{left, top, z}, {right, top, z}, {left, bottom, z}, {right, bottom, z}},
            {0, 0, -1},
            std::move(texture),
            std::move(extension)};
}

// A colour's channels.
inline int Red(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
inline int Green(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int Blue(std::uint32_t c) {
    return static_cast<int>(c & 0xFF);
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
        // The lights a test turned on go off with it.
        if (d3d_app != nullptr && d3d_app->device != nullptr)
            for (std::uint32_t i = 0; i < 8; ++i) d3d_app->device->LightEnable(i, 0);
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
