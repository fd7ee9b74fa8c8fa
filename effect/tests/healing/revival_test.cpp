// Revival, fortune and star burst: when their parts come, how the revival's
// flash waves and swirl pairs are counted, and where the star burst's
// streaks fly.
#include "effect/healing/revival.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CFortune;
using efEffect::CRevival;
using effect_testing::Listed;
using effect_testing::Particles;

// Three different coordinates, so a swapped axis would show in the position checks.
constexpr float kAt[3] = {1, 2, 3};

// The sound throttle is global and outlives a test. It is cleared on both sides of each test here,
// since a sound left in it would make Played answer true for a test that never asked for that
// sound.
class RevivalTest : public effect_testing::PinnedEffectTest {
protected:
    RevivalTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // Reads the throttle's record, not any audio output: true means the sound was asked for since
    // the last clear. Loops that check sounds per case therefore clear the throttle per case.
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    // Frames of 1/60 s until the effects' clock has passed `until`.
    void RunUntil(double until) {
        // Whole frames only, so the clock can pass `until` by up to one frame: RunUntil(0.02)
        // takes two frames and stops at 0.033 s. Later calls go on from there. Direct calls of
        // UpdateAllEffects do not move clock_.
        while (clock_ < until) {
            UpdateAllEffects(1.0 / 60);
            clock_ += 1.0 / 60;
        }
    }
    // The parts are told apart by their exact starting colour, alpha included, so a changed colour
    // constant shows up here as a missing part.
    static std::size_t WithColour(std::uint32_t colour) {
        std::size_t n = 0;
        for (CBillboard* b : Particles(5))
            if (b->param.colour == colour) ++n;
        return n;
    }
    static CEffect* Build(std::int32_t id, float scale, float value) {
        EffectRequest request;
        request.id = id;
        std::copy_n(kAt, 3, request.position.begin());
        request.scale = scale;
        // The request carries the float's bit pattern, not its number: 5.7f travels as 0x40b66666,
        // where a plain conversion would send 5.
        request.value = std::bit_cast<std::uint32_t>(value);
        return CreateEffectById(request);
    }
    double clock_ = 0;
};

// The central white flash comes only with a flash size, the paired flashes
// and their two sounds only with flash waves.
TEST_F(RevivalTest, FlashesAtOnePointTwoFollowWavesAndFlashSize) {
    struct Case {
        std::int32_t waves;
        float flashSize;
    };
    // Waves and flash size are switched on separately, so neither can stand in for the other. The
    // size of -1 shows that a negative one counts as no flash.
    for (const Case c : {Case{0, 1.0f}, Case{3, 0.0f}, Case{2, -1.0f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.waves << " waves, flash size " << c.flashSize);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        // A new revival starts at age zero, so the clock must go back too. Left at about 1.23 s by
        // the case before, it would make RunUntil(1.19) return without a single frame.
        clock_ = 0;
        new CRevival(kAt, 1, c.waves, c.flashSize, 1);
        RunUntil(1.19);
        EXPECT_EQ(WithColour(0xc8ffffff), 0u);
        EXPECT_EQ(WithColour(0xff6464c8), 0u);
        RunUntil(1.22);
        EXPECT_EQ(WithColour(0xc8ffffff), c.flashSize > 0 ? 1u : 0u);
        // Two flashes per wave: 3 waves give 6, none give 0.
        EXPECT_EQ(WithColour(0xff6464c8), 2u * static_cast<std::size_t>(c.waves));
        EXPECT_EQ(Played("ef108"), c.waves != 0);
        EXPECT_EQ(Played("ef112"), c.waves != 0);
    }
}

TEST_F(RevivalTest, ConstructorLaysTwoPillarsHangingAboveThePoint) {
    for (const std::uint8_t pale : {0, 1}) {
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        // No update follows, so whatever the checks find was made by the constructor itself.
        new CRevival(kAt, 2, 0, 0, pale);
        EXPECT_TRUE(Played("ef107"));
        const std::uint32_t colour = pale != 0 ? 0x50ffffff : 0x505a5ae6;
        std::vector<CBillboard*> pillars;
        for (CBillboard* b : Particles(5))
            if (b->param.colour == colour) pillars.push_back(b);
        ASSERT_EQ(pillars.size(), 2u);
        for (CBillboard* p : pillars) {
            // The point's height plus 9.6 x size: 2 + 19.2 = 21.2.
            EXPECT_FLOAT_EQ(p->param.position[1], 2 + 9.6f * 2);
            // Hanging from its top, it grows down by 6 x size: twice its
            // half height.
            EXPECT_FLOAT_EQ(-2 * p->sizeChannel.argA[1], 12);
            EXPECT_DOUBLE_EQ(p->life, 1.8);
        }
        // Same amount, opposite sign. An exact compare will do, as negating a float loses nothing.
        EXPECT_EQ(pillars[0]->uvRectChannel.argA[0], -pillars[1]->uvRectChannel.argA[0]);
    }
}

// Swirl pairs come every 0.1 s from 1.2 s; a long frame makes several and
// the revival ends the moment the tenth is out.
TEST_F(RevivalTest, LongFramesMakeSeveralSwirlPairsAndTheTenthEndsIt) {
    new CRevival(kAt, 1, 0, 0, 1);
    RunUntil(1.25);
    const std::size_t before = WithColour(0x506464c8);
    EXPECT_LE(before, 2u);
    UpdateAllEffects(0.35);
    // The last check relies on no swirl having aged out by now: this count must equal the number
    // made so far. With four pairs out it is 8, which leaves 12 for the final frame.
    const std::size_t after = WithColour(0x506464c8);
    EXPECT_GE(after - before, 6u);  // three or four pairs in one frame
    ASSERT_EQ(Listed<CRevival>().size(), 1u);
    // Time enough for fifty pairs, so the stop at ten has to work inside the frame and not just
    // between frames.
    UpdateAllEffects(5.0);
    EXPECT_TRUE(Listed<CRevival>().empty());
    // The earlier swirls have aged out; the last frame made the pairs that
    // were left of ten.
    EXPECT_EQ(WithColour(0x506464c8), 20u - after);
}

TEST_F(RevivalTest, FortuneTrioStartsItsPillarsPointThreeApartAndEveryFortuneEnds) {
    SpawnFortuneTrio(kAt, 1);
    ASSERT_EQ(Listed<CFortune>().size(), 3u);
    struct Step {
        double until;
        std::size_t red, blue, yellow;
    };
    // The times close in on each start from both sides: 0.27 and 0.35 around 0.3, 0.57 and 0.65
    // around 0.6. Earlier counts must stay at 2, so no fortune may lay its pillars twice.
    for (const Step s : {Step{0.02, 2, 0, 0}, Step{0.27, 2, 0, 0}, Step{0.35, 2, 2, 0},
                         Step{0.57, 2, 2, 0}, Step{0.65, 2, 2, 2}}) {
        RunUntil(s.until);
        EXPECT_EQ(WithColour(0x50c83232), s.red) << s.until;
        EXPECT_EQ(WithColour(0x503232c8), s.blue) << s.until;
        EXPECT_EQ(WithColour(0x50969632), s.yellow) << s.until;
    }
    RunUntil(1.5);
    EXPECT_TRUE(Listed<CFortune>().empty());
}

TEST_F(RevivalTest, FortuneEndsAtTheLongerOfItsDurationAndItsSparkles) {
    struct Case {
        double duration, endsAfter;
    };
    // A duration of 0.8 outlasts the sparkles and decides the end. With 0.1 or 0 the sparkles
    // decide, at 0.4 s; a zero duration does not end the fortune at once.
    for (const Case c : {Case{0.8, 0.8}, Case{0.1, 0.4}, Case{0, 0.4}}) {
        reset_effect_list_for_testing();
        new CFortune(kAt, 0x50c83232, 0x50969632, c.duration, 1);
        UpdateAllEffects(0);
        // Looks 0.01 s before the end and, after the next frame, 0.01 s past it: 0.79 and 0.81 for
        // the first case.
        UpdateAllEffects(c.endsAfter - 0.01);
        EXPECT_EQ(Listed<CFortune>().size(), 1u) << c.duration;
        UpdateAllEffects(0.02);
        EXPECT_TRUE(Listed<CFortune>().empty()) << c.duration;
    }
}

TEST(SparkleChannelByte, ClampsAndRounds) {
    struct Case {
        float value;
        std::uint32_t byte;
    };
    // Halves go up: 0.5 x 255 = 127.5 gives 128 and 0.1 x 255 = 25.5 gives 26, where cutting off
    // would give 127 and 25.
    for (const Case c : {Case{1.0f, 255}, Case{1.3f, 255}, Case{0.0f, 0}, Case{-0.2f, 0},
                         Case{0.5f, 128}, Case{0.1f, 26}})
        EXPECT_EQ(SparkleChannelByte(c.value), c.byte) << c.value;
}

TEST_F(RevivalTest, StarBurstStreaksFlyTowardsTheCamera) {
    // Must be set before the spawn, because the streaks' end points are read straight after it
    // with no update between.
    EffectCamera().viewDir = {0, 0, 1};  // looking along +z: the camera lies towards -z
    SpawnStarBurst(kAt, 2);
    std::size_t streaks = 0;
    for (CBillboard* b : Particles(5)) {
        if (dynamic_cast<CBBAfter*>(b) == nullptr) continue;
        ++streaks;
        EXPECT_LE(b->positionChannel.argA[2], kAt[2] + 1e-5f);
        const float dx = b->positionChannel.argA[0] - kAt[0];
        const float dy = b->positionChannel.argA[1] - kAt[1];
        const float dz = b->positionChannel.argA[2] - kAt[2];
        const float reach = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With size 2 the end points lie 1.6 to 2.8 from the point.
        EXPECT_GE(reach, 0.8f * 2 - 1e-4f);
        EXPECT_LE(reach, 1.4f * 2 + 1e-4f);
    }
    EXPECT_EQ(streaks, 32u);
    EXPECT_TRUE(Played("ef906"));
    // At this moment "se070" is merely held by a listed CSoundEffect, so the throttle must not
    // know it yet.
    EXPECT_FALSE(Played("se070"));
    ASSERT_EQ(Listed<CSoundEffect>().size(), 1u);
    EXPECT_EQ(Listed<CSoundEffect>()[0]->name, "se070");
}

// The revival numbers pass their flash waves, central flash and colours.
TEST_F(RevivalTest, DispatcherRowsBuildTheirRevivals) {
    struct Case {
        std::int32_t id;
        std::int32_t waves;
        float flashSize;
        std::uint8_t pale;
    };
    // All five requests carry the value 5.7. The 3, 4 and 8 waves of 416 to 418 therefore cannot
    // be that value cut to a whole number, which would be 5.
    for (const Case c : {Case{25, 5, 1.5f, 1}, Case{317, 5, 0, 0}, Case{416, 3, 0, 1},
                         Case{417, 4, 2, 1}, Case{418, 8, 3, 1}}) {
        reset_effect_list_for_testing();
        EXPECT_EQ(Build(c.id, 1.5f, 5.7f), nullptr) << "the revival stays in the list";
        ASSERT_EQ(Listed<CRevival>().size(), 1u) << c.id;
        const CRevival* made = Listed<CRevival>()[0];
        EXPECT_EQ(made->flashWaves, c.waves) << c.id;
        EXPECT_FLOAT_EQ(made->flashSize, c.flashSize) << c.id;
        EXPECT_EQ(made->pale, c.pale) << c.id;
        EXPECT_FLOAT_EQ(made->size, 1.5f) << c.id;
    }
    reset_effect_list_for_testing();
    Build(726, 1, 0);
    EXPECT_EQ(Listed<CFortune>().size(), 3u);
    reset_effect_list_for_testing();
    Build(590, 1, 0);
    EXPECT_EQ(Listed<CSoundEffect>().size(), 1u);  // the star burst's late "se070"
}

}  // namespace
