// The area healing: sparkles over its disc until 7/15 s at any frame rate,
// the burst in the frame that passes it, six flash pairs on a level ring,
// the holder's alpha, the particle size, and the falling light.
#include "effect/healing/area_healing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CAreaHealing;
using effect_testing::Listed;
using effect_testing::Particles;

class AreaHealingTest : public effect_testing::PinnedEffectTest {
protected:
    AreaHealingTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({24, 14, 1, 7})) {}
};

const float kAt[3] = {2, 1, 12};
// Frames of 1/64 s keep the summed times exact: the 30th passes 7/15 s.
constexpr double kFrame = 1.0 / 64;

// Sparkles flicker on their alpha; the star flashes and their rings fade by
// an envelope.
std::vector<CBillboard*> Sparkles() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->alphaChannel.tween == &TweenFloatTo) out.push_back(b);
    return out;
}

std::size_t FlashParticles() {
    std::size_t n = 0;
    for (const CBillboard* b : Particles(5)) n += b->alphaChannel.tween == &TweenAlphaEnvelope;
    return n;
}

TEST_F(AreaHealingTest, TheFrameThatPassesTheScatterMakesItsSparklesThenTheBurst) {
    auto* healing = new CAreaHealing(kAt, 2, 4, 1, 2.4f);
    UpdateAllEffects(0);
    EXPECT_TRUE(Particles(5).empty()) << "the first update emits nothing";
    for (int frame = 0; frame < 29; ++frame) UpdateAllEffects(kFrame);
    // Two sparkles a 1/150 s tick: 29/64 s holds 67 ticks.
    EXPECT_EQ(Sparkles().size(), 134u);
    EXPECT_EQ(FlashParticles(), 0u);

    // One long frame from 29/64 s to 29/64 + 0.1 s: every one of its 15
    // sparkle ticks, then the central flash, then the two pairs its 0.1 s
    // of burst timer covers.
    UpdateAllEffects(0.1);
    EXPECT_EQ(Sparkles().size(), 164u);
    EXPECT_EQ(FlashParticles(), 2u + 2 * 2 * 2);
    EXPECT_EQ(healing->burstsDone, 2);

    for (const CBillboard* s : Sparkles()) {
        // On the disc of radius 2, in the lower half of the 4-high column,
        // rising by 2 to 4.
        EXPECT_LE(std::hypot(s->param.position[0] - kAt[0], s->param.position[2] - kAt[2]),
                  2 + 1e-5);
        EXPECT_GE(s->param.position[1], kAt[1]);
        EXPECT_LE(s->param.position[1], kAt[1] + 2);
        const float rise = s->positionChannel.argA[1] - s->param.position[1];
        EXPECT_GE(rise, 2 - 1e-5f);
        EXPECT_LE(rise, 4 + 1e-5f);
        EXPECT_EQ(s->param.colour, 0x006464c8u);
        EXPECT_EQ(s->speed, 1.5);
        EXPECT_EQ(s->zEnable, 1);
        // Half to all of the alpha 200, as a fraction.
        EXPECT_GE(s->alphaChannel.argA[0], std::trunc(128 * 200 / 255.0) / 255 - 1e-6);
        EXPECT_LE(s->alphaChannel.argA[0], 200 / 255.0 + 1e-6);
    }
}

// The pairs lie on a level ring at the column's middle, 0.6 to 1.3 radii
// out; after the sixth the effect is over, whatever the long frame owed.
TEST_F(AreaHealingTest, SixPairsOnALevelRingThenItEnds) {
    auto* healing = new CAreaHealing(kAt, 2, 4, 1, 0);
    const std::uint64_t serial = healing->serial;
    UpdateAllEffects(0);
    for (int frame = 0; frame < 29; ++frame) UpdateAllEffects(kFrame);
    const std::size_t sparkles = Sparkles().size();
    UpdateAllEffects(1.0);  // twenty pair ticks owed
    EXPECT_FALSE(effects_alive(healing, serial));
    EXPECT_EQ(FlashParticles(), 6u * 2 * 2);
    EXPECT_GT(Sparkles().size(), sparkles);
    for (const CBillboard* b : Particles(5)) {
        if (b->alphaChannel.tween != &TweenAlphaEnvelope) continue;
        EXPECT_FLOAT_EQ(b->param.position[1], kAt[1] + 2);
        const float out = std::hypot(b->param.position[0] - kAt[0], b->param.position[2] - kAt[2]);
        EXPECT_GE(out, 0.6f * 2 - 1e-5f);
        EXPECT_LE(out, 1.3f * 2 + 1e-5f);
    }
}

// Radius 0 through the spawner: no central flash, "ef108" in place of
// "ef112", and every sparkle and flash on the column's axis.
TEST_F(AreaHealingTest, RadiusZeroKeepsEverythingOnTheAxis) {
    for (const float radius : {0.0f, 2.0f}) {
        SCOPED_TRACE(radius);
        reset_effect_list_for_testing();
        SpawnAreaHealing(kAt, radius, 4);
        ASSERT_EQ(Listed<CAreaHealing>().size(), 1u);
        EXPECT_FLOAT_EQ(Listed<CAreaHealing>()[0]->flashSize, 1.2f * radius);
        UpdateAllEffects(0);
        for (int frame = 0; frame < 29; ++frame) UpdateAllEffects(kFrame);
        g_soundThrottle.clear();
        UpdateAllEffects(kFrame);  // the burst
        EXPECT_EQ(g_soundThrottle.contains("ef108"), radius == 0);
        EXPECT_EQ(g_soundThrottle.contains("ef112"), radius != 0);
        for (int frame = 0; frame < 30; ++frame) UpdateAllEffects(kFrame);
        EXPECT_TRUE(Listed<CAreaHealing>().empty());
        EXPECT_EQ(FlashParticles(), (radius != 0 ? 2u : 0u) + 6 * 2 * 2);
        if (radius != 0) continue;
        ASSERT_FALSE(Particles(5).empty());
        for (const CBillboard* b : Particles(5)) {
            EXPECT_FLOAT_EQ(b->param.position[0], kAt[0]);
            EXPECT_FLOAT_EQ(b->param.position[2], kAt[2]);
        }
    }
}

// Alpha 0 through the holder's slot hides later sparkles but does not end
// the effect: the pairs still come, and it ends after the sixth.
TEST_F(AreaHealingTest, AlphaZeroHidesTheSparklesButTheFlashesStillCome) {
    auto* healing = new CAreaHealing(kAt, 2, 4, 1, 2.4f);
    const std::uint64_t serial = healing->serial;
    static_cast<CEffect*>(healing)->SetParam3(0);
    UpdateAllEffects(0);
    int frames = 0;
    while (effects_alive(healing, serial)) {
        UpdateAllEffects(kFrame);
        ASSERT_LT(++frames, 100);
    }
    // 7/15 s, then six pair ticks of 0.05 s: the frame that reaches 0.3 s
    // of burst timer.
    EXPECT_EQ(frames, 30 + 19);
    EXPECT_EQ(FlashParticles(), 2u + 6 * 2 * 2);
    ASSERT_FALSE(Sparkles().empty());
    for (const CBillboard* s : Sparkles()) EXPECT_EQ(s->alphaChannel.argA[0], 0);
}

// The first sparkle taken apart: its draws in the order the effect takes
// them.
TEST_F(AreaHealingTest, TheFirstSparkleTakesItsDrawsInOrder) {
    new CAreaHealing(kAt, 2, 4, 1, 0);
    UpdateAllEffects(0);
    const vessik::core::xorshift128_t before = vessik::core::global_random_state();
    UpdateAllEffects(1.0 / 150);
    ASSERT_EQ(Sparkles().size(), 2u);
    const CBillboard& first = *Sparkles()[0];

    vessik::core::global_random_state() = before;
    const auto rand = [] { return vessik::core::random_uniform_float({0.0f, 1.0f}); };
    constexpr float kTwoPi = 6.2831855f;
    const double life = (double(rand()) * 0.3 + 0.5) * 2;
    const float size = rand() * 0.6f + 0.4f;
    const float angle = rand() * kTwoPi;
    const float a = rand() * kTwoPi;
    const auto m = static_cast<float>(std::sqrt(double(rand()))) * 2;
    const float y = kAt[1] + rand() * 4 / 2;
    const float rise = 4.0f / 2 * (1 + rand());
    const float sign = (vessik::core::random_u32() & 1u) != 0 ? -1.0f : 1.0f;
    const float turn = angle + sign * (kTwoPi - rand() * 3.1415927f);
    const std::uint32_t v = vessik::core::random_u32();
    const float flicker = float((128 + v % 127) * 200 / 255) / 255.0f;
    EXPECT_DOUBLE_EQ(first.life, life);
    EXPECT_FLOAT_EQ(first.param.halfSize[0], size);
    EXPECT_FLOAT_EQ(first.param.angle, angle);
    EXPECT_FLOAT_EQ(first.param.position[0], kAt[0] + std::cos(a) * m);
    EXPECT_FLOAT_EQ(first.param.position[1], y);
    EXPECT_FLOAT_EQ(first.param.position[2], kAt[2] + std::sin(a) * m);
    EXPECT_FLOAT_EQ(first.positionChannel.argA[1], y + rise);
    EXPECT_FLOAT_EQ(first.angleChannel.argA[0], turn);
    EXPECT_FLOAT_EQ(first.alphaChannel.argA[0], flicker);
}

TEST_F(AreaHealingTest, ARadiusBeyondThreeGrowsTheParticles) {
    struct Case {
        float radius, factor;
    };
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{9, 2}}) {
        SCOPED_TRACE(c.radius);
        reset_effect_list_for_testing();
        new CAreaHealing(kAt, c.radius, 4, 1, 0);
        UpdateAllEffects(0);
        UpdateAllEffects(0.2);
        ASSERT_FALSE(Sparkles().empty());
        for (const CBillboard* s : Sparkles()) {
            EXPECT_GE(s->param.halfSize[0], 0.4f * c.factor - 1e-6f);
            EXPECT_LE(s->param.halfSize[0], 1.0f * c.factor + 1e-6f);
        }
    }
}

// Forty streaks sink one every 0.02 s, forty twinkles follow them, and a
// violet healing starts 0.3 s later.
TEST_F(AreaHealingTest, FallingLightComesBeforeAVioletHealing) {
    SpawnFallingLightHealing(kAt, 2, 4);
    std::vector<CBillboard*> streaks, twinkles;
    for (CBillboard* b : Particles(5))
        (dynamic_cast<CPrimitive*>(b) != nullptr ? streaks : twinkles).push_back(b);
    ASSERT_EQ(streaks.size(), 40u);
    ASSERT_EQ(twinkles.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(streaks[i]->time, -0.02 * double(i));
        EXPECT_DOUBLE_EQ(twinkles[i]->time, -0.02 * double(i));
        // A streak sinks from 1.4 to 1.75 heights straight to the ground.
        const CBillboard& s = *streaks[i];
        EXPECT_FLOAT_EQ(s.positionChannel.argA[1], kAt[1]);
        EXPECT_FLOAT_EQ(s.positionChannel.argA[0], s.param.position[0]);
        EXPECT_GE(s.param.position[1] - kAt[1], 1.4f * 4 - 1e-4f);
        EXPECT_LE(s.param.position[1] - kAt[1], 1.75f * 4 + 1e-4f);
        EXPECT_LE(std::hypot(s.param.position[0] - kAt[0], s.param.position[2] - kAt[2]),
                  1.3f * 2 + 1e-4f);
        EXPECT_EQ(s.zEnable, 1);
        EXPECT_EQ(twinkles[i]->zEnable, 0);
    }
    // The twinkles come lower as they go: the last (at most 0.615 x 1.75
    // heights up) lies below the first (at least 0.8 x 1.4 heights).
    EXPECT_LT(twinkles[39]->param.position[1], twinkles[0]->param.position[1]);
    const auto healings = Listed<efEffect::CHealing>();
    ASSERT_EQ(healings.size(), 1u);
    EXPECT_DOUBLE_EQ(healings[0]->time, -0.3);
    EXPECT_EQ(healings[0]->rgb, 0xa050f0u);
    EXPECT_EQ(healings[0]->bursts, 0);
}

}  // namespace
