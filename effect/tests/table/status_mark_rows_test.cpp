// The dispatcher's rows of the status marks and cures: each number builds
// its mark with the request's position and scale in that number's colour,
// and everything runs out and goes.
#include "effect/table/status_mark_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/healing/healing.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CBatBlind;
using efEffect::CBatFailItem;
using efEffect::CCureBadStatus;
using efEffect::CDowner;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

// Each number is built from a request that sets only the position and scale, and the result is
// found in two places: marks as typed effects in the global list, and loose sprites as particles
// on layer 5. Colours, sizes and sounds are read right after the building, with no update between,
// so they are the row's own values. The last test instead runs each number frame by frame until
// both the list and the particles are used up. The list is reset before each number because the
// counts cover everything alive.
class StatusMarkRowsTest : public effect_testing::PinnedEffectTest {
protected:
    StatusMarkRowsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 2, 8, 3})) {}
    static EffectRequest Request(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 10};
        request.scale = scale;
        return request;
    }
};

// Both the sprite type and the exact colour must match, since a row may put other particles on
// layer 5. Each comparison adds 0 or 1 to the count, and sprites on other layers are not seen.
std::size_t SpritesOfColour(std::uint32_t colour) {
    std::size_t count = 0;
    for (const CBillboard* b : Particles(5))
        count += dynamic_cast<const CBBSprite*>(b) != nullptr && b->param.colour == colour;
    return count;
}

TEST_F(StatusMarkRowsTest, MarkNumbersBuildTheirClassInTheirColour) {
    struct Case {
        std::int32_t id;
        std::uint32_t colour;
    };
    // A scale of 6 keeps the three formulas apart: 6 / 3 = 2 for the failed item's size, 6 + 1 = 7
    // for the downer's radius and 6 / 4 = 1.5 for the cure's unit.
    const float s = 6;
    for (const Case& c : {Case{37, 0xa0b4b4b4}, Case{364, 0xa0c86432}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id, s)), nullptr);
        // Asserting exactly one comes first, because the next line takes index 0 and would read
        // past the end of an empty result.
        ASSERT_EQ(Listed<CBatFailItem>().size(), 1u);
        const CBatFailItem& item = *Listed<CBatFailItem>()[0];
        EXPECT_FLOAT_EQ(item.size, s / 3);
        EXPECT_FLOAT_EQ(item.rise, 0.8f);
        EXPECT_EQ(item.smokeColour, c.colour);
        EXPECT_FLOAT_EQ(item.position[2], 10);
    }
    for (const Case& c : {Case{38, 0xc8969632}, Case{357, 0xc8643296}, Case{358, 0xc832c832},
                          Case{359, 0xc83232c8}, Case{39, 0xc8c83232}, Case{355, 0xc8c83232},
                          Case{40, 0xc8c86432}, Case{356, 0xc8c86432}, Case{391, 0xc86464c8}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id, s)), nullptr);
        ASSERT_EQ(Listed<CDowner>().size(), 1u);
        const CDowner& downer = *Listed<CDowner>()[0];
        EXPECT_FLOAT_EQ(downer.radius, s + 1);
        EXPECT_FLOAT_EQ(downer.height, 3);
        EXPECT_EQ(downer.colour, c.colour);
    }
    for (const Case& c : {Case{27, 0x78ffffff}, Case{366, 0xa032c832}, Case{367, 0xa0c86496}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id, s)), nullptr);
        ASSERT_EQ(Listed<CCureBadStatus>().size(), 1u);
        const CCureBadStatus& cure = *Listed<CCureBadStatus>()[0];
        EXPECT_FLOAT_EQ(cure.unit, s / 4);
        EXPECT_FLOAT_EQ(cure.spread, 1);
        EXPECT_EQ(cure.colour, c.colour);
    }
}

TEST_F(StatusMarkRowsTest, BubbleAndBlindNumbers) {
    struct Case {
        std::int32_t id;
        std::uint32_t colour;
        std::vector<const char*> sounds;
    };
    // 31 and 362 expect the same colour and sounds. 363 has its own colour and goes without
    // ef807z.
    const Case cases[] = {
        {31, 0xa032c832, {"ef072", "ef807z", "ef098", "ef077b"}},
        {362, 0xa032c832, {"ef072", "ef807z", "ef098", "ef077b"}},
        {363, 0xa0c86496, {"ef072", "ef098", "ef077b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(Request(c.id, 3));
        EXPECT_EQ(SpritesOfColour(c.colour), 60u);
        // The size is compared as well as the names, so an extra sound fails too. This needs the
        // reset to empty the throttle: 363 has three sounds after the four of 362.
        EXPECT_EQ(g_soundThrottle.size(), c.sounds.size());
        for (const char* sound : c.sounds) EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    }
    reset_effect_list_for_testing();
    CreateEffectById(Request(365, 3));
    ASSERT_EQ(Listed<CBatBlind>().size(), 1u);
    const CBatBlind& blind = *Listed<CBatBlind>()[0];
    EXPECT_EQ(blind.colour, 0xa0c86432u);
    EXPECT_FLOAT_EQ(blind.size, 3);
    EXPECT_EQ(blind.count, 0);
    EXPECT_EQ(blind.layer, 16);
    for (const char* sound : {"ef072", "ef103", "ef098", "ef077b"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

// Number 89 heals first, then cures.
TEST_F(StatusMarkRowsTest, HealingCureBuildsAHealingThenACure) {
    CreateEffectById(Request(89, 2));
    std::vector<CEffect*> order;
    // The list is walked from front to back, so the order found is the order in which the effects
    // stand there. Effects of other types are left out and may lie between the two.
    for (CEffect* effect : g_effects)
        if (dynamic_cast<efEffect::CHealing*>(effect) != nullptr ||
            dynamic_cast<CCureBadStatus*>(effect) != nullptr)
            order.push_back(effect);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_NE(dynamic_cast<efEffect::CHealing*>(order[0]), nullptr);
    const auto* cure = dynamic_cast<CCureBadStatus*>(order[1]);
    ASSERT_NE(cure, nullptr);
    EXPECT_EQ(cure->colour, 0x78ffffffu);
    EXPECT_FLOAT_EQ(cure->spread, 1);
}

TEST_F(StatusMarkRowsTest, WhirlWebAndRingNumbers) {
    struct Case {
        std::int32_t id;
        std::size_t layerFive;  // particles on layer 5 at once
        std::size_t concentrates;
    };
    const float s = 2;
    // 35: 120 streaks; 28: 60 streaks; 93: five webs; 396: two blue
    // flashes and a large web besides; rings: three, six and six.
    for (const Case& c : {Case{35, 120, 0}, Case{28, 60, 0}, Case{93, 5, 0}, Case{396, 8, 1},
                          Case{388, 3, 0}, Case{651, 6, 0}, Case{661, 6, 0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id, s)), nullptr);
        EXPECT_EQ(Particles(5).size(), c.layerFive);
        EXPECT_EQ(Listed<efEffect::CConcentrate>().size(), c.concentrates);
    }
    reset_effect_list_for_testing();
    CreateEffectById(Request(35, s));
    float top = 0;
    // The 2 taken off is the y of the request's position, which leaves the height above the base.
    // For the scale of 2 the highest streak should stand at 1.1 x 2 + 3.3 = 5.5.
    for (const CBillboard* b : Particles(5)) top = std::max(top, b->param.position[1] - 2);
    EXPECT_NEAR(top, 1.1f * s + 3.3f, 1e-4) << "the whirl's height";
}

// Every number runs to its end and leaves nothing behind (the sanitiser
// checks the memory).
TEST_F(StatusMarkRowsTest, EveryNumberRunsOutAndLeavesNothing) {
    for (const std::int32_t id :
         {27,  28,  31,  35,  37,  38,  39,  40,  89,  93,  355, 356, 357,
          358, 359, 362, 363, 364, 365, 366, 367, 388, 391, 396, 651, 661}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(id), nullptr);
        CreateEffectById(Request(id, 1));
        // A first update with no time passing comes before the timed frames.
        UpdateAllEffects(0);
        // The run is capped at 600 frames of 1/60 s, or 10 s, so a number that never ends fails
        // the checks below and does not hang the test. Both conditions are needed: particles can
        // outlast the effect that made them, and an effect still waiting may have none yet.
        for (int frame = 0; frame < 600 && (AllParticles() > 0 || !g_effects.empty()); ++frame)
            UpdateAllEffects(1.0 / 60);
        std::size_t live = 0;
        // Null entries in the list are not counted, so only effects that still exist make the
        // check fail.
        for (const CEffect* effect : g_effects) live += effect != nullptr;
        EXPECT_EQ(live, 0u);
        EXPECT_EQ(AllParticles(), 0u);
    }
}

}  // namespace
