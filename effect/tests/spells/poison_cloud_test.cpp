// Poison clouds: emissions per 0.04 s tick and their phase, the cloud's
// end, the ring of rising motes (also under the status bursts), and the
// curse spiral's start delays and plane.
#include "effect/spells/poison_cloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/marks/status_marks.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/ball_ring.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CBatPoison;
using effect_testing::Listed;
using effect_testing::Particles;

class PoisonCloudTest : public effect_testing::PinnedEffectTest {
protected:
    PoisonCloudTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({25, 10, 2, 34})) {}
};

const float kAt[3] = {-3, 0, 14};

std::size_t Bubbles(std::int32_t layer) {
    std::size_t n = 0;
    for (CBillboard* b : Particles(layer)) n += dynamic_cast<CBBSprite*>(b) != nullptr;
    return n;
}

TEST_F(PoisonCloudTest, EachTickCrossedEmitsOnceInThePhaseOfTheTimeAfterTheFrame) {
    struct Case {
        const char* name;
        double from, dt;
        std::size_t trios, bubbles;
    };
    const Case cases[] = {
        {"0.1 s crosses two boundaries", 0, 0.1, 2, 0},
        {"a frame inside one tick", 0.01, 0.02, 0, 0},
        {"0.58 s to 0.62 s makes bubbles only", 0.58, 0.04, 0, 1},
        {"0.5 s to 0.7 s", 0.5, 0.2, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* cloud = new CBatPoison(kAt, 1, 0.6f, 0xa032c832, 0x7832c832, 5);
        UpdateAllEffects(0);
        cloud->time = c.from;
        UpdateAllEffects(c.dt);
        // A trio is three smoke puffs on layer 2.
        EXPECT_EQ(Particles(2).size(), 3 * c.trios);
        EXPECT_EQ(Bubbles(5), c.bubbles);
    }
}

TEST_F(PoisonCloudTest, BubblesRiseOnTheirLayerAndTheCloudEndsAtTwelveTenths) {
    auto* cloud = new CBatPoison(kAt, 2, 0.6f, 0xa0000000, 0x78000000, 2);
    const std::uint64_t serial = cloud->serial;
    UpdateAllEffects(0);
    // Frames of 1/64 s: the 76th brings 1.1875 s, the 77th 1.203125 s.
    for (int frame = 0; frame < 76; ++frame) UpdateAllEffects(1.0 / 64);
    EXPECT_TRUE(effects_alive(cloud, serial));
    UpdateAllEffects(1.0 / 64);
    EXPECT_FALSE(effects_alive(cloud, serial));
    std::size_t bubbles = 0;
    for (const CBillboard* b : Particles(2)) {
        const auto* bubble = dynamic_cast<const CBBSprite*>(b);
        if (bubble == nullptr) continue;
        ++bubbles;
        EXPECT_EQ(bubble->param.colour, 0x78000000u);
        EXPECT_EQ(bubble->cells.cellCount, 4);
        EXPECT_GT(bubble->positionChannel.argA[1], bubble->param.position[1]) << "it rises";
    }
    EXPECT_GT(bubbles, 0u);
}

// The motes start one after another, 0.01 s apart after the delay, dim,
// and brighten to the full colour as they rise.
TEST_F(PoisonCloudTest, BallRingStartsItsThirtyMotesOneHundredthApart) {
    for (const double delay : {0.0, 0.5}) {
        SCOPED_TRACE(delay);
        reset_effect_list_for_testing();
        SpawnBallRing(kAt, 0x7832c832, 2, 6, delay);
        const std::vector<CBillboard*> motes = Particles(6);
        ASSERT_EQ(motes.size(), 30u);
        EXPECT_DOUBLE_EQ(motes[0]->time, -delay);
        EXPECT_NEAR(motes[29]->time, -0.29 - delay, 1e-12);
        for (const CBillboard* m : motes) {
            EXPECT_EQ(m->param.colour, 0x4832c832u) << "alpha 0x78 x 0.6";
            EXPECT_FLOAT_EQ(m->colourChannel.argA[3], 0x78 / 255.0f);
            EXPECT_FLOAT_EQ(m->param.halfSize[1], 2 * m->param.halfSize[0]);
            EXPECT_LE(std::hypot(m->param.position[0] - kAt[0], m->param.position[2] - kAt[2]),
                      2 + 1e-5);
            EXPECT_GE(m->positionChannel.argA[1] - kAt[1], 2 * 2 * 3 - 1e-4);
        }
    }
}

TEST_F(PoisonCloudTest, AStatusBurstNowSendsItsRingsOfMotes) {
    SpawnOliveStatus(kAt, 3);
    // Three rings before any update has made a bubble.
    EXPECT_EQ(Particles(5).size(), 3u * 30);
}

// Two arms of 200 steps, four puffs a step, start later and later until the
// last at D x 199/200; the clouds wait for D. The spiral faces the camera.
TEST_F(PoisonCloudTest, CurseSpiralClosesInDurationAndFacesTheCamera) {
    EffectCamera().viewDir = {0, 0, 1};
    SpawnCurseSpiral(kAt, 3, 4, 6.283185f, 0.9);
    const std::vector<CBillboard*> dark = Particles(2), violet = Particles(5);
    ASSERT_EQ(dark.size(), 400u);
    ASSERT_EQ(violet.size(), 400u);
    EXPECT_DOUBLE_EQ(dark[0]->time, 0);
    EXPECT_NEAR(dark.back()->time, -0.8955, 1e-7);
    EXPECT_NEAR(violet.back()->time, -0.8955, 1e-7);
    for (std::size_t i = 0; i < dark.size(); i += 2) {
        // The two arms mirror each other through the centre, in the plane
        // across the line of sight.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(dark[i]->param.position[axis] + dark[i + 1]->param.position[axis],
                        2 * kAt[axis], 1e-4);
        EXPECT_NEAR(dark[i]->param.position[2], kAt[2], 1e-4);
        EXPECT_EQ(dark[i]->param.colour, 0xc8000000u);
    }
    // The first step lies out at the radius, above or below the centre.
    EXPECT_NEAR(std::fabs(dark[0]->param.position[1] - kAt[1]), 4, 1e-4);
    const auto clouds = Listed<CBatPoison>();
    ASSERT_EQ(clouds.size(), 2u);
    for (const CBatPoison* cloud : clouds) EXPECT_DOUBLE_EQ(cloud->time, -0.9);
    EXPECT_EQ(clouds[0]->smokeColour, 0xa0000000u);
    EXPECT_EQ(clouds[1]->smokeColour, 0xa0643296u);
}

}  // namespace
