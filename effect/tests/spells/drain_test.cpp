// Drains: arrival, the trail and spark clocks and the homing rate, the
// volleys and the rising motes, and the dispatcher numbers that start them.
#include "effect/spells/drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

class DrainTest : public effect_testing::PinnedEffectTest {
protected:
    DrainTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 2, 7, 2})) {}
};

const float kSource[3] = {0, 0, 10};
const float kFar[3] = {0, 0, 1000};
const float kUp[3] = {0, 1, 0};

bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

// Source equal to target: the first update arrives with no trail point but
// the first, no number that is not one, and a glow fading over 0.3 s.
TEST_F(DrainTest, SourceAtTargetArrivesInTheFirstUpdate) {
    auto* drain =
        new efEffect::CDrain(kSource, kSource, kUp, 1.0f, 1.0, efEffect::CDrain::kBlue, 1, 0);
    UpdateAllEffects(0);
    EXPECT_FALSE(Alive(drain));
    const std::vector<CEffectBeam*> beams = Listed<CEffectBeam>();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0]->lastIndex, 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(beams[0]->points[0][i], kSource[i]);
    ASSERT_EQ(beams[0]->headBillboards.size(), 1u);
    const CBillboard* glow = beams[0]->headBillboards[0];
    EXPECT_DOUBLE_EQ(glow->life, 0.3);
    EXPECT_EQ(glow->param.colour, 0x78283cffu);
    EXPECT_EQ(glow->alphaChannel.tween, &TweenAlphaEnvelope);
    EXPECT_EQ(glow->alphaChannel.argB[0], 0);
    EXPECT_TRUE(Particles(5).empty());
}

// A 1/30 s frame on the way adds one trail point and one spark, however many
// ticks it spans; the head moves 0.6 x 60 x dt along its start direction at
// first.
TEST_F(DrainTest, OneFrameAddsOneTrailPointAndOneSpark) {
    auto* drain =
        new efEffect::CDrain(kSource, kFar, kUp, 1.0f, 1.0, efEffect::CDrain::kPurple, 0, 0);
    UpdateAllEffects(0);
    ASSERT_EQ(Listed<CEffectBeam>().size(), 1u);
    const CEffectBeam* beam = Listed<CEffectBeam>()[0];
    EXPECT_EQ(beam->lastIndex, 0);
    UpdateAllEffects(1.0 / 30);
    ASSERT_TRUE(Alive(drain));
    EXPECT_EQ(beam->lastIndex, 1);
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->param.colour, 0xa0b450b4u);
    // k = 1/30 of the way to the target, the rest along the start direction.
    EXPECT_GT(drain->position[1], 0);
    EXPECT_GT(drain->position[2], 10);
    EXPECT_LT(drain->position[2], 10 + 2.0f);
}

// Homing rate 2 turns twice as fast: trail points and sparks come twice as
// often in the drain's time.
TEST_F(DrainTest, HomingRateTwoDoublesTrailAndSparkRates) {
    struct Counts {
        int points;
        std::size_t sparks;
    };
    auto run = [](double homing) {
        ClearAllEffects();
        new efEffect::CDrain(kSource, kFar, kUp, 1.0f, homing, efEffect::CDrain::kBlue, 1, 0);
        UpdateAllEffects(0);
        for (int i = 0; i < 60; ++i) UpdateAllEffects(1.0 / 240);
        return Counts{Listed<CEffectBeam>()[0]->lastIndex, Particles(5).size()};
    };
    const Counts one = run(1.0);
    const Counts two = run(2.0);
    // A quarter of a second: 15 points and about 11 sparks at rate 1.
    EXPECT_NEAR(one.points, 15, 1);
    EXPECT_NEAR(static_cast<double>(one.sparks), 11.25, 1);
    EXPECT_NEAR(two.points, 30, 1);
    EXPECT_NEAR(static_cast<double>(two.sparks), 22.5, 1);
}

// The head reaches a target 10 units off within a second and ends there.
TEST_F(DrainTest, HeadArrivesAtTheTarget) {
    const float target[3] = {10, 0, 10};
    auto* drain =
        new efEffect::CDrain(kSource, target, kUp, 1.0f, 1.0, efEffect::CDrain::kGreen, 1, 0);
    UpdateAllEffects(0);
    int frames = 0;
    while (Alive(drain) && frames < 120) {
        UpdateAllEffects(1.0 / 60);
        ++frames;
    }
    EXPECT_FALSE(Alive(drain));
    EXPECT_LT(frames, 60);
    const CEffectBeam* beam = Listed<CEffectBeam>()[0];
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(beam->points[std::size_t(beam->lastIndex)][i], target[i]);
}

// Volleys: three drains 0.1 s apart (six for the request's numbers), each
// leaning upwards at the start, of the spawner's size and colours.
TEST_F(DrainTest, VolleysStartTheirDrainsATenthApart) {
    struct Case {
        std::int32_t id;
        std::size_t count;
        float size;
        double homing, firstDelay;
        std::uint32_t beam;
    };
    const Case cases[] = {
        {72, 3, 0.6f, 1, 0, 0xc8b428b4},  {315, 3, 0.2f, 1, 0, 0xc82828b4},
        {316, 3, 0.2f, 1, 0, 0xc8b428b4}, {81, 3, 0.6f, 1, 0, 0xc82828b4},
        {311, 3, 0.2f, 1, 0, 0xc82828b4}, {82, 3, 0.6f, 1, 0, 0xc8b428b4},
        {313, 3, 0.2f, 1, 0, 0xc8b428b4}, {567, 3, 0.6f, 1, 0, 0xc828b428},
        {155, 6, 0.3f, 2, 0, 0xc8b428b4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ClearAllEffects();
        const float second[3] = {4, 5, 6};
        EffectRequest request = MakeEffectRequest(c.id, kSource, 2.0f, second);
        CreateEffectById(request);
        const std::vector<efEffect::CDrain*> drains = Listed<efEffect::CDrain>();
        ASSERT_EQ(drains.size(), c.count);
        for (std::size_t i = 0; i < drains.size(); ++i) {
            EXPECT_FLOAT_EQ(drains[i]->size, c.size);
            EXPECT_EQ(drains[i]->homingRate, c.homing);
            EXPECT_EQ(drains[i]->beamColour, c.beam);
            EXPECT_NEAR(drains[i]->time, -0.1 * static_cast<double>(i), 1e-12);
            EXPECT_GT(drains[i]->startDirection[1], 0.5f);
            const auto& d = drains[i]->startDirection;
            EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1, 1e-5);
            const auto expectedTarget =
                c.id == 155 ? std::array<float, 3>{0, 0, 10} : std::array<float, 3>{4, 5, 6};
            EXPECT_EQ(drains[i]->target, expectedTarget);
        }
    }
}

// Rising motes: 120 of them, 0.01 s apart, with alpha 0.6 x a x a / 255.
TEST_F(DrainTest, RisingMotesBuildAColumn) {
    struct Case {
        std::int32_t id;
        std::int32_t layer;
        std::uint32_t colour;
    };
    // 0xc8: 200 x 200 / 255 = 156, x 0.6 = 93 (0x5d).
    for (const Case c :
         {Case{83, 5, 0x5d643296}, Case{403, 5, 0x5d969632}, Case{453, 5, 0x5dc83232},
          Case{312, 5, 0x5d3232c8}, Case{314, 5, 0x5d643296}, Case{464, 2, 0x5d000000}}) {
        SCOPED_TRACE(c.id);
        ClearAllEffects();
        CreateEffectById(MakeEffectRequest(c.id, kSource, 1.0f, nullptr));
        const std::vector<CBillboard*> motes = Particles(c.layer);
        ASSERT_EQ(motes.size(), 120u);
        for (std::size_t i = 0; i < motes.size(); ++i) {
            EXPECT_EQ(motes[i]->param.colour, c.colour);
            EXPECT_NEAR(motes[i]->time, -0.01 * static_cast<double>(i), 1e-12);
        }
    }
}

}  // namespace
