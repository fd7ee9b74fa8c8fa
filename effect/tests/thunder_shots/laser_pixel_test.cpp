// A laser's beam drawn on the OpenGL back end off-screen: once open it
// shows from the muzzle along the firing angle, and neither behind the
// muzzle, past its end nor off its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/thunder_shots/laser.h"
#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "vlib/path_table.h"

namespace {

class LaserPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        // A white beam; the muzzle rings and tubes get clear pictures so
        // that only the beam shows. At depth 10 the screen spans -10 to 10,
        // 3.2 pixels a unit.
        AddFile(CPathTable::Get(path_category::kEffectPicture, "beam_02"),
                Png(std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
        for (const char* clear : {"circle_02", "effect09"})
            AddFile(CPathTable::Get(path_category::kEffectPicture, clear), Png({0u}, 1, 1));
    }
};

TEST_F(LaserPixelTest, TheOpenBeamRunsFromTheMuzzleAlongItsAngle) {
    // A quarter turn fires along +x: from x -4 over twice the length 3, to
    // x 2, at y -2 and half a unit thick either side.
    const float muzzle[3] = {-4, -2, 10};
    new efEffect::CLaser(muzzle, 1.5707964f, 3, 1, 2.0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.5);
    gpu::Device& device = *d3d_app->device;
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
    // The beam turns its face to this camera; seen from there its quad
    // winds counter-clockwise, so it is drawn with culling off, as the
    // program's frame sets the device before it draws anything.
    UpdateEffectCamera();
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    device.BeginScene();
    DrawEffectPass(5, 0xFFFFFFFFu);
    device.EndScene();
    // Row 32 + 2 x 3.2 = 38.
    EXPECT_TRUE(Lit(29, 38)) << "x -1, on the beam";
    EXPECT_TRUE(Lit(20, 38)) << "x -3.7, just past the muzzle";
    EXPECT_FALSE(Lit(10, 38)) << "x -7, behind the muzzle";
    EXPECT_FALSE(Lit(48, 38)) << "x 5, past its end";
    EXPECT_FALSE(Lit(29, 22)) << "y 3, off its line";
}

}  // namespace
