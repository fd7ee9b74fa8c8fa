// Wind slashes: the row's pieces by count and glow factor, each piece's
// start, size, angle, colour and delay, the two tween callbacks that turn
// and grow the swipe, the floor form, and the dispatcher numbers.
#include "effect/ice_wind_stone/wind_slashes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

// Spawns rows of wind slashes, standing or on the floor, and checks their pieces before any frame
// has run, so delays show as negative times and motions as the targets stored in the tween
// channels. The pieces share layer 5 and are told apart by their exact colour. The two tween
// callbacks are also called directly with hand-picked times, which needs no fixture. The
// dispatcher test then ties the numbers to these rows and to their sounds.
constexpr float kAt[3] = {2, 1, 8};
constexpr float kPi = 3.14159265f;

// The sound record is global, so it is emptied before and after each test; a name left by another
// test would otherwise pass for one played here.
class WindSlashesTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        EffectDeviceTest::TearDown();
    }
};

// Compares all four bytes, alpha included, and keeps the order Particles gives. The tests rely on
// that order to pair the i-th swipe with the i-th glows.
std::vector<CBillboard*> InColour(std::uint32_t colour) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->param.colour == colour) out.push_back(b);
    return out;
}

TEST_F(WindSlashesTest, ARowHasASwipeAndAnAfterGlowPerSlashAndAWideGlowOnlyForAPositiveFactor) {
    struct Case {
        std::int32_t count;
        float glow;
        std::size_t pieces;
    };
    // A slash gives two pieces, or three with a factor above 0: 3 slashes make 9 with 3.2 but 6
    // with 0, and a negative factor counts as none. A count of 0 or below spawns nothing.
    const Case cases[] = {{0, 3.2f, 0}, {-2, 3.2f, 0}, {1, 3.2f, 3},
                          {3, 3.2f, 9}, {3, 0, 6},     {5, -1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " slashes, glow " << c.glow);
        reset_effect_list_for_testing();
        SpawnWindSlashes(kAt, 0xc8c85032, 2, c.count, c.glow);
        EXPECT_EQ(AllParticles(), c.pieces);
        // The check on count also keeps -2 out of the unsigned comparison, where it would become a
        // huge number.
        EXPECT_EQ(InColour(0x50ffffff).size(), c.glow > 0 && c.count > 0 ? c.count : 0u);
    }
}

TEST_F(WindSlashesTest, EachSlashStartsItsSwipeThenItsGlowsAnEighthLater) {
    const float z = 2;
    SpawnWindSlashes(kAt, 0xc8c85032, z, 3, 3.2f);
    const auto swipes = InColour(0xc8c85032);
    const auto afterGlows = InColour(0x50c85032);  // alpha 0xc8 x 0.4
    // Both glows have alpha 0x50, so it is the remaining colour bytes that separate them. This
    // white does not follow the colour passed in.
    const auto glows = InColour(0x50ffffff);
    ASSERT_EQ(swipes.size(), 3u);
    ASSERT_EQ(afterGlows.size(), 3u);
    ASSERT_EQ(glows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Slashes start 0.05 s apart, so the third swipe waits 0.1 s and its glows 0.22 s.
        const double delay = 0.05 * double(i);
        const CBillboard& swipe = *swipes[i];
        EXPECT_NEAR(swipe.time, -delay, 1e-12);
        EXPECT_EQ(swipe.param.halfSize, (std::array<float, 2>{z, z}));
        EXPECT_FLOAT_EQ(swipe.param.angle, -0.4f * kPi);
        EXPECT_EQ(swipe.sizeChannel.tween, &TweenVec2TwoStage);
        EXPECT_EQ(swipe.angleChannel.tween, &TweenFloatToHoldArg);
        // The swipe turns from -0.4 pi to -1.3 pi. It gets there 0.12 s after its start, a fifth
        // of its 0.6 s life, which is when the glows appear, already at that final angle.
        EXPECT_FLOAT_EQ(swipe.angleChannel.argA[0], -1.3f * kPi);
        for (const CBillboard* glow : {afterGlows[i], glows[i]}) {
            EXPECT_NEAR(glow->time, -(delay + 0.12), 1e-12);
            EXPECT_EQ(glow->param.halfSize, (std::array<float, 2>{2 * z, 2 * z}));
            EXPECT_FLOAT_EQ(glow->param.angle, -1.3f * kPi);
        }
        EXPECT_FLOAT_EQ(afterGlows[i]->sizeChannel.argA[0], 3.2f * z);
        EXPECT_EQ(glows[i]->sizeChannel.curve, &EaseSqrt);
        // With size 2 the wide glow grows from 4 to 12.8, twice the after-glow's target of 6.4.
        EXPECT_FLOAT_EQ(glows[i]->sizeChannel.argA[0], 2 * z * 3.2f);
        for (const CBillboard* piece : {swipes[i], afterGlows[i], glows[i]}) {
            EXPECT_DOUBLE_EQ(piece->life, 0.6);
            EXPECT_EQ(piece->zEnable, 0);
            EXPECT_EQ(dynamic_cast<const CPrimitive*>(piece), nullptr) << "faces the camera";
        }
    }
}

// The swipe over its life of 0.6 s: from size 1 to 2 and from angle 0 to 10
// within the first 0.12 s (a fifth of the life), then held.
TEST(WindSlashTweens, TheSwipeGrowsAndTurnsWithinAFifthOfItsLifeThenHolds) {
    struct Case {
        double time, life;
        EaseFunction curve;
        float size, angle;
    };
    const Case cases[] = {
        {0, 0.6, EaseLinear, 1, 0},
        {0.06, 0.6, EaseLinear, 1.5f, 5},
        {0.12, 0.6, EaseLinear, 2, 10},
        {0.36, 0.6, EaseLinear, 2, 10},
        {0.6, 0.6, EaseLinear, 2, 10},
        // The turn's curve sees its argument clamped: a half sine is back
        // at the start at 0.12 s and stays there.
        {0.06, 0.6, EaseSinHalf, 2, 10},
        {0.3, 0.6, EaseSinHalf, 2, 0},
        // A life of 0 counts as over, never a division by it.
        {0, 0, EaseLinear, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " of " << c.life);
        // stages holds the split as a share of the life, then the second stage's target. That
        // target equals toSize here, so the size stays flat after the split whatever the curve. At
        // 0.06 s the first stage is half done: size 1.5, angle 5.
        const float fromSize[2] = {1, 1}, toSize[2] = {2, 2}, stages[2] = {0.2f, 2};
        float size[2];
        EXPECT_TRUE(TweenVec2TwoStage(size, fromSize, c.time, c.life, c.curve, toSize, stages));
        const float fromAngle = 0, toAngle = 10, hold = 0.2f;
        float angle;
        EXPECT_TRUE(
            TweenFloatToHoldArg(&angle, &fromAngle, c.time, c.life, c.curve, &toAngle, &hold));
        for (const float v : size) EXPECT_NEAR(v, c.size, 1e-5);
        EXPECT_NEAR(angle, c.angle, 1e-5);
    }
}

// After the split the two-stage tween heads for the square value argB[1].
TEST(WindSlashTweens, TheSecondStageHeadsForTheSquareValue) {
    // The first stage ends at 0.12 s on mid, and the second takes the remaining 0.48 s. At 0.36 s
    // it is half done, giving 2 + 0.5 x 8 = 6 and 4 + 0.5 x 6 = 7; from no longer matters.
    const float from[2] = {1, 3}, mid[2] = {2, 4}, stages[2] = {0.2f, 10};
    float out[2];
    // Half-way through the second stage (0.12 + 0.24 of 0.6 s).
    TweenVec2TwoStage(out, from, 0.36, 0.6, EaseLinear, mid, stages);
    EXPECT_NEAR(out[0], 6, 1e-5);
    EXPECT_NEAR(out[1], 7, 1e-5);
}

// This form takes neither a colour nor a count: it makes three slashes, with the wide glows again
// left out at factor 0.
TEST_F(WindSlashesTest, FloorSlashesLieLevelInFixedColours) {
    for (const float glow : {3.2f, 0.0f}) {
        SCOPED_TRACE(glow);
        reset_effect_list_for_testing();
        SpawnWindSlashPrimitives(kAt, 2, glow);
        const std::size_t glows = glow > 0 ? 3 : 0;
        EXPECT_EQ(AllParticles(), 6 + glows);
        EXPECT_EQ(InColour(0xc8c85032).size(), 3u);
        EXPECT_EQ(InColour(0x50c85032).size(), 3u);
        EXPECT_EQ(InColour(0x50ffffff).size(), glows);
        for (CBillboard* b : Particles(5)) {
            // The type is the difference from the standing row, whose pieces must not be
            // CPrimitive. The upright axis with lieAcrossAxis at 0 is what lays them level.
            const auto* lying = dynamic_cast<const CPrimitive*>(b);
            ASSERT_NE(lying, nullptr);
            EXPECT_EQ(lying->lieAcrossAxis, 0);
            EXPECT_EQ(lying->axis, (std::array<float, 3>{0, 1, 0}));
            EXPECT_EQ(lying->zEnable, 0);
        }
    }
}

// The fields not set here keep the values a new EffectRequest has.
EffectRequest Request(std::int32_t id, float scale) {
    EffectRequest r;
    r.id = id;
    r.position = {kAt[0], kAt[1], kAt[2]};
    r.scale = scale;
    return r;
}

TEST_F(WindSlashesTest, DispatcherNumbersBuildTheirRowsWithTheirSounds) {
    struct Case {
        std::int32_t id;
        std::uint32_t swipe;
        std::size_t slashes;
        bool lying;
        std::vector<const char*> sounds;
    };
    const Case cases[] = {
        {441, 0xc8c85032, 3, false, {"sb021", "ef908", "ef909", "ef044"}},
        {442, 0xc8c86432, 5, false, {"sb022", "ef908", "ef909", "ef933", "ef044", "ef703"}},
        {443, 0xc8c85032, 3, true, {"sb021", "ef908", "ef909", "ef044"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // The numbers share sounds, and 443 has the very same four as 441. Without this clearing,
        // an earlier case's names would satisfy a later one.
        g_soundThrottle.clear();
        // These numbers build their parts and hand back no effect, so the pieces have to be found
        // by colour.
        EXPECT_EQ(CreateEffectById(Request(c.id, 2)), nullptr);
        const auto swipes = InColour(c.swipe);
        ASSERT_EQ(swipes.size(), c.slashes);
        EXPECT_EQ(InColour(0x50ffffff).size(), c.slashes) << "every row has the wide glow";
        EXPECT_FLOAT_EQ(InColour(0x50ffffff)[0]->sizeChannel.argA[0], 2 * 2 * 3.2f);
        for (const CBillboard* swipe : swipes) {
            EXPECT_EQ(dynamic_cast<const CPrimitive*>(swipe) != nullptr, c.lying);
            EXPECT_FLOAT_EQ(swipe->param.halfSize[0], 2);
        }
        for (const char* sound : c.sounds) EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    }
    // 442 frames its row with two red puffs, the second 0.08 s late, and
    // white concentration lines nine sizes long.
    reset_effect_list_for_testing();
    // Built afresh so that the puffs and lines counted below come from this one call and not from
    // the cases above.
    CreateEffectById(Request(442, 2));
    const auto puffs = InColour(0x50ff6446);
    ASSERT_EQ(puffs.size(), 2u);
    // A later start is a lower time, hence the negative difference.
    EXPECT_NEAR(puffs[1]->time - puffs[0]->time, -0.08, 1e-12);
    const auto lines = Listed<efEffect::CConcentrate>();
    ASSERT_EQ(lines.size(), 1u);
    // Nine times the scale of 2.
    EXPECT_FLOAT_EQ(lines[0]->rayLength, 18);
    EXPECT_EQ(lines[0]->colour, 0x78ffffffu);
}

}  // namespace
