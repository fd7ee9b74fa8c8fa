// Meshes hand the back end their data as resident sources: the back end is
// sent a mesh's vertices once, again only after they changed, and lets them
// go with the mesh. The OpenGL back end draws each mesh from its own buffers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/tests/gl_pixel_fixture.h"
#include "platform/gpu/tests/recording_device_fixture.h"

namespace gpu {
namespace {

constexpr std::uint32_t kScreenFvf = kFvfXyzRhw | kFvfDiffuse;

struct ScreenVertex {
    float x, y, z, rhw;
    Color colour;
};

// A one-subset quad over the pixels [left, right) x [top, bottom) in one
// colour, as screen-space vertices.
Ref<Mesh> MakeQuadMesh(Device* device, float left, float top, float right, float bottom,
                       Color colour) {
    Ref<Mesh> mesh;
    EXPECT_EQ(Mesh::CreateFVF(2, 4, kMeshManaged, kScreenFvf, device, mesh.Put()), kOk);
    if (!mesh) return mesh;
    ScreenVertex* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    v[0] = {left - 0.5f, top - 0.5f, 0, 1, colour};
    v[1] = {right - 0.5f, top - 0.5f, 0, 1, colour};
    v[2] = {right - 0.5f, bottom - 0.5f, 0, 1, colour};
    v[3] = {left - 0.5f, bottom - 0.5f, 0, 1, colour};
    mesh->UnlockVertexBuffer();
    std::uint16_t* indices = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices));
    const std::uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, faces, sizeof faces);
    mesh->UnlockIndexBuffer();
    return mesh;
}

void Recolour(Mesh& mesh, Color colour) {
    ScreenVertex* v = nullptr;
    ASSERT_EQ(mesh.LockVertexBuffer(0, reinterpret_cast<void**>(&v)), kOk);
    for (std::uint32_t i = 0; i < mesh.GetNumVertices(); ++i) v[i].colour = colour;
    mesh.UnlockVertexBuffer();
}

Color FirstColourOf(const RecordedDraw& draw) {
    Color colour = 0;
    std::memcpy(&colour, draw.vertices.data() + offsetof(ScreenVertex, colour), 4);
    return colour;
}

using MeshResidencyTest = RecordingDeviceTest;

TEST_F(MeshResidencyTest, AMeshIsSentOnceUntilItChangesAndLetGoWhenItGoes) {
    Ref<Mesh> mesh = MakeQuadMesh(device_.Get(), 0, 0, 4, 4, 0xFFFF0000u);
    ASSERT_TRUE(mesh);
    const std::uint64_t id = mesh->resident_id();
    ASSERT_EQ(device_->BeginScene(), kOk);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(mesh->DrawSubset(0), kOk);
    EXPECT_EQ(backend_->resident_uploads(), 1u);
    EXPECT_TRUE(backend_->holds_resident(id));

    // A read-only lock changes nothing; a writing one sends the data again.
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(kLockReadOnly, &data), kOk);
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    EXPECT_EQ(backend_->resident_uploads(), 1u);
    Recolour(*mesh, 0xFF0000FFu);
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    EXPECT_EQ(backend_->resident_uploads(), 2u);
    // Every draw is still recorded with the data it drew.
    ASSERT_EQ(backend_->draws().size(), 6u);
    EXPECT_EQ(FirstColourOf(backend_->draws()[3]), 0xFFFF0000u);
    EXPECT_EQ(FirstColourOf(backend_->draws()[4]), 0xFF0000FFu);
    EXPECT_EQ(backend_->draws()[4].resident_id, id);

    // Changed indices are sent again too.
    std::uint16_t* indices = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices)), kOk);
    std::swap(indices[0], indices[1]);
    mesh->UnlockIndexBuffer();
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    EXPECT_EQ(backend_->resident_uploads(), 3u);
    ASSERT_EQ(device_->EndScene(), kOk);

    mesh.Reset();
    EXPECT_FALSE(backend_->holds_resident(id));
}

TEST_F(MeshResidencyTest, MeshesAndTheirClonesNeverShareASource) {
    Ref<Mesh> first = MakeQuadMesh(device_.Get(), 0, 0, 4, 4, 0xFFFF0000u);
    Ref<Mesh> second = MakeQuadMesh(device_.Get(), 4, 0, 8, 4, 0xFF00FF00u);
    ASSERT_TRUE(first && second);
    Ref<Mesh> clone;
    ASSERT_EQ(first->CloneMeshFVF(kMeshManaged, kScreenFvf, device_.Get(), clone.Put()), kOk);
    EXPECT_NE(first->resident_id(), second->resident_id());
    EXPECT_NE(first->resident_id(), clone->resident_id());
    EXPECT_NE(second->resident_id(), clone->resident_id());

    ASSERT_EQ(device_->BeginScene(), kOk);
    for (int frame = 0; frame < 2; ++frame)
        for (Mesh* mesh : {first.Get(), second.Get(), clone.Get()})
            ASSERT_EQ(mesh->DrawSubset(0), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    EXPECT_EQ(backend_->resident_uploads(), 3u);

    // Letting one go keeps the others.
    const std::uint64_t gone = first->resident_id();
    first.Reset();
    EXPECT_FALSE(backend_->holds_resident(gone));
    EXPECT_TRUE(backend_->holds_resident(second->resident_id()));
    EXPECT_TRUE(backend_->holds_resident(clone->resident_id()));
}

TEST_F(MeshResidencyTest, AMeshOutlivingItsDeviceGoesQuietly) {
    Ref<Mesh> mesh = MakeQuadMesh(device_.Get(), 0, 0, 4, 4, 0xFFFF0000u);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(device_->BeginScene(), kOk);
    ASSERT_EQ(mesh->DrawSubset(0), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    device_.Reset();
    d3d_.Reset();
    backend_.reset();
    mesh.Reset();
}

// On the OpenGL back end, meshes drawn alternately each show their own data,
// and a changed mesh shows its new data.
TEST_F(GlPixelTest, MeshesDrawnFromGpuBuffersShowTheirOwnAndChangedData) {
    device_->SetRenderState(kRsZEnable, 0);
    Ref<Mesh> left = MakeQuadMesh(device_.Get(), 0, 0, 8, 16, 0xFFFF0000u);
    Ref<Mesh> right = MakeQuadMesh(device_.Get(), 8, 0, 16, 16, 0xFF00FF00u);
    ASSERT_TRUE(left && right);
    const auto frame = [&] {
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(left->DrawSubset(0), kOk);
        ASSERT_EQ(right->DrawSubset(0), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    };
    frame();
    ExpectNear(Pixel(3, 8), 0xFFFF0000u);
    ExpectNear(Pixel(12, 8), 0xFF00FF00u);
    Recolour(*left, 0xFF0000FFu);
    frame();
    ExpectNear(Pixel(3, 8), 0xFF0000FFu);
    ExpectNear(Pixel(12, 8), 0xFF00FF00u);
    // A mesh made after another went (its buffers freed) draws its own data.
    left.Reset();
    Ref<Mesh> other = MakeQuadMesh(device_.Get(), 0, 0, 8, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(other);
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->BeginScene(), kOk);
    ASSERT_EQ(other->DrawSubset(0), kOk);
    ASSERT_EQ(right->DrawSubset(0), kOk);
    ASSERT_EQ(device_->EndScene(), kOk);
    ExpectNear(Pixel(3, 8), 0xFFFFFFFFu);
    ExpectNear(Pixel(12, 8), 0xFF00FF00u);
}

}  // namespace
}  // namespace gpu
