// The alpha bounds of loaded pictures: the part of texture space where a
// bilinear sample can read a texel whose alpha is not 0, at every level a
// sampler may read, widened across an edge the texture wraps over; and the
// loads and writes that make them known or unknown.
#include "graphics/device/texture_alpha_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/resource.h"

namespace {

constexpr float kAll = INFINITY;

// A picture of `width` x `height` texels, clear but for the opaque
// rectangle of texel columns left..right and rows top..bottom (inclusive).
struct Spot {
    std::uint32_t width, height;
    std::uint32_t left, top, right, bottom;
};

class TextureAlphaBoundsTest : public graphics_testing::GraphicsTest {
protected:
    static std::vector<std::uint32_t> Pixels(const Spot& spot) {
        std::vector<std::uint32_t> argb(std::size_t{spot.width} * spot.height, 0x00FFFFFFu);
        for (std::uint32_t y = spot.top; y <= spot.bottom; ++y)
            for (std::uint32_t x = spot.left; x <= spot.right; ++x)
                argb[std::size_t{y} * spot.width + x] = 0x80FFFFFFu;
        return argb;
    }
    // Loaded from a picture file, as the effects load theirs.
    static gpu::Ref<D3DTexture> Loaded(const Spot& spot) {
        const std::vector<std::uint8_t> png = Png(Pixels(spot), spot.width, spot.height);
        gpu::Ref<D3DTexture> texture(new D3DTexture);
        EXPECT_EQ(texture->CreateFromMemory(png.data(), std::uint32_t(png.size()), 0,
                                            gpu::kFmtA8R8G8B8, gpu::Pool::kManaged, "spot"),
                  gpu::kOk);
        return texture;
    }
};

TEST_F(TextureAlphaBoundsTest, BoundsReachATexelBeyondTheOpaqueTexelsUnlessTheyTouchAnEdge) {
    struct Case {
        const char* name;
        Spot spot;
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {"a spot in the middle", {16, 8, 4, 2, 11, 5}, 3 / 16.f, 1 / 8.f, 13 / 16.f, 7 / 8.f},
        {"one texel", {16, 16, 7, 9, 7, 9}, 6 / 16.f, 8 / 16.f, 9 / 16.f, 11 / 16.f},
        // The left column wraps onto the right edge: all of u may read it.
        {"touching the left edge", {16, 16, 0, 4, 3, 5}, -kAll, 3 / 16.f, kAll, 7 / 16.f},
        {"touching the bottom edge", {16, 16, 4, 12, 5, 15}, 3 / 16.f, -kAll, 7 / 16.f, kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gpu::Ref<D3DTexture> texture = Loaded(c.spot);
        const TextureAlphaBounds* bounds = AlphaBoundsOf(*texture, /*mipmapped=*/false);
        ASSERT_NE(bounds, nullptr);
        EXPECT_TRUE(bounds->any);
        EXPECT_FLOAT_EQ(bounds->u0, c.u0);
        EXPECT_FLOAT_EQ(bounds->v0, c.v0);
        EXPECT_FLOAT_EQ(bounds->u1, c.u1);
        EXPECT_FLOAT_EQ(bounds->v1, c.v1);
    }
}

TEST_F(TextureAlphaBoundsTest, AWhollyClearPictureHasNoBounds) {
    const std::vector<std::uint8_t> png = Png(std::vector<std::uint32_t>(64, 0x00FFFFFFu), 8, 8);
    gpu::Ref<D3DTexture> texture(new D3DTexture);
    ASSERT_EQ(texture->CreateFromMemory(png.data(), std::uint32_t(png.size()), 0, gpu::kFmtA8R8G8B8,
                                        gpu::Pool::kManaged, "clear"),
              gpu::kOk);
    const TextureAlphaBounds* bounds = AlphaBoundsOf(*texture, /*mipmapped=*/false);
    ASSERT_NE(bounds, nullptr);
    EXPECT_FALSE(bounds->any);
}

TEST_F(TextureAlphaBoundsTest, MipmappedSamplesReachAsFarAsTheCoarsestLevelReads) {
    // Level 1 of a 16 x 16 texture is 8 x 8: its texels are two wide, and
    // the last levels of a full chain reach the edges.
    gpu::Ref<gpu::Texture> texture;
    ASSERT_EQ(d3d_app->device->CreateTexture(16, 16, 2, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged,
                                             texture.Put(), nullptr),
              gpu::kOk);
    const auto fill = [&](std::uint32_t level, std::uint32_t first, std::uint32_t last) {
        gpu::Surface* surface = texture->level(level);
        gpu::SurfacePixels& pixels = surface->pixels();
        std::fill(pixels.begin(), pixels.end(), 0);
        for (std::uint32_t y = first; y <= last; ++y)
            for (std::uint32_t x = first; x <= last; ++x)
                pixels[std::size_t(surface->pitch()) * y + 4 * x + 3] = 0xFF;
    };
    fill(/*level=*/0, /*first=*/6, /*last=*/9);
    fill(/*level=*/1, /*first=*/2, /*last=*/5);
    const TextureAlphaBounds first = ScanTextureAlphaBounds(*texture, 1);
    EXPECT_FLOAT_EQ(first.u0, 5 / 16.f);
    EXPECT_FLOAT_EQ(first.u1, 11 / 16.f);
    const TextureAlphaBounds both = ScanTextureAlphaBounds(*texture, 2);
    EXPECT_FLOAT_EQ(both.u0, 1 / 8.f);
    EXPECT_FLOAT_EQ(both.v1, 7 / 8.f);
    // Drawn into on the device, the pixels are not known.
    texture->level(0)->gpu_dirty = true;
    const TextureAlphaBounds drawn = ScanTextureAlphaBounds(*texture, 1);
    EXPECT_TRUE(drawn.any);
    EXPECT_EQ(drawn.u0, -kAll);
    EXPECT_EQ(drawn.u1, kAll);
    texture->level(0)->gpu_dirty = false;
}

TEST_F(TextureAlphaBoundsTest, BoundsAreKnownOnlyForAPictureNotWrittenSince) {
    const Spot spot{16, 16, 4, 4, 11, 11};
    const gpu::Ref<D3DTexture> made(new D3DTexture);
    ASSERT_EQ(made->Create(16, 16, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged), gpu::kOk);
    EXPECT_EQ(AlphaBoundsOf(*made, false), nullptr) << "made empty, not loaded";

    const gpu::Ref<D3DTexture> filled = Loaded(spot);
    ASSERT_NE(AlphaBoundsOf(*filled, false), nullptr);
    ASSERT_EQ(filled->ColorFill(nullptr, 0xFFFFFFFFu), gpu::kOk);
    EXPECT_EQ(AlphaBoundsOf(*filled, false), nullptr) << "filled since";

    const gpu::Ref<D3DTexture> loaded_over = Loaded(spot);
    ASSERT_NE(AlphaBoundsOf(*loaded_over, false), nullptr);
    const std::vector<std::uint8_t> png = Png(std::vector<std::uint32_t>(4, 0xFFFFFFFFu), 2, 2);
    const gpu::Rect corner{0, 0, 2, 2};
    loaded_over->Load(png.data(), std::uint32_t(png.size()), &corner);
    EXPECT_EQ(AlphaBoundsOf(*loaded_over, false), nullptr) << "a picture loaded into a part";
}

}  // namespace
