// An effect model and a bolt drawn on the OpenGL back end off-screen: each
// shows where the camera projects it and nowhere else.
#include <gtest/gtest.h>

#include "effect/tests/effect_pixel_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"

namespace {

class EffectModelPixelTest : public effect_testing::EffectPixelTest {};

TEST_F(EffectModelPixelTest, CylinderShowsWhereItStandsAndNowhereElse) {
    SEffectModelParam param;
    param.position = {-5, -3, 12};
    param.scale = {2, 6, 2};  // x from -7 to -3, y from -3 to 3
    param.topColour = param.bottomColour = 0xFFFF0000;
    param.uvRect = {0, 0, 1, 1};
    auto* model = new CEffectModel(10, param, kLayer);
    ASSERT_TRUE(model->mesh.CreateCylinder(16, 1, 1));
    model->zEnable = 0;
    UpdateAndDrawLayer();
    EXPECT_EQ(Pixel(17, 32), 0xFF0000u);  // x = -5 at depth 10 to 14
    EXPECT_EQ(Pixel(48, 32), 0x000000u);
    EXPECT_EQ(Pixel(17, 4), 0x000000u);
}

TEST_F(EffectModelPixelTest, BoltShowsAlongItsPath) {
    const float start[3] = {-8, 5, 10}, through[3] = {0, 5, 10}, end[3] = {8, 5, 10};
    auto* bolt = new CLightningVolt(start, through, end, 0.5f, 1e-4f, 8, 10.0);
    bolt->colour = 0xFFFFFFFF;
    bolt->zEnable = 0;
    bolt->Unregister();
    UpdateEffectCamera();
    d3d_app->device->BeginScene();
    EXPECT_TRUE(bolt->Draw());
    d3d_app->device->EndScene();
    EXPECT_NE(Pixel(32, 16), 0x000000u);  // y = 5 at depth 10
    EXPECT_NE(Pixel(16, 16), 0x000000u);
    EXPECT_EQ(Pixel(32, 40), 0x000000u);
    delete bolt;
}

}  // namespace
