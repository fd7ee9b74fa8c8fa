// The failed item's smoke and the downers' rain: the sounds on the frame
// that crosses 0.01 s, the smoke's rate and end, one streak per 0.015 s
// boundary up to the sixtieth, the streaks' fall, and the sparkles above.
#include "effect/marks/downer_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CBatFailItem;
using efEffect::CDowner;
using effect_testing::Listed;
using effect_testing::Particles;

// Steps the failed item's smoke and the downers' rain through chosen frames and counts what each
// frame adds to the particle layers. Smoke puffs and falling streaks both land on layer 2, the
// sparkles on layer 5, so a test reads just the layer it needs. Both effects work by the time
// boundaries a frame crosses, and for this reason many tests set the effect's time first and then
// step to the frame's end. Effects stepped by hand are mostly deleted by the test, while those
// left to UpdateAllEffects are removed by the list.
constexpr float kPi = 3.14159265f;
const float kAt[3] = {1, 2, 10};

class DownerMarksTest : public effect_testing::PinnedEffectTest {
protected:
    DownerMarksTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    // Advances `effect` alone to `time` (its first update when 0).
    static bool StepTo(CEffect& effect, double time) {
        // The step runs from the effect's present time, so a test picks the start of a frame by
        // writing time beforehand. The time is moved on before Update, which needs the end of the
        // frame there and its length in dt.
        const double dt = time - effect.time;
        effect.time = time;
        return effect.Update(dt);
    }
};

TEST_F(DownerMarksTest, AFailedItemPlaysItsSoundsOnceOnTheFrameThatCrosses10Ms) {
    auto* item = new CBatFailItem(kAt, 1, 0.8f, 0xa0b4b4b4);
    struct Frame {
        double to;
        bool sounds;
    };
    for (const Frame& f : {Frame{0, false}, Frame{0.005, false}, Frame{0.015, true},
                           Frame{0.025, false}, Frame{0.5, false}}) {
        SCOPED_TRACE(f.to);
        // Cleared before each step, so a sound found afterwards was played by that step alone.
        g_soundThrottle.clear();
        ASSERT_TRUE(StepTo(*item, f.to));
        for (const char* sound : {"ef072", "ef103", "ef098"})
            EXPECT_EQ(g_soundThrottle.contains(sound), f.sounds) << sound;
    }
    // The end is inclusive: at 1.199 s the item goes on, at exactly 1.2 s it is over.
    EXPECT_TRUE(StepTo(*item, 1.199));
    EXPECT_FALSE(StepTo(*item, 1.2)) << "over at 1.2 s";
    delete item;
}

// Each trio starts 1 to 3 sizes out in a random direction, raised by 5
// sizes times the rise factor, and falls at 3 to 5 times the rise factor.
TEST_F(DownerMarksTest, AFailedItemsSmokeWellsUpRoundThePointAndFallsBack) {
    const float size = 2, rise = 0.8f;
    auto* item = new CBatFailItem(kAt, size, rise, 0xa0c86432);
    StepTo(*item, 0.2);
    const std::vector<CBillboard*> puffs = Particles(2);
    // The step of 0.2 s crosses ten boundaries of 0.02 s, each with three puffs.
    ASSERT_EQ(puffs.size(), 30u);
    for (const CBillboard* puff : puffs) {
        const std::array<float, 3>& at = puff->param.position;
        EXPECT_LE(std::hypot(at[0] - kAt[0], at[2] - kAt[2]), 3 * size + 1e-4f);
        // The random offset of up to 3 sizes also acts on the height, around the raise of 5: (5 -
        // 3) * 2 * 0.8 = 3.2 at the lowest and (5 + 3) * 2 * 0.8 = 12.8 at the highest.
        EXPECT_GE(at[1] - kAt[1], 2 * size * rise - 1e-4f);
        EXPECT_LE(at[1] - kAt[1], 8 * size * rise + 1e-4f);
        // For a puff argA is a velocity, here from -2.4 to -4, and not an end position as it is
        // for the streaks.
        EXPECT_LE(puff->positionChannel.argA[1], -3 * rise);
        EXPECT_GT(puff->positionChannel.argA[1], -5 * rise);
        EXPECT_EQ(puff->param.colour, 0xa0c86432u);
    }
    delete item;
}

// One trio (three puffs on layer 2) per 0.02 s boundary crossed.
TEST_F(DownerMarksTest, AFailedItemMakesOneSmokeTrioPer20MsBoundary) {
    struct Frame {
        double from, to;
        std::size_t trios;
    };
    // What counts is the multiples of 0.02 passed, not the frame's length: 0.01 to 0.05 passes
    // 0.02 and 0.04, while 0.001 to 0.019 passes none.
    for (const Frame& f :
         {Frame{0.001, 0.019, 0}, Frame{0.01, 0.05, 2}, Frame{0.0, 0.1, 5}, Frame{1.15, 1.19, 2}}) {
        SCOPED_TRACE(f.to);
        reset_effect_list_for_testing();
        auto* item = new CBatFailItem(kAt, 1, 0.8f, 0xa0b4b4b4);
        item->time = f.from;
        StepTo(*item, f.to);
        EXPECT_EQ(Particles(2).size(), 3 * f.trios);
        delete item;
    }
}

TEST_F(DownerMarksTest, ADownerMakesOneStreakPer15MsBoundary) {
    struct Frame {
        double from, to;
        std::int32_t streaks;
    };
    // The last three frames all last 0.05 s, yet the one from 0.014 passes four boundaries (0.015,
    // 0.03, 0.045, 0.06) and the one from 0.016 only three.
    for (const Frame& f : {Frame{0, 0, 0}, Frame{0.001, 0.014, 0}, Frame{0, 0.05, 3},
                           Frame{0.014, 0.064, 4}, Frame{0.016, 0.066, 3}}) {
        SCOPED_TRACE(f.to);
        reset_effect_list_for_testing();
        auto* downer = new CDowner(kAt, 3, 2, 0xc8969632);
        downer->time = f.from;
        EXPECT_TRUE(StepTo(*downer, f.to));
        EXPECT_EQ(downer->count, f.streaks);
        EXPECT_EQ(Particles(2).size(), std::size_t(f.streaks));
        delete downer;
    }
}

TEST_F(DownerMarksTest, ADownerStopsInMidFrameAtItsSixtiethStreak) {
    g_soundThrottle.clear();
    auto* downer = new CDowner(kAt, 3, 2, 0xc8969632);
    // The sounds come from the constructor, before any update.
    EXPECT_TRUE(g_soundThrottle.contains("ef064"));
    EXPECT_TRUE(g_soundThrottle.contains("ef098"));
    // 0.89 / 0.015 is 59.3, which leaves the effect one streak short of its end.
    EXPECT_TRUE(StepTo(*downer, 0.89)) << "59 boundaries";
    EXPECT_EQ(downer->count, 59);
    EXPECT_FALSE(StepTo(*downer, 1.0)) << "seven more due, the first is the sixtieth";
    EXPECT_EQ(downer->count, 60);
    EXPECT_EQ(Particles(2).size(), 60u);
    delete downer;

    // The same through the effect list: one long frame.
    reset_effect_list_for_testing();
    new CDowner(kAt, 3, 2, 0xc8969632);
    UpdateAllEffects(0);
    // Two seconds would cross 133 boundaries, but the limit of sixty holds within a single update
    // too.
    UpdateAllEffects(2.0);
    EXPECT_TRUE(Listed<CDowner>().empty());
    EXPECT_EQ(Particles(2).size(), 60u);
}

// Each streak starts 3 to 3.5 heights above the unit, 0.3 to 1 radius out,
// and falls to 1 to 1.5 heights below, a quarter nearer the axis, along its
// own direction.
TEST_F(DownerMarksTest, StreaksFallThroughTheUnitSlightlyInwards) {
    struct Case {
        float size;
        float radius;
    };
    // The radius is the size plus 1, so a size of 0 still rains over a circle of radius 1.
    for (const Case& c : {Case{4, 5}, Case{0, 1}}) {
        SCOPED_TRACE(c.size);
        reset_effect_list_for_testing();
        SpawnRedDowner(kAt, c.size);
        ASSERT_EQ(Listed<CDowner>().size(), 1u);
        CDowner& downer = *Listed<CDowner>()[0];
        EXPECT_FLOAT_EQ(downer.radius, c.radius);
        EXPECT_FLOAT_EQ(downer.height, 3);
        EXPECT_EQ(downer.colour, 0xc8c83232u);
        StepTo(downer, 0);
        // Twenty boundaries lie up to 0.3 s; stopping at 0.305 keeps the count clear of rounding
        // at the twentieth.
        StepTo(downer, 0.305);
        const std::vector<CBillboard*> streaks = Particles(2);
        ASSERT_EQ(streaks.size(), 20u);
        for (const CBillboard* b : streaks) {
            const auto* streak = dynamic_cast<const CPrimitive*>(b);
            ASSERT_NE(streak, nullptr);
            const std::array<float, 3>& s = streak->param.position;
            const std::array<float, 4>& e = streak->positionChannel.argA;
            const float out = std::hypot(s[0] - kAt[0], s[2] - kAt[2]);
            EXPECT_GE(out, 0.3f * c.radius - 1e-4f);
            EXPECT_LT(out, c.radius + 1e-4f);
            EXPECT_NEAR(std::hypot(e[0] - kAt[0], e[2] - kAt[2]), 0.75f * out, 1e-4);
            // With a height of 3 the streaks start 9 to 10.5 above the point and end 3 to 4.5
            // below it.
            EXPECT_GE(s[1] - kAt[1], 9);
            EXPECT_LT(s[1] - kAt[1], 10.5f);
            EXPECT_LE(kAt[1] - e[1], 4.5f);
            EXPECT_GT(kAt[1] - e[1], 3 - 1e-4f);
            // The half length is twice w and the half width 0.4 of it. At radius 5, w runs from 2
            // to 4, so the half length runs from 4 to 8.
            const float w = streak->param.halfSize[1] / 2;
            EXPECT_FLOAT_EQ(streak->param.halfSize[0], 0.4f * w);
            EXPECT_GE(w, 0.4f * c.radius - 1e-5f);
            EXPECT_LT(w, 0.8f * c.radius);
            const float fall[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
            // Each streak drops by at least 12, so the length is never zero and the division is
            // sound.
            const float length =
                std::sqrt(fall[0] * fall[0] + fall[1] * fall[1] + fall[2] * fall[2]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(streak->axis[k], fall[k] / length, 1e-5);
            EXPECT_EQ(streak->lieAcrossAxis, 1);
            EXPECT_EQ(streak->faceEye, 1);
            EXPECT_DOUBLE_EQ(streak->life, 0.8);
            EXPECT_EQ(streak->param.colour, 0xc8c83232u);
        }
    }
}

TEST_F(DownerMarksTest, DownerSpawnersColourTheRain) {
    struct Case {
        // The three spawners share one signature and each makes one CDowner, so a single loop
        // covers them, including the one that adds sparkles.
        void (*spawn)(const float*, float);
        std::uint32_t colour;
    };
    for (const Case& c : {Case{SpawnRedDowner, 0xc8c83232}, Case{SpawnOrangeDowner, 0xc8c86432},
                          Case{SpawnDownerSparkles, 0xc86464c8}}) {
        SCOPED_TRACE(c.colour);
        reset_effect_list_for_testing();
        c.spawn(kAt, 2);
        ASSERT_EQ(Listed<CDowner>().size(), 1u);
        EXPECT_EQ(Listed<CDowner>()[0]->colour, c.colour);
        EXPECT_FLOAT_EQ(Listed<CDowner>()[0]->radius, 3);
    }
}

// Forty sparkles 0.02 s apart, each lower band than the last.
TEST_F(DownerMarksTest, SparklesAppearOneAfterAnotherLowerAndLower) {
    const float s = 2;
    SpawnDownerSparkles(kAt, s);
    // The rain made by the same call goes to layer 2, so it doesn't disturb the count of forty.
    const std::vector<CBillboard*> sparkles = Particles(5);
    ASSERT_EQ(sparkles.size(), 40u);
    for (std::size_t i = 0; i < sparkles.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& b = *sparkles[i];
        EXPECT_DOUBLE_EQ(b.time, -0.02 * double(i));
        const float f = float(i) / 40;
        const float h = b.param.position[1] - kAt[1];
        // The band sinks as f grows: the first sparkle lies between 5.12 and 9.6 above the point,
        // the last, with f = 0.975, between about 0.75 and 4.14. Neighbouring bands overlap, so a
        // single sparkle may still be higher than the one before.
        EXPECT_GE(h, 3.2f * s * (0.8f - 0.7f * f) - 1e-4f);
        EXPECT_LT(h, 4.0f * s * (1.2f - 0.7f * f) + 1e-4f);
        EXPECT_LT(std::hypot(b.param.position[0] - kAt[0], b.param.position[2] - kAt[2]), 1.3f * s);
        EXPECT_FLOAT_EQ(b.param.angle, kPi / 4);
        EXPECT_EQ(b.param.colour, 0xb46464c8u);
        EXPECT_DOUBLE_EQ(b.life, 0.3);
        EXPECT_EQ(b.zEnable, 0);
    }
}

}  // namespace
