// Fire breath and bursts: the fan's jets and their delays, a jet's length
// and puffs, the burst's fall, its eight streaks and its end.
#include "effect/fire/fire_breath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CFireBreath;
using efEffect::CFireBurst;
using effect_testing::Particles;

// Keeps the order of g_effects, which the fan test relies on when it finds a jet by its index.
std::vector<CFireBreath*> Jets() {
    std::vector<CFireBreath*> out;
    for (CEffect* effect : g_effects)
        if (auto* jet = dynamic_cast<CFireBreath*>(effect)) out.push_back(jet);
    return out;
}

// Steps a single effect by hand, moving its clock first because Update reads the new time. The
// result is Update's own: true while the effect goes on, false once it has ended.
bool Advance(CEffect& effect, double dt) {
    effect.time += dt;
    return effect.Update(dt);
}

class FireBreathTest : public effect_testing::PinnedEffectTest {
protected:
    FireBreathTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
};

TEST_F(FireBreathTest, AFanSendsFiveJetsPerRepeatEachRepeatAFifthOfASecondLater) {
    // The repeats are the whole fifths of a second in the duration, but at least one: 0.5 s gives
    // 2, 1.0 s gives 5, and 0 still gives 1.
    struct Case {
        float duration;
        std::size_t perDirection;
    };
    for (const Case& c : {Case{0.5f, 2}, Case{0, 1}, Case{1.0f, 5}}) {
        SCOPED_TRACE(c.duration);
        reset_effect_list_for_testing();
        const float from[3] = {0, 1, 10}, to[3] = {40, 1, 10};
        SpawnFireBreathFan(from, to, 2, 2, c.duration);
        const std::vector<CFireBreath*> jets = Jets();
        ASSERT_EQ(jets.size(), 5 * c.perDirection);
        for (std::size_t j = 0; j < 5; ++j) {
            // -36 to 36 degrees about the vertical, each 40 units long.
            const double beta = (double(j) - 2) * std::numbers::pi / 10;
            for (std::size_t i = 0; i < c.perDirection; ++i) {
                // The jets are listed direction by direction, with all repeats of one direction
                // together. With two repeats, index 5 is the second jet of direction 2.
                const CFireBreath& jet = *jets[j * c.perDirection + i];
                // The delay is a negative start time: 0 for the first jet, -0.2 for the second,
                // -0.4 for the third.
                EXPECT_NEAR(jet.time, -0.2 * double(i), 1e-9);
                EXPECT_NEAR(jet.end[0], 40 * std::cos(beta), 1e-4);
                EXPECT_NEAR(jet.end[2], 10 - 40 * std::sin(beta), 1e-4);
                // A jet covers 100 units a second, so 40 units take 0.4 s.
                EXPECT_NEAR(jet.duration, 0.4, 1e-6);
                EXPECT_EQ(jet.colour, 0xc86464c8u);
            }
        }
    }
}

TEST_F(FireBreathTest, AFiftyUnitJetStreamsFiftyPuffsOverHalfASecond) {
    const float from[3] = {0, 1, 10}, to[3] = {0, 1, 60};
    new CFireBreath(from, to, 2, 0xc8c85032, 0);
    UpdateAllEffects(0);
    // Stops halfway between two ticks, so rounding cannot decide whether the 49th or the 50th puff
    // is out.
    UpdateAllEffects(0.495);  // one puff per 0.01 s
    EXPECT_EQ(Jets().size(), 1u);
    EXPECT_EQ(Particles(3).size(), 49u);
    // At 0.505 s the jet is past its half second: the last puff comes out and the jet leaves the
    // list, while its puffs live on.
    UpdateAllEffects(0.01);
    EXPECT_TRUE(Jets().empty());
    EXPECT_EQ(Particles(3).size(), 50u);
}

TEST_F(FireBreathTest, ABurstFallsThenSendsEightStreaksThirtyUnitsInOneAndAHalfSeconds) {
    EffectRequest request;
    request.position = {2, 9, 10};
    request.scale = 1;
    request.value = std::bit_cast<std::uint32_t>(0.5f);  // straight down
    // The test owns the burst through the unique_ptr and drives it with Advance instead of the
    // global update.
    std::unique_ptr<CFireBurst> burst(CreateFireBurst(request, 0xc8c85032));
    EXPECT_TRUE(Advance(*burst, 0));
    // One millisecond before landing the carrier still exists. It falls 9 units in 0.5 s, so 0.018
    // units are left.
    EXPECT_TRUE(Advance(*burst, 0.499));
    ASSERT_NE(burst->carrier, nullptr);
    EXPECT_NEAR(burst->carrier->position[1], 9 * (1 - 0.499 / 0.5), 1e-3);
    // Crossing 0.5 s swaps the carrier for the streaks; the two are not present together.
    EXPECT_TRUE(Advance(*burst, 0.002));
    EXPECT_EQ(burst->carrier, nullptr);
    ASSERT_EQ(burst->streaks.size(), 8u);
    // Copied from the first streak's starting point, so the distances below are measured from
    // where the fireball really landed.
    const std::array<float, 3> landing = burst->streaks[0]->param.position;
    EXPECT_NEAR(landing[0], 2, 1e-4);
    EXPECT_NEAR(landing[1], 0, 0.02);
    EXPECT_TRUE(Advance(*burst, 1.49));
    // At multiples of 45 degrees, all turned by 22.5 or none.
    std::vector<double> angles;
    for (const auto& streak : burst->streaks) {
        const double dx = streak->position[0] - landing[0];
        const double dy = streak->position[1] - landing[1];
        // A streak flies 20 units a second. Its own clock is used, because it starts at the
        // landing and not with the burst.
        EXPECT_NEAR(std::hypot(dx, dy), 30 * streak->time / 1.5, 1e-2);
        angles.push_back(std::atan2(dy, dx));
    }
    const double eighth = std::numbers::pi / 4;
    // Folds the first angle into -22.5 to 22.5 degrees. A turn of 22.5 may come out with either
    // sign, hence the absolute values in the check.
    const double turn = std::remainder(angles[0], eighth);
    EXPECT_TRUE(std::fabs(turn) < 1e-3 || std::fabs(std::fabs(turn) - eighth / 2) < 1e-3);
    // The remainder by a full circle removes the jump of atan2 from 180 to -180 degrees, which
    // would otherwise spoil the differences between streaks.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(
            std::remainder(angles[i] - angles[0] - double(i) * eighth, 2 * std::numbers::pi), 0,
            1e-3);
    // The streaks' 1.5 s are now over, so Update reports the end. The hold count must be back at 0
    // while the burst object still exists, not only after its destruction.
    EXPECT_FALSE(Advance(*burst, 0.02));
    EXPECT_EQ(g_effectHold, 0);
}

// A whole-number value aims the fireball level: it never falls, so it gets
// no travel and lands where it starts.
TEST_F(FireBreathTest, ALevelBurstLandsWhereItStarts) {
    EffectRequest request;
    request.position = {2, 9, 10};
    request.scale = 1;
    request.value = std::bit_cast<std::uint32_t>(1.0f);
    std::unique_ptr<CFireBurst> burst(CreateFireBurst(request, 0xc8c85032));
    Advance(*burst, 0);
    // No landing time applies here, so the streaks are there after any step; they start at the
    // original height of 9 instead of at the ground.
    Advance(*burst, 0.6);
    ASSERT_EQ(burst->streaks.size(), 8u);
    EXPECT_NEAR(burst->streaks[0]->param.position[0], 2, 1e-4);
    EXPECT_NEAR(burst->streaks[0]->param.position[1], 9, 1e-4);
}

}  // namespace
