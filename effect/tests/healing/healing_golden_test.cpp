// The healing replayed from a pinned engine: every particle of a strong
// healing (effect 22) made in one long frame, its start values and its
// channels, pinned as a golden file; and the same frame's flicker and turn
// as the draws give them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "effect/engine/effect_dispatcher.h"
#include "effect/healing/healing.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/particle_golden.h"

namespace {

using effect_testing::Particles;

class HealingGoldenTest : public effect_testing::PinnedEffectTest {
protected:
    HealingGoldenTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({22, 7, 15, 150})) {}
};

TEST_F(HealingGoldenTest, AStrongHealingsParticlesFromAPinnedEngine) {
    const float at[3] = {1, 0, 12};
    EffectRequest request = MakeEffectRequest(22, at, 1.5f, nullptr);
    request.value = std::bit_cast<std::uint32_t>(3.0f);
    CreateEffectById(request);
    UpdateAllEffects(0);
    UpdateAllEffects(0.8);  // the whole time line in one frame
    for (const CEffect* effect : g_effects)
        EXPECT_EQ(dynamic_cast<const efEffect::CHealing*>(effect), nullptr) << "over in the frame";
    // 0.8 s of spiral ticks in pairs, the fountain, the central flash and
    // six pairs of two-particle flashes.
    EXPECT_EQ(Particles(5).size(), 2u * 120 + 32 + 2 + 6 * 2 * 2);
    effect_testing::ExpectGolden("healing_22.txt", effect_testing::DescribeParticles());
}

// The first spiral sparkle taken apart: its draws in the order the effect
// takes them.
TEST_F(HealingGoldenTest, TheFirstSparkleTakesItsDrawsInOrder) {
    const float at[3] = {1, 0, 12};
    new efEffect::CHealing(at, 1, 2, 1, 0xc86464c8, 0, 0);
    UpdateAllEffects(0);
    const vessik::core::xorshift128_t before = vessik::core::global_random_state();
    UpdateAllEffects(1.0 / 150);
    ASSERT_EQ(Particles(5).size(), 2u);
    const CBillboard& first = *Particles(5)[0];

    vessik::core::global_random_state() = before;
    const auto rand = [] { return vessik::core::random_uniform_float({0.0f, 1.0f}); };
    const double life = (double(rand()) * 0.3 + 0.5) * 2;
    const float size = rand() * 0.6f + 0.4f;
    const float angle = rand() * 6.2831855f;
    const float sink = 1 + rand();
    const float sign = (vessik::core::random_u32() & 1u) != 0 ? -1.0f : 1.0f;
    const float turn = angle + sign * (6.2831855f - rand() * 3.1415927f);
    const std::uint32_t v = vessik::core::random_u32();
    const float flicker = float((128 + v % 127) * 200 / 255) / 255.0f;
    EXPECT_DOUBLE_EQ(first.life, life);
    EXPECT_FLOAT_EQ(first.param.halfSize[0], size);
    EXPECT_FLOAT_EQ(first.param.angle, angle);
    // At f = 0 the pair sits at the full radius, the first on the -x side.
    EXPECT_FLOAT_EQ(first.param.position[0], at[0] - 1);
    EXPECT_FLOAT_EQ(first.positionChannel.argA[1], at[1] - sink);
    EXPECT_FLOAT_EQ(first.angleChannel.argA[0], turn);
    EXPECT_FLOAT_EQ(first.alphaChannel.argA[0], flicker);
}

}  // namespace
