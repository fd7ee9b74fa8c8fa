// Smoke emitters: one puff of a CSmoke replayed from a pinned engine (its
// place on the spread, size, alpha, life and darkening, with the drift
// added to its velocity).
#include "effect/toolkit/smoke_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_resources.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::Particles;
using vessik::core::global_random_state;

class SmokeEffectsTest : public effect_testing::PinnedEffectTest {
protected:
    SmokeEffectsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 0, 2, 6})) {}
    static float U() { return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange); }
};

// Interval 0.1 s, spread 1 to 5, one frame to 0.3 s (h = 0.5): one puff on
// the spread q = 3, flying out at r = (0.3 + 0.7 sqrt(0.75)) x 5.
TEST_F(SmokeEffectsTest, APuffTakesItsDrawsInOrder) {
    const float at[3] = {0, 1, 10};
    const float drift[3] = {0.5f, 0, -0.25f};
    auto* smoke = new efEffect::CSmoke(at, 2, 1, 5, 0xa0c86432, drift, 0.1);
    UpdateAllEffects(0);
    smoke->time = 0.2;
    const vessik::core::xorshift128_t before = global_random_state();
    UpdateAllEffects(0.1);
    const std::vector<CBillboard*> puffs = Particles(2);
    ASSERT_EQ(puffs.size(), 1u);
    const CBillboard& puff = *puffs[0];

    global_random_state() = before;
    const float bearing = U() * 6.2831853f;
    const float q = 3;
    const float spreadPart = (1.2f * 5 + 0.25f * q) * (0.6f + 0.4f * U());
    const float s = spreadPart * 2 * (0.2f + 0.1f * U());
    const auto alpha = std::min(255, static_cast<int>(160 * (0.8f + 0.4f * U())));
    const double life = 0.7 + 0.2 * RandomUnit();
    const float darken = 0.5f + 0.3f * U();
    const float r = (0.3f + 0.7f * std::sqrt(0.75f)) * 5;
    EXPECT_NEAR(puff.param.position[0], at[0] + q * std::cos(bearing), 1e-4);
    EXPECT_NEAR(puff.param.position[2], at[2] + q * std::sin(bearing), 1e-4);
    EXPECT_FLOAT_EQ(puff.param.halfSize[0], s);
    EXPECT_EQ(puff.param.colour, std::uint32_t(alpha) << 24 | 0xc86432u);
    EXPECT_DOUBLE_EQ(puff.life, life);
    EXPECT_EQ(puff.zEnable, 1);
    EXPECT_NEAR(puff.positionChannel.argA[0], r * std::cos(bearing) + 0.5f, 1e-4);
    EXPECT_NEAR(puff.positionChannel.argA[2], r * std::sin(bearing) - 0.25f, 1e-4);
    EXPECT_NEAR(puff.positionChannel.argB[1], 0.25f * 5 * std::pow(0.5f, 4.0f), 1e-5) << "lift";
    EXPECT_NEAR(puff.colourChannel.argA[0], 200.0f / 255 * darken, 1e-5);
    EXPECT_FLOAT_EQ(puff.sizeChannel.argA[0], 2 * s);
}

}  // namespace
