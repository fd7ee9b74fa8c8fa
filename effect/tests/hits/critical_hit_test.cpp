// The critical blow's two cuts and the spark scatter.
#include "effect/hits/critical_hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Adds nothing to the shared device fixture; it only gives these cases their own suite name.
class CriticalHitTest : public effect_testing::EffectDeviceTest {};

// The cut streaks and rings: the primitives on layer 5.
std::vector<CPrimitive*> CutQuads() {
    // Keeps the order in which Particles returns them. The length test relies on it, reading
    // indices 0 to 3 as streak, ring, streak, ring.
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(5))
        if (auto* quad = dynamic_cast<CPrimitive*>(b)) out.push_back(quad);
    return out;
}

struct CutCase {
    const char* name;
    // Time steps for UpdateAllEffects, not clock times: {0, 0.011, 0.1, 0.05} ends at 0.161, just
    // past the second cut's 0.15.
    std::vector<double> frames;
    std::size_t quads;  // two per cut
    // Whether the hit is still in the effect list after the last step. It leaves in the same
    // update that makes the second cut, so the rows with 4 quads expect false.
    bool listed;
};

TEST_F(CriticalHitTest, CutsComeOnTheFramesCrossingTheirTimes) {
    const CutCase cases[] = {
        {"first update", {0}, 0, true},
        {"just before the first cut", {0, 0.009}, 0, true},
        {"crossing 0.01", {0, 0.011}, 2, true},
        {"between the cuts", {0, 0.011, 0.1}, 2, true},
        {"crossing 0.15", {0, 0.011, 0.1, 0.05}, 4, false},
        {"one long frame crossing both", {0, 0.2}, 4, false},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The quads are counted over everything alive, so each row has to start from an empty
        // list.
        reset_effect_list_for_testing();
        const float at[3] = {0, 0, 10};
        // The pointer is not kept, because Listed finds the hit again. The first colour goes to
        // the streaks and rings, the second to the flashes.
        new efEffect::CCriticalHit(at, 1.0f, 0x78c83232, 0xa0c83232);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(CutQuads().size(), c.quads);
        EXPECT_EQ(Listed<efEffect::CCriticalHit>().size(), c.listed ? 1u : 0u);
    }
}

TEST_F(CriticalHitTest, TheSecondCutIsTwentyPercentLonger) {
    const float at[3] = {0, 0, 10};
    const float size = 2.0f;
    new efEffect::CCriticalHit(at, size, 0x78c83232, 0xa0c83232);
    UpdateAllEffects(0);
    UpdateAllEffects(0.011);
    UpdateAllEffects(0.15);
    const std::vector<CPrimitive*> quads = CutQuads();
    // An assertion, since the fixed indices below would read past the end of a shorter vector.
    ASSERT_EQ(quads.size(), 4u);
    // Streak then ring per cut; L = (0.9 .. 1.1) x 45 x size, x 1.2 for the second.
    const float first = quads[0]->sizeChannel.argA[0];
    // With size 2 the first streak lies in 81 to 99 and the second in 97.2 to 118.8. The ranges
    // overlap, so each length is held to its own range instead of being compared with the other.
    const float second = quads[2]->sizeChannel.argA[0];
    EXPECT_GE(first, 0.9f * 45 * size);
    EXPECT_LE(first, 1.1f * 45 * size);
    EXPECT_GE(second, 1.2f * 0.9f * 45 * size);
    EXPECT_LE(second, 1.2f * 1.1f * 45 * size);
    EXPECT_FLOAT_EQ(quads[1]->sizeChannel.argA[0], 0.87f * first);
    EXPECT_FLOAT_EQ(quads[3]->sizeChannel.argA[0], 0.87f * second);
    for (CPrimitive* quad : quads) {
        EXPECT_EQ(quad->param.colour, 0x78c83232u);
        EXPECT_EQ(quad->zEnable, 0);
    }
}

TEST_F(CriticalHitTest, EachCutFlashesInThreeParts) {
    const float at[3] = {0, 0, 10};
    new efEffect::CCriticalHit(at, 1.0f, 0x78c83232, 0xa0c83232);
    UpdateAllEffects(0);
    UpdateAllEffects(0.011);
    // At 0.011 only the first cut has come, so the counts here are for one cut: one particle on
    // layer 6 and two flashes on layer 5.
    std::vector<CBillboard*> dark = Particles(6);
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0]->param.colour, 0x3cffffffu);
    EXPECT_FLOAT_EQ(dark[0]->sizeChannel.argA[0], 12);
    std::size_t flashes = 0;
    // The flashes share red, green and blue with the streak and ring on this layer; only the
    // alpha, 0xa0 against 0x78, tells them apart.
    for (CBillboard* b : Particles(5))
        if (b->param.colour == 0xa0c83232u) ++flashes;
    EXPECT_EQ(flashes, 2u);
}

TEST_F(CriticalHitTest, TheScatterThrowsTwentyFourSparksOutOfThePoint) {
    const float at[3] = {1, 2, 10};
    const float spread = 8;
    SpawnBallScatter(at, 0xffc86432, spread);
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 24u);
    for (CBillboard* spark : sparks) {
        // The alpha passed in is 0xff, yet each spark carries its own alpha from 128 to 254 and
        // keeps only the lower 24 bits of the given colour.
        const std::uint32_t alpha = spark->param.colour >> 24;
        EXPECT_GE(alpha, 128u);
        EXPECT_LE(alpha, 254u);
        EXPECT_EQ(spark->param.colour & 0xffffffu, 0xc86432u);
        EXPECT_EQ(spark->colour >> 24, 0u);  // shown from alpha 0
        EXPECT_GE(spark->life, 0.3);
        EXPECT_LT(spark->life, 0.5);
        const auto& to = spark->positionChannel.argA;
        // Measured from the scatter's point to where the spark ends. With a spread of 8 that is
        // 7.2 to 14.4 units.
        const float reach = std::hypot(to[0] - at[0], to[1] - at[1], to[2] - at[2]);
        EXPECT_GE(reach, 1.5f * 0.6f * spread - 1e-3f);
        EXPECT_LE(reach, 1.5f * 1.2f * spread + 1e-3f);
        EXPECT_EQ(spark->zEnable, 0);
    }
}

TEST_F(CriticalHitTest, TheDispatcherStartsBothColourings) {
    const float at[3] = {0, 0, 10};
    // The null return does not mean failure: both hits are in the list afterwards, in the order
    // they were started.
    EXPECT_EQ(StartEffect(508, at, 1.0f), nullptr);
    EXPECT_EQ(StartEffect(509, at, 1.0f), nullptr);
    const std::vector<efEffect::CCriticalHit*> hits = Listed<efEffect::CCriticalHit>();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->slashColour, 0x7864b4dcu);
    EXPECT_EQ(hits[0]->flashColour, 0xa06464c8u);
    EXPECT_EQ(hits[1]->slashColour, 0x78c83232u);
    EXPECT_EQ(hits[1]->flashColour, 0xa0c83232u);
}

}  // namespace
