// The falling stone: it ends at once without its model, stands unscaled on
// its start until its first update, then falls with growing speed while it
// turns, and is gone at the end of its life.
#include "effect/ice_wind_stone/catas_stone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "graphics/field/field_model.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCatasStone;

constexpr float kScale[3] = {2, 3, 4};
constexpr float kStart[3] = {1, 20, 10};

bool Alive(const CCatasStone* stone) {
    for (const CEffect* effect : g_effects)
        if (effect == stone) return true;
    return false;
}

class CatasStoneTest : public effect_testing::PinnedEffectTest {
protected:
    CatasStoneTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({1, 5, 9, 2})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        CPathTable::Init(L"");
        const std::string x = tools::CrateModelX();
        AddFile("mesh\\stone.x", std::vector<std::uint8_t>(x.begin(), x.end()));
    }
};

TEST_F(CatasStoneTest, AStoneWithoutItsModelEndsAtItsFirstUpdate) {
    auto* stone = new CCatasStone("no_such_stone", kScale, kStart, -20, 3, 2.0);
    EXPECT_EQ(stone->model.fieldMap, nullptr);
    UpdateAllEffects(0);
    EXPECT_FALSE(Alive(stone));
}

TEST_F(CatasStoneTest, AStoneFallsWithGrowingSpeedWhileItTurnsThenIsGone) {
    auto* stone = new CCatasStone("stone", kScale, kStart, -20, 3, 2.0);
    ASSERT_NE(stone->model.fieldMap, nullptr);
    const gpu::Matrix& world = stone->model.fieldMap->model->world;
    // Unscaled and unturned on the start until the first update.
    EXPECT_FLOAT_EQ(world.m[0][0], 1);
    EXPECT_FLOAT_EQ(world.m[1][1], 1);
    EXPECT_FLOAT_EQ(world.m[3][0], kStart[0]);
    EXPECT_FLOAT_EQ(world.m[3][1], kStart[1]);
    EXPECT_FLOAT_EQ(world.m[3][2], kStart[2]);
    UpdateAllEffects(0);
    UpdateAllEffects(1.0);  // half the life: a quarter of the fall
    ASSERT_TRUE(Alive(stone));
    EXPECT_NEAR(stone->current[1], 20 - 5, 1e-4);
    EXPECT_NEAR(stone->yaw, stone->startYaw + 1.5f, 1e-5);
    EXPECT_NEAR(world.m[3][1], 15, 1e-4);
    EXPECT_NEAR(world.m[1][1], 3, 1e-4);  // y scale, the turn is about y
    const float c = std::cos(stone->yaw);
    EXPECT_NEAR(world.m[0][0], 2 * c, 1e-4);
    UpdateAllEffects(0.999);
    EXPECT_TRUE(Alive(stone));
    UpdateAllEffects(0.002);
    EXPECT_FALSE(Alive(stone));
}

}  // namespace
