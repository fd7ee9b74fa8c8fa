// Dash hits and the burst strike: when the strike comes, the streak that
// takes exactly the travel time, and the weapon form's single colour.
#include "effect/hits/dash_hits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CBurstStrike;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

// The points differ on each axis, so a check such as argA[0] against kTo[0] cannot pass with the
// start point by mistake.
constexpr float kFrom[3] = {0, 0, 5};
constexpr float kTo[3] = {4, 1, 9};

// Pins the random state through its base and empties the sound throttle around each test. The
// tests take a name in the throttle as proof that a sound was played, so a name left by an earlier
// test would give a false pass.
class DashHitTest : public effect_testing::PinnedEffectTest {
protected:
    DashHitTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 5, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // The wind streaks: quads turned about their axis, starting at angle pi.
    static std::vector<CBillboard*> Streaks() {
        std::vector<CBillboard*> out;
        // The cast keeps quads only, and the bound of -15 on the angle channel's target picks the
        // turning streaks out from the other quads on layer 5.
        for (CBillboard* b : Particles(5))
            if (dynamic_cast<CPrimitive*>(b) != nullptr && b->angleChannel.argA[0] < -15)
                out.push_back(b);
        return out;
    }
};

TEST_F(DashHitTest, BurstStrikeWaitsOutItsDelayThenBurstsOnceAndEnds) {
    for (const double delay : {0.0, 0.5}) {
        SCOPED_TRACE(delay);
        reset_effect_list_for_testing();
        new CBurstStrike(kTo, 2, delay);
        double clock = 0;
        UpdateAllEffects(0);
        // Stops one frame short of the delay; the 1e-9 absorbs the rounding that builds up in
        // clock. For 0.5 it runs 29 frames, to about 0.483, with no particle allowed. For 0 it
        // does not run at all, as the update of 0 has already made the burst.
        while (clock + 1.0 / 60 < delay - 1e-9) {
            UpdateAllEffects(1.0 / 60);
            clock += 1.0 / 60;
            ASSERT_EQ(AllParticles(), 0u) << clock;
        }
        // Two frames' worth in one step, from about 0.483 to 0.517, so the delay is clearly
        // crossed whatever the rounding.
        if (delay > 0) UpdateAllEffects(1.0 / 30);
        EXPECT_TRUE(Listed<CBurstStrike>().empty());
        const std::size_t made = AllParticles();
        EXPECT_GE(made, 32u + 8u);  // the balls and the puffs at least
        EXPECT_TRUE(g_soundThrottle.contains("sb020"));
    }
}

// The strike at the target comes exactly the travel time after the call,
// at once for a travel time of 0, whose streak has no life and no NaN.
TEST_F(DashHitTest, StrikeStartsAsTheStreakArrives) {
    // A copy, not a reference. Both runs start again from it and so draw the same random numbers,
    // which lets their particles be compared index by index.
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    std::vector<std::vector<double>> strikeTimes;
    for (const double travel : {0.0, 0.7}) {
        SCOPED_TRACE(travel);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        vessik::core::global_random_state() = start;
        SpawnDashHit(kFrom, kTo, 2, true, false, travel);
        const std::vector<CBillboard*> streaks = Streaks();
        ASSERT_EQ(streaks.size(), 1u);
        CBillboard& streak = *streaks[0];
        EXPECT_EQ(streak.life, travel);
        EXPECT_EQ(streak.time, 0);
        EXPECT_EQ(streak.param.colour, 0xc86464c8u);
        EXPECT_FLOAT_EQ(streak.positionChannel.argA[0], kTo[0]);
        // "ef061" belongs to the strike, so it is heard at once only when there is no travel;
        // "ef907" belongs to the launch and is heard in both runs.
        EXPECT_EQ(g_soundThrottle.contains("ef061"), travel == 0);
        EXPECT_TRUE(g_soundThrottle.contains("ef907"));
        std::vector<double> times;
        for (CBillboard* b : Particles(5))
            if (b != &streak) times.push_back(b->time);
        strikeTimes.push_back(times);
        // Comes after the times are collected, because it moves the streak's own clock. With a
        // life of 0, a share of life elapsed would be a division by zero, so position and anchor
        // are checked for finite values.
        streak.Update(1.0 / 60);
        for (const float v : streak.position) EXPECT_TRUE(std::isfinite(v));
        for (const float v : streak.anchor) EXPECT_TRUE(std::isfinite(v));
    }
    ASSERT_EQ(strikeTimes[0].size(), strikeTimes[1].size());
    // Without this, two empty lists would pass the loop below without comparing anything.
    ASSERT_FALSE(strikeTimes[0].empty());
    for (std::size_t i = 0; i < strikeTimes[0].size(); ++i)
        EXPECT_NEAR(strikeTimes[1][i], strikeTimes[0][i] - 0.7, 1e-9) << i;
}

// The weapon form has one colour and one strike, whatever the blue switch.
TEST_F(DashHitTest, WeaponFormIgnoresTheBlueSwitch) {
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    std::vector<std::size_t> counts;
    for (const bool blue : {false, true}) {
        reset_effect_list_for_testing();
        // Same random state for both switches, so that the particle counts can be compared
        // exactly.
        vessik::core::global_random_state() = start;
        SpawnDashHit(kFrom, kTo, 2, blue, true, 0.3);
        const std::vector<CBillboard*> streaks = Streaks();
        ASSERT_EQ(streaks.size(), 1u);
        EXPECT_EQ(streaks[0]->param.colour, 0xc8969632u);
        counts.push_back(AllParticles());
    }
    EXPECT_EQ(counts[0], counts[1]);
}

// 64 with value 0.5: three streaks 0.1 s apart, each 0.5 s long, and the
// burst at the target 0.5 s after the call.
TEST_F(DashHitTest, TripleDashNumberSendsThreeStreaksAndABurstAtTheTarget) {
    EffectRequest request;
    request.id = 64;
    std::copy_n(kFrom, 3, request.position.begin());
    std::copy_n(kTo, 3, request.secondPoint.begin());
    request.scale = 0;
    // The value field is a 32-bit integer that carries a float's bits, so the travel time has to
    // be cast bit for bit and not converted; a conversion would turn 0.5 into 0.
    request.value = std::bit_cast<std::uint32_t>(0.5f);
    CreateEffectById(request);
    std::vector<double> starts;
    for (CBillboard* s : Streaks()) {
        EXPECT_DOUBLE_EQ(s->life, 0.5);
        EXPECT_FLOAT_EQ(s->param.halfSize[0], 4);  // 0.8 x 5
        starts.push_back(s->time);
    }
    // A negative time is a wait, so sorting puts the longest wait first: -0.2, -0.1, 0.
    std::sort(starts.begin(), starts.end());
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_DOUBLE_EQ(starts[0], -0.2);
    EXPECT_DOUBLE_EQ(starts[1], -0.1);
    EXPECT_DOUBLE_EQ(starts[2], 0);
    ASSERT_EQ(Listed<CBurstStrike>().size(), 1u);
    CBurstStrike& strike = *Listed<CBurstStrike>()[0];
    // The strike waits for the first streak only, which starts at 0 and lives 0.5 s. The other two
    // arrive at 0.6 and 0.7 s.
    EXPECT_DOUBLE_EQ(strike.time, -0.5);
    // The request's scale of 0 stands for a size of 5, which also gives the streaks' half size of
    // 4 above.
    EXPECT_FLOAT_EQ(strike.size, 5);
    EXPECT_EQ(strike.position[0], kTo[0]);
    EXPECT_EQ(Listed<CSoundEffect>().size(), 2u);  // the late "ef907"s
}

TEST_F(DashHitTest, DashNumbersAreWired) {
    for (const std::int32_t id : {63, 64, 399, 587, 625, 633})
        EXPECT_NE(FindEffectRow(id), nullptr) << id;
    EffectRequest request;
    // Only the number and the point are set; the size of 5 and the immediate start come from the
    // request's defaults.
    request.id = 633;
    std::copy_n(kTo, 3, request.position.begin());
    CreateEffectById(request);
    ASSERT_EQ(Listed<CBurstStrike>().size(), 1u);
    EXPECT_FLOAT_EQ(Listed<CBurstStrike>()[0]->size, 5);
    EXPECT_EQ(Listed<CBurstStrike>()[0]->time, 0);
}

}  // namespace
