// Bubble bursts, the blind mark and the wind whirls: the bubbles' disc and
// stagger beside the smoke rings, the blind mark's one burst per frame and
// its end, the whirl's column of orbiting streaks and a streak's turns.
#include "effect/marks/bubble_wind_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using efEffect::CBatBlind;
using efEffect::CSmoke;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

// Spawns bubble bursts, the blind mark and wind whirls, then reads the billboards, smoke rings and
// delayed sounds they leave in the effect list. Most tests check the state straight after
// spawning, without an update; random values are checked by range and derived ones by formula. The
// blind mark and the single streak are instead updated by hand, with their time set just before
// the call. Several tests index the particles and so depend on them being listed in the order they
// were made.
constexpr float kPi = 3.14159265f;
const float kAt[3] = {1, 2, 10};

class BubbleWindMarksTest : public effect_testing::PinnedEffectTest {
protected:
    BubbleWindMarksTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 8, 13, 21})) {}
};

// Keeps the particles of one layer whose dynamic type is T or derives from it, in the order the
// layer gives them. The whirl test relies on that order to tell the two streaks of a pair apart.
template <typename T>
std::vector<T*> OfKind(std::int32_t layer) {
    std::vector<T*> out;
    for (CBillboard* b : Particles(layer))
        if (auto* typed = dynamic_cast<T*>(b)) out.push_back(typed);
    return out;
}

// Takes the sounds still waiting in the effect list, in list order. A sound's time is negative
// while it waits, so -0.25 means a quarter second to go.
std::vector<std::pair<std::string, double>> DelayedSounds() {
    std::vector<std::pair<std::string, double>> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.emplace_back(sound->name, sound->time);
    return out;
}

TEST_F(BubbleWindMarksTest, ABurstMakesItsBubblesThenTwoPuffsAndFourSmokeRings) {
    struct Case {
        std::int32_t count;
        std::size_t bubbles;
    };
    const float s = 3;
    // A count of zero or below makes no bubbles, yet the puffs and rings still come.
    for (const Case& c : {Case{0, 0}, Case{-4, 0}, Case{6, 6}}) {
        SCOPED_TRACE(c.count);
        reset_effect_list_for_testing();
        SpawnBubbleBurst(kAt, 0xa0c86496, s, c.count);
        EXPECT_EQ(OfKind<CBBSprite>(5).size(), c.bubbles);
        // The smoke rings are effects of their own and not particles, so a count of 6 gives 8
        // here, not 12.
        EXPECT_EQ(AllParticles(), c.bubbles + 2) << "the bubbles and two smoke puffs";

        const std::vector<CSmoke*> rings = Listed<CSmoke>();
        ASSERT_EQ(rings.size(), 4u);
        // With s = 3 the rings rise by 0.45, 0.6, 0.75 and 0.75 and spread to 1.8, 2.4, 3 and 3;
        // the last two share both values.
        const float raise[4] = {0.15f * s, 0.2f * s, 0.25f * s, 0.25f * s};
        const float radius[4] = {0.6f * s, 0.8f * s, s, s};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rings[i]->position[1], kAt[1] + raise[i]);
            EXPECT_FLOAT_EQ(rings[i]->spread, radius[i]);
            EXPECT_EQ(rings[i]->startSpread, 0);
            EXPECT_EQ(rings[i]->hasDrift, 0);
            EXPECT_DOUBLE_EQ(rings[i]->interval, 0.015);
            EXPECT_DOUBLE_EQ(rings[i]->time, 0.4) << "started 0.4 s into its course";
            EXPECT_EQ(rings[i]->colour, 0xa0c86496u);
        }
    }
}

TEST_F(BubbleWindMarksTest, BubblesFillADiscInOrderAndRiseFromRandomHeights) {
    // The sizes below are in thirds of the burst's size, and with s = 3 one third is exactly 1.
    const float s = 3, third = s / 3;
    SpawnBubbleBurst(kAt, 0xa0c86496, s, 8);
    const std::vector<CBBSprite*> bubbles = OfKind<CBBSprite>(5);
    ASSERT_EQ(bubbles.size(), 8u);
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        SCOPED_TRACE(i);
        const CBBSprite& b = *bubbles[i];
        // The root keeps the bubbles evenly dense over the disc, since the area within a radius
        // grows with its square. Bubble 0 sits at the centre and bubble 2 of 8 at 4 * sqrt(0.25) =
        // 2.
        const float dx = b.param.position[0] - kAt[0], dz = b.param.position[2] - kAt[2];
        // The i-th of n lies at 4 sqrt(i / n) thirds of the size.
        EXPECT_NEAR(std::hypot(dx, dz), 4 * std::sqrt(float(i) / 8) * third, 1e-4);
        const float height = b.param.position[1] - kAt[1];
        EXPECT_GE(height, 0);
        EXPECT_LT(height, 2.5f * third);
        // The channel's argA holds the end position, so the difference is the climb: 0.75 up to
        // 1.25 for this size.
        const float rise = b.positionChannel.argA[1] - b.param.position[1];
        EXPECT_GE(rise, 1.5f * s / 6);
        EXPECT_LT(rise, 2.5f * s / 6);
        EXPECT_GE(b.param.halfSize[0], 0.15f * third);
        EXPECT_LT(b.param.halfSize[0], 0.25f * third);
        // A negative time delays the start, so the bubbles appear one by one, the eighth after
        // 0.14 s.
        EXPECT_DOUBLE_EQ(b.time, -0.02 * double(i));
        EXPECT_DOUBLE_EQ(b.life, 1.0);
        EXPECT_EQ(b.zEnable, 0);
        EXPECT_EQ(b.cells.loopMode, 2) << "held at the last cell";
        EXPECT_EQ(b.cells.columns, 2);
        // Four cells in two columns make each half the picture wide, and a cycle as long as the
        // life of 1 s runs through them once.
        EXPECT_EQ(b.cells.cellCount, 4);
        EXPECT_FLOAT_EQ(b.cells.cellWidth, 0.5f);
        EXPECT_DOUBLE_EQ(b.cells.cycleTime, 1.0);
        EXPECT_FLOAT_EQ(b.alphaChannel.argA[0], 0.1f);
        EXPECT_FLOAT_EQ(b.alphaChannel.argB[0], 0.7f);
    }
}

TEST_F(BubbleWindMarksTest, TheGreenBurstIsSixtyGreenBubblesWithThePoisonSounds) {
    SpawnGreenBubbleBurst(kAt, 2);
    const std::vector<CBBSprite*> bubbles = OfKind<CBBSprite>(5);
    ASSERT_EQ(bubbles.size(), 60u);
    // The last bubble is checked, which shows that the colour reaches the end of the row.
    EXPECT_EQ(bubbles[59]->param.colour, 0xa032c832u);
    for (const char* sound : {"ef072", "ef807z", "ef098", "ef077b"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

// The mark is driven directly so that each update's result is seen.
TEST_F(BubbleWindMarksTest, BlindBurstsOncePerFrameAndEndsWithItsTenthBurst) {
    auto* blind = new CBatBlind(kAt, 2, 0xa0c86432);
    EXPECT_EQ(blind->layer, 16);
    struct Frame {
        double dt;
        // The running total after the frame, not the bursts made in it.
        std::int32_t bursts;
    };
    const Frame frames[] = {
        {0, 1},     // the first update bursts at time 0
        {0.05, 1},  // 0.05
        {0.2, 2},   // 0.25: two boundaries crossed, one burst
        {0.04, 2},  // 0.29
        {0.02, 3},  // 0.31
        {0.1, 4},  {0.1, 5}, {0.1, 6}, {0.1, 7}, {0.1, 8}, {0.1, 9},  // 0.91
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(blind->time + f.dt);
        const std::size_t ringsBefore = Listed<CSmoke>().size();
        // Update does not advance the time itself: it expects the time to include dt already, so
        // the order of these two lines matters.
        blind->time += f.dt;
        ASSERT_TRUE(blind->Update(f.dt));
        EXPECT_EQ(blind->count, f.bursts);
        if (f.dt == 0) {
            EXPECT_EQ(Listed<CSmoke>().size(), ringsBefore + 4) << "rings, no bubbles";
        }
    }
    // After nine bursts there is still no bubble, so the mark's bursts consist of smoke alone.
    EXPECT_TRUE(OfKind<CBBSprite>(5).empty());
    // From 0.91 to 1.01 the frame crosses the boundary at 1.0, which brings the tenth burst, and
    // Update answers false in that same call.
    blind->time += 0.1;
    EXPECT_FALSE(blind->Update(0.1)) << "the tenth burst is the last";
    EXPECT_EQ(blind->count, 10);
    // The test calls Update itself, so nobody acts on the false it returned and the mark has to be
    // deleted here.
    delete blind;
}

TEST_F(BubbleWindMarksTest, AWhirlIsSixtyPairsWidestAndFarthestOutInTheMiddle) {
    const float s = 5, height = 8;
    const double delay = 0.25;
    SpawnWindVortex(kAt, s, height, delay);
    const std::vector<CPrimitive*> streaks = OfKind<CPrimitive>(5);
    ASSERT_EQ(streaks.size(), 120u);
    float widest = 0;
    // The orbit radius is the third component of the position channel; the first is the angle.
    for (const CPrimitive* streak : streaks)
        widest = std::max(widest, streak->positionChannel.argA[2]);
    EXPECT_FLOAT_EQ(widest, s / 5);

    struct Pair {
        std::size_t index;
        float radius, rising, falling;
    };
    // Pair 0 has radius 0 and its streaks at the two ends of the column, heights 0 and 8. By pair
    // 30 of 60 the radius has grown to s / 5 = 1 and both streaks meet at height 4. The start
    // angles make two full turns over the sixty pairs, so pair 30 starts at 2 pi.
    for (const Pair& p : {Pair{0, 0, 0, height}, Pair{30, s / 5, height / 2, height / 2}}) {
        SCOPED_TRACE(p.index);
        const CPrimitive& up = *streaks[2 * p.index];
        const CPrimitive& down = *streaks[2 * p.index + 1];
        for (const CPrimitive* streak : {&up, &down}) {
            EXPECT_FLOAT_EQ(streak->positionChannel.argA[2], p.radius);
            EXPECT_FLOAT_EQ(streak->positionChannel.argB[2], p.radius);
            EXPECT_FLOAT_EQ(streak->positionChannel.argA[0], 4 * kPi * float(p.index) / 60);
        }
        if (p.index == 0) {
            EXPECT_EQ(up.param.halfSize[0], 0) << "the first pair has size 0";
            EXPECT_EQ(up.sizeChannel.argA[0], 0);
        }
        EXPECT_FLOAT_EQ(up.param.position[1], kAt[1] + p.rising);
        EXPECT_FLOAT_EQ(down.param.position[1], kAt[1] + p.falling);
        // Life and size are random but shared within a pair, so the two are compared with each
        // other and not with a number.
        EXPECT_EQ(up.life, down.life) << "one life per pair";
        EXPECT_EQ(up.param.halfSize[0], down.param.halfSize[0]);
    }
    for (const CPrimitive* streak : streaks) EXPECT_DOUBLE_EQ(streak->time, -delay);
    const auto sounds = DelayedSounds();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].first, "ef073");
    EXPECT_EQ(sounds[1].first, "ef810");
    EXPECT_EQ(sounds[2].first, "ef098");
    // The sounds wait as long as the streaks, so both begin together.
    for (const auto& sound : sounds) EXPECT_DOUBLE_EQ(sound.second, -delay);
}

// Four turns a second: a streak living 1.25 s is back where it started
// every fifth of its life and opposite half-way between.
TEST_F(BubbleWindMarksTest, AStreakOfOneAndAQuarterSecondsCirclesFiveTimes) {
    const float radius = 2, yaw = 0.5f;
    ASSERT_TRUE(SpawnWindMark(kAt, 0.5f, 1.5f, radius, yaw, 1.25, 0.1));
    const std::vector<CPrimitive*> made = OfKind<CPrimitive>(5);
    ASSERT_EQ(made.size(), 1u);
    CPrimitive& streak = *made[0];
    EXPECT_DOUBLE_EQ(streak.time, -0.1);
    EXPECT_EQ(streak.param.colour, 0x50c86432u);
    EXPECT_EQ(streak.colour, 0x00c86432u) << "transparent until its first update";
    EXPECT_EQ(streak.lieAcrossAxis, 0);
    // Ten pi over the life is five turns, and five turns in 1.25 s are four a second.
    EXPECT_FLOAT_EQ(streak.positionChannel.argB[0] - streak.positionChannel.argA[0], 10 * kPi);
    const std::array<float, 4>& uv = streak.param.uvRect;
    EXPECT_TRUE((uv[0] == 0 || uv[0] == 1) && uv[2] == 1 - uv[0]) << "mirrored across x or not";
    EXPECT_TRUE((uv[1] == 0 || uv[1] == 1) && uv[3] == 1 - uv[1]) << "mirrored across y or not";

    struct Moment {
        double time;
        float sign;  // +1 at the start point, -1 opposite
    };
    // The angle grows evenly with time: 0.125 s is a tenth of the life and adds pi, 0.25 s adds 2
    // pi and 1.0 s adds 8 pi.
    for (const Moment& m : {Moment{0, 1}, Moment{0.125, -1}, Moment{0.25, 1}, Moment{1.0, 1}}) {
        SCOPED_TRACE(m.time);
        streak.time = m.time;
        // An update of 0 places the streak from the time just set, so the moments don't depend on
        // one another.
        streak.Update(0);
        EXPECT_NEAR(streak.position[0], kAt[0] + m.sign * radius * std::cos(yaw), 1e-3);
        EXPECT_NEAR(streak.position[2], kAt[2] + m.sign * radius * std::sin(yaw), 1e-3);
        EXPECT_FLOAT_EQ(streak.position[1], kAt[1]);
    }
}

}  // namespace
