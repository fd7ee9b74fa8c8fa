/*
 * Loads .x text through LoadMeshHierarchyFromXInMemory and checks the frames, mesh, skin and
 * animation it builds. Recorder plays both callback roles: it allocates the frames and containers
 * the loader asks for, and it notes the user data blocks it is handed. The HierarchyTest fixture
 * keeps the resulting tree and controller, and its TearDown frees the tree through the same
 * Recorder and expects both object counts back at zero. Expected vertex contents are compared as
 * raw bytes, which ElementOf reads out of the mesh and FloatBytes builds.
 */
#include "platform/gpu/d3dx_hierarchy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/d3dx_animation.h"
#include "platform/gpu/d3dx_skin.h"
#include "platform/gpu/math.h"
#include "platform/gpu/tests/x_file_fixture.h"
#include "platform/gpu/x_file.h"

namespace gpu {
namespace {

// Holds its own references and copies, so that a test can look at them after the loader has
// returned. The base class fields are filled as well, with the same mesh and skin as plain
// pointers.
struct TestContainer : MeshContainer {
    Ref<Mesh> mesh;
    Ref<SkinInfo> skin;
    std::vector<XMaterial> materials_copy;
    std::vector<std::string> textures;
    std::vector<std::uint32_t> adjacency_copy;
};

// Records what the loader hands over.
class Recorder : public AllocateHierarchyInterface, public LoadUserDataInterface {
public:
    Hresult CreateFrame(const char* name, Frame** frame) override {
        auto made = std::make_unique<Frame>();
        // Ownership passes to the loader through the out pointer; the frame comes back through
        // DestroyFrame, which takes it off the count again.
        made->name = name;
        *frame = made.release();
        ++frames;
        return kOk;
    }
    Hresult CreateMeshContainer(const char* name, const MeshData* data, const XMaterial* materials,
                                const void*, std::uint32_t count, const std::uint32_t* adjacency,
                                SkinInfo* skin, MeshContainer** out) override {
        auto c = std::make_unique<TestContainer>();
        c->name = name;
        c->mesh = Ref<Mesh>::Share(data->mesh);
        c->mesh_data.mesh = data->mesh;
        c->skin = Ref<SkinInfo>::Share(skin);
        c->skin_info = skin;
        c->materials_copy.assign(materials, materials + count);
        // Copying a material copies only its texture_filename pointer, so the names are saved as
        // strings here. A null name is stored as an empty string, which keeps textures in step
        // with the material indices.
        for (std::uint32_t i = 0; i < count; ++i)
            c->textures.push_back(materials[i].texture_filename ? materials[i].texture_filename
                                                                : "");
        // Adjacency has three entries per face, one for each edge.
        c->adjacency_copy.assign(adjacency, adjacency + data->mesh->GetNumFaces() * 3);
        c->num_materials = count;
        *out = c.release();
        ++containers;
        return kOk;
    }
    Hresult DestroyFrame(Frame* frame) override {
        // Frees this one frame and does not follow its links, so the caller has to visit each
        // frame itself for the count to reach zero.
        delete frame;
        --frames;
        return kOk;
    }
    Hresult DestroyMeshContainer(MeshContainer* container) override {
        // The object was made as a TestContainer, and the cast makes delete run that type's
        // destructor, which lets go of the mesh and skin references.
        delete static_cast<TestContainer*>(container);
        --containers;
        return kOk;
    }
    Hresult LoadTopLevelData(const XFileData* data) override {
        top_level.push_back(data->type_name());
        return kOk;
    }
    Hresult LoadFrameChildData(Frame*, const XFileData*) override { return kOk; }
    Hresult LoadMeshChildData(MeshContainer*, const XFileData* data) override {
        mesh_children.push_back(data->type_name());
        // The block is recorded before the failure is returned, so mesh_children also lists a
        // block that was refused.
        return fail_mesh_child ? kErrFail : kOk;
    }

    // Objects created minus objects destroyed. Zero means that everything handed out has come
    // back.
    int frames = 0, containers = 0;
    bool fail_mesh_child = false;
    std::vector<std::string> top_level, mesh_children;
};

class HierarchyTest : public ::testing::Test {
protected:
    // Passes the recorder twice, once as allocator and once as user data loader. A load overwrites
    // root_, so a second call after a successful one would lose the first tree and leave the
    // counts above zero.
    Hresult Load(const std::string& text) {
        return LoadMeshHierarchyFromXInMemory(text.data(), text.size(), 0, nullptr, &recorder_,
                                              &recorder_, &root_, controller_.Put());
    }
    // After a failed load root_ is null and nothing is destroyed here, so the zero counts then
    // show that the loader cleaned up by itself.
    void TearDown() override {
        if (root_) FrameDestroy(root_, &recorder_);
        EXPECT_EQ(recorder_.frames, 0);
        EXPECT_EQ(recorder_.containers, 0);
    }
    Recorder recorder_;
    Frame* root_ = nullptr;
    // Advancing it writes into the transformation of the loaded frames, so it must not be advanced
    // once TearDown has destroyed the tree.
    Ref<AnimationController> controller_;
};

TEST_F(HierarchyTest, BuildsFramesMeshMaterialsSkinAndAnimation) {
    ASSERT_EQ(Load(testing::SkinnedQuadX()), kOk);
    ASSERT_NE(root_, nullptr);
    EXPECT_EQ(root_->name, "Root");
    Frame* bone = FrameFind(root_, "Bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->transformation.m[3][1], 1.0f);
    // Frame names are matched with regard to case.
    EXPECT_EQ(FrameFind(root_, "bone"), nullptr);
    // Blocks the loader does not interpret itself go to the user data callbacks: one from the top
    // level of the file, one from inside the mesh.
    EXPECT_EQ(recorder_.top_level, std::vector<std::string>{"UserBlock"});
    EXPECT_EQ(recorder_.mesh_children, std::vector<std::string>{"UserNames"});

    auto* c = static_cast<TestContainer*>(root_->mesh_container);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "Quad");
    // The quad becomes two triangles; one normal for all corners keeps the
    // five vertices.
    Mesh& mesh = *c->mesh;
    EXPECT_EQ(mesh.GetNumFaces(), 3u);
    EXPECT_EQ(mesh.GetNumVertices(), 5u);
    EXPECT_EQ(mesh.GetFVF(), kFvfXyz | kFvfNormal | kFvfTex1);
    std::uint32_t ranges = 0;
    // With a null table the call only reports the number of ranges; the second call fills a table
    // of that size.
    mesh.GetAttributeTable(nullptr, &ranges);
    ASSERT_EQ(ranges, 2u);
    std::vector<AttributeRange> table(ranges);
    mesh.GetAttributeTable(table.data(), &ranges);
    EXPECT_EQ(table[0].face_count, 2u);
    EXPECT_EQ(table[1].attrib_id, 1u);
    // The second material names no texture, which the recorder stores as an empty string.
    EXPECT_EQ(c->textures, (std::vector<std::string>{"red.png", ""}));
    EXPECT_EQ(c->materials_copy[1].material.diffuse.b, 1.0f);
    // The two triangles of the quad share their diagonal.
    EXPECT_NE(c->adjacency_copy[0 * 3 + 2], 0xFFFFFFFFu);

    ASSERT_TRUE(c->skin);
    EXPECT_EQ(c->skin->GetNumBones(), 1u);
    EXPECT_STREQ(c->skin->GetBoneName(0), "Bone");

    ASSERT_TRUE(controller_);
    ASSERT_EQ(controller_->GetNumAnimationSets(), 1u);
    Ref<AnimationSet> walk;
    ASSERT_EQ(controller_->GetAnimationSet(0, walk.Put()), kOk);
    EXPECT_STREQ(walk->GetName(), "Walk");
    EXPECT_DOUBLE_EQ(walk->GetPeriod(), 1.0);
    // Half-way the bone has moved half of the way to its second key.
    controller_->AdvanceTime(0.5, nullptr);
    // The bone was at y 1.0 after loading, so 1.5 half-way through the one-second set puts its
    // second key at 2.0. The controller writes straight into the frame's matrix, with no separate
    // update call.
    EXPECT_FLOAT_EQ(bone->transformation.m[3][1], 1.5f);
}

TEST_F(HierarchyTest, SkinningMovesOnlyTheBoneVertices) {
    ASSERT_EQ(Load(testing::SkinnedQuadX()), kOk);
    auto* c = static_cast<TestContainer*>(root_->mesh_container);
    Mesh& mesh = *c->mesh;
    // Skinning writes to a buffer of its own with the mesh's vertex layout, so the mesh keeps its
    // unposed vertices.
    std::vector<std::uint8_t> posed(mesh.GetNumVertices() * mesh.GetNumBytesPerVertex());
    void* source = nullptr;
    // The source pointer holds only while the buffer is locked, so the skinning runs between lock
    // and unlock.
    mesh.LockVertexBuffer(kLockReadOnly, &source);
    const Matrix up = MatrixTranslation(0, 3, 0);
    ASSERT_EQ(c->skin->UpdateSkinnedMesh(&up, nullptr, source, posed.data()), kOk);
    mesh.UnlockVertexBuffer();
    const auto y = [&](std::uint32_t v) {
        float value;
        // Position comes first in the vertex, so y is the float at byte 4. Copying the bytes
        // avoids reading a float through a byte pointer.
        std::memcpy(&value, posed.data() + v * mesh.GetNumBytesPerVertex() + 4, 4);
        return value;
    };
    EXPECT_EQ(y(0), 0.0f);  // not weighted: copied
    EXPECT_EQ(y(2), 4.0f);
    EXPECT_EQ(y(4), 5.0f);
}

TEST(SkinningTest, TheTangentFrameTurnsWithTheBoneAsTheNormalDoes) {
    const VertexElement frame[] = {{0, 0, kDeclFloat3, 0, kDeclUsagePosition, 0},
                                   {0, 12, kDeclFloat3, 0, kDeclUsageNormal, 0},
                                   {0, 24, kDeclFloat3, 0, kDeclUsageTangent, 0},
                                   {0, 36, kDeclFloat3, 0, kDeclUsageBinormal, 0},
                                   kDeclEnd};
    // One bone that holds vertex 0 with its full weight, so the result is the bone's
    // transformation alone.
    SkinInfo::Bone bone{"Bone", MatrixIdentity(), {0}, {1.0f}};
    const Ref<SkinInfo> skin(new SkinInfo(1, frame, {bone}));
    // Position, normal, tangent, binormal; the bone turns a quarter about z.
    const float source[12] = {1, 0, 0, 0, 0, -1, 1, 0, 0, 0, 1, 0};
    float posed[12] = {};
    const Matrix quarter = MatrixRotationZ(1.5707964f);
    ASSERT_EQ(skin->UpdateSkinnedMesh(&quarter, nullptr, source, posed), kOk);
    // A quarter turn takes x to y and y to -x and leaves z. Position and tangent (1, 0, 0) become
    // (0, 1, 0), the binormal (0, 1, 0) becomes (-1, 0, 0), and the normal along -z stays.
    const float expected[12] = {0, 1, 0, 0, 0, -1, 0, 1, 0, -1, 0, 0};
    // The float angle is not exactly a quarter turn, so its cosine is a tiny nonzero number and
    // the comparison needs a tolerance.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(posed[i], expected[i], 1e-6f) << i;
}

// A triangle with texture coordinates and the given mesh children.
std::string TriangleX(const std::string& children) {
    // The children go inside the Mesh block, after its texture coordinates. Each vertex has
    // texture coordinates equal to its x and y, which makes the file's own set easy to tell from
    // one added by a child.
    return "xof 0303txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; "
           "MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; } " +
           children + " } }\n";
}

// The bytes of the element of `usage` and `index` of vertex `v`; empty when
// the mesh has no such element.
std::vector<std::uint8_t> ElementOf(Mesh* mesh, std::uint8_t usage, std::uint8_t index,
                                    std::uint32_t v, std::uint8_t* type = nullptr) {
    for (const VertexElement& e : mesh->GetDeclaration()) {
        // Stream 0xFF marks the end entry of a declaration, which describes no data.
        if (e.stream == 0xFF || e.usage != usage || e.usage_index != index) continue;
        std::uint8_t* vertices = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
        const std::uint8_t* at = vertices + v * mesh->GetNumBytesPerVertex() + e.offset;
        // The bytes are copied out before the unlock, after which the pointer may no longer be
        // used.
        std::vector<std::uint8_t> out(at, at + DeclTypeSize(e.type));
        mesh->UnlockVertexBuffer();
        if (type) *type = e.type;
        return out;
    }
    // type is left as it was when the element is missing.
    return {};
}

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Declared vertex data adds its elements to the mesh and fills them per
// vertex: floats as they are, half floats widened, a packed colour as it is.
TEST_F(HierarchyTest, DeclaredVertexDataIsAppliedToTheMesh) {
    // Per vertex: a tangent (FLOAT3), a second UV set (FLOAT2), a third one
    // in half floats (1.0 and -2.0), a colour.
    const std::string decl =
        "DeclData { 4; 2;0;6;0;, 1;0;5;1;, 15;0;5;2;, 4;0;10;0;; 21; "
        "1065353216, 0, 0, 0, 1073741824, 3221240832, 2164195328, "
        "0, 1065353216, 0, 1056964608, 1073741824, 3221240832, 2164195328, "
        "0, 0, 3212836864, 1065353216, 1073741824, 3221240832, 2164195328; }";
    // Each element is given as type, method, usage and usage index. A vertex takes 3 + 2 + 1 + 1 =
    // 7 words, so three vertices need the 21 announced. Floats are written as the integer with the
    // same bits: 1065353216 is 1.0. The half-float pair 3221240832 is 0xC0003C00, with 1.0
    // (0x3C00) in the low half and -2.0 (0xC000) in the high half.
    ASSERT_EQ(Load(TriangleX(decl)), kOk);
    auto* c = static_cast<TestContainer*>(root_->mesh_container);
    ASSERT_NE(c, nullptr);
    Mesh* mesh = c->mesh.Get();
    const float tangents[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (std::uint32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        // Starts at a value that is not the expected type, so the check below cannot pass on a
        // type that was never written.
        std::uint8_t type = 0xFF;
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTangent, 0, v, &type),
                  FloatBytes({tangents[v][0], tangents[v][1], tangents[v][2]}));
        EXPECT_EQ(type, kDeclFloat3);
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTexCoord, 1, v), FloatBytes({0.5f * float(v), 2.0f}));
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTexCoord, 2, v, &type), FloatBytes({1.0f, -2.0f}));
        // The file declared half floats, but the mesh element is a pair of full floats.
        EXPECT_EQ(type, kDeclFloat2);
        // 2164195328 is 0x80FF0000, stored low byte first.
        EXPECT_EQ(ElementOf(mesh, kDeclUsageColor, 0, v),
                  (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0x80}));
        // The file's own texture coordinates stay.
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTexCoord, 0, v),
                  FloatBytes({v == 1 ? 1.0f : 0.0f, v == 2 ? 1.0f : 0.0f}));
    }
    // The loader used the block itself, so it is not offered as user data too.
    EXPECT_TRUE(recorder_.mesh_children.empty());
}

// Flexible-format vertex data: a format of two UV sets replaces the file's
// first set and adds a second.
TEST_F(HierarchyTest, FlexibleFormatVertexDataIsAppliedToTheMesh) {
    const std::string fvf =
        "FVFData { 512; 12; 0, 1065353216, 1056964608, 1056964608, "
        "1065353216, 1065353216, 1056964608, 1056964608, "
        "1073741824, 1065353216, 1056964608, 1056964608; }";
    // 512 is 0x200, the flexible-format code for two texture coordinate sets. That makes four
    // floats a vertex, and three vertices use the 12 words announced.
    ASSERT_EQ(Load(TriangleX(fvf)), kOk);
    Mesh* mesh = static_cast<TestContainer*>(root_->mesh_container)->mesh.Get();
    for (std::uint32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        // Vertex 0 tells the two sources apart: the mesh's own set has (0, 0) there, the replacing
        // data (0, 1).
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTexCoord, 0, v), FloatBytes({float(v), 1.0f}));
        EXPECT_EQ(ElementOf(mesh, kDeclUsageTexCoord, 1, v), FloatBytes({0.5f, 0.5f}));
    }
    // The format stays a flexible one: no new kind of element.
    EXPECT_EQ(mesh->GetFVF(), kFvfXyz | 0x200u);
}

// A material's effect instance is read and passed over; its texture is
// taken whatever the case of its template's name.
TEST_F(HierarchyTest, EffectInstancesAndOtherCasesOfTemplateNamesLoad) {
    const std::string materials =
        "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
        "TextureFileName { \"wall.png\"; } EffectInstance { \"wall.fx\"; "
        "EffectParamFloats { \"Tint\"; 4; 1, 1, 1, 1;; } EffectParamString { \"Map\"; "
        "\"wall.png\"; } EffectParamDWord { \"Passes\"; 1; } } } }";
    ASSERT_EQ(Load(TriangleX(materials)), kOk);
    auto* c = static_cast<TestContainer*>(root_->mesh_container);
    ASSERT_EQ(c->textures, std::vector<std::string>{"wall.png"});
    // The effect instance is not handed to the user data callback either.
    EXPECT_TRUE(recorder_.mesh_children.empty());
}

TEST_F(HierarchyTest, BrokenMeshesFailTheLoadAndLeaveNothing) {
    const std::string head = "xof 0303txt 0032\n";
    // Each body breaks one rule. In "declared data for fewer vertices", for example, two floats
    // for each of three vertices need 6 words and only 4 are given. The bodies that begin with
    // Frame B fail after a complete frame, so they also test that frames already made are given
    // back.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"index beyond the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 7;; }"},
        {"face of two corners", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2; 0, 1;; }"},
        {"material beyond the list",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; MeshMaterialList { 1; 1; 3;; "
         "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"texture coordinates short",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; MeshTextureCoords { 1; 0; 0;; } }"},
        {"weight of a missing vertex",
         "Frame B {} Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; SkinWeights { \"B\"; 1; "
         "9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
        {"nothing to build", "AnimTicksPerSecond { 30; }"},
        {"declared data for fewer vertices",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; DeclData { 1; 1;0;5;1;; 4; "
         "0, 0, 0, 0; } }"},
        {"declared element of no known type",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; DeclData { 1; 40;0;5;1;; 3; "
         "0, 0, 0; } }"},
        {"flexible format of no component",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; FVFData { 0; 3; 0, 0, 0; } }"},
        {"bad key size",
         "Frame B {} Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0, 1, 2;; } AnimationSet S { "
         "Animation { { B } AnimationKey { 2; 1; 0; 2; 1.0, 2.0;;; } } }"},
    };
    // All cases share one recorder, so the counts are checked after each load; a leak is then
    // reported under the case that caused it.
    for (const auto& [name, body] : cases) {
        EXPECT_TRUE(Failed(Load(head + body))) << name;
        EXPECT_EQ(root_, nullptr) << name;
        EXPECT_EQ(recorder_.frames, 0) << name;
        EXPECT_EQ(recorder_.containers, 0) << name;
    }
}

TEST_F(HierarchyTest, AFailingUserBlockFailsTheLoad) {
    // The callback receives the mesh container, so the container already exists when the failure
    // comes and the loader has to destroy it; TearDown checks that through the counts.
    recorder_.fail_mesh_child = true;
    // The callback's own error code comes back from the load, not just some failure.
    EXPECT_EQ(Load(testing::SkinnedQuadX()), kErrFail);
    EXPECT_EQ(root_, nullptr);
}

}  // namespace
}  // namespace gpu
