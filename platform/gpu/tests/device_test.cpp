/*
 * Exercises the device and the resources it makes against a recording back end: state defaults,
 * reference counts, locks, contents versions, draws, clears, device loss and memory limits. Tests
 * drive the fixture's device_ or d3d_ through their calls, then check return codes, values read
 * back or what backend_ recorded. Some change the back end itself, capping its memory, refusing a
 * read or dropping a format, to provoke a failure. Draws need an open scene, and a lost device has
 * to be regained and then reset before it reports itself usable.
 */
#include "platform/gpu/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"
#include "platform/gpu/tests/recording_device_fixture.h"

namespace gpu {
namespace {

using DeviceTest = RecordingDeviceTest;

TEST_F(DeviceTest, StatesStartAtDirect3DDefaultsAndReadBack) {
    std::uint32_t value = 0;
    EXPECT_EQ(device_->GetRenderState(kRsCullMode, &value), kOk);
    EXPECT_EQ(value, kCullCcw);
    EXPECT_EQ(device_->GetRenderState(kRsZEnable, &value), kOk);
    EXPECT_EQ(value, 1u);
    // Only stage 0 starts out modulating. Stage 1 starts disabled, so a fresh device applies a
    // single texture.
    EXPECT_EQ(device_->GetTextureStageState(0, kTssColorOp, &value), kOk);
    EXPECT_EQ(value, kTopModulate);
    EXPECT_EQ(device_->GetTextureStageState(1, kTssColorOp, &value), kOk);
    EXPECT_EQ(value, kTopDisable);
    EXPECT_EQ(device_->GetSamplerState(0, kSampAddressU, &value), kOk);
    EXPECT_EQ(value, kTAddressWrap);

    // Values go to sampler 3 and stage 2 rather than 0, so storage that ignored the index would
    // not pass for long against the defaults above.
    EXPECT_EQ(device_->SetRenderState(kRsAlphaRef, 0x80), kOk);
    EXPECT_EQ(device_->SetSamplerState(3, kSampMagFilter, kTexFLinear), kOk);
    EXPECT_EQ(device_->SetTextureStageState(2, kTssAlphaArg1, kTaDiffuse), kOk);
    device_->GetRenderState(kRsAlphaRef, &value);
    EXPECT_EQ(value, 0x80u);
    device_->GetSamplerState(3, kSampMagFilter, &value);
    EXPECT_EQ(value, kTexFLinear);
    device_->GetTextureStageState(2, kTssAlphaArg1, &value);
    EXPECT_EQ(value, kTaDiffuse);
    // The count used as an index is one past the last state, the nearest value that must be
    // refused.
    EXPECT_EQ(device_->SetRenderState(kRenderStateCount, 1), kErrInvalidCall);

    Matrix world = MatrixTranslation(1, 2, 3), back;
    device_->SetTransform(kTsWorld, &world);
    device_->GetTransform(kTsWorld, &back);
    // Matrices follow the row-vector convention, with the translation in the fourth row: m[3][0]
    // to m[3][2] hold 1, 2 and 3.
    EXPECT_EQ(back.m[3][1], 2.0f);
    Viewport viewport;
    device_->GetViewport(&viewport);
    // No viewport was set, so this is the one the device starts with, the full 64 by 32 back
    // buffer.
    EXPECT_EQ(viewport.width, 64u);
    EXPECT_EQ(viewport.height, 32u);
}

TEST_F(DeviceTest, TextureBindingHoldsAReference) {
    Ref<Texture> texture;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, Pool::kManaged, texture.Put()), kOk);
    device_->SetTexture(0, texture.Get());
    BaseTexture* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(0, &bound), kOk);
    EXPECT_EQ(bound, texture.Get());
    // Ours, the binding's and the one GetTexture added.
    EXPECT_EQ(bound->Release(), 2u);
    device_->SetTexture(0, nullptr);
    // With the binding gone only our own reference is left. AddRef returns the new count, so 2
    // proves the binding let go, and the Release after it restores the count that the Ref will
    // drop.
    EXPECT_EQ(texture->AddRef(), 2u);
    texture->Release();
}

TEST_F(DeviceTest, LockedPixelsRoundTripAndBoundsAreChecked) {
    Ref<Texture> texture;
    // Asking for 0 levels makes the full chain: 8x4, 4x2, 2x1 and 1x1, hence 4.
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, kFmtA8R8G8B8, Pool::kSystemMem, texture.Put()),
              kOk);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    LockedRect locked;
    // Left 2, top 1, right 4, bottom 3, with right and bottom exclusive. The returned bits point
    // at texel (2, 1), not at the start of the level.
    const Rect part{2, 1, 4, 3};
    ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), kOk);
    static_cast<std::uint32_t*>(locked.bits)[0] = 0x11223344;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kErrInvalidCall);  // already locked
    EXPECT_EQ(texture->UnlockRect(0), kOk);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, kLockReadOnly), kOk);
    std::uint32_t pixel;
    // The same texel seen from a whole-level lock: one row down, then 2 texels of 4 bytes.
    std::memcpy(&pixel, static_cast<std::uint8_t*>(locked.bits) + locked.pitch + 8, 4);
    EXPECT_EQ(pixel, 0x11223344u);
    texture->UnlockRect(0);
    // The right edge 9 passes the width of 8, though the rectangle starts inside.
    const Rect outside{6, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), kErrInvalidCall);
}

// A surface made where a written one was freed (small ones from reused heap
// memory, large ones from fresh pages) still reads as zero everywhere.
TEST_F(DeviceTest, NewSurfacesReadAsZeroEvenInMemoryAnEarlierSurfaceFilled) {
    // At 4 bytes a texel these are 256 bytes and 4 MiB.
    for (const std::uint32_t edge : {8u, 1024u}) {
        for (int round = 0; round < 2; ++round) {
            // Declared inside the loop so that the first round's texture is freed before the
            // second round allocates the same size. Moving it out would keep the old memory alive
            // and the reuse would not happen.
            Ref<Texture> texture;
            ASSERT_EQ(device_->CreateTexture(edge, edge, 1, 0, kFmtA8R8G8B8, Pool::kSystemMem,
                                             texture.Put()),
                      kOk);
            LockedRect locked;
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
            const auto* bytes = static_cast<std::uint8_t*>(locked.bits);
            const std::size_t size = std::size_t(locked.pitch) * edge;
            EXPECT_EQ(std::count(bytes, bytes + size, 0), std::ptrdiff_t(size))
                << edge << " x " << edge << ", round " << round;
            // Leaves a non-zero pattern behind for the next round to find if new memory were not
            // cleared.
            std::memset(locked.bits, 0xA5, size);
            texture->UnlockRect(0);
        }
    }
}

// Whether any texel could fall below an alpha test is read from the pixels
// once and read again only after a level was written.
TEST_F(DeviceTest, TexelAlphaSpanCoversEveryLevelAndFollowsWrites) {
    // Writes one colour to a whole level, stepping rows by the pitch, which may be wider than the
    // texels. A failed ASSERT in here leaves only the lambda, not the test.
    const auto fill = [](Texture& texture, std::uint32_t level, std::uint32_t argb) {
        SurfaceDesc desc;
        texture.GetLevelDesc(level, &desc);
        LockedRect locked;
        ASSERT_EQ(texture.LockRect(level, &locked, nullptr, 0), kOk);
        for (std::uint32_t y = 0; y < desc.height; ++y)
            for (std::uint32_t x = 0; x < desc.width; ++x)
                std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4,
                            &argb, 4);
        texture.UnlockRect(level);
    };
    Ref<Texture> texture;
    ASSERT_EQ(device_->CreateTexture(4, 4, 2, 0, kFmtA8R8G8B8, Pool::kManaged, texture.Put()), kOk);
    fill(*texture, 0, 0xFF102030u);
    fill(*texture, 1, 0xFF405060u);
    // Reading the span here matters: the write below must then replace an answer already worked
    // out.
    EXPECT_EQ(texture->TexelAlphaSpan().low, 255);
    EXPECT_EQ(texture->TexelAlphaSpan().high, 255);

    // One texel of the smaller level, written after the span was read.
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), kOk);
    // The second texel of the 2x2 level gets alpha 0x5F. The low end must drop to it while the
    // untouched texels hold the high end at 255.
    static_cast<std::uint32_t*>(locked.bits)[1] = 0x5F000000u;
    texture->UnlockRect(1);
    EXPECT_EQ(texture->TexelAlphaSpan().low, 0x5F);
    EXPECT_EQ(texture->TexelAlphaSpan().high, 255);
    // A read-only lock changes nothing.
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, kLockReadOnly), kOk);
    texture->UnlockRect(1);
    EXPECT_EQ(texture->TexelAlphaSpan().low, 0x5F);

    // Formats without alpha are opaque whatever their bytes; render targets
    // change on the GPU and could hold any alpha.
    Ref<Texture> solid, target;
    // No pixels are written to this texture, so the opaque answer has to come from its format.
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, kFmtX8R8G8B8, Pool::kManaged, solid.Put()), kOk);
    EXPECT_EQ(solid->TexelAlphaSpan().low, 255);
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, kUsageRenderTarget, kFmtA8R8G8B8, Pool::kDefault,
                                     target.Put()),
              kOk);
    // The widest span, 0 to 255, rules nothing out for a caller deciding whether an alpha test
    // matters.
    EXPECT_EQ(target->TexelAlphaSpan().low, 0);
    EXPECT_EQ(target->TexelAlphaSpan().high, 255);
}

TEST_F(DeviceTest, BufferContentsVersionsChangeWithEveryWriteAndNeverRepeat) {
    Ref<VertexBuffer> vertices, again;
    Ref<IndexBuffer> indices;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, Pool::kManaged, vertices.Put()), kOk);
    ASSERT_EQ(device_->CreateIndexBuffer(16, 0, kFmtIndex16, Pool::kManaged, indices.Put()), kOk);
    void* data = nullptr;
    const std::uint64_t made = vertices->contents_version();
    ASSERT_EQ(vertices->Lock(0, 0, &data, kLockReadOnly), kOk);
    ASSERT_EQ(vertices->Unlock(), kOk);
    EXPECT_EQ(vertices->contents_version(), made);
    // Taken and given back: a draw made while the lock is held sees a change
    // too.
    ASSERT_EQ(vertices->Lock(0, 16, &data, 0), kOk);
    // Read while the lock is still held, so the checks below can tell the step made by Lock from
    // the one made by Unlock.
    const std::uint64_t locked = vertices->contents_version();
    ASSERT_EQ(vertices->Unlock(), kOk);
    EXPECT_GT(locked, made);
    EXPECT_GT(vertices->contents_version(), locked);
    // A failed lock writes nothing.
    const std::uint64_t written = vertices->contents_version();
    // Bytes 60 to 76 run past the end of the 64-byte buffer.
    EXPECT_EQ(vertices->Lock(60, 16, &data, 0), kErrInvalidCall);
    EXPECT_EQ(vertices->contents_version(), written);
    // New buffers, and writes to index buffers, take numbers above all before.
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, Pool::kManaged, again.Put()), kOk);
    EXPECT_GT(again->contents_version(), written);
    const std::uint64_t indicesMade = indices->contents_version();
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), kOk);
    ASSERT_EQ(indices->Unlock(), kOk);
    // The index buffer was made before the second vertex buffer, yet its write must number above
    // that one. This holds only if both kinds of buffer draw from one rising sequence.
    EXPECT_GT(indices->contents_version(), std::max(indicesMade, again->contents_version()));
}

TEST_F(DeviceTest, DrawsOutsideASceneFailAndInsideAreRecorded) {
    // Four floats and a colour make 20 bytes, the layout that the format set below describes.
    struct Vertex {
        float x, y, z, rhw;
        Color colour;
    } quad[4] = {{0, 0, 0, 1, 0xFFFF0000},
                 {10, 0, 0, 1, 0xFFFF0000},
                 {0, 10, 0, 1, 0xFFFF0000},
                 {10, 10, 0, 1, 0xFFFF0000}};
    device_->SetFVF(kFvfXyzRhw | kFvfDiffuse);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kErrInvalidCall);
    ASSERT_EQ(device_->BeginScene(), kOk);
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex)),
              kOk);
    // A stride shorter than the format's vertex is refused.
    EXPECT_EQ(device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, 16),
              kErrInvalidCall);
    ASSERT_EQ(device_->EndScene(), kOk);
    // Three draws were tried; the one outside the scene and the one with the short stride must
    // leave no record.
    ASSERT_EQ(backend_->draws().size(), 1u);
    EXPECT_EQ(backend_->draws()[0].call.primitive_count, 2u);
    // A strip of 2 triangles uses 2 + 2 vertices, so 80 bytes are recorded.
    EXPECT_EQ(backend_->draws()[0].vertices.size(), 4 * sizeof(Vertex));
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    EXPECT_EQ(backend_->presents(), 1u);
}

TEST_F(DeviceTest, IndexedDrawsRefuseIndicesPastTheVertices) {
    const float vertices[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The draws declare 3 vertices, so 2 is the highest index allowed and 3 is the first one past
    // them.
    const std::uint16_t good[3] = {0, 1, 2}, bad[3] = {0, 1, 3};
    device_->SetFVF(kFvfXyz);
    device_->BeginScene();
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, 3, 1, good,
                                              kFmtIndex16, vertices, 12),
              kOk);
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, 3, 1, bad,
                                              kFmtIndex16, vertices, 12),
              kErrInvalidCall);
    device_->EndScene();
}

TEST_F(DeviceTest, ClearFillsTheViewportOfTheTarget) {
    // Covers columns 4 to 11 and rows 2 to 9 of the target.
    Viewport viewport{4, 2, 8, 8, 0, 1};
    device_->SetViewport(&viewport);
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0), kOk);
    Surface* back = device_->back_buffer();
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(back->pixels().data());
    // Rows are 64 pixels long. The three probes are the viewport's top left pixel, its neighbour
    // just outside on the left, and row 10, the first below. Outside, the mask drops alpha, so
    // only colour has to be untouched.
    EXPECT_EQ(pixels[2 * 64 + 4], 0xFF00FF00u);
    EXPECT_EQ(pixels[2 * 64 + 3] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[10 * 64 + 4] & 0xFFFFFF, 0u);
}

TEST_F(DeviceTest, ResetNeedsTheLossOverAndNoDefaultPoolResources) {
    // Held on purpose across the loss: a default pool resource still alive is what makes the
    // second Reset fail.
    Ref<Texture> texture;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, kUsageRenderTarget, kFmtA8R8G8B8, Pool::kDefault,
                                     texture.Put()),
              kOk);
    device_->SimulateDeviceLoss();
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), kErrDeviceLost);
    // While the device is still lost, Reset reports the loss. The leftover texture counts only
    // once the device can be reset.
    EXPECT_EQ(device_->Reset(&params_), kErrDeviceLost);
    device_->SimulateDeviceRegained();
    EXPECT_EQ(device_->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device_->Reset(&params_), kErrInvalidCall);
    texture.Reset();
    // A new width shows that Reset rebuilt the back buffer from the parameters and did not just
    // clear the lost state.
    params_.back_buffer_width = 128;
    EXPECT_EQ(device_->Reset(&params_), kOk);
    EXPECT_EQ(device_->TestCooperativeLevel(), kOk);
    EXPECT_EQ(device_->back_buffer()->desc().width, 128u);
    // The armed failure hits the next Reset even though the device is healthy by now.
    device_->FailNextReset(kErrDeviceLost);
    EXPECT_EQ(device_->Reset(&params_), kErrDeviceLost);
}

TEST_F(DeviceTest, VideoMemoryRunsOut) {
    // Exactly one 4x4 texture at 4 bytes a texel, 64 bytes, so the second default pool texture
    // cannot fit.
    backend_->set_video_memory(4 * 4 * 4);
    Ref<Texture> first, second;
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, Pool::kDefault, first.Put()), kOk);
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, Pool::kDefault, second.Put()),
              kErrOutOfVideoMemory);
    // System memory is not charged against the limit, so the same size succeeds while video memory
    // is full.
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, Pool::kSystemMem, second.Put()),
              kOk);
    first.Reset();
    // The system memory texture is still alive here, so a count of 0 also shows that it was never
    // charged.
    EXPECT_EQ(backend_->video_memory_used(), 0u);
}

TEST_F(DeviceTest, PureDeviceCannotReadStates) {
    Ref<Device> pure;
    ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, kCreatePureDevice, &params_, nullptr,
                                   pure.Put()),
              kOk);
    std::uint32_t value = 7;
    EXPECT_EQ(pure->GetRenderState(kRsCullMode, &value), kErrInvalidCall);
    // Only reading is refused; a pure device still takes new states.
    EXPECT_EQ(pure->SetRenderState(kRsCullMode, kCullNone), kOk);
}

TEST_F(DeviceTest, RefusedRenderStateReadFailsWhileTheStateStillSets) {
    backend_->refuse_render_state_read(kRsAlphaRef, true);
    std::uint32_t value = 7;
    EXPECT_EQ(device_->SetRenderState(kRsAlphaRef, 0x40), kOk);
    EXPECT_EQ(device_->GetRenderState(kRsAlphaRef, &value), kErrInvalidCall);
    // A refused read leaves the caller's variable alone, so the 7 put there beforehand survives.
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(device_->GetRenderState(kRsCullMode, &value), kOk) << "other states read";
    backend_->refuse_render_state_read(kRsAlphaRef, false);
    EXPECT_EQ(device_->GetRenderState(kRsAlphaRef, &value), kOk);
    // The value set during the refusal was stored all along and appears once reads are allowed
    // again.
    EXPECT_EQ(value, 0x40u);
}

TEST_F(DeviceTest, CapabilityChecksFollowTheAdapter) {
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, ResourceType::kTexture,
                                      kFmtA8R8G8B8),
              kOk);
    // A reference into the back end's own adapter description. The same d3d_ object must notice
    // the missing format, so its check has to consult this list on each call and not a copy taken
    // earlier.
    auto& formats = backend_->mutable_adapter().texture_formats;
    formats.erase(std::find(formats.begin(), formats.end(), kFmtA8R8G8B8));
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, ResourceType::kTexture,
                                      kFmtA8R8G8B8),
              kErrNotAvailable);
    EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, kDevTypeHal, kFmtX8R8G8B8, kFmtX8R8G8B8, kFmtD24S8),
              kOk);
    Caps caps;
    EXPECT_EQ(d3d_->GetDeviceCaps(0, kDevTypeRef, &caps), kErrNotAvailable);
}

}  // namespace
}  // namespace gpu
