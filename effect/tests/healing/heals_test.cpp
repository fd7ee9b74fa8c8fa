// Heals: the spiral's ticks and their own times, the big form's burst and
// flash volleys, the holder's stop, and the simple heal's shower.
#include "effect/healing/heals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/spray_spawners.h"

namespace {

using effect_testing::Particles;

class HealsTest : public effect_testing::PinnedEffectTest {
protected:
    HealsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 6, 6, 1})) {}
};

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

// Particles by kind: the spiral's sink slowly, the burst's are thrown, the
// cross flashes fade by an envelope.
std::size_t CountWhere(bool (*test)(const CBillboard&)) {
    std::size_t count = 0;
    for (const CBillboard* particle : Particles(5))
        if (test(*particle)) ++count;
    return count;
}
bool IsSpiral(const CBillboard& b) {
    return b.positionChannel.tween == &TweenVec3By;
}
bool IsBurst(const CBillboard& b) {
    return b.positionChannel.tween == &TweenVec3Ballistic;
}
bool IsFlash(const CBillboard& b) {
    return b.alphaChannel.tween == &TweenAlphaEnvelope && b.positionChannel.tween == &TweenNone;
}

const float kAt[3] = {1, 0, 10};

// Without volleys (and for a negative count, which has none either).
TEST_F(HealsTest, ABigHealWithoutVolleysEndsRightAfterItsBurst) {
    for (const std::int32_t count : {0, -2}) {
        SCOPED_TRACE(count);
        reset_effect_list_for_testing();
        auto* heal = new efEffect::CHeal(kAt, 1, 1, 0xc85050f0, count, 1);
        EXPECT_TRUE(g_soundThrottle.contains("ef071"));
        UpdateAllEffects(0);
        int frames = 0;
        while (Alive(heal)) {
            EXPECT_EQ(CountWhere(IsBurst), 0u);
            UpdateAllEffects(0.1);
            ASSERT_LT(++frames, 10);
        }
        EXPECT_EQ(frames, 7) << "ends at the first update at or after 0.7 s";
        EXPECT_EQ(CountWhere(IsBurst), 32u);
        for (const CBillboard* particle : Particles(5)) {
            if (!IsBurst(*particle)) continue;
            EXPECT_FLOAT_EQ(particle->param.position[1], kAt[1] + 5);
            EXPECT_EQ(particle->param.colour, 0x005050f0u);
            EXPECT_EQ(particle->alphaChannel.curve, &EaseFastBlink);
        }
        EXPECT_FALSE(g_soundThrottle.contains("ef108"));
    }
}

TEST_F(HealsTest, VolleysComeEveryTwentiethOfASecondAfterTheBurst) {
    auto* heal = new efEffect::CHeal(kAt, 1, 1, 0xc85050f0, 3, 1);
    UpdateAllEffects(0);
    // Frames of 1/64 s keep the summed times exact.
    constexpr double kFrame = 1.0 / 64;
    while (heal->phase == 0) UpdateAllEffects(kFrame);
    EXPECT_TRUE(g_soundThrottle.contains("ef108"));
    EXPECT_EQ(heal->time, 0);
    std::vector<double> volleys;
    double phaseTime = 0;
    while (Alive(heal)) {
        const std::size_t before = CountWhere(IsFlash);
        UpdateAllEffects(kFrame);
        phaseTime += kFrame;
        const std::size_t after = CountWhere(IsFlash);
        if (after > before) {
            volleys.push_back(phaseTime);
            EXPECT_EQ(after - before, 4u) << "two cross flashes of two particles";
        }
        ASSERT_LT(phaseTime, 1.0);
    }
    ASSERT_EQ(volleys.size(), 3u);
    // Each in the first frame at or past its time.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(volleys[i], 0.05 * double(i + 1));
        EXPECT_LT(volleys[i], 0.05 * double(i + 1) + kFrame);
    }
    EXPECT_EQ(phaseTime, volleys[2]) << "ends in the update of the third volley";
}

// A 0.1 s frame owes five ticks at 0, 0.02, ... 0.08 s; each pair sits on
// the spiral at its own tick's p = tau / 0.7, facing across its centre.
TEST_F(HealsTest, ALongFrameMakesEachTickAtItsOwnTime) {
    constexpr float kRadius = 2;
    new efEffect::CHeal(kAt, kRadius, 1, 0xc828c828, 0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    const std::vector<CBillboard*> spiral = Particles(5);
    ASSERT_EQ(spiral.size(), 10u);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& a = spiral[2 * k]->param.position;
        const auto& b = spiral[2 * k + 1]->param.position;
        const float p = 0.02f * float(k) / 0.7f;
        EXPECT_NEAR((a[0] + b[0]) / 2, kAt[0], 1e-4);
        EXPECT_NEAR(a[1], kAt[1] + 5 * kRadius * p, 1e-4);
        EXPECT_NEAR(b[1], a[1], 1e-6);
        const float r = std::hypot(a[0] - kAt[0], a[2] - kAt[2]);
        EXPECT_NEAR(r, 3 * kRadius * std::pow(1 - p, 0.25f), 1e-4);
        EXPECT_EQ(spiral[2 * k]->param.colour, 0xc828c828u);
        EXPECT_EQ(spiral[2 * k]->alphaChannel.tween, &TweenAlphaEnvelope);
    }
}

// A first frame of 0.8 s: all 40 ticks, those at 0.7 s and later at the top
// of the spiral (r = 0), then the burst in the same update.
TEST_F(HealsTest, AFirstFramePastTheSpiralMakesEveryTickAndEndsThePhase) {
    auto* heal = new efEffect::CHeal(kAt, 1, 1, 0xc85050f0, 2, 1);
    UpdateAllEffects(0);
    UpdateAllEffects(0.8);
    EXPECT_EQ(heal->phase, 1);
    EXPECT_EQ(CountWhere(IsSpiral), 80u);
    EXPECT_EQ(CountWhere(IsBurst), 32u);
    const std::vector<CBillboard*> particles = Particles(5);
    for (std::size_t i = 70; i < 80; ++i) {
        EXPECT_FLOAT_EQ(particles[i]->param.position[0], kAt[0]);
        EXPECT_FLOAT_EQ(particles[i]->param.position[1], kAt[1] + 5);
        EXPECT_FLOAT_EQ(particles[i]->param.position[2], kAt[2]);
    }
}

TEST_F(HealsTest, StoppingEndsAHealAtTheNextUpdateInEitherPhase) {
    for (const double age : {0.65, 0.75}) {
        SCOPED_TRACE(age);
        reset_effect_list_for_testing();
        auto* heal = new efEffect::CHeal(kAt, 1, 1, 0xc85050f0, 5, 1);
        UpdateAllEffects(0);
        UpdateAllEffects(age);
        heal->SetParam3(0);
        const std::size_t before = Particles(5).size();
        UpdateAllEffects(0.1);
        EXPECT_FALSE(Alive(heal));
        EXPECT_EQ(Particles(5).size(), before) << "no burst, no volley";
    }
}

// Driven by its holder: flash volleys at 0.1 and 0.2 s, the end at 0.4 s.
TEST_F(HealsTest, ASimpleHealShowersCrossesWithTwoVolleys) {
    constexpr double kFrame = 1.0 / 32;  // exact sums
    efEffect::CSimpleHeal heal(kAt, 1);
    EXPECT_FALSE(Alive(&heal)) << "not in the effect list";
    std::vector<double> volleys;
    bool running = true;
    int steps = 0;
    while (running) {
        const std::size_t before = CountWhere(IsFlash);
        heal.time += kFrame;
        running = heal.Update(kFrame);
        ++steps;
        if (CountWhere(IsFlash) > before) volleys.push_back(heal.time);
        ASSERT_LT(steps, 30);
    }
    // Each in the first frame at or past its time.
    EXPECT_EQ(heal.time, 13 * kFrame);
    ASSERT_EQ(volleys.size(), 2u);
    EXPECT_EQ(volleys[0], 4 * kFrame);
    EXPECT_EQ(volleys[1], 7 * kFrame);
    for (const CBillboard* particle : Particles(5)) {
        if (IsFlash(*particle)) continue;
        EXPECT_EQ(particle->param.colour, 0x005050f0u);
        // floor(((r mod 127) + 128) x 200 / 255) / 255
        EXPECT_GE(particle->alphaChannel.argA[0], 100.0f / 255);
        EXPECT_LE(particle->alphaChannel.argA[0], 199.0f / 255);
    }
}

}  // namespace
