// The emission clocks of the emitters: an emitter that emits every I seconds
// emits floor(t / I) - floor((t - dt) / I) times in an update, and ends in
// the update in which its life runs out.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "effect/marks/concentrate.h"
#include "effect/marks/status_marks.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using effect_testing::Particles;

class BurstEmissionTest : public effect_testing::PinnedEffectTest {
protected:
    BurstEmissionTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
};

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

const float kAt[3] = {0, 0, 10};

// Each case builds one emitter, runs it through the engine's frames (after
// the first update, which always gets 0) and counts what it left on a layer
// while nothing it made has died yet.
TEST_F(BurstEmissionTest, EmittersCountAndEndByTheirClocks) {
    struct Case {
        std::string name;
        std::function<CEffect*()> make;
        double frame;
        int frames;          // updates after the first
        bool aliveAfter;     // the emitter still runs after them
        std::int32_t layer;  // where its particles lie
        std::size_t particles;
    };
    const float a[3] = {kAt[0], kAt[1], kAt[2]};
    const std::vector<Case> cases = {
        // 0.15 s of rays every 0.005 s at 60 frames a second: the ninth frame
        // reaches 0.15 and ends the lines with 30 rays.
        {"lines",
         [&] { return new efEffect::CConcentrate(a, 40, 0.2f, 0xff6464c8, 5, 0.15, 0.005); },
         1.0 / 60, 8, true, 5, 26},
        {"lines end",
         [&] { return new efEffect::CConcentrate(a, 40, 0.2f, 0xff6464c8, 5, 0.15, 0.005); },
         1.0 / 60, 9, false, 5, 30},
        {"lines without interval",
         [&] { return new efEffect::CConcentrate(a, 40, 0.2f, 0xff6464c8, 5, 0.15, 0); }, 1.0 / 60,
         9, false, 5, 0},
        {"smoke without interval alive",
         [&] { return new efEffect::CSmoke(a, 1, 0, 4, 0x78f0f0f0, nullptr, 0); }, 0.1, 5, true, 2,
         0},
        {"smoke without interval ends at 0.6",
         [&] { return new efEffect::CSmoke(a, 1, 0, 4, 0x78f0f0f0, nullptr, 0); }, 0.1, 6, false, 2,
         0},
        // Starting at 0.2 s it emits one puff every 0.012 s until 0.6 s:
        // trunc(0.6 / 0.012) - trunc(0.2 / 0.012) = 50 - 16.
        {"smoke burst", [&] { return SpawnSmokeBurst(a, 0x78f0f0f0, 4); }, 1.0 / 60, 24, false, 2,
         34},
        {"smoke burst before its end", [&] { return SpawnSmokeBurst(a, 0x78f0f0f0, 4); }, 1.0 / 60,
         23, true, 2, 32},
        // k = 2: a trio every 0.01 s.
        {"smoke ball", [&] { return new efEffect::CSmokeBall(a, 2); }, 0.25, 1, true, 2, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        CEffect* emitter = c.make();
        UpdateAllEffects(1.0 / 60);  // the first update gets 0
        for (int i = 0; i < c.frames; ++i) UpdateAllEffects(c.frame);
        EXPECT_EQ(Alive(emitter), c.aliveAfter);
        EXPECT_EQ(Particles(c.layer).size(), c.particles);
    }
}

TEST_F(BurstEmissionTest, TheSmokeBallAlternatesFromDarkAndLivesHalfASecondAtDoubleSpeed) {
    auto* ball = new efEffect::CSmokeBall(kAt, 2);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    const std::vector<CBillboard*> puffs = Particles(2);
    ASSERT_EQ(puffs.size(), 15u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t rgb = (i / 3) % 2 == 0 ? 0xb4b4b4u : 0xf0f0f0u;
        EXPECT_EQ(puffs[i]->param.colour & 0xffffffu, rgb);
        const std::uint32_t alpha = puffs[i]->param.colour >> 24;
        EXPECT_GE(alpha, 70u);
        EXPECT_LT(alpha, 140u);
        EXPECT_GE(puffs[i]->life, 0.4);  // (0.8 to 1.2) / 2
        EXPECT_LT(puffs[i]->life, 0.6);
    }
    UpdateAllEffects(0.2);
    EXPECT_TRUE(Alive(ball));
    UpdateAllEffects(0.25);
    EXPECT_FALSE(Alive(ball)) << "1 / k = 0.5 s";
}

// The phase is chosen from the time after the step: a step from 0.65 to
// 0.75 s owes two emissions (0.68, 0.72) and makes both as bubbles.
TEST_F(BurstEmissionTest, AStatusMarkStepAcrossTheSmokeEndMakesOnlyBubbles) {
    auto* mark = new efEffect::CBatStatus(kAt, 0xa032c832, 0x7832c832, 5);
    UpdateAllEffects(0);
    mark->time = 0.65;
    const std::size_t smoke = Particles(2).size();
    UpdateAllEffects(0.1);
    EXPECT_EQ(Particles(2).size(), smoke) << "no falling smoke";
    const std::vector<CBillboard*> bubbles = Particles(5);
    ASSERT_EQ(bubbles.size(), 2u);
    for (const CBillboard* bubble : bubbles) {
        EXPECT_NE(dynamic_cast<const CBBSprite*>(bubble), nullptr);
        EXPECT_EQ(bubble->param.colour, 0x7832c832u);
        EXPECT_EQ(bubble->life, 1.0);
    }
    EXPECT_TRUE(Alive(mark));
    UpdateAllEffects(0.45);
    EXPECT_FALSE(Alive(mark)) << "a mark lives 1.2 s";
}

}  // namespace
