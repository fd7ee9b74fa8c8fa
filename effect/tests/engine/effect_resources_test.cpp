// Effect textures by bare name or path, the texture format chosen for a
// picture, and the random services' ranges.
#include "effect/engine/effect_resources.h"

#include <gtest/gtest.h>

#include "core/random_engine.h"
#include "graphics/tests/graphics_fixture.h"
#include "vlib/path_table.h"

namespace {

class EffectResourcesTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
    }
};

TEST(ChooseTextureFormat, MapsThePictureFormatByTheBackBuffer) {
    struct Case {
        gpu::Format picture, backBuffer, expected;
    };
    // A 16-bit back buffer leads to 16-bit textures: palette pictures get one bit of alpha,
    // pictures with a full alpha channel four bits, and pictures without alpha R5G6B5. With a
    // 32-bit back buffer or an unknown one, the pictures listed here end up in a 32-bit format.
    const Case cases[] = {
        {gpu::kFmtP8, gpu::kFmtR5G6B5, gpu::kFmtA1R5G5B5},
        {gpu::kFmtA8R8G8B8, gpu::kFmtX8R8G8B8, gpu::kFmtA8R8G8B8},
        {gpu::kFmtA8R8G8B8, gpu::kFmtA8R8G8B8, gpu::kFmtA8R8G8B8},
        {gpu::kFmtP8, gpu::kFmtA8R8G8B8, gpu::kFmtA8R8G8B8},
        {gpu::kFmtA2R10G10B10, gpu::kFmtX8B8G8R8, gpu::kFmtA8R8G8B8},
        {gpu::kFmtX8R8G8B8, gpu::kFmtX1R5G5B5, gpu::kFmtR5G6B5},
        {gpu::kFmtA8B8G8R8, gpu::kFmtX4R4G4B4, gpu::kFmtA4R4G4B4},
        {gpu::kFmtA8P8, gpu::kFmtA1R5G5B5, gpu::kFmtA4R4G4B4},
        {gpu::kFmtR5G6B5, gpu::kFmtA4R4G4B4, gpu::kFmtR5G6B5},  // not in the table: kept
        {gpu::kFmtA8P8, gpu::kFmtUnknown, gpu::kFmtA8R8G8B8},
        {gpu::kFmtX8R8G8B8, gpu::kFmtUnknown, gpu::kFmtX8R8G8B8},
        {gpu::kFmtUnknown, gpu::kFmtR5G6B5, gpu::kFmtUnknown},  // unread: the loader chooses
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTextureFormatFor(c.picture, c.backBuffer), c.expected)
            << "picture " << c.picture << " on " << c.backBuffer;
}

TEST_F(EffectResourcesTest, ChooseTextureFormatReadsThePicturesHead) {
    AddFile("bmp\\effect\\dot.png", Png({0x80FFFFFFu}, 1, 1));
    // The file's head is enough to name a format. A missing file gives the unknown format, not an
    // error, which is the last row of the table above.
    const gpu::Format format = ChooseTextureFormat("bmp\\effect\\dot.png");
    EXPECT_NE(format, gpu::kFmtUnknown);
    EXPECT_EQ(ChooseTextureFormat("bmp\\effect\\missing.png"), gpu::kFmtUnknown);
}

TEST_F(EffectResourcesTest, ABareNameLoadsFromTheEffectPicturesOnceAndIsShared) {
    // The file lies under the effect pictures with its extension, while the calls below pass only
    // the bare name; folder and extension are added by the lookup.
    AddFile("bmp\\effect\\smoke.png", Png({0xFFFFFFFFu, 0xFF000000u}, 2, 1));
    gpu::Ref<D3DTexture> first, second;
    ASSERT_TRUE(GetEffectTexture(first, "smoke"));
    ASSERT_NE(first, nullptr);
    // Only the end of the key is compared, as a base folder may stand in front of it.
    EXPECT_TRUE(first->key.ends_with("bmp\\effect\\smoke.png")) << first->key;
    EXPECT_EQ(TextureReduceDivisor, 1u) << "the reduction is put back after the load";
    ASSERT_TRUE(GetEffectTexture(second, "smoke"));
    EXPECT_EQ(second.Get(), first.Get()) << "the cached texture, not a second load";
    // The two references are `first` and `second`. The cache itself is not counted, so it does not
    // keep a texture alive on its own.
    EXPECT_EQ(first->references, 2);
    gpu::Ref<D3DTexture> none;
    EXPECT_FALSE(GetEffectTexture(none, "no_such_picture"));
    EXPECT_EQ(none, nullptr);
}

// Names that are paths already are looked up as they are.
TEST_F(EffectResourcesTest, PathsAreUsedUnchanged) {
    // One name starts with a backslash and the other has a drive letter; either mark makes it a
    // path.
    for (const char* path : {"\\x", "C:x"}) {
        D3DTexture* named = new D3DTexture;
        // No file stands behind these names. The texture can be found only under its exact name,
        // so adding a folder or an extension would make the lookup fail.
        named->SetName(path);
        gpu::Ref<D3DTexture> held(named);
        gpu::Ref<D3DTexture> found;
        ASSERT_TRUE(GetEffectTexture(found, path)) << path;
        EXPECT_EQ(found.Get(), named) << path;
        // One reference belongs to `held` and the other to `found`.
        EXPECT_EQ(named->references, 2) << path;
    }
}

TEST(EffectRandom, RangesAndDirections) {
    // The generator is global, so its state is copied here and put back at the end; tests that run
    // later then draw the same numbers as without this one. The checks in between do not leave the
    // test when they fail, so the last line is always reached.
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    for (int i = 0; i < 100; ++i) {
        const double unit = RandomUnit();
        EXPECT_GE(unit, 0.0);
        // The upper bound is included, so callers must allow for exactly 1.
        EXPECT_LE(unit, 1.0);
        float d[3];
        RandomDirection(d);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5);
    }
    float up[3];
    // The first angle is a quarter turn in radians, which points straight up the y axis. As a
    // float it is slightly off the true value, hence the tolerance.
    DirectionFromAngles(1.5707964f, 0, up);
    EXPECT_NEAR(up[1], 1, 1e-6);
    EXPECT_NEAR(up[0], 0, 1e-6);
    vessik::core::global_random_state() = saved;
}

}  // namespace
