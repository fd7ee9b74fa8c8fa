// The falling strike's weight drawn by the field scene on the OpenGL back
// end off-screen: nothing while it waits collapsed, half way down at a
// quarter second, on the target once it has landed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/hits/wixle_strike.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

class WixleStrikePixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        const std::string x = tools::FallingWeightModelX();
        AddFile(CPathTable::Get(path_category::kMesh, "effect\\obj033"),
                std::vector<std::uint8_t>(x.begin(), x.end()));
        // At depth 14 the screen spans -14 to 14, 16/7 pixels a unit.
        DrawModelsUnlit();
    }
    static void Render() { RenderFieldModels(); }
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
