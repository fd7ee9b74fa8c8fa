// The bursting rock drawn by itself on the OpenGL back end off-screen: below
// the floor at first, risen where its placement puts it, half faded half way
// through its fade, and gone at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/ice_wind_stone/crush.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

class CrushPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        const std::string x = tools::CrushBreakModelX();
        AddFile("mesh\\obj\\crush_break.x", std::vector<std::uint8_t>(x.begin(), x.end()));
        // At depth 12 the screen spans -12 to 12, 8/3 pixels a unit.
        DrawModelsUnlit();
    }
    static bool Render(efEffect::CCrush& rock) {
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        device.BeginScene();
        const bool result = rock.Draw();
        device.EndScene();
        return result;
    }
    // The dimmest and the brightest green byte of the lit pixels (0, 0 when
    // none is lit).
    static std::pair<std::uint32_t, std::uint32_t> LitRange() {
        std::uint32_t least = 255, most = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const std::uint32_t g = (Pixel(x, y) >> 8) & 0xFF;
                if (g == 0) continue;
                least = std::min(least, g);
                most = std::max(most, g);
            }
        }
        return most == 0 ? std::pair<std::uint32_t, std::uint32_t>{0, 0}
                         : std::pair<std::uint32_t, std::uint32_t>{least, most};
    }
};

TEST_F(CrushPixelTest, TheRockRisesShowsAndFadesAway) {
    // At (-5, -3, 12), scale (2, 4, 2), unturned: at rest its foot is at
    // y -5.4 and its top near -0.6; a chunk spans x -4.9 to -2.7.
    const float foot[3] = {-5, -2, 12};
    efEffect::CCrush* rock = efEffect::SpawnCrushRock(foot, 1);
    ASSERT_NE(rock->mesh, nullptr) << "the sample rock loads";
    rock->spin = 0;
    // x -3.8 at column 22, y -3 at row 40.
    const auto lit = [] { return (graphics_testing::BackBufferPixel(22, 40) >> 8 & 0xFF) > 0xF0; };
    UpdateAllEffects(0);
    ASSERT_TRUE(Render(*rock));
    EXPECT_FALSE(lit()) << "still below the floor";
    UpdateAllEffects(0.5);
    ASSERT_TRUE(Render(*rock));
    EXPECT_TRUE(lit()) << "risen";
    // 2.2 s: half way through the fade, blended over black without depth
    // writes: one face gives half the white, faces behind it add to it.
    UpdateAllEffects(1.7);
    ASSERT_TRUE(Render(*rock));
    const auto [least, most] = LitRange();
    EXPECT_NEAR(least, 127, 2);
    EXPECT_LT(most, 250u);
    UpdateAllEffects(0.3);
    EXPECT_FALSE(Render(*rock));
    EXPECT_EQ(LitRange().second, 0u) << "gone";
}

}  // namespace
