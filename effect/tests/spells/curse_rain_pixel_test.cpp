// The curse rain drawn on the OpenGL back end off-screen, over a grey
// picture: each black streak lies along its slant, and the rain darkens the
// picture while its drops fall and leaves it grey once the last has landed.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "effect/engine/effect_pass.h"
#include "effect/spells/curse_rain.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"
#include "vlib/path_table.h"

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::int32_t kDropLayer = 2;

class CurseRainPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        // A white streak picture, so the streaks show in their own black;
        // the rings, droplets and swirl tubes get clear pictures so that
        // only the streaks darken the grey.
        AddFile(CPathTable::Get(path_category::kEffectPicture, "hit2"),
                Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
        for (const char* clear : {"wind_00", "ball_03", "effect01"})
            AddFile(CPathTable::Get(path_category::kEffectPicture, clear), Png({0u}, 1, 1));
    }
    // Clears to grey and draws the drops' layer blended. A streak turns its
    // face to the eye, and seen from there its quad winds counter-clockwise:
    // it is drawn with culling off, as the program's frame sets the device
    // before it draws anything (under the device's default culling nothing
    // of it would show).
    static void DrawDropsOverGrey() {
        gpu::Device& device = *d3d_app->device;
        device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        device.SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, kGrey, 1, 0);
        device.BeginScene();
        DrawEffectPass(kDropLayer, 0xFFFFFFFFu);
        device.EndScene();
    }
    // Pixels in [x0, x1) x [y0, y1) clearly darker than the grey.
    static int DarkIn(int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dark += ((Pixel(x, y) >> 8) & 0xFF) < 0x60 ? 1 : 0;
        return dark;
    }
};

TEST_F(CurseRainPixelTest, AStreakLiesAlongItsSlantHalfWayDown) {
    // One drop at depth 10 with size factor 10. Half way through its 0.75 s
    // fall the streak reaches at least 3.2 units each way from its point
    // along -(cos slant, sin slant, 0). At 3.2 pixels a unit, 3 units along
    // (±0.31, 0.95) from the point lie at columns 35 or 29 on row 23, and
    // the other way at columns 29 or 35 on row 41.
    struct Case {
        const char* name;
        double slant;
        int upperColumn;  // where the streak crosses row 23
        int lowerColumn;  // and row 41
    };
    const Case cases[] = {
        {"1.4 pi: leaning right as it rises", 1.4, 35, 29},
        {"1.6 pi: leaning left as it rises", 1.6, 29, 35},
    };
    const float point[3] = {0, 0, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        SpawnCurseDrop(point, 10, static_cast<float>(c.slant * std::numbers::pi), 0.75, 0);
        UpdateAllEffects(0);
        for (int frame = 0; frame < 5; ++frame) UpdateAllEffects(0.075);
        DrawDropsOverGrey();
        const int upperOther = 64 - c.upperColumn, lowerOther = 64 - c.lowerColumn;
        EXPECT_GT(DarkIn(c.upperColumn - 1, 22, c.upperColumn + 2, 25), 0) << "above the point";
        EXPECT_GT(DarkIn(c.lowerColumn - 1, 40, c.lowerColumn + 2, 43), 0) << "below the point";
        EXPECT_EQ(DarkIn(upperOther - 1, 22, upperOther + 2, 25), 0) << "not the other slant";
        EXPECT_EQ(DarkIn(lowerOther - 1, 40, lowerOther + 2, 43), 0) << "not the other slant";
        EXPECT_EQ(DarkIn(0, 0, 20, kSize), 0) << "nothing far left of the streak";
        EXPECT_EQ(DarkIn(44, 0, kSize, kSize), 0) << "nothing far right of the streak";
    }
}

TEST_F(CurseRainPixelTest, TheRainDarkensThePictureUntilItsLastDropHasLanded) {
    // The rain's disc of radius 22 lies 4 below the eye around depth 30.
    // After a second at 60 frames a second some 350 drops have fallen and
    // those of the last 0.75 s still show their streaks; the 700th drop
    // comes at 2 s and lands 0.75 s later.
    const float centre[3] = {0, -4, 30};
    SpawnCurseRain(centre, 1);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 60; ++frame) UpdateAllEffects(1.0 / 60);
    DrawDropsOverGrey();
    EXPECT_GT(DarkIn(0, 0, kSize, kSize), 200) << "streaks over the disc at 1 s";
    for (int frame = 0; frame < 110; ++frame) UpdateAllEffects(1.0 / 60);
    DrawDropsOverGrey();
    EXPECT_EQ(DarkIn(0, 0, kSize, kSize), 0) << "every streak landed by 2.85 s";
}

}  // namespace
