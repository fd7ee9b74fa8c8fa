// The dispatcher's ice, storm and orb rows: each builds what its number
// stands for, the held ones hand back effects their caller owns, and the
// look-at glaciation stands under the camera's look-at point.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/spells/vortex_orbs.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::AllParticles;

// The rows are built from one request and sorted by who owns the result: an effect found in
// g_effects stays with the list, one that is not there is the test's to update and delete. Listed
// makes that decision by comparing pointers. The remaining tests read the fields of the held
// storm, the black hole and the glaciation straight after the building, before any update.
class IceRowsTest : public effect_testing::EffectDeviceTest {
protected:
    static EffectRequest Request(std::int32_t id) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 10};
        request.scale = 1;
        request.variant = 2;
        request.value = std::bit_cast<std::uint32_t>(2.0f);
        return request;
    }
    static bool Listed(const CEffect* effect) {
        for (const CEffect* entry : g_effects)
            if (entry == effect) return true;
        return false;
    }
};

TEST_F(IceRowsTest, EveryIceStormAndOrbNumberBuildsSomething) {
    for (const std::int32_t id :
         {49,  99,  100, 101, 107, 128, 145, 146, 147, 149, 336, 337, 338, 488,
          535, 536, 537, 565, 667, 668, 669, 678, 681, 682, 686, 688, 697, 698}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(id), nullptr);
        std::unique_ptr<CEffect> held;
        CEffect* made = CreateEffectById(Request(id));
        // Only an unlisted effect goes into the owning pointer. A listed one still belongs to the
        // list and must not get a second owner.
        if (made != nullptr && !Listed(made)) held.reset(made);
        if (held) held->Update(0);
        UpdateAllEffects(0);
        UpdateAllEffects(0.05);
        // The list update does not reach a held effect, so its time and Update are driven by hand
        // with the same step.
        if (held) {
            held->time += 0.05;
            held->Update(0.05);
        }
        // Either a listed effect or a live particle is enough. The held object itself is not
        // counted, so a held row must have produced something besides.
        EXPECT_GT(g_effects.size() + AllParticles(), 0u);
    }
}

TEST_F(IceRowsTest, HeldRowsHandBackUnlistedEffectsAndTheOthersListedOnes) {
    struct Case {
        std::int32_t id;
        bool listed;
    };
    for (const Case& c : {Case{99, false}, Case{100, false}, Case{149, false}, Case{145, false},
                          Case{101, true}, Case{107, true}, Case{146, true}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CEffect* made = CreateEffectById(Request(c.id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Listed(made), c.listed);
        if (!c.listed) delete made;
    }
    for (const std::int32_t id : {49, 128, 336, 535, 678, 681, 688}) {
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(id)), nullptr) << id;
    }
}

TEST_F(IceRowsTest, TheHeldStormAndBlackHoleTakeTheValueAsTheirDuration) {
    std::unique_ptr<efEffect::CBlizzard> storm(
        dynamic_cast<efEffect::CBlizzard*>(CreateEffectById(Request(100))));
    ASSERT_NE(storm, nullptr);
    EXPECT_DOUBLE_EQ(storm->duration, 2.0);
    // The request stands at z 10, so the storm is expected at 9.
    EXPECT_FLOAT_EQ(storm->position[2], 9) << "one unit nearer";
    ASSERT_NE(storm->carrier, nullptr);
    // Number 107 comes back listed, so unlike the storm it gets no owning pointer here.
    auto* hole = dynamic_cast<efEffect::CBlackHole*>(CreateEffectById(Request(107)));
    ASSERT_NE(hole, nullptr);
    EXPECT_DOUBLE_EQ(hole->duration, 2.0);
}

TEST_F(IceRowsTest, TheLookAtGlaciationStandsEightBelowTheLookAtPoint) {
    const gpu::Vector3 saved = d3d_app->at;
    d3d_app->at = {5, 20, 30};
    auto* made = dynamic_cast<efEffect::CGlaciation*>(CreateEffectById(Request(101)));
    // The look-at point is shared by the whole program. It is put back before the first assertion,
    // because a failed ASSERT leaves the test at once and would keep the changed camera for later
    // tests.
    d3d_app->at = saved;
    ASSERT_NE(made, nullptr);
    // Height 20 less 8 gives 12. The x follows the look-at point, but the z is 9 and not its 30.
    EXPECT_EQ(made->position, (std::array<float, 3>{5, 12, 9}));
    EXPECT_FLOAT_EQ(made->scale, 0.13f);
    EXPECT_DOUBLE_EQ(made->life, 1.3);
}

}  // namespace
