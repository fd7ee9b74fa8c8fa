// The falling stone drawn by the field scene on the OpenGL back end
// off-screen: the sample rock shows where its fall has brought it, and no
// longer where it started.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_model.h"
#include "graphics/field/field_scene.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

class CatasStonePixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        const std::string x = tools::StoneModelX(0);
        AddFile(CPathTable::Get(path_category::kMesh, "effect\\space_stone01"),
                std::vector<std::uint8_t>(x.begin(), x.end()));
        // At depth 12 the screen spans -12 to 12, 8/3 pixels a unit.
        DrawModelsUnlit();
    }
    static void Render() { RenderFieldModels(); }
};

TEST_F(CatasStonePixelTest, TheStoneShowsWhereItsFallHasBroughtIt) {
    // From y 10 down 24 over 2 s: a quarter of the fall at 1 s, y 4.
    const float scale[3] = {2, 2, 2}, start[3] = {-5, 10, 12};
    auto* stone = new efEffect::CCatasStone("effect\\space_stone01", scale, start, -24, 3, 2.0);
    ASSERT_NE(stone->model.fieldMap, nullptr) << "the sample rock loads";
    Render();
    // x -5 at column 32 - 13.3, y 10 at row 32 - 26.7.
    EXPECT_TRUE(Lit(19, 5)) << "on its start before the first update";
    UpdateAllEffects(0);
    UpdateAllEffects(1.0);
    Render();
    EXPECT_TRUE(Lit(19, 21)) << "y 4 at row 21";
    EXPECT_FALSE(Lit(19, 5)) << "no longer at its start";
    EXPECT_FALSE(Lit(45, 21)) << "x 5, where it never was";
}

}  // namespace
