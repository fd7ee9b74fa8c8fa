// The falling strike's weight drawn by the field scene on the OpenGL back
// end off-screen: nothing while it waits collapsed, half way down at a
// quarter second, on the target once it has landed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/wixle_strike.h"
#include "graphics/d3d_application.h"
#include "graphics/field_model.h"
#include "graphics/field_scene.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

constexpr int kSize = 64;

class WixleStrikePixelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        const std::string x = tools::FallingWeightModelX();
        AddFile(CPathTable::Get(path_category::kMesh, "effect\\obj033"),
                std::vector<std::uint8_t>(x.begin(), x.end()));
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        // Looking down +z with a right angle of view: at depth 14 the
        // screen spans -14 to 14, 16/7 pixels a unit.
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        D3D_SetPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
        d3d_app->device->SetRenderState(gpu::kRsLighting, 0);
        d3d_app->device->SetRenderState(gpu::kRsFogEnable, 0);
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        GraphicsTest::TearDown();
    }
    static void Render() {
        UpdateAllModels(nullptr, 0);
        gpu::Device& device = *d3d_app->device;
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        device.BeginScene();
        RenderFieldScene(nullptr, nullptr, nullptr, nullptr);
        device.EndScene();
    }
    static bool Lit(int x, int y) {
        return (graphics_testing::BackBufferPixel(x, y) & 0xFFFFFF) != 0;
    }
};

TEST_F(WixleStrikePixelTest, TheWeightShowsWhereItsFallHasBroughtIt) {
    // The weight, 6 wide and 5 high at model scale 1, falls 25 onto y -8.
    const float target[3] = {0, -8, 14};
    auto* strike = new efEffect::CWixleStrike(target, 7, 1, 0);
    ASSERT_NE(strike->model.fieldMap, nullptr) << "the sample weight loads";
    Render();
    EXPECT_FALSE(Lit(32, 16)) << "collapsed to a point before its first update";
    EXPECT_FALSE(Lit(32, 44));
    UpdateAllEffects(0);
    strike->time = 0.24;
    UpdateAllEffects(0.01);
    Render();
    // Half way: its foot at y 4.5, its middle at y 7 (row 16).
    EXPECT_TRUE(Lit(32, 16)) << "half way down";
    EXPECT_FALSE(Lit(32, 44)) << "not yet on the target";
    strike->time = 0.99;
    UpdateAllEffects(0.01);
    Render();
    // Landed: from y -8 to -3, its middle at y -5.5 (row 45).
    EXPECT_TRUE(Lit(32, 45)) << "on the target";
    EXPECT_FALSE(Lit(32, 16)) << "no longer above it";
    EXPECT_FALSE(Lit(50, 45)) << "x 7.9, beside the weight";
}

}  // namespace
