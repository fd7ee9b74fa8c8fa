// A beam head's trail drawn on the OpenGL back end off-screen: half way
// through its flight the beam trails behind the head for the last 0.3 s
// (its tail) and shows neither ahead of the head nor where the trail
// expired.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/thunder_shots/beam_head.h"
#include "graphics/device/d3d_application.h"
#include "vlib/path_table.h"

namespace {

class BeamHeadPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        // A white beam; the glow and the sparks get clear pictures so that
        // only the trail shows. At depth 10 the screen spans -10 to 10, 3.2
        // pixels a unit.
        AddFile(CPathTable::Get(path_category::kEffectPicture, "beam_00"),
                Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
        for (const char* clear : {"par01", "ball_02"})
            AddFile(CPathTable::Get(path_category::kEffectPicture, clear), Png({0u}, 1, 1));
    }
};

TEST_F(BeamHeadPixelTest, HalfWayTheTrailFollowsTheHead) {
    // Straight from x -8 to x 8 at depth 10 in 1 s, a green (default) head.
    const float start[3] = {-8, 0, 10}, end[3] = {8, 0, 10};
    new efEffect::CBeamHead(start, end, /*size=*/1.2f, /*tail=*/0.3, /*flight=*/1.0, /*kind=*/0,
                            /*startTime=*/0);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 10; ++frame) UpdateAllEffects(0.05);
    gpu::Device& device = *d3d_app->device;
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
    device.BeginScene();
    DrawEffectPass(5, 0xFFFFFFFFu);
    device.EndScene();
    // The head at x 0 (column 32); the trail keeps the points of the last
    // 0.3 s, from x -4.8 on, narrowing with age.
    EXPECT_TRUE(Lit(29, 32)) << "x -1, just behind the head";
    const std::uint32_t behind = Pixel(29, 32);
    EXPECT_GT((behind >> 8) & 0xFF, (behind >> 16) & 0xFF) << "green over red";
    EXPECT_FALSE(Lit(10, 32)) << "x -7, where the trail has expired";
    EXPECT_FALSE(Lit(45, 32)) << "x 4, ahead of the head";
    EXPECT_FALSE(Lit(29, 12)) << "y 6, off the path";
}

}  // namespace
