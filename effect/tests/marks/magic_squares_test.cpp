// Magic squares and skill circles: the rings' clock and turn, the holder's
// switch, and the skill circle's pulses and streaks at double speed.
#include "effect/marks/magic_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Particles;

class MagicSquaresTest : public effect_testing::PinnedEffectTest {
protected:
    MagicSquaresTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 4, 2, 2})) {}
};

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

std::size_t Models() {
    std::size_t count = 0;
    for (CEffect* effect : g_effects)
        if (dynamic_cast<CEffectModel*>(effect) != nullptr) ++count;
    return count;
}

const float kAt[3] = {0, 0, 10};

// Frames of 0.1 s: the ring of frame n is stamped with the angle n x 0.1 x
// rate (the time of the update that makes it) and turns on by 0.2 x rate.
TEST_F(MagicSquaresTest, ASquareStampsTurningRingsUntilItsDuration) {
    constexpr float kRate = 2;
    auto* square = new efEffect::CMagicSquare(kAt, 3, 0x506464c8, kRate, 1.0);
    UpdateAllEffects(0);
    std::size_t rings = 0;
    int frame = 0;
    while (Alive(square)) {
        UpdateAllEffects(0.1);
        ++frame;
        const float angle = float(frame) * 0.1f * kRate;
        for (const CBillboard* ring : Particles(5)) {
            if (std::abs(ring->param.angle - angle) > 1e-4f) continue;  // an earlier frame's
            ++rings;
            const auto* primitive = dynamic_cast<const CPrimitive*>(ring);
            ASSERT_NE(primitive, nullptr);
            EXPECT_NEAR(ring->angleChannel.argA[0], angle + 0.2f * kRate, 1e-4f);
            EXPECT_FLOAT_EQ(ring->param.position[1], kAt[1] + 0.3f);
            EXPECT_EQ(primitive->lieAcrossAxis, 0);
            EXPECT_EQ(primitive->faceEye, 0);
            EXPECT_EQ(ring->life, 0.5);
            EXPECT_EQ(ring->param.colour, 0x506464c8u);
        }
        ASSERT_LT(frame, 20);
    }
    // One ring per 0.1 s tick while the time is below 1.0 s; summed frame
    // times may drop or add one tick at the boundaries.
    EXPECT_GE(rings, 9u);
    EXPECT_LE(rings, 10u);
    EXPECT_LE(frame, 11);
}

TEST_F(MagicSquaresTest, TheHoldersSwitchKeepsASquareAndEndsASkillCircle) {
    auto* square = new efEffect::CMagicSquare(kAt, 3, 0x506464c8, 1, 0.5);
    auto* circle = new efEffect::CSkill(kAt, 3, 12, 0x6464c8, 0.1);
    square->SetParam3(1);
    UpdateAllEffects(0);
    for (int i = 0; i < 10; ++i) UpdateAllEffects(0.1);
    EXPECT_TRUE(Alive(square)) << "auto-finish off";
    EXPECT_TRUE(Alive(circle));
    circle->SetParam3(0);
    square->SetParam3(0);
    UpdateAllEffects(0.1);
    EXPECT_FALSE(Alive(circle));
    EXPECT_FALSE(Alive(square)) << "auto-finish on again after its duration";
}

// k = 2: pulses every 0.05 s, streaks every 0.01 s.
TEST_F(MagicSquaresTest, ASkillCircleAtDoubleSpeedPulsesEveryTwentiethOfASecond) {
    auto* circle = new efEffect::CSkill(kAt, 3, 12, 0xc86464c8, 2);
    UpdateAllEffects(0);
    UpdateAllEffects(0.03);
    std::size_t streaks = 0;
    for (const CBillboard* particle : Particles(5)) {
        if (particle->param.halfSize[1] == 0) continue;  // the pulse's ring pop
        ++streaks;
        EXPECT_EQ(particle->param.colour, 0x786464c8u);
        EXPECT_LT(particle->life, (0.4 + 0.2) * 0.3 / 2);
        EXPECT_EQ(dynamic_cast<const CPrimitive*>(particle)->faceEye, 1);
    }
    EXPECT_EQ(streaks, 3u);
    EXPECT_EQ(Models(), 0u);
    // The pulse count read before each update; the fourth pulse ends the
    // circle in its own update.
    std::vector<double> pulseTimes;
    double time = 0.03;
    std::int32_t pulses = 0;
    while (Alive(circle)) {
        pulses = circle->pulseCount;
        UpdateAllEffects(0.01);
        time += 0.01;
        const std::int32_t now = Alive(circle) ? circle->pulseCount : 4;
        if (now > pulses) pulseTimes.push_back(time);
        ASSERT_LT(time, 1.0);
    }
    ASSERT_EQ(pulseTimes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(pulseTimes[i], 0.05 * double(i + 1), 0.011);
}

}  // namespace
