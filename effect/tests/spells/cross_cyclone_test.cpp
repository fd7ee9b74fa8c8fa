// The cross cyclone and the pentagram pillars: what follows the scale and
// what does not, the crosses' flicker, the pillars' places, delays and
// colours, the sounds and the dispatcher's numbers.
#include "effect/spells/cross_cyclone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/healing/cure_bad_status.h"
#include "effect/hits/upper_pillar.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CCureBadStatus;
using efEffect::CUpper;
using effect_testing::Listed;
using effect_testing::Particles;

// Together with PlainBillboards this splits a layer in two by dynamic type, so that primitives and
// plain billboards sharing a layer can be counted separately. Both keep the layer's order.
std::vector<CPrimitive*> Primitives(std::int32_t layer) {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(layer))
        if (auto* p = dynamic_cast<CPrimitive*>(b)) out.push_back(p);
    return out;
}

std::vector<CBillboard*> PlainBillboards(std::int32_t layer) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(layer))
        if (dynamic_cast<CPrimitive*>(b) == nullptr) out.push_back(b);
    return out;
}

// The delayed sounds by name, each with its delays.
std::map<std::string, std::vector<double>> DelayedSounds() {
    // A waiting effect has a negative time, so a sound at -0.3 is listed with a delay of 0.3. Each
    // name keeps a vector, so a sound queued twice shows up as two delays.
    std::map<std::string, std::vector<double>> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out[sound->name].push_back(-sound->time);
    return out;
}

// Measures the distance in the horizontal plane only; the height is left out because the crosses
// start at different heights.
float Across(const std::array<float, 3>& at, const float* centre) {
    return std::hypot(at[0] - centre[0], at[2] - centre[2]);
}

// The fixed seed makes the random widths, radii and alphas the same on every run, so the range
// checks below cannot pass or fail by chance.
class CrossCycloneTest : public effect_testing::PinnedEffectTest {
protected:
    CrossCycloneTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 2, 1, 9})) {}
};

// Repeats the same checks at three scales. A bound containing s must grow with the scale, while a
// bound without it must hold unchanged at all three.
TEST_F(CrossCycloneTest, OnlyTheStreakWidthsAndTheCuresFollowTheScale) {
    const float centre[3] = {2, 1, -3};
    for (const float s : {0.5f, 1.0f, 2.5f}) {
        SCOPED_TRACE(s);
        reset_effect_list_for_testing();
        SpawnCrossCyclone(centre, s);

        // The wind column: 100 heights 0.12 apart, each twice, 0.3 s apart.
        const std::vector<CPrimitive*> streaks = Primitives(2);
        ASSERT_EQ(streaks.size(), 200u);
        double lastDelay = 0;
        for (CPrimitive* streak : streaks) {
            EXPECT_GE(streak->param.halfSize[0], 4 * s);
            EXPECT_LT(streak->param.halfSize[0], 6 * s + 1e-5f);
            // The size channel's argument is four times the streak's own random starting width, so
            // it has to be compared per streak and not with a fixed number.
            EXPECT_FLOAT_EQ(streak->sizeChannel.argA[0], 4 * streak->param.halfSize[0]);
            const float rise = streak->param.position[1] - centre[1];
            EXPECT_GE(rise, 0.0f);
            // The top one of 100 heights is 99 * 0.12 = 11.88 above the centre.
            EXPECT_LE(rise, 11.88f + 1e-4f);
            // A streak starts later the higher it sits, by rise / 12 seconds. What is left over
            // must be 0 for one streak of a pair and 0.3 for the other, which checks the delays
            // without relying on the order in which the pair was made.
            const double extra = -streak->time - rise / 12.0;
            EXPECT_TRUE(std::abs(extra) < 1e-5 || std::abs(extra - 0.3) < 1e-5) << extra;
            EXPECT_EQ(streak->lieAcrossAxis, 1);
            EXPECT_EQ(streak->param.colour, 0x3cffffffu);
            lastDelay = std::max(lastDelay, -streak->time);
        }
        // The highest streak of the later set comes last: 11.88 / 12 + 0.3 = 1.29 s.
        EXPECT_NEAR(lastDelay, 1.29, 1e-9);

        // The crosses: radii and sizes whatever the scale.
        const std::vector<CBillboard*> crosses = PlainBillboards(5);
        ASSERT_EQ(crosses.size(), 1500u);
        // Both start values lie outside the expected 8.8 to 13.2 band on the far side, so the
        // first cross replaces them.
        float nearest = 100, farthest = 0;
        for (CBillboard* cross : crosses) {
            const float r = Across(cross->param.position, centre);
            nearest = std::min(nearest, r);
            farthest = std::max(farthest, r);
            EXPECT_GE(cross->param.halfSize[0], 0.24f);
            EXPECT_LT(cross->param.halfSize[0], 0.6f);
            EXPECT_EQ(cross->speed, 1.5);
            EXPECT_EQ(cross->param.colour, 0xc86464c8u);
            const double q = -cross->time;  // the delay sets the height
            // The crosses climb 12 units over 1.7 s of delays, so one that waits 0.85 s starts 6
            // units above the centre.
            EXPECT_NEAR(cross->param.position[1] - centre[1], q / 1.7 * 12, 1e-4);
            // The channel argument holds a height in world coordinates, not an offset, so the
            // subtraction gives how far below its start the cross is sent.
            const float sink = cross->param.position[1] - cross->positionChannel.argA[1];
            EXPECT_GE(sink, 1.0f);
            EXPECT_LT(sink, 2.0f + 1e-5f);
        }
        EXPECT_GE(nearest, 8.8f - 1e-4f);
        EXPECT_LE(farthest, 13.2f + 1e-4f);

        const std::vector<CCureBadStatus*> cures = Listed<CCureBadStatus>();
        ASSERT_EQ(cures.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // Both sizes grow with the scale: at 2.5 the unit is 1.25 and the spread 40. The
            // second cure's 3.6 rise and its half-second delay do not.
            EXPECT_FLOAT_EQ(cures[i]->unit, 2 * s / 4);
            EXPECT_FLOAT_EQ(cures[i]->spread, 16 * s);
            EXPECT_EQ(cures[i]->colour, 0x78ffffffu);
            EXPECT_FLOAT_EQ(cures[i]->position[1], centre[1] + 3.6f * static_cast<float>(i));
            EXPECT_DOUBLE_EQ(cures[i]->time, -0.5 * static_cast<double>(i));
        }
    }
}

// Each cross's alpha runs from its colour's alpha towards its random target
// and back ten times over its life (five full flicker periods), whatever
// the target. Sampled densely up to the end of the life, counting the
// crossings of the half-way mark rather than samples.
TEST_F(CrossCycloneTest, EveryCrossFlickersFiveFullPeriodsOverItsLife) {
    const float centre[3] = {0, 0, 0};
    SpawnCrossCyclone(centre, 1);
    const std::vector<CBillboard*> crosses = PlainBillboards(5);
    ASSERT_EQ(crosses.size(), 1500u);
    float lowest = 1, highest = 0;
    // Every 37th cross is sampled, 41 in all from index 0 to 1480, as each one costs 4001 tween
    // calls.
    for (std::size_t c = 0; c < crosses.size(); c += 37) {
        const CBillboard& cross = *crosses[c];
        const BillboardChannel& ch = cross.alphaChannel;
        const float from = cross.startAlpha;
        const float to = ch.argA[0];
        lowest = std::min(lowest, to);
        highest = std::max(highest, to);
        // The colour's alpha is 200 / 255 and the target varies, so the mark is set per cross: for
        // a target of 100 / 255 it is 150 / 255.
        const float mid = (from + to) / 2;
        int excursions = 0;
        bool away = false;
        constexpr int kSamples = 4000;
        for (int j = 0; j <= kSamples; ++j) {
            float out = 0;
            // Calls the channel's tween directly with a chosen elapsed time, so the sampling needs
            // no frame updates and leaves the particle as it was. The life is multiplied by j
            // before the division, which keeps the arithmetic in floating point.
            ch.tween(&out, &from, cross.life * j / kSamples, cross.life, ch.curve, ch.argA.data(),
                     ch.argB.data());
            // Comparing distances from the starting alpha works whether the target lies above or
            // below it.
            const bool nowAway = std::abs(out - from) > std::abs(mid - from);
            // Counts only the step from near to far, so a long stay beyond the mark is still one
            // excursion.
            if (nowAway && !away) ++excursions;
            away = nowAway;
        }
        EXPECT_EQ(excursions, 10) << "cross " << c;
        EXPECT_FALSE(away) << "back at its colour's alpha at the end of its life";
    }
    // With a target no higher than 199 against a start of 200, no sampled cross has a flicker of
    // zero depth, which would never count as an excursion.
    EXPECT_GE(lowest, 100 / 255.0f - 1e-6f);
    EXPECT_LE(highest, 199 / 255.0f + 1e-6f);
}

TEST_F(CrossCycloneTest, TheCycloneSoundsComeNowAndAfterAThirdOfASecond) {
    const float centre[3] = {0, 0, 0};
    SpawnCrossCyclone(centre, 1);
    // These sounds play at once and so are looked up in the throttle; the delayed ones are still
    // waiting in the effect list.
    for (const char* name : {"ef048", "ef071", "ef075", "ef121"})
        EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    const auto later = DelayedSounds();
    EXPECT_EQ(later.size(), 2u);
    // Exact comparison works because the stored time is only negated, with no rounding involved.
    EXPECT_EQ(later.at("ef108"), std::vector<double>{0.3});
    EXPECT_EQ(later.at("ef112"), std::vector<double>{0.3});
}

TEST_F(CrossCycloneTest, PentagramPillarsStandOnTheRaysAndRunRoundTheCircle) {
    const float centre[3] = {4, 2, 6};
    for (const float s : {1.0f, 0.5f}) {
        SCOPED_TRACE(s);
        reset_effect_list_for_testing();
        SpawnPentagramPillars(centre, s);
        const std::vector<CUpper*> pillars = Listed<CUpper>();
        // Five rays of 11 steps make 55 pillars, and 51 steps of two round the circle make 102
        // more.
        ASSERT_EQ(pillars.size(), 157u);
        for (CUpper* pillar : pillars) {
            EXPECT_FLOAT_EQ(pillar->size, s);
            EXPECT_FLOAT_EQ(pillar->speed, 1.0f);
            EXPECT_EQ(pillar->particleLayer, 5);
            EXPECT_EQ(pillar->layer, 16);
            EXPECT_FLOAT_EQ(pillar->position[1], centre[1]);
        }

        // The rays first, eleven steps of five: the first at the centre at
        // once, the last on the circle 0.5 s later, green rising 50 to 80.
        const double rayAngles[5] = {0.5, 1.7, 0.9, 2.1, 1.3};
        for (int i = 0; i <= 10; ++i) {
            for (int r = 0; r < 5; ++r) {
                SCOPED_TRACE(testing::Message() << "ray step " << i << " ray " << r);
                // The steps are the outer order and the rays the inner one, so step 2 on ray 3 is
                // pillar 13.
                const CUpper& pillar = *pillars[std::size_t(5 * i + r)];
                // Each ray lies 1.2 pi further round than the one before, apart from whole turns,
                // which spaces the five evenly at 0.4 pi.
                const double a = rayAngles[r] * M_PI;
                const double d = 16 * s * i / 10.0;
                EXPECT_NEAR(pillar.position[0], centre[0] + std::cos(a) * d, 1e-4);
                EXPECT_NEAR(pillar.position[2], centre[2] + std::sin(a) * d, 1e-4);
                EXPECT_NEAR(pillar.time, -0.05 * i, 1e-12);
                // The shift binds tighter than the or, so only the green byte changes: step 10
                // gives 50 + 30 = 80 and the colour 0xc8c85032.
                EXPECT_EQ(pillar.colour, 0xc8c80032u | std::uint32_t(50 + 3 * i) << 8);
            }
        }
        // Then the circle: a pair opposite each other every 0.04 s for 2 s,
        // from the circle's +z point round, red fading to green.
        for (int k = 0; k <= 50; ++k) {
            SCOPED_TRACE(testing::Message() << "circle step " << k);
            // Each step turns 7.2 degrees. The pair at step 25 stands on the places of step 0 with
            // its sides swapped, and step 50 is back at the start.
            const double a = k * 2 * M_PI / 50 + M_PI / 2;
            // Red and green trade 3 per step, from 200 and 50 at step 0 to 50 and 200 at step 50,
            // where the colour is 0xc832c832.
            const std::uint32_t colour =
                0xc8000032u | std::uint32_t(200 - 3 * k) << 16 | std::uint32_t(50 + 3 * k) << 8;
            for (int side = 0; side < 2; ++side) {
                // The circle's pillars follow the 55 on the rays, so the last index is 55 + 100 +
                // 1 = 156.
                const CUpper& pillar = *pillars[std::size_t(55 + 2 * k + side)];
                const double sign = side == 0 ? 1 : -1;
                EXPECT_NEAR(pillar.position[0], centre[0] + sign * std::cos(a) * 16 * s, 1e-4);
                EXPECT_NEAR(pillar.position[2], centre[2] + sign * std::sin(a) * 16 * s, 1e-4);
                EXPECT_NEAR(pillar.time, -0.04 * k, 1e-12);
                EXPECT_EQ(pillar.colour, colour);
            }
        }
    }
}

// Every pillar brings its own colour, so running them leaves the rainbow
// cursors where they were.
TEST_F(CrossCycloneTest, NoPentagramPillarTakesTheRainbowColours) {
    const float centre[3] = {0, 0, 0};
    // The cursors are static and outlive the test, so they are put back at the end. The checks
    // before that use EXPECT, which lets the restoring lines run even after a failure.
    const std::int32_t tubes = CUpper::tubeCursor;
    const std::int32_t streaks = CUpper::streakCursor;
    // Two different nonzero values, so that a cursor set back to zero or copied from the other
    // would also be noticed.
    CUpper::tubeCursor = 2;
    CUpper::streakCursor = 3;
    SpawnPentagramPillars(centre, 1);
    UpdateAllEffects(0);
    // These frames cover 2.5 s, past the last pillar's start at 2 s, and the single long step
    // after them adds another second.
    for (int frame = 0; frame < 150; ++frame) UpdateAllEffects(1.0 / 60);
    UpdateAllEffects(1.0);
    EXPECT_EQ(CUpper::tubeCursor, 2);
    EXPECT_EQ(CUpper::streakCursor, 3);
    CUpper::tubeCursor = tubes;
    CUpper::streakCursor = streaks;
}

TEST_F(CrossCycloneTest, TheMagicCircleTurnsFromRedToGreenAndTheSoundsRepeat) {
    const float centre[3] = {1, 0, 2};
    SpawnPentagramPillars(centre, 2);
    const std::vector<CPrimitive*> circles = Primitives(5);
    // Counted before any update, when the circle is the only primitive on layer 5, which is also
    // the pillars' particle layer.
    ASSERT_EQ(circles.size(), 1u);
    const CPrimitive& circle = *circles[0];
    EXPECT_EQ(circle.param.colour, 0xc8c83232u);
    // The half size is 16 * 2, equal to the radius of the circle on which the pillars stand at
    // this scale.
    EXPECT_FLOAT_EQ(circle.param.halfSize[0], 32.0f);
    EXPECT_DOUBLE_EQ(circle.life, 2.5);
    EXPECT_EQ(circle.lieAcrossAxis, 1);
    // The target is 50, 200, 50 with alpha 200, the same colour that the last pillars of the
    // circle have.
    EXPECT_EQ(circle.colourChannel.argA,
              (std::array<float, 4>{50 / 255.0f, 200 / 255.0f, 50 / 255.0f, 200 / 255.0f}));

    for (const char* name : {"ef064", "ef109", "ef802", "ef104"})
        EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    const auto later = DelayedSounds();
    // The size check catches an unexpected extra sound, which the lookups by name below would
    // miss.
    EXPECT_EQ(later.size(), 4u);
    for (const char* name : {"ef064", "ef109", "ef802"})
        EXPECT_EQ(later.at(name), std::vector<double>{0.15}) << name;
    EXPECT_EQ(later.at("ef104"), std::vector<double>{0.5});
}

// The counts show which spawner each number reaches, and one scaled field of each shows that the
// request's scale is passed on: 16 * 1.5 = 24 for the cures' spread.
TEST_F(CrossCycloneTest, TheDispatcherStartsTheCycloneAndThePentagram) {
    EffectRequest request;
    request.position = {3, 0, 3};
    request.scale = 1.5f;
    request.id = 421;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    EXPECT_EQ(PlainBillboards(5).size(), 1500u);
    ASSERT_EQ(Listed<CCureBadStatus>().size(), 2u);
    EXPECT_FLOAT_EQ(Listed<CCureBadStatus>()[0]->spread, 24.0f);
    reset_effect_list_for_testing();
    request.id = 423;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    EXPECT_EQ(Listed<CUpper>().size(), 157u);
    EXPECT_FLOAT_EQ(Listed<CUpper>()[0]->size, 1.5f);
}

}  // namespace
