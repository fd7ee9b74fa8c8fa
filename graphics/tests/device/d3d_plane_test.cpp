/*
 * Exercises planes against a recording test backend: how a transform moves a quad's vertices, how
 * updates and drawing run, and how surfaces are loaded, substituted and rebuilt. A test sets a
 * plane's public fields, raises the matching pending flag where one is needed, calls the plane,
 * then reads back vertices, pixels, recorded draws or log lines. Planes sit in a shared registry
 * that the counts are taken from, and most tests leave theirs there for the fixture's TearDown.
 * The last tests cover holders of planes and textures, where reference counts show who dropped
 * what.
 */
#include "graphics/device/d3d_plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/image.h"

namespace {

class D3DPlaneTest : public graphics_testing::GraphicsTest {
protected:
    // Tests leave their planes registered, so the planes go first, while the base fixture has not
    // yet torn down its part. The slot defaults are global and one test changes them, so they are
    // put back before another test can see them.
    void TearDown() override {
        ReleaseAllPlanes();
        reset_picture_slot_defaults_for_testing();
        GraphicsTest::TearDown();
    }
    // The drawn x, y of vertex i of the plane's buffer.
    static std::pair<float, float> At(D3DPlane& plane, int i) {
        // The offset steps by vertex_size because the stride is not fixed: RemakeVB_TVertex2 makes
        // it 36. The first 8 bytes of a vertex are the floats x and y, and the buffer must be
        // unlocked again before the plane uses it.
        void* bits = nullptr;
        EXPECT_EQ(plane.vertex_buffer->Lock(0, 0, &bits, 0), gpu::kOk);
        float xy[2];
        std::memcpy(xy, static_cast<std::uint8_t*>(bits) + i * plane.vertex_size, 8);
        plane.vertex_buffer->Unlock();
        return {xy[0], xy[1]};
    }
    static std::uint32_t PixelAt(gpu::Surface* surface, int x, int y) {
        surface->SyncToCpu();
        std::uint32_t argb = 0;
        // Four bytes a pixel are assumed, so this suits 32-bit formats only. Rows are stepped by
        // pitch, not by width: pixel (2, 1) is at one pitch plus 8 bytes.
        std::memcpy(&argb, surface->pixels().data() + y * surface->pitch() + x * 4, 4);
        return argb;
    }
    // A 3 x 2 picture: red, green, blue over white, black, grey.
    static std::vector<std::uint8_t> Picture(gpu::ImageFileFormat format, bool alpha) {
        // Rows run top to bottom, so (1, 0) is green and (2, 1) is grey. The six colours differ,
        // which lets a single pixel show whether row or column went astray.
        const std::vector<std::uint32_t> argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                 0xFFFFFFFF, 0xFF000000, 0xFF808080};
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(gpu::EncodeImage(format, argb.data(), 3, 2, alpha, &bytes), gpu::kOk);
        return bytes;
    }
    D3DPlane* QuadPlane(std::uint32_t w, std::uint32_t h) {
        D3DTexture* texture = nullptr;
        EXPECT_EQ(CreateEmptyTexture(&texture, w, h, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
                  gpu::kOk);
        D3DPlane* plane = nullptr;
        EXPECT_EQ(CreateQuadPlane(texture, &plane, nullptr), gpu::kOk);
        // The creation reference is given back once the plane exists. Callers then have just the
        // plane to think of, and TearDown releases that.
        texture->Release();
        return plane;
    }
};

TEST_F(D3DPlaneTest, NegativeScaleMirrorsAboutThePivot) {
    D3DPlane* plane = QuadPlane(16, 8);
    plane->pivot[0] = 4;
    plane->position[0] = 20;
    plane->position[1] = 10;
    // The fields are plain members and writing them marks nothing, so the flag is raised by hand
    // before each Transform whose result is checked.
    plane->flags |= D3DPlane::kTransformPending;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 15.5f);  // -0.5 - 4 + 20
    // The right edge is 16 - 0.5 - 4 + 20 = 31.5. The half pixel is taken off before scaling, so
    // the mirror below turns it over as well.
    EXPECT_FLOAT_EQ(At(*plane, 1).first, 31.5f);
    plane->scale[0] = -1;
    plane->flags |= D3DPlane::kTransformPending;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    // Mirrored about x = 20: each edge lands at 40 minus where it was.
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 24.5f);
    EXPECT_FLOAT_EQ(At(*plane, 1).first, 8.5f);
    EXPECT_FLOAT_EQ(At(*plane, 0).second, 9.5f);  // y untouched
    // The bounds stay ordered although the corners have changed sides: the minimum now comes from
    // vertex 1 and the maximum from vertex 0.
    EXPECT_FLOAT_EQ(plane->bounds[0], 8.5f);
    EXPECT_FLOAT_EQ(plane->bounds[2], 24.5f);
}

TEST_F(D3DPlaneTest, PixelCentreTransformKeepsAnIntegralQuadInPlace) {
    D3DPlane* plane = QuadPlane(8, 8);
    plane->flags |= D3DPlane::kPixelCentres | D3DPlane::kTransformPending;
    plane->position[0] = 3;
    ASSERT_EQ(plane->Transform(false), gpu::kOk);
    // With no pivot and scale 1, the left edge is 3 - 0.5 = 2.5 and the bottom edge 8 - 0.5 = 7.5.
    // A whole-number size and position therefore stay on the half-pixel grid.
    EXPECT_FLOAT_EQ(At(*plane, 0).first, 2.5f);
    EXPECT_FLOAT_EQ(At(*plane, 3).second, 7.5f);
}

TEST_F(D3DPlaneTest, OnlyTheTwoPretransformedFormatsMakeAVertexBuffer) {
    D3DPlane plane;
    const float vertex[7] = {};
    EXPECT_EQ(plane.CreateVB(gpu::PrimitiveType::kTriangleStrip, 0x104, vertex, 1, 0,
                             gpu::Pool::kSystemMem),
              gpu::kErrInvalidArg);
    EXPECT_TRUE(Logged("D3DPlane::CreateVB: invalid fvf format."));
    // The refusal must leave the plane without the flag, since code that sees it would expect a
    // buffer. For the same reason the remake below has nothing to convert and fails.
    EXPECT_FALSE(plane.flags & D3DPlane::kHasVertexBuffer);
    EXPECT_EQ(plane.RemakeVB_TVertex2(), gpu::kErrFail);
}

TEST_F(D3DPlaneTest, AStripOfFourDrawsTwoTrianglesAndTheColourReachesTheVertices) {
    D3DPlane* plane = QuadPlane(8, 8);
    plane->colour = 0x80102030;
    // Setting the colour alone does not touch the vertices. The flag makes the next Draw write it
    // into them, with no separate call from the test.
    plane->flags |= D3DPlane::kColourPending;
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    // Earlier records are cleared so that draws() holds just this plane's call.
    backend_->ClearRecords();
    EXPECT_EQ(plane->Draw(true), gpu::kOk);
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    // A strip gives two triangles fewer than two per pair of vertices would suggest: n vertices
    // make n - 2, so 4 make 2.
    EXPECT_EQ(backend_->draws()[0].call.primitive_count, 2u);
    std::uint32_t c = 0;
    // The colour follows four floats, hence byte 16 of the first vertex.
    std::memcpy(&c, backend_->draws()[0].vertices.data() + 16, 4);
    EXPECT_EQ(c, 0x80102030u);
    ASSERT_EQ(plane->RemakeVB_TVertex2(), gpu::kOk);
    EXPECT_EQ(plane->vertex_size, 36u);
}

// An update callback that returns false makes the plane's Update report kErrFail.
bool Fails(D3DPlane*, double, void*) {
    return false;
}

// State shared by the callbacks below through update_data. The planes hold a raw pointer to it, so
// no update may run once the test body that owns it has returned.
struct Spawner {
    D3DPlane* victim = nullptr;
    D3DPlane* made = nullptr;
    int victim_updates = 0;
    int made_updates = 0;
};
bool CountVictim(D3DPlane*, double, void* data) {
    ++static_cast<Spawner*>(data)->victim_updates;
    return true;
}
bool CountMade(D3DPlane*, double, void* data) {
    ++static_cast<Spawner*>(data)->made_updates;
    return true;
}
bool Spawn(D3DPlane*, double, void* data) {
    auto* s = static_cast<Spawner*>(data);
    // Releasing the victim from inside another plane's callback is the hard case: the update loop
    // is still walking the planes and must not reach a destroyed one. Clearing the pointer keeps
    // the next frame from releasing it twice.
    if (s->victim) s->victim->Release();
    s->victim = nullptr;
    // Spawn runs once a frame, so this check keeps it to one new plane and the plane count stays
    // predictable.
    if (!s->made) {
        s->made = new D3DPlane();
        s->made->update = CountMade;
        s->made->update_data = s;
    }
    return true;
}

TEST_F(D3DPlaneTest, UpdatesSurviveCallbacksThatAddAndRemovePlanes) {
    Spawner spawner;
    D3DPlane* first = new D3DPlane();
    D3DPlane* second = new D3DPlane();
    first->update = Spawn;
    first->update_data = &spawner;
    second->update = CountVictim;
    second->update_data = &spawner;
    spawner.victim = second;
    // `second` is gone before its turn; the new plane waits for the next frame.
    UpdatePlanesForFrame(0.016);
    EXPECT_EQ(spawner.victim_updates, 0);
    EXPECT_EQ(spawner.made_updates, 0);
    // One plane went and one came, so the count is again two: `first` and the one made in the
    // callback.
    EXPECT_EQ(plane_count(), 2u);
    UpdatePlanesForFrame(0.016);
    EXPECT_EQ(spawner.made_updates, 1);
    // The pending mark is what tells a pass which planes still need their turn, so none may be
    // left over, not even on the plane added in mid-pass.
    for (D3DPlane* plane : PlaneList()) EXPECT_FALSE(plane->flags & D3DPlane::kUpdatePending);

    first->update = Fails;
    first->SetName("bad");
    EXPECT_EQ(first->Update(0.016), gpu::kErrFail);
    EXPECT_TRUE(Logged("D3DPlane::Update: E_FAIL \"bad\""));
    // A failed update is reported with the plane's name, but the plane stays registered.
    EXPECT_EQ(plane_count(), 2u);
}

TEST_F(D3DPlaneTest, LoadSurfaceDecodesThePictureIntoAnOwnSurfaceOfItsSize) {
    AddFile("data\\cursor\\Arrow.png", Picture(gpu::ImageFileFormat::kPng, true));
    D3DPlane* plane = nullptr;
    ASSERT_EQ(CreatePlaneFromFile("data\\cursor\\Arrow.png", &plane, /*as_texture=*/false, 0, 0,
                                  gpu::kFmtUnknown, gpu::Pool::kSystemMem),
              gpu::kOk);
    // A plane without a name takes the file's, cut after the last backslash.
    EXPECT_EQ(plane->name, "Arrow.png");
    EXPECT_EQ(plane->flags & (D3DPlane::kHasSurface | D3DPlane::kHasTexture),
              D3DPlane::kHasSurface);
    EXPECT_EQ(plane->pool, gpu::Pool::kSystemMem);
    EXPECT_FALSE(plane->system_surface);  // only a default-pool surface keeps a copy
    const gpu::SurfaceDesc& d = plane->surface->desc();
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    // kFmtUnknown leaves the choice to the picture, and this one was encoded with alpha.
    EXPECT_EQ(d.format, gpu::kFmtA8R8G8B8);
    EXPECT_EQ(plane->width, 3);
    EXPECT_EQ(plane->height, 2);
    EXPECT_EQ(PixelAt(plane->surface.Get(), 1, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(plane->surface.Get(), 2, 1), 0xFF808080u);

    // A plane with a surface of its own draws nothing without vertices.
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    backend_->ClearRecords();
    EXPECT_TRUE(gpu::Failed(plane->Draw(true)));
    d3d_app->device->EndScene();
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(D3DPlaneTest, ADefaultPoolSurfaceKeepsASystemCopyAndSurvivesAReset) {
    // Encoded without alpha, so the pixel checks below mask off the top byte and compare the
    // colour alone.
    AddFile("data\\Sheet.bmp", Picture(gpu::ImageFileFormat::kBmp, false));
    D3DPlane* plane = new D3DPlane();
    plane->SetName("HW Cursor");
    // A managed pool means the default pool for a surface.
    ASSERT_EQ(plane->LoadSurface("data\\Sheet.bmp", gpu::kFmtUnknown, gpu::Pool::kManaged),
              gpu::kOk);
    EXPECT_EQ(plane->name, "HW Cursor");  // a name given earlier stays
    EXPECT_EQ(plane->pool, gpu::Pool::kDefault);
    ASSERT_TRUE(plane->system_surface);
    EXPECT_EQ(plane->surface->GetPool(), gpu::Pool::kDefault);
    EXPECT_EQ(plane->system_surface->GetPool(), gpu::Pool::kSystemMem);
    EXPECT_EQ(PixelAt(plane->surface.Get(), 0, 0) & 0xFFFFFF, 0xFF0000u);

    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    ASSERT_TRUE(plane->surface);
    EXPECT_EQ(plane->surface->desc().width, 3u);
    // The device surface is made anew by the reset, so blue at (2, 0) shows that the contents came
    // back too, not just the size.
    EXPECT_EQ(PixelAt(plane->surface.Get(), 2, 0) & 0xFFFFFF, 0x0000FFu);

    // A second picture goes into the surface the plane already has.
    AddFile("data\\Other.png", Picture(gpu::ImageFileFormat::kPng, true));
    // Taken after the reset, which may have replaced the surface. Both pictures are 3 x 2, so the
    // existing surface fits the second one.
    gpu::Surface* kept = plane->surface.Get();
    ASSERT_EQ(plane->LoadSurface("data\\Other.png", gpu::kFmtUnknown, gpu::Pool::kDefault),
              gpu::kOk);
    EXPECT_EQ(plane->surface.Get(), kept);

    // No room for the surface again: the reset fails and says which plane.
    backend_->set_video_memory(backend_->video_memory_used() - 1);
    EXPECT_TRUE(gpu::Failed(d3d_app->Reset(nullptr)));
    EXPECT_FALSE(plane->surface);
    EXPECT_TRUE(Logged("D3DPlane::RestoreSurface: D3DERR_OUTOFVIDEOMEMORY \"HW Cursor\""));
}

TEST_F(D3DPlaneTest, AMissingPictureReleasesBothSurfaces) {
    D3DPlane* plane = new D3DPlane();
    ASSERT_EQ(plane->CreateSurface(4, 4, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault, nullptr),
              gpu::kOk);
    // The plane starts with a surface and a system copy, and a failed load must not leave the old
    // picture showing: both go, along with the flag, and no name is taken from the path.
    EXPECT_EQ(plane->LoadSurface("data\\none.png", gpu::kFmtUnknown, gpu::Pool::kDefault),
              gpu::kErrFail);
    EXPECT_FALSE(plane->surface);
    EXPECT_FALSE(plane->system_surface);
    EXPECT_FALSE(plane->flags & D3DPlane::kHasSurface);
    EXPECT_TRUE(plane->name.empty());
    EXPECT_TRUE(Logged("D3DPlane::LoadSurface: E_FAIL \"data\\none.png\""));

    // A picture that does not decode makes no surface either.
    AddFile("data\\broken.png", {0x89, 'P', 'N', 'G', 0, 1, 2});
    EXPECT_TRUE(gpu::Failed(
        plane->LoadSurface("data\\broken.png", gpu::kFmtUnknown, gpu::Pool::kSystemMem)));
    EXPECT_FALSE(plane->surface);
    EXPECT_FALSE(plane->flags & D3DPlane::kHasSurface);
}

TEST_F(D3DPlaneTest, LoadSurfaceSubstitutesFormatsTheDeviceRefuses) {
    AddFile("data\\Pic.png", Picture(gpu::ImageFileFormat::kPng, true));
    // One load: the format asked for, the formats struck from the adapter's list, and the format
    // the surface should end up with.
    struct Case {
        const char* what;
        gpu::Format asked;
        std::vector<gpu::Format> refused;
        gpu::Format made;  // kFmtUnknown: the load gives up
    };
    // The substitute depends on the format refused: A8R8G8B8 goes to A4R4G4B4, X8R8G8B8 to R5G6B5,
    // and A1R5G5B5 first to X8R8G8B8 and then to R5G6B5. The last case fails although A8R8G8B8 is
    // still on the list, because that chain never tries it.
    const Case cases[] = {
        {"picture's own", gpu::kFmtUnknown, {}, gpu::kFmtA8R8G8B8},
        {"alpha kept in 16 bits", gpu::kFmtUnknown, {gpu::kFmtA8R8G8B8}, gpu::kFmtA4R4G4B4},
        {"no alpha in 16 bits", gpu::kFmtX8R8G8B8, {gpu::kFmtX8R8G8B8}, gpu::kFmtR5G6B5},
        {"other to 32 bits", gpu::kFmtA1R5G5B5, {gpu::kFmtA1R5G5B5}, gpu::kFmtX8R8G8B8},
        {"gives up",
         gpu::kFmtA1R5G5B5,
         {gpu::kFmtA1R5G5B5, gpu::kFmtX8R8G8B8, gpu::kFmtR5G6B5},
         gpu::kFmtUnknown},
    };
    // A copy, not a reference: each pass strikes formats from the adapter's own list and the next
    // has to start from the full one.
    const std::vector<gpu::Format> all = backend_->mutable_adapter().texture_formats;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& formats = backend_->mutable_adapter().texture_formats;
        formats = all;
        for (gpu::Format f : c.refused) std::erase(formats, f);
        D3DPlane* plane = new D3DPlane();
        const gpu::Hresult hr = plane->LoadSurface("data\\Pic.png", c.asked, gpu::Pool::kSystemMem);
        if (c.made == gpu::kFmtUnknown) {
            EXPECT_TRUE(gpu::Failed(hr));
            EXPECT_FALSE(plane->surface);
            EXPECT_FALSE(plane->flags & D3DPlane::kHasSurface);
        } else {
            ASSERT_EQ(hr, gpu::kOk);
            EXPECT_EQ(plane->surface->desc().format, c.made);
        }
        plane->Release();
    }
}

TEST_F(D3DPlaneTest, OwnSurfacesAndLayerPagesComeBackAfterAReset) {
    D3DPlane* plane = new D3DPlane();
    ASSERT_EQ(plane->CreateSurface(8, 8, gpu::kFmtA8R8G8B8, gpu::Pool::kDefault, "own"), gpu::kOk);
    auto* layer = new CLayer();
    ASSERT_EQ(layer->CreateTexture(8, 8, 0, gpu::kFmtA8R8G8B8, true), gpu::kOk);
    D3DTexture* page = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&page, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kSystemMem),
              gpu::kOk);
    layer->SetPageTexture(page);
    // The layer's reference keeps the page alive from here on, and `bare` is given the same page
    // through it.
    page->Release();
    auto* bare = new CLayer();
    bare->SetPageTexture(page);
    D3DPlane* quad = QuadPlane(8, 8);  // its vertices need no rebuilding
    // The reset succeeds even though one layer's page could not be uploaded; that failure shows
    // only in the layer's own flag.
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    EXPECT_TRUE(quad->flags & D3DPlane::kHasVertexBuffer);
    EXPECT_TRUE(plane->surface);
    EXPECT_FALSE(layer->page_upload_failed);
    EXPECT_TRUE(bare->page_upload_failed);  // no texture of its own
}

TEST_F(D3DPlaneTest, LayerEntriesDropWhatTheyHold) {
    auto* layer = new CLayer();
    D3DTexture* texture = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&texture, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
              gpu::kOk);
    const std::size_t textures = texture_registry_size();
    {
        // The entry refers to the layer without owning it. The count of two is the layer and
        // entry.plane, and after ReleaseResources the layer is the one left.
        LayerEntry entry(3, "bg", layer, 7);
        entry.plane = new D3DPlane();
        // The entry takes over a reference, so one is added for it. The count goes 1, 2, 1, 2 and
        // back to 1 when the destructor runs.
        texture->AddRef();
        entry.texture = texture;
        EXPECT_EQ(plane_count(), 2u);
        entry.ReleaseResources();
        EXPECT_EQ(plane_count(), 1u);
        EXPECT_EQ(entry.texture, nullptr);
        texture->AddRef();
        entry.texture = texture;
    }  // the destructor drops the texture reference again
    EXPECT_EQ(texture->references, 1);
    texture->Release();
    EXPECT_EQ(texture_registry_size(), textures - 1);
}

// Counts its destructions through a pointer, so the number can still be read after the slot has
// destroyed the object.
struct Owned : PictureSlotObject {
    explicit Owned(int* destroyed) : destroyed(destroyed) {}
    ~Owned() override { ++*destroyed; }
    int* destroyed;
};

TEST_F(D3DPlaneTest, PictureSlotResetKeepsResourcesAndReleaseDropsThemOnce) {
    // Values unlike those set on the slot below, so that Reset visibly copies the defaults rather
    // than clearing or keeping what was there.
    picture_slot_defaults().values.words = {7, 8};
    picture_slot_defaults().base = 20;
    D3DTexture* texture = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&texture, 8, 8, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged),
              gpu::kOk);
    int destroyed = 0;
    {
        PictureSlot slot;
        texture->AddRef();
        slot.texture = texture;
        slot.plane = new D3DPlane();
        slot.objects.push_back(std::make_unique<Owned>(&destroyed));
        slot.texts = {"a", "b", "c"};
        slot.text_list = {"line"};
        slot.values.words = {1};

        // Reset restores texts and values but leaves plane, texture and objects alone, so the
        // texture still has two references: the test's and the slot's.
        slot.Reset();
        EXPECT_EQ(slot.texts, (std::array<std::string, 3>{}));
        EXPECT_TRUE(slot.text_list.empty());
        EXPECT_EQ(slot.values.words, (std::vector<std::int32_t>{7, 8}));
        EXPECT_DOUBLE_EQ(slot.values.scaled, 22.0);
        EXPECT_EQ(texture->references, 2);
        EXPECT_EQ(plane_count(), 1u);
        EXPECT_EQ(destroyed, 0);

        slot.Release();
        EXPECT_EQ(texture->references, 1);
        EXPECT_EQ(plane_count(), 0u);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(slot.texture, nullptr);
        EXPECT_EQ(slot.plane, nullptr);
        // The first Release nulled the pointers, so a second must not take the test's own
        // reference or destroy the object again.
        slot.Release();
    }  // the destructor finds nothing left to drop
    EXPECT_EQ(texture->references, 1);
    EXPECT_EQ(destroyed, 1);
    texture->Release();
}

}  // namespace
