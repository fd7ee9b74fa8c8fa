// The fire rain's schedule: streaks per 0.015 s and hit pairs per 0.05 s
// in their windows, the side the streaks come from, the sound at 2 s, the
// end at 3.2 s and the field's fade back to full on release.
#include "effect/fire/fire_rain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/screen_fades.h"

namespace {

using efEffect::CSpecialFire;
using efEffect::CSpFire;

template <typename Effect>
std::vector<Effect*> All() {
    std::vector<Effect*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<Effect*>(effect)) out.push_back(found);
    return out;
}

class FireRainTest : public effect_testing::PinnedEffectTest {
protected:
    FireRainTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({8, 1, 8, 1})) {}
    static constexpr float kAngle = -0.15f * std::numbers::pi_v<float>;
    static void Run(double until, double step) {
        for (double t = 0; t + step / 2 < until; t += step) UpdateAllEffects(step);
    }
};

TEST_F(FireRainTest, ATenthOfASecondAtOneSecondBringsSixOrSevenStreaksAndTwoHitPairs) {
    auto* rain = new CSpecialFire({0, 0, 10}, 1, kAngle);
    UpdateAllEffects(0);
    Run(0.91, 0.01);
    const std::int32_t hitsBefore = rain->count;
    UpdateAllEffects(0.1);
    std::size_t fresh = 0;
    for (CSpFire* streak : All<CSpFire>()) fresh += streak->carrier->time <= 0.1 + 1e-9;
    EXPECT_GE(fresh, 6u);
    EXPECT_LE(fresh, 7u);
    EXPECT_EQ(rain->count - hitsBefore, 2);
}

TEST_F(FireRainTest, StreaksFallOnTheStripFromThirtyUnitsAlongTheAngle) {
    const std::array<float, 3> centre = {5, 2, 10};
    new CSpecialFire(centre, 1, kAngle);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    const std::vector<CSpFire*> streaks = All<CSpFire>();
    ASSERT_FALSE(streaks.empty());
    for (CSpFire* streak : streaks) {
        EXPECT_GE(streak->end[0], centre[0] - 30);
        EXPECT_LT(streak->end[0], centre[0] + 30);
        EXPECT_FLOAT_EQ(streak->end[1], centre[1]);
        EXPECT_FLOAT_EQ(streak->end[2], centre[2] - 1);
        EXPECT_NEAR(streak->start[0] - streak->end[0], 30 * std::sin(kAngle), 1e-4);
        EXPECT_NEAR(streak->start[1] - streak->end[1], 30 * std::cos(kAngle), 1e-4);
        EXPECT_FLOAT_EQ(streak->start[2], streak->end[2]);
        EXPECT_DOUBLE_EQ(streak->duration, 0.8);
    }
}

// "ef077b" comes back into the repeat block once, as the age passes 2 s;
// the rain ends at 3.2 s and leaves the field fading back to full.
TEST_F(FireRainTest, TheRainSoundsAtTwoSecondsEndsAtThreePointTwoAndFadesTheFieldBack) {
    auto* rain = new CSpecialFire({0, 0, 10}, 1, kAngle);
    UpdateAllEffects(0);
    std::int32_t hits = 0;
    int plays = 0;
    double playedAt = -1;
    bool was = false;
    double t = 0;
    while (!All<CSpecialFire>().empty() && t < 4) {
        UpdateAllEffects(0.01);
        t += 0.01;
        const bool is = g_soundThrottle.contains("ef077b");
        if (is && !was) {
            ++plays;
            playedAt = t;
        }
        was = is;
        if (!All<CSpecialFire>().empty()) hits = rain->count;
    }
    EXPECT_EQ(plays, 1);
    EXPECT_NEAR(playedAt, 2.0, 0.011);
    EXPECT_NEAR(t, 3.2, 0.011);
    EXPECT_EQ(hits, 24);
    EXPECT_EQ(All<efEffect::CFieldFade>().size(), 1u);
}

}  // namespace
