// Two combo bursts at one point, a light one on layer 5 and a dark one on
// layer 2, seen from above and drawn off-screen by their passes: the dark
// one belongs to the earlier pass, so the frame lays the light burst over
// it.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/hits/combo_burst.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class ComboBurstPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        if (IsSkipped()) return;
        // Seen from 10 above: the bursts' rings lie on the floor round the
        // point, under the screen's centre.
        D3D_SetView({0, 10, 10}, {0, 0, 10}, {0, 0, 1});
        const float at[3] = {0, 0, 10};
        new efEffect::CCombo(at, 2, 0x64c85050, 0x78c83232, 0, 5);
        new efEffect::CCombo(at, 2, 0x64000000, 0x78000000, 1, 2);
        UpdateAllEffects(0);     // the flash rings
        UpdateAllEffects(0.05);  // into their fade-in
    }
    // The centre after drawing the passes in order on a grey screen.
    static std::uint32_t CentreAfter(std::initializer_list<std::int32_t> passes) {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF808080u,
                               1.0f, 0);
        d3d_app->device->BeginScene();
        for (const std::int32_t pass : passes) DrawEffectPass(pass, 0xFFFFFFFFu);
        d3d_app->device->EndScene();
        return Pixel(32, 32);
    }
    static int Red(std::uint32_t rgb) { return int(rgb >> 16 & 0xff); }
    static int Green(std::uint32_t rgb) { return int(rgb >> 8 & 0xff); }
};

TEST_F(ComboBurstPixelTest, TheDarkBurstDrawsInTheEarlierPass) {
    const std::uint32_t dark = CentreAfter({2});
    EXPECT_LT(Red(dark), 0x80) << "pass 2 darkens the grey";
    EXPECT_EQ(Red(dark), Green(dark)) << "and adds no colour";
    const std::uint32_t light = CentreAfter({5});
    EXPECT_GT(Red(light), Green(light) + 16) << "pass 5 draws the red burst alone";
    const std::uint32_t frame = CentreAfter({2, 5});
    EXPECT_GT(Red(frame), Green(frame) + 16) << "the light burst lies on top";
    const std::uint32_t reversed = CentreAfter({5, 2});
    EXPECT_NE(reversed, frame) << "the order of the passes shows";
}

}  // namespace
