// Petal and leaf bursts: the flurry's colour cycle and timing, the maple
// showers' delay and ground, the stacked rows, and the maple arrow's end.
#include "effect/spells/petal_bursts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/hits/knife_skills.h"
#include "effect/spells/sakura.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/arrow.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using efEffect::CKnifeSkill;
using efEffect::CSakura;
using effect_testing::Listed;

// Starts petal and maple effects by function or by effect number and compares the colours, heights
// and start times of the showers they leave in the list. A delay is a negative time, so most tests
// need no update; only the delayed burst and the arrow are run forward. Many checks go by index
// and therefore rely on the list giving effects back in the order they were spawned.
constexpr float kAt[3] = {2, 3, -4};

class PetalBurstsTest : public effect_testing::EffectDeviceTest {};

TEST_F(PetalBurstsTest, TheKnifeFlurryCyclesItsColoursEveryFourCuts) {
    SpawnSakuraKnifeFlurry(kAt);
    const std::vector<CKnifeSkill*> knives = Listed<CKnifeSkill>();
    const std::vector<CSakura*> petals = Listed<CSakura>();
    // These two stop the test on a wrong count, because the loop below indexes both lists up to
    // 23.
    ASSERT_EQ(knives.size(), 24u);
    ASSERT_EQ(petals.size(), 24u);
    struct Hue {
        std::uint32_t petal, knife;
    };
    // Petal and knife of one cut share red, green and blue and differ only in alpha: 0xf0 for the
    // petals, 0x96 for the fainter knife.
    const Hue hues[4] = {{0xf0c86496, 0x96c86496},  // pink
                         {0xf0643296, 0x96643296},
                         {0xf0c83232, 0x96c83232},
                         {0xf0ffffff, 0x96ffffff}};  // white
    // Cut 5, for example, takes the second hue (5 % 4 = 1) and starts at -0.15 s.
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(knives[i]->colour, hues[i % 4].knife);
        EXPECT_EQ(petals[i]->colour, hues[i % 4].petal);
        EXPECT_NEAR(knives[i]->time, -0.03 * static_cast<double>(i), 1e-12);
        EXPECT_NEAR(petals[i]->time, knives[i]->time, 1e-12);
        // Each cut lies 5.6 above the point; its blossoms 1.6 higher still
        // and falling to 8 below the cut.
        EXPECT_FLOAT_EQ(knives[i]->position[1], kAt[1] + 5.6f);
        // With the point at y = 3 the cut lies at 8.6, the blossoms start at 10.2 and their ground
        // is at 0.6, a fall of 9.6.
        EXPECT_FLOAT_EQ(petals[i]->position[1], kAt[1] + 5.6f + 1.6f);
        EXPECT_FLOAT_EQ(petals[i]->groundHeight, kAt[1] + 5.6f - 8);
    }
    EXPECT_NEAR(knives.back()->time, -0.69, 1e-12);
}

TEST_F(PetalBurstsTest, AMapleBurstHoldsItsFourShowersUntilItsDelay) {
    SpawnMapleBurst(kAt, 4, 0.3);
    const std::vector<CSakura*> showers = Listed<CSakura>();
    ASSERT_EQ(showers.size(), 4u);
    // Two white showers, then two red ones; each colour has one shower on layer 3 and one on layer
    // 5.
    const std::uint32_t colours[4] = {0xc8ffffff, 0xc8ffffff, 0xffc83232, 0xffc83232};
    const std::int32_t layers[4] = {3, 5, 3, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(showers[i]->textureName, "maple");
        EXPECT_EQ(showers[i]->colour, colours[i]);
        EXPECT_EQ(showers[i]->particleLayer, layers[i]);
        EXPECT_FLOAT_EQ(showers[i]->groundHeight, kAt[1] - 4);
        EXPECT_DOUBLE_EQ(showers[i]->time, -0.3);
    }
    // -0.3 + 0.29 leaves the showers at -0.01 s, just short of their start, so none may have
    // emitted yet.
    UpdateAllEffects(0.29);
    for (CSakura* shower : showers) EXPECT_EQ(shower->emitted, 0);
    UpdateAllEffects(0.06);  // starts at the delay
    // Emission is checked only after a second frame past the delay, so the frame that starts a
    // shower need not emit by itself.
    UpdateAllEffects(0.02);
    for (CSakura* shower : showers) EXPECT_GT(shower->emitted, 0);
}

TEST_F(PetalBurstsTest, StackedRowsRiseAndWaitInSteps) {
    // 594: four bursts 0.8 units and 0.1 s apart, and a smoke ball.
    StartEffectAt(594, kAt);
    const std::vector<CSakura*> showers = Listed<CSakura>();
    ASSERT_EQ(showers.size(), 16u);
    // Each burst makes four showers, so the integer division i / 4 gives the burst's level.
    // Showers 12 to 15 are level 3: 2.4 above the point and 0.3 s late.
    for (std::size_t i = 0; i < 16; ++i) {
        const double level = static_cast<double>(i / 4);
        EXPECT_FLOAT_EQ(showers[i]->position[1], kAt[1] + 0.8f * static_cast<float>(level));
        EXPECT_NEAR(showers[i]->time, -0.1 * level, 1e-12);
    }
    EXPECT_EQ(Listed<efEffect::CSmokeBall>().size(), 1u);
}

TEST_F(PetalBurstsTest, TheMapleArrowEndsInMapleShowers) {
    EffectRequest request;
    request.id = 593;
    request.position = {0, 0, 10};
    request.secondPoint = {10, 0, 14};
    request.scale = 1;
    request.height = 2;
    // The field holds the bits of a float, not a number of seconds: 0x3f000000 is the pattern of
    // 0.5f.
    request.value = 0x3f000000;  // 0.5 s of flight
    CreateEffectById(request);
    ASSERT_EQ(Listed<efEffect::CArrow>().size(), 1u);
    EXPECT_TRUE(Listed<CSakura>().empty());
    // The arrow gets its first update with no time passing. After that 0.45 s is still short of
    // the 0.5 s flight, and 0.55 s is past it.
    UpdateAllEffects(0);
    UpdateAllEffects(0.45);
    UpdateAllEffects(0.1);  // the impact
    const std::vector<CSakura*> showers = Listed<CSakura>();
    ASSERT_EQ(showers.size(), 4u);
    for (CSakura* shower : showers) {
        EXPECT_EQ(shower->textureName, "maple");
        // The ground is measured from the first shower's own height, so the test needs no impact
        // point, but all four showers must share one ground.
        EXPECT_FLOAT_EQ(shower->groundHeight, showers[0]->position[1] - 5);
    }
}

TEST_F(PetalBurstsTest, TheBlossomBlowStacksEightFalls) {
    StartEffectAt(588, kAt);
    const std::vector<CSakura*> falls = Listed<CSakura>();
    ASSERT_EQ(falls.size(), 8u);
    // Start and ground rise together, so each fall keeps its drop of 6. The last one starts 6.3
    // above the point, at y = 9.3, with its ground at 3.3 and a delay of 0.49 s.
    for (std::size_t i = 0; i < 8; ++i) {
        const float rise = 0.9f * static_cast<float>(i);
        EXPECT_FLOAT_EQ(falls[i]->position[1], kAt[1] + rise);
        EXPECT_FLOAT_EQ(falls[i]->groundHeight, kAt[1] + rise - 6);
        EXPECT_NEAR(falls[i]->time, -0.07 * static_cast<double>(i), 1e-12);
    }
}

}  // namespace
