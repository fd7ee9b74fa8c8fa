// The dispatcher rows of the bursts, marks and auras: what each number
// builds and hands back, the variant colours of number 6, and the hold flag
// around the combo rows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/healing/heals.h"
#include "effect/hits/combo_burst.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

// Drives CreateEffectById by number and inspects three results: the returned pointer, the global
// effect list and the particles on layer 5. The base fixture gets a fixed random seed. Each pass
// resets the effect list before building, since leftovers from the previous number would satisfy
// or break the counts. Start delays are read as negated clocks: an object due 0.1 s later starts
// with its time at -0.1.
class BurstRowsTest : public effect_testing::PinnedEffectTest {
protected:
    BurstRowsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 5, 3})) {}
    static EffectRequest Request(std::int32_t id, std::int32_t variant = 1) {
        EffectRequest request;
        request.id = id;
        request.position = {0, 0, 10};
        request.scale = 3;
        request.variant = variant;
        // The field holds raw bits, so the float 2 is stored as its bit pattern 0x40000000, not as
        // the integer 2.
        request.value = std::bit_cast<std::uint32_t>(2.0f);
        return request;
    }
};

// Compares pointers only and never dereferences an entry, so null slots in the list do no harm. A
// null argument could match such a slot, so callers check for null first.
bool Registered(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

TEST_F(BurstRowsTest, EveryNumberBuildsAndHandsBackWhatItsRowSays) {
    std::vector<std::int32_t> ids = {1,   6,   129, 140, 177, 178, 179, 281, 318, 319, 331,
                                     332, 348, 349, 407, 408, 481, 482, 483, 484, 485, 486,
                                     487, 490, 491, 511, 512, 513, 580, 584, 662, 687};
    for (std::int32_t id = 493; id <= 504; ++id) ids.push_back(id);
    for (std::int32_t id = 560; id <= 564; ++id) ids.push_back(id);
    const std::set<std::int32_t> handsBack = {129, 281, 332, 348, 349, 662};
    for (const std::int32_t id : ids) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(id), nullptr);
        CEffect* back = CreateEffectById(Request(id));
        EXPECT_EQ(back != nullptr, handsBack.contains(id));
        // This effect is outside the list, so a reset would not free it; the test deletes it and
        // skips the list checks below.
        if (id == 281) {
            ASSERT_NE(dynamic_cast<efEffect::CSimpleHeal*>(back), nullptr);
            EXPECT_FALSE(Registered(back)) << "the caller owns it";
            delete back;
            continue;
        }
        // A registered effect stays with the list and must not be deleted here.
        if (back != nullptr) {
            EXPECT_TRUE(Registered(back));
        }
        // The two counts are summed because a row may leave only particles or only effects.
        EXPECT_GT(g_effects.size() + AllParticles(), 0u);
    }
}

// Two passes 0.1 s apart: ring puffs in the variant's colour at 0 and
// 0.08 s into the pass, a white puff and concentration lines at its start.
TEST_F(BurstRowsTest, NumberSixColoursByVariantInTwoPasses) {
    struct Case {
        std::int32_t variant;
        std::uint32_t colour;
    };
    for (const Case& c :
         {Case{1, 0x64c85050}, Case{5, 0x78643296}, Case{0, 0x64ffffff}, Case{9, 0x64ffffff}}) {
        SCOPED_TRACE(c.variant);
        reset_effect_list_for_testing();
        CreateEffectById(Request(6, c.variant));
        std::multiset<double> ringDelays, whiteDelays;
        for (const CBillboard* puff : Particles(5)) {
            // For variants 0 and 9 the ring colour is the same white as the other puff, so the
            // target size, 40 against 80, is what tells them apart.
            if (puff->param.colour == c.colour && puff->sizeChannel.argA[0] == 40)
                ringDelays.insert(-puff->time);
            else if (puff->param.colour == 0x64ffffff && puff->sizeChannel.argA[0] == 80)
                whiteDelays.insert(-puff->time);
        }
        // The multiset keeps duplicates, so an extra puff at the same delay fails the test.
        // Doubles are compared exactly here, hence the last delay is written as a sum and not as a
        // rounded literal.
        EXPECT_EQ(ringDelays, (std::multiset<double>{0, 0.08, 0.1, 0.1 + 0.08}));
        EXPECT_EQ(whiteDelays, (std::multiset<double>{0, 0.1}));
        std::multiset<double> lineDelays;
        for (CEffect* effect : g_effects)
            if (auto* lines = dynamic_cast<efEffect::CConcentrate*>(effect)) {
                EXPECT_EQ(lines->colour, 0x786464c8u);
                lineDelays.insert(-lines->time);
            }
        EXPECT_EQ(lineDelays, (std::multiset<double>{0, 0.1}));
    }
}

// The combo rows set the hold flag for their burst and clear it after,
// whatever it was before.
TEST_F(BurstRowsTest, ComboRowsHoldTheirBurstAndClearTheFlag) {
    for (const std::int32_t id : {178, 179, 331}) {
        for (const std::uint8_t before : {0, 1}) {
            SCOPED_TRACE(id);
            reset_effect_list_for_testing();
            g_effectHold = before;
            CreateEffectById(Request(id));
            EXPECT_EQ(g_effectHold, 0);
            std::vector<efEffect::CCombo*> combos;
            for (CEffect* effect : g_effects)
                if (auto* combo = dynamic_cast<efEffect::CCombo*>(effect)) combos.push_back(combo);
            ASSERT_EQ(combos.size(), 1u);
            // Mask 2 marks an effect built under the hold; starting from a flag of 0, it shows
            // that the row raised the flag itself.
            EXPECT_EQ(combos[0]->updateMask, 2u);
            EXPECT_EQ(combos[0]->soundOn, 1);
            EXPECT_EQ(combos[0]->particleLayer, 5);
        }
    }
    // The flag is global, so it is left at 0 for whichever test runs next.
    g_effectHold = 0;
}

}  // namespace
