// An effect model and a bolt drawn on the OpenGL back end off-screen: each
// shows where the camera projects it and nowhere else, and meshes that an
// effect pass gathers into one draw show as they do drawn one by one.
#include <gtest/gtest.h>

#include <array>
#include <vector>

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

TEST_F(EffectModelPixelTest, MeshesGatheredInAPassShowAsEachDrawnAlone) {
    // Three overlapping meshes, turned, scaled and coloured apart, drawn over
    // one another without blending: the last drawn shows where they meet.
    struct Placed {
        std::array<float, 3> position, scale;
        float angle;
        std::uint32_t top, bottom;
    };
    const Placed placed[] = {{{-2, -1, 12}, {4, 5, 2}, 0.3f, 0xFFFF0000, 0xFF00FF00},
                             {{1, -2, 11}, {3, 6, 3}, -0.7f, 0xFF0000FF, 0xFFFFFF00},
                             {{0, 0, 13}, {5, 2, 5}, 1.9f, 0xFF00FFFF, 0xFFFF00FF}};
    std::vector<CEffectModel*> models;
    for (const Placed& p : placed) {
        SEffectModelParam param;
        param.position = p.position;
        param.scale = p.scale;
        param.angle = p.angle;
        param.topColour = p.top;
        param.bottomColour = p.bottom;
        param.uvRect = {0, 0, 1, 1};
        auto* model = new CEffectModel(10, param, kLayer);
        ASSERT_TRUE(model->mesh.CreateCylinder(12, 1, 0.5f));
        model->axis = {0.3f, 1, 0.2f};
        model->zEnable = 0;
        models.push_back(model);
    }
    UpdateAndDrawLayer();
    std::vector<std::uint32_t> gathered;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) gathered.push_back(Pixel(x, y));

    d3d_app->device->Clear(0, nullptr, gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    d3d_app->device->BeginScene();
    for (CEffectModel* model : models) model->Draw();
    d3d_app->device->EndScene();
    int differing = 0, lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t alone = Pixel(x, y);
            differing += alone != gathered[std::size_t(y * kSize + x)] ? 1 : 0;
            lit += alone != 0 ? 1 : 0;
        }
    EXPECT_GT(lit, kSize * kSize / 16);
    EXPECT_EQ(differing, 0);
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
