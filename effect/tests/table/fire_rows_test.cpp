// The dispatcher rows of the wind and fire spells: what each number hands
// back, the burst rows' update group and hold flag, and the breath rows'
// jets.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/fire_breath.h"
#include "effect/tests/effect_fixture.h"

namespace {

// Each dispatcher number is built through CreateEffectById from one fixed kind of request, and the
// tests then look at two places: the pointer handed back and the global list g_effects. The list
// is emptied before each number, because the checks read all of it and leftovers from the previous
// number would count. An object that comes back outside the list belongs to the test, which moves
// its time, calls Update and deletes it. The breath numbers are judged by the jets they leave in
// the list.
class FireRowsTest : public effect_testing::PinnedEffectTest {
protected:
    FireRowsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 4, 2, 2})) {}
    // The two points lie 30 units apart along x, the distance behind the 0.3 s jet duration
    // checked below. The request's value is an integer word, so the float goes in by its bits and
    // not by conversion.
    static EffectRequest Request(std::int32_t id, float value, float height) {
        EffectRequest request;
        request.id = id;
        request.position = {0, 6, 10};
        request.secondPoint = {30, 6, 10};
        request.angles = {1, 0, 0};
        request.scale = 2;
        request.variant = 1;
        request.value = std::bit_cast<std::uint32_t>(value);
        request.height = height;
        return request;
    }
};

bool Registered(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

// Handed-back effects are the caller's: advanced until done and deleted,
// they leave nothing behind (the sanitizer sees any leak).
TEST_F(FireRowsTest, EveryNumberBuildsAndTheHandedBackOnesRunToTheirEnd) {
    std::vector<std::int32_t> ids = {57,  58,  59,  96,  97,  126, 142, 143, 158, 216, 217,
                                     218, 219, 339, 340, 341, 462, 684, 98,  382, 666};
    for (std::int32_t id = 110; id <= 125; ++id) ids.push_back(id);
    // These numbers hand back nothing, so a list that is not empty is the sign that they built
    // something.
    const std::set<std::int32_t> registered = {57,  58,  59,  216, 217, 218, 219,
                                               339, 340, 341, 382, 462, 666, 684};
    for (const std::int32_t id : ids) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(id), nullptr);
        CEffect* back = CreateEffectById(Request(id, 0.5f, 2));
        // The list still holds this object, so it is neither driven by hand nor deleted here.
        if (id == 98) {  // the fire rain's timer, handed back still registered
            EXPECT_TRUE(Registered(back));
            continue;
        }
        if (registered.contains(id)) {
            EXPECT_EQ(back, nullptr);
            EXPECT_FALSE(g_effects.empty());
            continue;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(Registered(back));
        back->Update(0);
        int frames = 0;
        // The cap is 1000 steps of 0.05 s, or 50 s. The counter stays below 1000 only when Update
        // answers false and breaks the loop.
        for (; frames < 1000; ++frames) {
            // UpdateAllEffects walks the list, which does not hold this object, so its time is
            // moved by hand before its own Update.
            back->time += 0.05;
            UpdateAllEffects(0.05);
            if (!back->Update(0.05)) break;
        }
        EXPECT_LT(frames, 1000) << "it ends";
        delete back;
    }
}

TEST_F(FireRowsTest, BurstRowsJoinGroupTwoOnlyWithAHeightAndLeaveTheHoldFlagClear) {
    for (std::int32_t id = 121; id <= 125; ++id) {
        for (const float height : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << id << " " << height);
            reset_effect_list_for_testing();
            CEffect* back = CreateEffectById(Request(id, 0.5f, height));
            ASSERT_NE(dynamic_cast<efEffect::CFireBurst*>(back), nullptr);
            EXPECT_EQ(g_effectHold, 0);
            // The height works as a switch here: 0 leaves bit 2 of the mask clear, 1 sets it.
            EXPECT_EQ((back->updateMask & 2) != 0, height != 0);
            back->Update(0);
            // The flag must be clear after the first update too, not only after the building.
            EXPECT_EQ(g_effectHold, 0);
            delete back;
        }
    }
}

// max(trunc(value / 0.2), 1) jets from the point to the second point, 0.2 s
// apart, in the row's flame form.
TEST_F(FireRowsTest, BreathRowsStartTheirJetsAFifthOfASecondApart) {
    struct Case {
        std::int32_t id;
        float value;
        std::uint32_t colour;
        std::size_t jets;
    };
    // Worked through: 0.5 / 0.2 = 2.5 gives 2 jets, 0 is lifted to 1, 1.0 / 0.2 gives 5, and 0.3 /
    // 0.2 = 1.5 gives 1.
    const Case cases[] = {{216, 0.5f, 0xc8c85032, 2},
                          {217, 0, 0xc86464c8, 1},
                          {218, 1.0f, 0xc8969632, 5},
                          {219, 0.3f, 0xc832c832, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(Request(c.id, c.value, 0));
        std::vector<efEffect::CFireBreath*> jets;
        for (CEffect* effect : g_effects)
            if (auto* jet = dynamic_cast<efEffect::CFireBreath*>(effect)) jets.push_back(jet);
        ASSERT_EQ(jets.size(), c.jets);
        for (std::size_t k = 0; k < jets.size(); ++k) {
            // A negative time is a wait: the fifth jet of 218 stands at -0.8 s.
            EXPECT_NEAR(jets[k]->time, -0.2 * double(k), 1e-9);
            EXPECT_EQ(jets[k]->colour, c.colour);
            EXPECT_NEAR(jets[k]->duration, 0.3, 1e-6);  // 30 units
        }
    }
}

}  // namespace
