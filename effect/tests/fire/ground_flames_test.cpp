// Ground flames: columns lit one per 0.1 s along x, their carriers' ages,
// the row's end, the strong row's sounds, and the flame's smoke clock.
#include "effect/fire/ground_flames.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CFlame;
using efEffect::CGroundFlame;
using effect_testing::Particles;

constexpr float kAt[3] = {4, 0, 10};

std::unique_ptr<CGroundFlame> Row(float value, float angle, float scale, bool strong) {
    EffectRequest request;
    request.position = {kAt[0], kAt[1], kAt[2]};
    request.angles = {angle, 0, 0};
    request.scale = scale;
    request.value = std::bit_cast<std::uint32_t>(value);
    return std::unique_ptr<CGroundFlame>(CreateGroundFlame(request, 0xc8c85032, strong));
}

// As its taker does: the row's time, then the list's flames, then the row.
bool Advance(CGroundFlame& row, double dt) {
    row.time += dt;
    UpdateAllEffects(dt);
    return row.Update(dt);
}

int Flames() {
    int count = 0;
    for (CEffect* effect : g_effects) count += dynamic_cast<CFlame*>(effect) != nullptr;
    return count;
}

class GroundFlamesTest : public effect_testing::PinnedEffectTest {
protected:
    GroundFlamesTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
};

TEST_F(GroundFlamesTest, ColumnsLightEveryTenthOfASecondAlongTheValuesDirection) {
    for (const float value : {3.0f, -3.0f}) {
        SCOPED_TRACE(value);
        reset_effect_list_for_testing();
        auto row = Row(value, 1, 2, false);
        EXPECT_EQ(row->count, 3u);
        struct Step {
            double dt;
            std::uint32_t lit;
        };
        // The row's time becomes 0.099, 0.101, 0.201, 0.301.
        for (const Step& s : {Step{0.099, 0}, Step{0.002, 1}, Step{0.1, 2}, Step{0.1, 3}}) {
            EXPECT_TRUE(Advance(*row, s.dt));
            EXPECT_EQ(row->lit, s.lit);
            // Lit 0.001 s after its tick, as old as if lit on time 0.1 s ago.
            if (s.lit > 0) {
                EXPECT_NEAR(row->columns.back()->time, 0.101, 1e-9);
            }
        }
        ASSERT_EQ(row->columns.size(), 3u);
        const float sign = value < 0 ? -1.0f : 1.0f;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(row->columns[c]->param.position[0], kAt[0] + sign * 3.0f * float(c), 1e-5);
        EXPECT_TRUE(Advance(*row, 0.698));   // 0.999
        EXPECT_FALSE(Advance(*row, 0.002));  // 1.001: the last column's life ran out
    }
}

TEST_F(GroundFlamesTest, ALongFirstFrameLightsTheDueColumnsAtTheirOwnAges) {
    auto row = Row(3, 1, 2, false);
    Advance(*row, 0.25);
    ASSERT_EQ(row->lit, 2u);
    EXPECT_NEAR(row->columns[0]->time, 0.25, 1e-9);
    EXPECT_NEAR(row->columns[1]->time, 0.15, 1e-9);
}

TEST_F(GroundFlamesTest, AValueBelowOneLightsNothingAndEndsAfterOneColumnsLife) {
    auto row = Row(0.9f, 1, 2, false);
    EXPECT_EQ(row->count, 0u);
    EXPECT_TRUE(Advance(*row, 0.69));
    EXPECT_FALSE(Advance(*row, 0.02));
    EXPECT_TRUE(row->columns.empty());
    EXPECT_EQ(g_effects.size(), 0u);
}

// A fresh play shows as the name coming back into the repeat block.
TEST_F(GroundFlamesTest, AStrongRowSoundsEachColumnThenOnceAfterTheLast) {
    auto row = Row(3, 1, 2, true);
    int columnSounds = 0, lastSounds = 0;
    bool hadColumn = false, hadLast = false;
    std::uint32_t litAtLast = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Advance(*row, 0.01);
        const bool column = g_soundThrottle.contains("ef064");
        const bool last = g_soundThrottle.contains("ef063");
        columnSounds += column && !hadColumn;
        if (last && !hadLast) {
            ++lastSounds;
            litAtLast = row->lit;
        }
        hadColumn = column;
        hadLast = last;
    }
    EXPECT_EQ(columnSounds, 3);
    EXPECT_EQ(lastSounds, 1);
    EXPECT_EQ(litAtLast, 3u);
}

TEST_F(GroundFlamesTest, AFlameThrowsSmokeEveryThreeHundredthsForFourTenths) {
    new CFlame(kAt, 3, 6, 0xc8c85032);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);  // ticks at 0.03, 0.06, 0.09
    EXPECT_EQ(Particles(5).size(), 3u);
    UpdateAllEffects(0.29);
    EXPECT_EQ(Flames(), 1);
    UpdateAllEffects(0.02);
    EXPECT_EQ(Flames(), 0);
}

}  // namespace
