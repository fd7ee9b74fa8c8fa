// An arrow's beam drawn on the OpenGL back end off-screen: half way through
// the flight it trails behind the projected flight point for its last
// 0.2 s, and shows neither ahead of the arrow nor where the trail expired.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/thunder_shots/arrow.h"
#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "vlib/path_table.h"

namespace {

class ArrowPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        // A white beam; the head glows get clear pictures so that only the
        // beam itself shows. At depth 10 the screen spans -10 to 10, 3.2
        // pixels a unit.
        AddFile(CPathTable::Get(path_category::kEffectPicture, "beam_00"),
                Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
        for (const char* glow : {"shine_00", "ball_02"})
            AddFile(CPathTable::Get(path_category::kEffectPicture, glow), Png({0u}, 1, 1));
    }
};

TEST_F(ArrowPixelTest, HalfWayTheBeamTrailsBehindTheFlightPoint) {
    // Blue (no model), straight from x -8 to x 8 at depth 10 in 1 s.
    const float start[3] = {-8, 0, 10}, apex[3] = {0, 0, 10}, target[3] = {8, 0, 10};
    new efEffect::CArrow(start, apex, target, 1, /*beamWidth=*/2, /*trailWidth=*/0, /*charge=*/0,
                         /*impactLevel=*/0, /*blue=*/1, 1.0);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 10; ++frame) UpdateAllEffects(0.05);
    gpu::Device& device = *d3d_app->device;
    // Blended by alpha, as the field's effect passes draw.
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
    device.BeginScene();
    DrawEffectPass(5, 0xFFFFFFFFu);
    device.EndScene();
    // The flight point at x 0 (column 32); the beam keeps the points of
    // the last 0.2 s, from x -3.2 on, narrowing with age.
    EXPECT_TRUE(Lit(30, 32)) << "x -0.6, just behind the flight point";
    EXPECT_FALSE(Lit(13, 32)) << "x -6, where the trail has expired";
    EXPECT_FALSE(Lit(45, 32)) << "x 4, ahead of the arrow";
    EXPECT_FALSE(Lit(30, 12)) << "y 6, off the path";
}

}  // namespace
