// The circle trap (effect 710) seen from straight above on the OpenGL back
// end off-screen: its shadow disc lies on the floor as a square patch round
// the point, not as a quad standing edge-on to the eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class TrapMarkersPixelTest : public effect_testing::EffectPixelTest {};

// Darkest of a pixel's red, green and blue.
std::uint32_t Darkest(std::uint32_t argb) {
    return std::min({argb >> 16 & 0xff, argb >> 8 & 0xff, argb & 0xff});
}

TEST_F(TrapMarkersPixelTest, EffectSevenTenSeenFromAboveLaysItsShadowDiscOnTheFloor) {
    // The eye 20 above the point, looking down with +z up the screen: on the
    // floor the screen spans -20 to 20, 1.6 pixels a unit. At size 4 the
    // shadow (untextured here, so a black square) reaches 4.8 round the
    // point: pixel rows and columns 25 to 39.
    D3D_SetView({0, 20, 0}, {0, 0, 0}, {0, 0, 1});
    const float point[3] = {0, 0, 0};
    const std::unique_ptr<CEffect> trap(StartEffect(710, point, 4.0f));
    ASSERT_NE(trap, nullptr) << "the trap is handed back";
    UpdateAllEffects(0);

    // Over a grey floor, the shadow layer alone (the glow and the sparks are
    // on others).
    constexpr std::int32_t kShadowLayer = 2;
    d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF808080u, 1.0f,
                           0);
    d3d_app->device->BeginScene();
    DrawEffectPass(kShadowLayer, 0xFFFFFFFFu);
    d3d_app->device->EndScene();

    struct Place {
        int x, y;
        bool shaded;
        const char* where;
    };
    for (const Place& p :
         {Place{32, 28, true, "3 beyond the point"}, Place{32, 36, true, "3 short of it"},
          Place{28, 28, true, "a corner of the disc"}, Place{36, 36, true, "the opposite corner"},
          Place{32, 45, false, "8 short of the point, off the disc"},
          Place{5, 5, false, "far aside"}}) {
        const std::uint32_t shown = Darkest(Pixel(p.x, p.y));
        if (p.shaded)
            EXPECT_LT(shown, 110u) << p.where << std::hex << " " << Pixel(p.x, p.y);
        else
            EXPECT_GE(shown, 120u) << p.where << std::hex << " " << Pixel(p.x, p.y);
    }
}

}  // namespace
