// The cure's star fountain: pairs per tick in its ball and disc forms, the
// layer its colour chooses, the sparkles' place and course, its end, the
// pictures it holds, and the falling light that starts it late.
#include "effect/healing/cure_bad_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CCureBadStatus;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kPi = 3.14159265f;
const float kAt[3] = {1, 2, 10};

class CureBadStatusTest : public effect_testing::PinnedEffectTest {
protected:
    CureBadStatusTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 7, 2, 5})) {}
    // Advances `effect` alone to `time` (its first update when 0).
    static bool StepTo(CEffect& effect, double time) {
        const double dt = time - effect.time;
        effect.time = time;
        return effect.Update(dt);
    }
};

std::vector<CBBAfter*> Sparkles(std::int32_t layer) {
    std::vector<CBBAfter*> out;
    for (CBillboard* b : Particles(layer))
        if (auto* sparkle = dynamic_cast<CBBAfter*>(b)) out.push_back(sparkle);
    return out;
}

TEST_F(CureBadStatusTest, PairsPerTickAreTripledOnlyAboveSpreadOne) {
    struct Case {
        float spread;
        double from, to;
        std::size_t pairs;
    };
    // Ticks of 0.4 / 17 s: 0 to 0.05 crosses two, 0.045 to 0.095 three.
    const Case cases[] = {
        {1.0f, 0, 0.05, 2},   {1.0f, 0.045, 0.095, 3}, {1.0001f, 0, 0.05, 6},
        {8, 0.045, 0.095, 9}, {0.5f, 0.001, 0.02, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spread << " " << c.to);
        reset_effect_list_for_testing();
        auto* cure = new CCureBadStatus(kAt, 4, 0x78ffffff, c.spread);
        cure->time = c.from;
        StepTo(*cure, c.to);
        EXPECT_EQ(Sparkles(5).size(), 2 * c.pairs);
        delete cure;
    }
}

TEST_F(CureBadStatusTest, ABlackColourOfAnyAlphaDrawsOnLayerTwo) {
    struct Case {
        std::uint32_t colour;
        std::int32_t layer;
    };
    for (const Case& c : {Case{0x78ffffff, 5}, Case{0xa032c832, 5}, Case{0x00000001, 5},
                          Case{0xff000000, 2}, Case{0x00000000, 2}}) {
        SCOPED_TRACE(c.colour);
        reset_effect_list_for_testing();
        auto* cure = new CCureBadStatus(kAt, 4, c.colour, 1);
        StepTo(*cure, 0.03);
        EXPECT_EQ(Sparkles(c.layer).size(), 2u);
        EXPECT_EQ(Sparkles(7 - c.layer).size(), 0u);
        delete cure;
    }
}

// A star and a glow four times smaller, both rising and turning three
// times; the ball form centred 0.7 of its radius above the unit.
TEST_F(CureBadStatusTest, SparklesRiseAndSpinFromABallOrADisc) {
    struct Case {
        float spread;
    };
    const float size = 4, unit = size / 4;
    for (const Case& c : {Case{1.0f}, Case{6.0f}}) {
        SCOPED_TRACE(c.spread);
        reset_effect_list_for_testing();
        auto* cure = new CCureBadStatus(kAt, size, 0xa032c832, c.spread);
        StepTo(*cure, 0.3);
        const std::vector<CBBAfter*> made = Sparkles(5);
        ASSERT_GE(made.size(), 2u);
        for (std::size_t i = 0; i + 1 < made.size(); i += 2) {
            const CBBAfter& star = *made[i];
            const CBBAfter& glow = *made[i + 1];
            EXPECT_FLOAT_EQ(star.param.halfSize[0], 4 * glow.param.halfSize[0]);
            EXPECT_GE(star.param.halfSize[0], 2 * 0.5f * unit);
            EXPECT_LT(star.param.halfSize[0], 2 * 0.7f * unit);
            EXPECT_DOUBLE_EQ(star.life, glow.life);
            EXPECT_GE(star.life, 0.4 / 1.7);
            EXPECT_LT(star.life, 0.6 / 1.7);
            for (const CBBAfter* s : {&star, &glow}) {
                EXPECT_DOUBLE_EQ(s->afterInterval, 1.0 / 17);
                EXPECT_DOUBLE_EQ(s->afterLife, s->life);
                EXPECT_EQ(s->zEnable, 0);
                EXPECT_FLOAT_EQ(s->angleChannel.argA[0], 6 * kPi);
                const float rise = s->positionChannel.argA[1] - s->param.position[1];
                EXPECT_GE(rise, 4 * unit);
                EXPECT_LT(rise, 6 * unit);
                const float dx = s->param.position[0] - kAt[0];
                const float dy = s->param.position[1] - kAt[1] - 2.8f * unit;
                const float dz = s->param.position[2] - kAt[2];
                if (c.spread > 1) {
                    EXPECT_LT(std::hypot(dx, dz), c.spread);
                    EXPECT_GE(dy, 0);
                    EXPECT_LT(dy, 4 * unit);
                } else {
                    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 4 * unit + 1e-5f);
                }
            }
        }
    }
}

TEST_F(CureBadStatusTest, TheFountainPlaysItsChimeAndEndsAtSevenSeventeenths) {
    g_soundThrottle.clear();
    auto* cure = new CCureBadStatus(kAt, 4, 0x78ffffff, 1);
    EXPECT_TRUE(g_soundThrottle.contains("ef109"));
    EXPECT_TRUE(StepTo(*cure, 0));
    EXPECT_TRUE(StepTo(*cure, 0.41));
    EXPECT_FALSE(StepTo(*cure, 0.412));
    delete cure;
}

TEST_F(CureBadStatusTest, TheFountainHoldsItsTwoPicturesWhileItLives) {
    CPathTable::Init(L"");
    AddFile("bmp\\effect\\ball_03.png", Png({0xFFFFFFFFu}, 1, 1));
    AddFile("bmp\\effect\\cross_00.png", Png({0xFFFFFFFFu}, 1, 1));
    gpu::Ref<D3DTexture> ball, cross;
    ASSERT_TRUE(GetEffectTexture(ball, "ball_03"));
    ASSERT_TRUE(GetEffectTexture(cross, "cross_00"));
    const std::int32_t ballBefore = ball->references, crossBefore = cross->references;
    auto* cure = new CCureBadStatus(kAt, 4, 0x78ffffff, 1);
    EXPECT_EQ(cure->resources.textures.size(), 2u);
    EXPECT_EQ(ball->references, ballBefore + 1);
    EXPECT_EQ(cross->references, crossBefore + 1);
    delete cure;
    EXPECT_EQ(ball->references, ballBefore);
    EXPECT_EQ(cross->references, crossBefore);
}

TEST_F(CureBadStatusTest, TheCuresSizesAndSpreads) {
    struct Case {
        const char* name;
        void (*spawn)(const float*, float);
        float size;
        float unit, spread;
        double time;
        std::size_t streaks;
    };
    const Case cases[] = {
        {"white", SpawnWhiteCure, 8, 2, 1, 0, 0},
        {"falling light 8", SpawnFallingLightCure, 8, 0.5f, 8, -0.6, 60},
        {"falling light 2", SpawnFallingLightCure, 2, 0.25f, 2, -0.6, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        c.spawn(kAt, c.size);
        ASSERT_EQ(Listed<CCureBadStatus>().size(), 1u);
        const CCureBadStatus& cure = *Listed<CCureBadStatus>()[0];
        EXPECT_FLOAT_EQ(cure.unit, c.unit);
        EXPECT_FLOAT_EQ(cure.spread, c.spread);
        EXPECT_EQ(cure.colour, 0x78ffffffu);
        EXPECT_DOUBLE_EQ(cure.time, c.time);
        EXPECT_EQ(Particles(5).size(), c.streaks);
    }
}

// Streaks 0.01 s apart fall from 1.2 to 1.5 sizes up onto a disc of the
// size, lengthening and turning bluer.
TEST_F(CureBadStatusTest, FallingLightLandsOnADiscRoundTheUnit) {
    const float s = 8;
    SpawnFallingLightCure(kAt, s);
    const std::vector<CBillboard*> streaks = Particles(5);
    ASSERT_EQ(streaks.size(), 60u);
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* streak = dynamic_cast<const CPrimitive*>(streaks[i]);
        ASSERT_NE(streak, nullptr);
        EXPECT_DOUBLE_EQ(streak->time, -0.01 * double(i));
        const std::array<float, 4>& ground = streak->positionChannel.argA;
        EXPECT_FLOAT_EQ(ground[1], kAt[1]);
        EXPECT_LT(std::hypot(ground[0] - kAt[0], ground[2] - kAt[2]), s);
        EXPECT_FLOAT_EQ(streak->param.position[0], ground[0]) << "straight down";
        const float h = streak->param.position[1] - kAt[1];
        EXPECT_GE(h, 1.2f * s);
        EXPECT_LT(h, 1.5f * s);
        const float w = streak->param.halfSize[0];
        EXPECT_FLOAT_EQ(streak->param.halfSize[1], 2 * w);
        EXPECT_FLOAT_EQ(streak->sizeChannel.argA[0], 3 * w);
        EXPECT_FLOAT_EQ(streak->sizeChannel.argA[1], 12 * w);
        EXPECT_FLOAT_EQ(streak->colourChannel.argA[2], 200 / 255.0f);
        EXPECT_EQ(streak->faceEye, 1);
        EXPECT_EQ(streak->param.colour, 0x786464c8u);
    }
}

}  // namespace
