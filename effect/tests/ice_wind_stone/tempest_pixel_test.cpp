// The tempest's tornado drawn by the field scene on the OpenGL back end
// off-screen: invisible for its first 0.8 s, then fading in from its top
// down while its foot stays clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/ice_wind_stone/tempest.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

class TempestPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        const std::string x = tools::TornadoModelX();
        AddFile("mesh\\effect\\eftest_tornad.x", std::vector<std::uint8_t>(x.begin(), x.end()));
        DrawModelsUnlit();
    }
    // Pixels of the rows [y0, y1) in the middle columns 28 to 35 that are lit.
    static int LitRows(int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 28; x < 36; ++x) lit += Lit(x, y) ? 1 : 0;
        return lit;
    }
};

TEST_F(TempestPixelTest, TheTornadoIsInvisibleAtFirstAndFadesInFromItsTop) {
    // At scale 0.4 the funnel stands 20 high and 10 wide at its top, its foot
    // at y -10 and depth 30, where the screen spans -30 to 30: its top rows
    // are 21 to 24, its lower half rows 32 to 42.
    const float foot[3] = {0, -10, 30};
    auto* tempest = new efEffect::CTempest(foot, 0.4f);
    ASSERT_TRUE(tempest->mesh.fieldMap) << "the sample tornado loads";
    UpdateAllEffects(0);
    UpdateAllEffects(0.4);
    RenderFieldModels();
    EXPECT_EQ(LitRows(0, kSize), 0) << "nothing of it shows at 0.4 s";

    // At 1.45 s (0.65 s into its fade) the top has alpha 0.975, the middle
    // none: the top shows, the lower half not.
    UpdateAllEffects(1.05);
    ASSERT_NEAR(tempest->time, 1.45, 1e-9);
    RenderFieldModels();
    EXPECT_GT(LitRows(21, 25), 8) << "its top";
    EXPECT_EQ(LitRows(32, 43), 0) << "its lower half";
}

}  // namespace
