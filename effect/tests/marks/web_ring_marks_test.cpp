// Webs and ring marks: the rings' curves, the inward spiral, the webs'
// stagger and crackles, where converging rings stand over their life, and
// the sizes of the shrinking and pulsing rings.
#include "effect/marks/web_ring_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Tests webs and ring marks on two levels: first the curves and the spiral tween as plain
// functions, then the particles that the spawn calls leave in layer 5. RunAt puts a particle's
// clock at a chosen part of its life, so its position and size can be read at that moment without
// stepping up to it. Sounds played at once are looked up in g_soundThrottle, while those still to
// come are CSoundEffect objects whose negative time is the delay.
const float kAt[3] = {1, 2, 10};

class WebRingMarksTest : public effect_testing::PinnedEffectTest {
protected:
    WebRingMarksTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 9, 4, 2})) {}
};

// Keeps the order in which Listed gives the sounds, so comparing whole lists below checks their
// order as well as their names and delays.
std::vector<std::pair<std::string, double>> DelayedSounds() {
    std::vector<std::pair<std::string, double>> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.emplace_back(sound->name, sound->time);
    return out;
}

// Runs the particle's channels at `fraction` of its life.
void RunAt(CBillboard& b, double fraction) {
    // The time is set, not added to, so one particle can be read at several moments in any order.
    // The update by zero then works out the channels without moving the clock.
    b.time = fraction * b.life;
    b.Update(0);
}

TEST(WebRingCurves, ValuesAtTheirBends) {
    struct Case {
        float (*curve)(double);
        double u;
        float value;
    };
    // The middle entries check the shape between the bends: 0.825 lies half way from 0.65 to 1 and
    // gives 0.5. The last curve climbs as a square root from 0.6 to 0.8, so half way, at 0.7, it
    // gives the root of 0.5, about 0.7071.
    const Case cases[] = {
        {CurveHoldThenFall, 0, 1},
        {CurveHoldThenFall, 0.19, 1},
        {CurveHoldThenFall, 0.4, 0.5f},
        {CurveHoldThenFall, 0.6, 0},
        {CurveHoldThenFall, 1, 0},
        {CurveRiseAfter65, 0.64, 0},
        {CurveRiseAfter65, 0.825, 0.5f},
        {CurveRiseAfter65, 1, 1},
        {CurveRiseAfter30, 0.29, 0},
        {CurveRiseAfter30, 0.65, 0.5f},
        {CurveRiseAfter30, 1, 1},
        {CurvePulseThenShrink, 0.1, 0},
        {CurvePulseThenShrink, 0.4, 1},
        {CurvePulseThenShrink, 0.6, 0},
        {CurvePulseThenShrink, 0.7, 0.70710678f},
        {CurvePulseThenShrink, 0.8, 1},
        {CurvePulseThenShrink, 1, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve(c.u), c.value, 1e-6) << c.u;
}

// From +z towards +x: angle 0 is straight along +z; a life of 0 counts as
// the end (c = 1 on the linear curve).
TEST(WebRingCurves, TheSpiralMeasuresItsAngleFromZTowardsX) {
    const float from[3] = {1, 2, 3};
    // The first entry is the distance and the last the angle, here a quarter turn.
    const float arg[3] = {2, 0, 1.5707963f};
    float out[3];
    // At the start of a life of 1 the linear curve gives 0, and the result is the centre itself.
    EXPECT_TRUE(TweenSpiralIn(out, from, 0, 1, EaseLinear, arg, nullptr));
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[2], 3);
    // At the end the point is 2 away, a quarter turn from +z, so x goes from 1 to 3 and z stays at
    // 3.
    TweenSpiralIn(out, from, 0, 0, EaseLinear, arg, nullptr);
    EXPECT_NEAR(out[0], 3, 1e-6) << "a quarter turn at distance 2";
    EXPECT_FLOAT_EQ(out[1], 2);
    EXPECT_NEAR(out[2], 3, 1e-6);
}

TEST_F(WebRingMarksTest, WebsComeEvery70MsAndEveryOtherCrackles) {
    const float size = 2;
    SpawnSpiderWebs(kAt, size);
    const std::vector<CBillboard*> webs = Particles(5);
    ASSERT_EQ(webs.size(), 5u);
    for (std::size_t i = 0; i < webs.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& web = *webs[i];
        EXPECT_DOUBLE_EQ(web.time, -0.07 * double(i));
        EXPECT_EQ(web.param.halfSize[0], 0) << "grows from nothing";
        EXPECT_EQ(web.sizeChannel.curve, EaseSqrt);
        // For size 2 the full web size is 3, varied by a fifth either way, so each target lies
        // from 2.4 up to 3.6.
        EXPECT_GE(web.sizeChannel.argA[0], 0.8f * 1.5f * size);
        EXPECT_LT(web.sizeChannel.argA[0], 1.2f * 1.5f * size);
        EXPECT_EQ(web.param.colour, 0x64ffffffu);
        EXPECT_DOUBLE_EQ(web.life, 0.7);
        EXPECT_EQ(web.alphaChannel.argA[0], 0) << "no fade-in";
        EXPECT_FLOAT_EQ(web.alphaChannel.argB[0], 0.8f);
    }
    EXPECT_DOUBLE_EQ(webs[2]->time, -0.14) << "the third web at 0.14 s";
    EXPECT_TRUE(g_soundThrottle.contains("ef044")) << "the first web's crackle at once";
    EXPECT_TRUE(g_soundThrottle.contains("ef048"));
    const auto later = DelayedSounds();
    // Webs 0, 2 and 4 crackle. The first plays at once and so is not in this list, which leaves
    // the delays of webs 2 and 4, 0.14 s and 0.28 s.
    ASSERT_EQ(later.size(), 2u) << "the second and fourth webs are silent";
    EXPECT_EQ(later[0].first, "ef044");
    EXPECT_DOUBLE_EQ(later[0].second, -0.14);
    EXPECT_DOUBLE_EQ(later[1].second, -0.28);
}

TEST_F(WebRingMarksTest, ConvergingRingsHoldApartThenMeetAtTheCentre) {
    const float s = 2;
    SpawnConvergingRings(kAt, s);
    std::vector<CBillboard*> rings = Particles(5);
    ASSERT_EQ(rings.size(), 3u);

    RunAt(*rings[0], 0.1);
    EXPECT_NEAR(rings[0]->position[0], kAt[0], 1e-5);
    EXPECT_FLOAT_EQ(rings[0]->position[1], kAt[1]);
    EXPECT_NEAR(rings[0]->position[2], kAt[2] + 2 * s, 1e-5) << "ring 0 at 2 s along +z";
    EXPECT_FLOAT_EQ(rings[0]->halfSize[0], s);
    // From 60 % of the life on, the rings stay over the centre, stacked a quarter of s apart: 0,
    // 0.5 and 1 above the point for s = 2.
    for (const double fraction : {0.6, 0.8, 0.99}) {
        SCOPED_TRACE(fraction);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            RunAt(*rings[i], fraction);
            EXPECT_NEAR(rings[i]->position[0], kAt[0], 1e-5);
            EXPECT_FLOAT_EQ(rings[i]->position[1], kAt[1] + float(i) * s / 4);
            EXPECT_NEAR(rings[i]->position[2], kAt[2], 1e-5);
        }
    }
    // This goes back in time after the reading at 0.99, which works because RunAt sets the clock
    // afresh.
    RunAt(*rings[1], 0.64);
    EXPECT_FLOAT_EQ(rings[1]->halfSize[0], s) << "full size until 65 %";
    EXPECT_TRUE(g_soundThrottle.contains("ef075"));
    const std::vector<std::pair<std::string, double>> expected = {
        {"ef075b", -0.15}, {"ef075b", -0.3}, {"ef098", -1.3}, {"ef103", -1.3}};
    EXPECT_EQ(DelayedSounds(), expected);
}

// Two rings at each of three heights; their size (as a fraction of the
// full size) over the life, read just before its end where it ends.
TEST_F(WebRingMarksTest, ShrinkingAndPulsingRingsFollowTheirSizeCurves) {
    struct Moment {
        double fraction;
        float size;
    };
    struct Case {
        const char* name;
        void (*spawn)(const float*, float);
        std::vector<Moment> moments;
        std::vector<std::pair<std::string, double>> sounds;
        const char* immediate;
    };
    // The sizes agree with 1 minus CurveRiseAfter30 for the shrinking rings and 1 minus half of
    // CurvePulseThenShrink for the pulsing ones. At 0.4 the pulse is 1, which leaves half the
    // size. The delays fall on the bends of these curves: with a life of 1.4 s, 0.42 is 30 %, 0.28
    // is 20 % and 0.84 is 60 %.
    const Case cases[] = {
        {"shrinking",
         SpawnShrinkingRings,
         {{0.29, 1}, {0.65, 0.5f}, {0.9999, 0}},
         {{"ef103", -0.42}},
         "ef098"},
        {"pulsing",
         SpawnPulsingRings,
         {{0.19, 1}, {0.4, 0.5f}, {0.6, 1}, {0.8, 0.5f}, {0.95, 0.5f}},
         {{"se027", -0.28}, {"se027", -0.84}},
         "ef098"},
    };
    const float s = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rings and waiting sounds of the previous case, which would otherwise be
        // counted again.
        reset_effect_list_for_testing();
        c.spawn(kAt, s);
        std::vector<CBillboard*> rings = Particles(5);
        ASSERT_EQ(rings.size(), 6u);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            // The integer division pairs the rings: 0 and 1 at the point's height, 2 and 3 one
            // unit up, 4 and 5 two units up for s = 4.
            EXPECT_FLOAT_EQ(rings[i]->param.position[1], kAt[1] + float(i / 2) * s / 4);
            EXPECT_DOUBLE_EQ(rings[i]->life, 1.4);
            for (const Moment& m : c.moments) {
                RunAt(*rings[i], m.fraction);
                // At 0.9999 of the life a shrinking ring still measures about 0.0006, so the
                // tolerance has to be wider than rounding alone would need.
                EXPECT_NEAR(rings[i]->halfSize[0], m.size * s, 1e-3) << m.fraction;
            }
        }
        EXPECT_TRUE(g_soundThrottle.contains(c.immediate));
        EXPECT_EQ(DelayedSounds(), c.sounds);
    }
}

}  // namespace
