/*
 * Checks the conversion between FVF codes and vertex declarations, the declaration a device holds
 * and records with a draw, and the cloning of a mesh into a wider vertex. Pure conversions are
 * tested without a device. Draws go through a device over a RecordingBackend, and the tests then
 * read back the declaration, primitive count and index bytes kept for that draw. Two forms of
 * element list occur: the one from DeclarationFromFvf has no end marker, while the one given to or
 * read from a device or mesh ends in kDeclEnd.
 */
#include "platform/gpu/vertex_declaration.h"

#include <gtest/gtest.h>

#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace gpu {
namespace {

TEST(VertexDeclarationTest, FormatsAndDeclarationsConvertBothWays) {
    const std::uint32_t formats[] = {
        kFvfXyz,
        kFvfXyz | kFvfNormal | kFvfTex1,
        kFvfXyz | kFvfDiffuse | kFvfTex2,
        kFvfXyzRhw | kFvfDiffuse | kFvfSpecular,
        kFvfXyzB2 | kFvfNormal,
        kFvfXyz | kFvfTex1 | (1u << 16),  // a three-float texture set
    };
    // The code must survive the round trip unchanged, and the stride and colour offset reached
    // through the elements must equal those DecodeFvf takes straight from the code.
    for (std::uint32_t fvf : formats) {
        const std::vector<VertexElement> elements = DeclarationFromFvf(fvf);
        ASSERT_FALSE(elements.empty()) << fvf;
        EXPECT_EQ(FvfFromDeclaration(elements), fvf) << fvf;
        EXPECT_EQ(DeclarationVertexSize(elements), DecodeFvf(fvf).stride) << fvf;
        const FvfLayout layout = LayoutOfDeclaration(elements);
        EXPECT_TRUE(layout.valid) << fvf;
        EXPECT_EQ(layout.diffuse, DecodeFvf(fvf).diffuse) << fvf;
    }
    // A colour after the texture coordinates has no format, but a layout.
    std::vector<VertexElement> late = DeclarationFromFvf(kFvfXyz | kFvfTex1);
    // Offset 20 follows 12 bytes of position and 8 of one two-float texture set; the 4-byte colour
    // then brings the stride to 24.
    late.push_back({0, 20, kDeclD3dColor, 0, kDeclUsageColor, 0});
    EXPECT_EQ(FvfFromDeclaration(late), 0u);
    EXPECT_EQ(LayoutOfDeclaration(late).diffuse, 20);
    EXPECT_EQ(LayoutOfDeclaration(late).stride, 24u);
    // No position: nothing to draw.
    EXPECT_FALSE(LayoutOfDeclaration({{0, 0, kDeclFloat3, 0, kDeclUsageNormal, 0}}).valid);
}

// Gives each test a fresh 16 x 16 device over its own recording back end, so draws()[0] is the
// first draw the test itself made.
class DeclaredDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_shared<RecordingBackend>();
        ASSERT_EQ(Direct3D::Create(backend_, d3d_.Put()), kOk);
        PresentParameters params;
        params.back_buffer_width = 16;
        params.back_buffer_height = 16;
        params.back_buffer_format = kFmtX8R8G8B8;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, kCreateHardwareVertexProcessing,
                                       &params, nullptr, device_.Put()),
                  kOk);
    }
    std::shared_ptr<RecordingBackend> backend_;
    Ref<Direct3D> d3d_;
    Ref<Device> device_;
};

TEST_F(DeclaredDrawTest, SetFvfClearsTheDeclarationAndDrawsRecordIt) {
    std::vector<VertexElement> elements = DeclarationFromFvf(kFvfXyz);
    // The colour sits right behind the 12 bytes of position, where an FVF would put it, so GetFVF
    // can report a code for this declaration. The end marker has to be added by hand.
    elements.push_back({0, 12, kDeclD3dColor, 0, kDeclUsageColor, 0});
    elements.push_back(kDeclEnd);
    Ref<VertexDeclaration> declaration;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements.data(), declaration.Put()), kOk);
    ASSERT_EQ(device_->SetVertexDeclaration(declaration.Get()), kOk);
    std::uint32_t fvf = 0;
    device_->GetFVF(&fvf);
    EXPECT_EQ(fvf, kFvfXyz | kFvfDiffuse);
    Ref<VertexDeclaration> got;
    device_->GetVertexDeclaration(got.Put());
    EXPECT_EQ(got.Get(), declaration.Get());

    // Four floats are 16 bytes: 12 of position and 4 read as the colour, matching the stride
    // passed to the draw.
    const float vertices[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleList, 1, vertices, 16), kOk);
    ASSERT_EQ(backend_->draws().size(), 1u);
    // Two elements, position and colour: the end marker is not recorded.
    EXPECT_EQ(backend_->draws()[0].declaration.size(), 2u);

    device_->SetFVF(kFvfXyz);
    device_->GetVertexDeclaration(got.Put());
    EXPECT_EQ(got.Get(), nullptr);
    ASSERT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleList, 1, vertices, 16), kOk);
    EXPECT_TRUE(backend_->draws()[1].declaration.empty());
    device_->EndScene();
}

TEST_F(DeclaredDrawTest, MeshClonesKeepTheirVerticesAndDrawTheirSubsets) {
    Ref<Mesh> mesh;
    ASSERT_EQ(Mesh::CreateFVF(2, 4, kMeshSystemMem, kFvfXyz | kFvfTex1, device_.Get(), mesh.Put()),
              kOk);
    float* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // A vertex is five floats, three of position and two of texture coordinates, so float k of
    // vertex i holds 5 * i + k.
    for (int i = 0; i < 4 * 5; ++i) v[i] = float(i);
    mesh->UnlockVertexBuffer();
    std::uint16_t* indices = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices));
    const std::uint16_t faces[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(faces), std::end(faces), indices);
    std::uint32_t* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // The first face gets the higher attribute, so the sort has to move it behind the second one,
    // and DrawSubset(1) has to find it there.
    attributes[0] = 1;
    attributes[1] = 0;
    mesh->SortByAttribute();

    std::vector<VertexElement> declaration = mesh->GetDeclaration();
    // The new element goes before the end marker, at offset 20, just past the five floats. Its
    // place after the texture coordinates is why the clone has no FVF.
    declaration.insert(declaration.end() - 1, {0, 20, kDeclD3dColor, 0, kDeclUsageColor, 0});
    Ref<Mesh> coloured;
    ASSERT_EQ(mesh->CloneMesh(0, declaration.data(), nullptr, coloured.Put()), kOk);
    EXPECT_EQ(coloured->GetFVF(), 0u);
    EXPECT_EQ(coloured->GetNumBytesPerVertex(), 24u);
    float* c = nullptr;
    coloured->LockVertexBuffer(kLockReadOnly, reinterpret_cast<void**>(&c));
    // The clone's vertices are six floats wide, so vertex 1 starts at c[6]. Its u was float 5 + 3
    // of the source, hence 8.
    EXPECT_EQ(c[6 + 3], 8.0f);  // vertex 1's u
    coloured->UnlockVertexBuffer();

    device_->BeginScene();
    ASSERT_EQ(coloured->DrawSubset(1), kOk);
    device_->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    EXPECT_EQ(backend_->draws()[0].call.primitive_count, 1u);
    EXPECT_EQ(backend_->draws()[0].declaration.size(), 3u);
    // The face of attribute 1 was the first one.
    EXPECT_EQ(backend_->draws()[0].indices, (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0}));
}

TEST(BoundingBoxTest, CoversEveryPointAndRefusesNone) {
    // The extremes come from different points: the lowest x and highest y from the second, the
    // highest z from the third.
    const Vector3 points[] = {{1, 2, 3}, {-1, 5, 0}, {0, 0, 9}};
    Vector3 low, high;
    ASSERT_EQ(ComputeBoundingBox(points, 3, sizeof(Vector3), &low, &high), kOk);
    EXPECT_EQ(low.x, -1.0f);
    EXPECT_EQ(high.y, 5.0f);
    EXPECT_EQ(high.z, 9.0f);
    EXPECT_EQ(ComputeBoundingBox(points, 0, sizeof(Vector3), &low, &high), kErrInvalidCall);
}

}  // namespace
}  // namespace gpu
