/*
 * Checks planes, layers and layer entries against the recording device of the fixture. A test sets
 * a plane's fields and the matching pending flag, runs the step that consumes it, and reads the
 * result back from the vertex buffer or the recorded draw. Planes are counted in a shared
 * registry, which the later tests use to follow updates, device resets and releases.
 */
#include "graphics/d3d_plane.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/d3d_texture.h"
#include "graphics/layer.h"
#include "graphics_fixture.h"

namespace {

class D3DPlaneTest : public graphics_testing::GraphicsTest {
protected:
    // Planes left by a test are released before the base fixture is torn down, so the registry is
    // empty for the next test.
    void TearDown() override {
        ReleaseAllPlanes();
        GraphicsTest::TearDown();
    }
    // The drawn x, y of vertex i of the plane's buffer.
    static std::pair<float, float> At(D3DPlane& plane, int i) {
        void* bits = nullptr;
        EXPECT_EQ(plane.vertex_buffer->Lock(0, 0, &bits, 0), gpu::kOk);
        float xy[2];
        // Vertices lie vertex_size bytes apart and begin with x and y, so the first 8 bytes are
        // the two floats wanted.
        std::memcpy(xy, static_cast<std::uint8_t*>(bits) + i * plane.vertex_size, 8);
        plane.vertex_buffer->Unlock();
        return {xy[0], xy[1]};
    }
    D3DPlane* QuadPlane(std::uint32_t w, std::uint32_t h) {
        D3DTexture* texture = nullptr;
        EXPECT_EQ(CreateEmptyTexture(&texture, w, h, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
                  gpu::kOk);
        D3DPlane* plane = nullptr;
        EXPECT_EQ(CreateQuadPlane(texture, &plane, nullptr), gpu::kOk);
        // This drops the reference from creating the texture. The returned plane needs no release
        // by the test, since TearDown clears all planes.
        texture->Release();
        return plane;
    }
};

TEST_F(D3DPlaneTest, NegativeScaleMirrorsAboutThePivot) {
    D3DPlane* plane = QuadPlane(16, 8);
    plane->pivot[0] = 4;
    plane->position[0] = 20;
    plane->position[1] = 10;
    // The fields are written directly, so the flag has to be set by hand to mark the vertices as
    // stale.
    plane->flags |= D3DPlane::kTransformPending;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 15.5f);  // -0.5 - 4 + 20
    EXPECT_FLOAT_EQ(At(*plane, 1).first, 31.5f);
    plane->scale[0] = -1;
    plane->flags |= D3DPlane::kTransformPending;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    // Mirrored about x = 20: each edge lands at 40 minus where it was.
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 24.5f);
    // The right edge was at 31.5, and 40 - 31.5 = 8.5, so vertex 1 now lies to the left of vertex
    // 0.
    EXPECT_FLOAT_EQ(At(*plane, 1).first, 8.5f);
    EXPECT_FLOAT_EQ(At(*plane, 0).second, 9.5f);  // y untouched
    // The bounds are sorted by value and not by vertex: the smaller x comes from vertex 1 after
    // the mirroring.
    EXPECT_FLOAT_EQ(plane->bounds[0], 8.5f);
    EXPECT_FLOAT_EQ(plane->bounds[2], 24.5f);
}

TEST_F(D3DPlaneTest, PixelCentreTransformKeepsAnIntegralQuadInPlace) {
    D3DPlane* plane = QuadPlane(8, 8);
    plane->flags |= D3DPlane::kPixelCentres | D3DPlane::kTransformPending;
    plane->position[0] = 3;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 2.5f);
    // The lower edge of a quad 8 high is 8 - 0.5 = 7.5, so the pixel centre mode moves nothing for
    // whole-number positions.
    EXPECT_FLOAT_EQ(At(*plane, 3).second, 7.5f);
}

TEST_F(D3DPlaneTest, OnlyTheTwoPretransformedFormatsMakeAVertexBuffer) {
    D3DPlane plane;
    const float vertex[7] = {};
    EXPECT_EQ(plane.CreateVB(gpu::PrimitiveType::kTriangleStrip, 0x104, vertex, 1, 0,
                             gpu::Pool::kSystemMem),
              gpu::kErrInvalidArg);
    EXPECT_TRUE(Logged("D3DPlane::CreateVB: invalid fvf format."));
    EXPECT_FALSE(plane.flags & D3DPlane::kHasVertexBuffer);
    // The refused format left no vertex buffer, so there is nothing to convert and the remake
    // fails.
    EXPECT_EQ(plane.RemakeVB_TVertex2(), gpu::kErrFail);
}

TEST_F(D3DPlaneTest, AStripOfFourDrawsTwoTrianglesAndTheColourReachesTheVertices) {
    D3DPlane* plane = QuadPlane(8, 8);
    plane->colour = 0x80102030;
    plane->flags |= D3DPlane::kColourPending;
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    // Records are cleared after the scene has begun, so the one draw counted below is the plane's
    // own.
    backend_->ClearRecords();
    EXPECT_EQ(plane->Draw(true), gpu::kOk);
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    // A strip of n vertices draws n - 2 triangles: 4 - 2 = 2.
    EXPECT_EQ(backend_->draws()[0].call.primitive_count, 2u);
    std::uint32_t c = 0;
    // The colour follows the four position floats, 4 * 4 = 16 bytes into the vertex.
    std::memcpy(&c, backend_->draws()[0].vertices.data() + 16, 4);
    EXPECT_EQ(c, 0x80102030u);
    ASSERT_EQ(plane->RemakeVB_TVertex2(), gpu::kOk);
    // The stride must change together with the buffer, because readers such as At step by
    // vertex_size.
    EXPECT_EQ(plane->vertex_size, 36u);
}

bool Fails(D3DPlane*, double, void*) {
    return false;
}

// Shared between the test and the Spawn callback: the plane to remove during the pass, and the one
// created in it.
struct Spawner {
    D3DPlane* victim = nullptr;
    D3DPlane* made = nullptr;
};
bool Spawn(D3DPlane*, double, void* data) {
    auto* s = static_cast<Spawner*>(data);
    if (s->victim) s->victim->Release();
    // Cleared after the release, so a further call cannot release the same plane twice.
    s->victim = nullptr;
    s->made = new D3DPlane();
    // The new plane is already marked for update, so it would be counted if the running pass
    // reached it.
    s->made->flags |= D3DPlane::kUpdatePending;
    return true;
}

TEST_F(D3DPlaneTest, UpdatesSurviveCallbacksThatAddAndRemovePlanes) {
    Spawner spawner;
    D3DPlane* first = new D3DPlane();
    D3DPlane* second = new D3DPlane();
    first->update = Spawn;
    first->update_data = &spawner;
    first->flags |= D3DPlane::kUpdatePending;
    second->flags |= D3DPlane::kUpdatePending;
    spawner.victim = second;
    // `second` is gone before its turn; the new plane waits for the next pass.
    EXPECT_EQ(UpdatePlanes(0.016), 1u);
    // Three planes were made and one released, which leaves the first and the new one.
    EXPECT_EQ(plane_count(), 2u);
    first->update = Fails;
    first->SetName("bad");
    EXPECT_EQ(first->Update(0.016), gpu::kErrFail);
    EXPECT_TRUE(Logged("D3DPlane::Update: E_FAIL \"bad\""));
    // A failed update is reported through the result and the log; the plane stays registered.
    EXPECT_EQ(plane_count(), 2u);
}

TEST_F(D3DPlaneTest, OwnSurfacesAndLayerPagesComeBackAfterAReset) {
    D3DPlane* plane = new D3DPlane();
    // Default pool memory does not survive a device reset, so the plane has to create this surface
    // anew.
    ASSERT_EQ(plane->CreateSurface(8, 8, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault, "own"), gpu::kOk);
    auto* layer = new CLayer();
    ASSERT_EQ(layer->CreateTexture(8, 8, 0, gpu::kFmtA8R8G8B8, true), gpu::kOk);
    D3DTexture* page = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&page, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kSystemMem),
              gpu::kOk);
    layer->SetPageTexture(page);
    page->Release();
    auto* bare = new CLayer();
    bare->SetPageTexture(page);
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    EXPECT_TRUE(plane->surface);
    EXPECT_FALSE(layer->page_upload_failed);
    EXPECT_TRUE(bare->page_upload_failed);  // no texture of its own
}

TEST_F(D3DPlaneTest, LayerEntriesDropWhatTheyHold) {
    auto* layer = new CLayer();
    D3DTexture* texture = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&texture, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
              gpu::kOk);
    // Counted while the texture is alive, so the last line can expect one less.
    const std::size_t textures = texture_registry_size();
    {
        LayerEntry entry(3, "bg", layer, 7);
        entry.plane = new D3DPlane();
        // The entry gives back one reference when it lets go, so the test adds one for it and
        // keeps its own.
        texture->AddRef();
        entry.texture = texture;
        // A layer counts as a plane too: this is the layer plus the entry's plane.
        EXPECT_EQ(plane_count(), 2u);
        entry.ReleaseResources();
        // Only the entry's own plane is gone; the layer it refers to is still registered.
        EXPECT_EQ(plane_count(), 1u);
        EXPECT_EQ(entry.texture, nullptr);
        texture->AddRef();
        entry.texture = texture;
    }  // the destructor drops the texture reference again
    EXPECT_EQ(texture->references, 1);
    texture->Release();
    EXPECT_EQ(texture_registry_size(), textures - 1);
}

}  // namespace
