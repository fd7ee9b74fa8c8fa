// Objects loaded from X files: materials and their names, the registry,
// drawing, mesh alpha and the blocks of the file the object reads itself.
#include "graphics/device/d3d_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/tests/screen_fixture.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/object_workers.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/x_file.h"
#include "tools/x_file_models.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A text X file of one triangle mesh with the given material blocks and
// extra mesh children; `mesh_name` may be empty.
std::string TriangleX(const std::string& mesh_name, const std::vector<std::string>& materials,
                      const std::string& extra = "") {
    // The text declares MeshMaterialName itself because a block whose template is unknown fails
    // the load. The single face uses material 0, however many materials are listed.
    std::string out =
        "xof 0303txt 0032\n"
        "template MeshMaterialName { <DC475F64-B932-4f21-95D2-9254B8D0157D> DWORD n; "
        "array STRING names[n]; }\n"
        "Frame F { Mesh " +
        mesh_name + " { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; MeshMaterialList { " +
        std::to_string(materials.size()) + "; 1; 0;; ";
    for (const std::string& m : materials) out += m;
    return out + "} " + extra + " } }\n";
}

std::string Mat(const std::string& name, const std::string& texture) {
    // A white diffuse colour with no power, specular or emissive part. An empty texture name
    // leaves the whole TextureFilename block out, which differs from a block holding an empty
    // string.
    std::string out = "Material " + name + " { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; ";
    if (!texture.empty()) out += "TextureFilename { \"" + texture + "\"; } ";
    return out + "} ";
}

class D3DObjectTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // This is the one texture file registered for these tests, so a material that asks for
        // another ends up with a null texture.
        AddFile("mesh\\obj\\wall.png", Png({0xFF808080u}, 1, 1));
    }

    D3DObject* Load(const std::string& path, const std::string& text) {
        AddFile(path, Bytes(text));
        D3DObject* object = nullptr;
        EXPECT_EQ(CreateD3DObject(path.c_str(), 0, &object), gpu::kOk) << path;
        return object;
    }

    static D3DMesh* FirstMesh(D3DObject* object) {
        struct Finder {
            static int Take(void*, ObjectFrame*, D3DMesh* c, void* data) {
                *static_cast<D3DMesh**>(data) = c;
                return 0;
            }
        };
        D3DMesh* found = nullptr;
        // The address of `found` travels through the enumeration as the callback's data pointer,
        // and Take stores the container there. It stays null when the object has no mesh. The
        // container belongs to the object and must not be used after Release.
        EnumMeshContainers(nullptr, object->frame_root, &Finder::Take, &found);
        return found;
    }
};

TEST_F(D3DObjectTest, MaterialsTakeTexturesAndNamesByTheRules) {
    // A '#' in a texture name splits it: "wall#stone.png" loads wall.png and names the material
    // "stone", while "#glass.dds" has nothing before the mark and gives a name without a texture.
    // The material's own name replaces that one, and an entry of the mesh's name block replaces
    // both. Entries beyond the last material are dropped, and materials beyond the last entry keep
    // the name they had.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> textures;  // file-name parts, empty for none
        std::vector<std::string> names;
    } cases[] = {
        {"crate: '#' names, then the name block",
         tools::CrateModelX(),
         {"wall.png", "wall.png", ""},
         {"wood", "stone", "glass"}},
        {"unnamed mesh: the list outside any mesh does not fit, '#' names stay",
         TriangleX("", {Mat("", "wall#stone.png"), Mat("", "#glass.dds")}),
         {"wall.png", ""},
         {"stone", "glass"}},
        {"named materials replace the '#' names",
         TriangleX("M", {Mat("A", "x#y.png"), Mat("B", "")}),
         {"", ""},
         {"A", "B"}},
        {"a name block longer than the materials",
         TriangleX("M", {Mat("A", ""), Mat("B", "")},
                   "MeshMaterialName { 3; \"p\", \"q\", \"r\"; }"),
         {"", ""},
         {"p", "q"}},
        {"a shorter name block keeps the rest",
         TriangleX("M", {Mat("A", ""), Mat("B", "")}, "MeshMaterialName { 1; \"p\"; }"),
         {"", ""},
         {"p", "B"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        D3DObject* object = Load("mesh\\obj\\case" + std::to_string(n++) + ".x", c.text);
        ASSERT_NE(object, nullptr) << c.what;
        D3DMesh* mesh = FirstMesh(object);
        ASSERT_NE(mesh, nullptr) << c.what;
        std::vector<std::string> textures;
        // A null texture becomes an empty string, and just the file-name part is compared, so the
        // expected values need no directory.
        for (D3DTexture* t : mesh->textures)
            textures.push_back(t ? FileNamePart(t->name.c_str()) : "");
        EXPECT_EQ(textures, c.textures) << c.what;
        EXPECT_EQ(mesh->material_names, c.names) << c.what;
        // Ambient follows diffuse; the texture names are not kept.
        EXPECT_EQ(mesh->materials[0].material.ambient.r, mesh->materials[0].material.diffuse.r);
        EXPECT_EQ(mesh->materials[0].texture_filename, nullptr);
        object->Release();
    }
}

TEST_F(D3DObjectTest, TheFirstObjectOfANameIsFoundUntilItLeaves) {
    D3DObject* first = Load("mesh\\obj\\a.x", TriangleX("M", {Mat("", "")}));
    D3DObject* second = Load("mesh\\obj\\b.x", TriangleX("M", {Mat("", "")}));
    EXPECT_EQ(FindObjectByName("A.X"), first);
    // Two objects now share a name, and the lookup must keep answering with the first.
    second->SetName("a.x");
    EXPECT_EQ(FindObjectByName("a.x"), first);
    // Renaming takes the first object out from under its old name, which uncovers the second one.
    first->SetName("other");
    EXPECT_EQ(FindObjectByName("A.x"), second);
    EXPECT_EQ(FindObjectByName("OTHER"), first);
    second->Release();
    EXPECT_EQ(FindObjectByName("a.x"), nullptr);
    first->Release();
    EXPECT_EQ(FindObjectByName("other"), nullptr);
    // The registry holds no references of its own, so releasing both objects brings the object and
    // mesh counts to zero.
    EXPECT_EQ(live_object_count(), 0u);
    EXPECT_EQ(live_mesh_count(), 0u);
}

TEST_F(D3DObjectTest, BrokenFilesFailTheLoadAndLogBothLines) {
    D3DObject* object = nullptr;
    // A missing file is logged by the inner step, LoadObject, and again by Load, which reports the
    // same code. A null path is also a plain failure, logged as "(NULL)".
    EXPECT_EQ(CreateD3DObject("mesh\\obj\\missing.x", 0, &object), gpu::kErrFail);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(Logged("D3DObject::LoadObject: E_FAIL \"mesh\\obj\\missing.x\""));
    EXPECT_TRUE(Logged("D3DObject::Load: E_FAIL \"mesh\\obj\\missing.x\""));
    EXPECT_EQ(CreateD3DObject(nullptr, 0, &object), gpu::kErrFail);
    EXPECT_TRUE(Logged("D3DObject::Load: E_FAIL \"(NULL)\""));

    // The templates declared here fit the broken blocks, so the blocks are well formed as X data
    // and it is the object's own reading of them that has to refuse them.
    const std::string blocks =
        "template ObjectTransform { <DC2BED6E-02A4-41C5-98E9-A38269DE0459> "
        "array FLOAT v[8]; }\n"
        "template AnimationEvents { <46787183-A277-4CCB-B4FB-FA4ECA5676F6> STRING s; "
        "DWORD playback; DWORD count; array DWORD e[3]; }\n";
    // Drops the 17 characters of the header line "xof 0303txt 0032\n", because the file assembled
    // below puts its own header in front of the templates.
    const std::string mesh = TriangleX("M", {Mat("", "")}).substr(17);
    // The transform block has too few floats. The event block claims two events, which need 2 x 3
    // = 6 numbers, but holds three; trusting the count would read past the end of the block.
    const struct {
        const char* what;
        std::string block;
    } broken[] = {
        {"a transform block of eight floats", "ObjectTransform { 1,1,1,0,0,0,0,0;; }"},
        {"an event count beyond the block", "AnimationEvents { \"walk\"; 0; 2; 1, 0, 10;; }"},
    };
    for (const auto& b : broken) {
        AddFile("mesh\\obj\\broken.x", Bytes("xof 0303txt 0032\n" + blocks + b.block + mesh));
        EXPECT_TRUE(gpu::Failed(CreateD3DObject("mesh\\obj\\broken.x", 0, &object))) << b.what;
    }
    // A load that fails partway must also free what it had built by then, since both files contain
    // a valid mesh.
    EXPECT_EQ(live_object_count(), 0u);
    EXPECT_EQ(live_mesh_count(), 0u);
}

// Files of other exporters: D3DX's extension templates used without a
// declaration, and template names in another case.
TEST_F(D3DObjectTest, FilesWithD3DXExtensionTemplatesLoad) {
    // In the two vertex-data cases the six numbers are two for each of the triangle's three
    // vertices. The last two cases spell their Material blocks out because Mat cannot write these
    // children.
    const struct {
        const char* what;
        std::string text;
    } files[] = {
        {"declared vertex data",
         TriangleX("M", {Mat("", "")},
                   "DeclData { 1; 1;0;5;0;; 6; 0, 0, 1065353216, 0, 0, 1065353216; }")},
        {"flexible-format vertex data",
         TriangleX("M", {Mat("", "")}, "FVFData { 256; 6; 0, 0, 1065353216, 0, 0, 1065353216; }")},
        {"an effect instance",
         TriangleX("M", {"Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; EffectInstance { \"a.fx\"; "
                         "EffectParamDWord { \"n\"; 1; } } } "})},
        {"a texture file name in another case",
         TriangleX("M", {"Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFileName { "
                         "\"wall.png\"; } } "})},
    };
    int n = 0;
    for (const auto& f : files) {
        // Names the case in failures raised inside Load as well as in those of the loop body.
        SCOPED_TRACE(f.what);
        D3DObject* object = Load("mesh\\obj\\other" + std::to_string(n++) + ".x", f.text);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(FirstMesh(object), nullptr);
        object->Release();
    }
    // Loading alone does not show that the differently spelled block was read, so this checks that
    // its texture arrived.
    const std::string wall = TriangleX(
        "M", {"Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFileName { \"wall.png\"; } } "});
    D3DObject* object = Load("mesh\\obj\\wall.x", wall);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(FirstMesh(object)->textures.at(0), nullptr);
    object->Release();
}

// A malformed file's log line names what is wrong with it.
TEST_F(D3DObjectTest, AMalformedFileLogsItsCause) {
    // The first text has no X header at all. The second has a good header but uses a template that
    // was not declared, so it gets past the header check and fails in the parser. The log must
    // tell the two apart.
    const struct {
        const char* path;
        std::string text;
        const char* cause;
    } cases[] = {
        {"mesh\\obj\\not_x.x", "a picture, perhaps", "D3DXFERR_BADFILE"},
        {"mesh\\obj\\unknown.x", "xof 0303txt 0032\nNothing { 1; }", "D3DXFERR_PARSEERROR"},
    };
    for (const auto& c : cases) {
        AddFile(c.path, Bytes(c.text));
        D3DObject* object = nullptr;
        EXPECT_TRUE(gpu::Failed(CreateD3DObject(c.path, 0, &object))) << c.path;
        EXPECT_TRUE(
            Logged(std::string("D3DObject::LoadObject: ") + c.cause + " \"" + c.path + "\""))
            << c.path;
    }
}

TEST_F(D3DObjectTest, RenderDrawsEverySubsetWithItsTexture) {
    D3DObject* object = Load("mesh\\obj\\crate.x", tools::CrateModelX());
    ASSERT_NE(object, nullptr);
    object->Update(0);
    d3d_app->device->BeginScene();
    ASSERT_EQ(object->Render(), gpu::kOk);
    d3d_app->device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 3u);  // four wooden sides, the top, the bottom
    // Four quads of two triangles each make 8. The last subset has no texture, so slot 0 has to be
    // emptied for it instead of keeping the texture of the draw before.
    EXPECT_EQ(draws[0].call.primitive_count, 8u);
    EXPECT_NE(draws[0].state.textures[0], nullptr);
    EXPECT_EQ(draws[2].state.textures[0], nullptr);
    EXPECT_FLOAT_EQ(draws[2].state.material.diffuse.r, 0.6f);
    object->Release();
}

TEST_F(D3DObjectTest, AlphaIsClampedWrittenOnceAndAddsAColourToBothSkinnedMeshes) {
    // One value on each side of the 0xFFFE0200 mark tested below: from there up, meshes given a
    // colour have no vertex format code (GetFVF is 0), and below it they keep one.
    for (const std::uint32_t vertex_shader : {0xFFFE0300u, 0xFFFE0101u}) {
        FakeFrameDevice frame_device;
        frame_device.vertex_shader = vertex_shader;
        app::set_frame_device(&frame_device);
        D3DObject* walker = Load("mesh\\enemy\\walker.x", tools::WalkerModelX());
        ASSERT_NE(walker, nullptr);
        D3DMesh* mesh = FirstMesh(walker);
        ASSERT_NE(mesh->skin_info, nullptr);
        // 300 is clamped to 255. Even full alpha adds the colour element.
        ASSERT_EQ(D3DMesh::SetAlpha(mesh, 300), gpu::kOk);
        EXPECT_EQ(mesh->alpha, 255);
        // A skinned container has two meshes, the source and the drawn copy. Both need the colour
        // element, or skinning could not carry the alpha across.
        for (gpu::Mesh* m : {mesh->mesh(), mesh->skin_source.Get()}) {
            EXPECT_GE(FindVertexElementOffset(m, gpu::kDeclUsageColor, 0), 0) << vertex_shader;
            EXPECT_EQ(m->GetFVF() == 0, vertex_shader >= 0xFFFE0200u) << vertex_shader;
        }
        ASSERT_EQ(D3DMesh::SetAlpha(mesh, 128), gpu::kOk);
        // The write-lock count shows whether the vertices were touched: setting 128 a second time
        // must not lock them for writing again.
        const std::uint32_t writes = mesh->skin_source->vertex_write_locks();
        ASSERT_EQ(D3DMesh::SetAlpha(mesh, 128), gpu::kOk);
        EXPECT_EQ(mesh->skin_source->vertex_write_locks(), writes);
        // The source keeps the alpha; skinning carries it to the drawn mesh.
        SkinMeshContainerNow(mesh);
        const gpu::Mesh& drawn = *mesh->mesh();
        std::uint8_t* v = nullptr;
        mesh->mesh()->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&v));
        std::uint32_t colour;
        // Reads the colour of the first vertex. The copy goes through memcpy because the element
        // sits at a byte offset inside the vertex.
        std::memcpy(&colour, v + FindVertexElementOffset(&drawn, gpu::kDeclUsageColor, 0), 4);
        mesh->mesh()->UnlockVertexBuffer();
        // Alpha 128 is 0x80 in the top byte, over white.
        EXPECT_EQ(colour, 0x80FFFFFFu) << vertex_shader;
        walker->Release();
        // The fake device is local to this pass of the loop, so the pointer to it is withdrawn
        // before it goes out of scope.
        app::set_frame_device(nullptr);
    }
}

// Exporters write a tangent frame into skinned meshes; no vertex format code
// names it, so the drawn copy, the skinning and duplicates go by declaration.
TEST_F(D3DObjectTest, ASkinnedModelWithATangentFrameLoadsSkinsAndDraws) {
    // Finds the element by its usage in the vertex declaration and steps to the vertex by the
    // mesh's stride, so it does not depend on the layout. The mesh must have the element asked
    // for.
    const auto read = [](gpu::Mesh* mesh, std::uint32_t vertex, std::uint8_t usage) {
        gpu::Vector3 value;
        std::uint8_t* v = nullptr;
        mesh->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&v));
        std::memcpy(&value,
                    v + std::size_t(vertex) * mesh->GetNumBytesPerVertex() +
                        FindVertexElementOffset(mesh, usage, 0),
                    sizeof value);
        mesh->UnlockVertexBuffer();
        return value;
    };
    // Turning by a float quarter circle leaves tiny remainders where the exact result is 0, so the
    // values are compared within a tolerance.
    const auto expect_near = [](const gpu::Vector3& got, const gpu::Vector3& want) {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    };
    for (const std::uint32_t vertex_shader : {0xFFFE0300u, 0xFFFE0101u}) {
        SCOPED_TRACE(vertex_shader);
        FakeFrameDevice frame_device;
        frame_device.vertex_shader = vertex_shader;
        app::set_frame_device(&frame_device);
        D3DObject* walker = Load("mesh\\enemy\\tangents.x", tools::TangentWalkerModelX());
        ASSERT_NE(walker, nullptr);
        D3DMesh* mesh = FirstMesh(walker);
        ASSERT_NE(mesh->skin_info, nullptr);
        gpu::Mesh* drawn = mesh->mesh();
        ASSERT_NE(drawn, mesh->skin_source.Get());
        // Unlike the plain walker with alpha, this mesh has no format code at either shader level.
        EXPECT_EQ(drawn->GetFVF(), 0u);
        EXPECT_EQ(drawn->GetDeclaration(), mesh->skin_source->GetDeclaration());

        // The left leg turned a quarter about z: its tangent frame turns
        // with it (first face of the leg, vertex 24: tangent +x, binormal
        // -y), the body's stays (vertex 0).
        ObjectFrame* leg = FindFrameBySuffix(walker->frame_root, "LeftLeg");
        ASSERT_NE(leg, nullptr);
        // The rotation comes first in the product, so the leg turns about its own origin and is
        // then moved. Tangents and binormals are directions: +x turns to +y and -y to +x, and the
        // -0.2 must not show in them.
        leg->transformation = gpu::MatrixMultiply(gpu::MatrixRotationZ(1.5707964f),
                                                  gpu::MatrixTranslation(-0.2f, 0, 0));
        // Skinning reads the combined matrices of the frames, so they have to be rebuilt after the
        // leg's own matrix changes.
        UpdateFrameMatrices(walker->frame_root, gpu::MatrixIdentity());
        ASSERT_EQ(SkinMeshContainerNow(mesh), gpu::kOk);
        expect_near(read(drawn, 24, gpu::kDeclUsageTangent), {0, 1, 0});
        expect_near(read(drawn, 24, gpu::kDeclUsageBinormal), {1, 0, 0});
        expect_near(read(drawn, 0, gpu::kDeclUsageTangent), {1, 0, 0});
        expect_near(read(drawn, 0, gpu::kDeclUsageBinormal), {0, -1, 0});

        // One subset: the 18 quads of the three boxes in one draw.
        const std::size_t before = backend_->draws().size();
        d3d_app->device->BeginScene();
        ASSERT_EQ(walker->Render(), gpu::kOk);
        d3d_app->device->EndScene();
        // The list may already hold the draw of the loop's earlier pass, so the count is taken
        // relative to `before`.
        ASSERT_EQ(backend_->draws().size(), before + 1);
        // 18 quads of two triangles each.
        EXPECT_EQ(backend_->draws().back().call.primitive_count, 36u);

        D3DObject* copy = D3DObject::Duplicate(walker);
        ASSERT_NE(copy, nullptr);
        // A duplicate must keep the declaration too; copying by format code would lose the tangent
        // frame.
        EXPECT_EQ(FirstMesh(copy)->mesh()->GetDeclaration(), drawn->GetDeclaration());
        copy->Release();
        walker->Release();
        app::set_frame_device(nullptr);
    }
    // A bone without a frame still fails the load.
    std::string text = tools::TangentWalkerModelX();
    const std::size_t bone = text.find("\"LeftLeg\";");
    ASSERT_NE(bone, std::string::npos);
    text.replace(bone, 9, "\"NoLeg\";");
    AddFile("mesh\\enemy\\boneless.x", Bytes(text));
    D3DObject* object = nullptr;
    EXPECT_EQ(CreateD3DObject("mesh\\enemy\\boneless.x", 0, &object), gpu::kErrFail);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(live_object_count(), 0u);
}

TEST_F(D3DObjectTest, TextBinaryAndCompressedWalkersLoadAlike) {
    const std::string text = tools::WalkerModelX();
    const std::vector<std::uint8_t> binary = gpu::XFileTextToBinary(text);
    // The same model four ways: text, binary, and each of them compressed.
    const std::vector<std::vector<std::uint8_t>> forms = {
        Bytes(text), binary, gpu::XFileCompress(Bytes(text)), gpu::XFileCompress(binary)};
    // Frames, vertices, materials, sets and event keys of one form.
    const auto describe = [&](const std::vector<std::uint8_t>& file) {
        AddFile("mesh\\enemy\\form.x", file);
        D3DObject* object = nullptr;
        EXPECT_EQ(CreateD3DObject("mesh\\enemy\\form.x", 0, &object), gpu::kOk);
        // A load that fails still yields a string, which the check on `expected` below looks for.
        if (!object) return std::string("failed");
        std::string out;
        struct Frames {
            static void Walk(ObjectFrame* f, std::string& out) {
                // Siblings are walked in the loop and children by recursion, so the order of names
                // reflects the shape of the tree. Row 3 of the matrix holds the translation, and
                // its y part is recorded for each frame.
                for (; f; f = static_cast<ObjectFrame*>(f->sibling)) {
                    out += f->name + "(" + std::to_string(f->transformation.m[3][1]) + ")";
                    Walk(static_cast<ObjectFrame*>(f->first_child), out);
                }
            }
        };
        Frames::Walk(object->frame_root, out);
        D3DMesh* mesh = FirstMesh(object);
        std::uint8_t* v = nullptr;
        mesh->skin_source->LockVertexBuffer(gpu::kLockReadOnly, reinterpret_cast<void**>(&v));
        // Appends the raw vertex bytes with an explicit length, as they may contain zeros. The
        // comparison is therefore bit for bit: a form that rounded a float differently would fail.
        out.append(reinterpret_cast<const char*>(v),
                   mesh->skin_source->GetNumVertices() * mesh->skin_source->GetNumBytesPerVertex());
        mesh->skin_source->UnlockVertexBuffer();
        out += std::to_string(mesh->materials[0].material.diffuse.g);
        for (const auto& [name, set] : object->set_names) out += name + std::to_string(set);
        for (const auto& [name, list] : *object->event_map)
            for (const AnimationEvent& e : list.events)
                out += name + std::to_string(e.time) + std::to_string(e.kind);
        out += std::to_string(object->base_matrix.m[0][0]);
        object->Release();
        return out;
    };
    const std::string expected = describe(forms[0]);
    // Without this, forms that all failed to load would compare equal to each other.
    ASSERT_NE(expected, "failed");
    for (std::size_t i = 1; i < forms.size(); ++i) EXPECT_EQ(describe(forms[i]), expected) << i;
}

}  // namespace
