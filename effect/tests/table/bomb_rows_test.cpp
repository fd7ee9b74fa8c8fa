// The dispatcher's bomb and catastrophe rows: each builds its spell from
// the request and hands nothing back.
#include "effect/table/bomb_rows.h"

#include <gtest/gtest.h>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/ember_bomb.h"
#include "effect/ice_wind_stone/catastrophe.h"
#include "effect/ice_wind_stone/frost_bomb.h"
#include "effect/marks/chant_aura.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::Listed;

// Sends requests through CreateEffectById and finds what was built by its type in the effect list,
// because these rows return null. Request fixes the point at (1, 2, 3) so that positions can be
// compared exactly, and leaves the number and scale to each test. The effect list is shared state,
// so each pass resets it first; otherwise the single-spell assertions would count the previous
// pass's objects too.
class BombRowsTest : public effect_testing::EffectDeviceTest {
protected:
    static EffectRequest Request(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 3};
        request.scale = scale;
        return request;
    }
};

// Both bombs start a chant aura 4 units up and a bomb of size 17 and 3 s,
// whatever the scale.
TEST_F(BombRowsTest, TheBombsTakeTheirOwnSizeAndACastingCircle) {
    struct Case {
        std::int32_t id;
        std::uint32_t firstColour;
    };
    for (const Case& c : {Case{211, 0xffc86432}, Case{212, 0xff6464c8}}) {
        for (const float scale : {1.0f, 2.5f}) {
            SCOPED_TRACE(testing::Message() << c.id << " at " << scale);
            reset_effect_list_for_testing();
            EXPECT_EQ(CreateEffectById(Request(c.id, scale)), nullptr);
            const auto auras = Listed<efEffect::CAria>();
            ASSERT_EQ(auras.size(), 1u);
            EXPECT_EQ(auras[0]->life, 0.8);
            EXPECT_FLOAT_EQ(auras[0]->position[1], 6) << "4 units above the point";
            // The mask drops the top byte, so 0xffc86432 is compared as 0xc86432 and the aura's
            // alpha is left unchecked.
            EXPECT_EQ(auras[0]->colours[0] & 0xffffff, c.firstColour & 0xffffff);
            if (c.id == 211) {
                const auto bombs = Listed<efEffect::CEmberBomb>();
                ASSERT_EQ(bombs.size(), 1u);
                EXPECT_EQ(bombs[0]->position, (std::array<float, 3>{1, 2, 3}));
                EXPECT_EQ(bombs[0]->size, 17);
                EXPECT_EQ(bombs[0]->duration, 3);
            } else {
                const auto bombs = Listed<efEffect::CFrostBomb>();
                ASSERT_EQ(bombs.size(), 1u);
                EXPECT_EQ(bombs[0]->position, (std::array<float, 3>{1, 2, 3}));
                EXPECT_EQ(bombs[0]->size, 17);
                EXPECT_EQ(bombs[0]->duration, 3);
            }
        }
    }
}

TEST_F(BombRowsTest, TheCatastropheTakesFourTenthsOfTheScaleAndHoldsTheTrack) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(426, scale)), nullptr);
        const auto spells = Listed<efEffect::CCatastrophe>();
        ASSERT_EQ(spells.size(), 1u);
        // Unlike the bombs, this row does use the scale: 1 gives a size of 0.4 and 2 gives 0.8.
        EXPECT_FLOAT_EQ(spells[0]->size, 0.4f * scale);
        EXPECT_EQ(spells[0]->position, (std::array<float, 3>{1, 2, 3}));
        // Still 1 on the second pass, because the reset at the top of the loop has already
        // released the first spell's hold on the shared track.
        EXPECT_EQ(GetEffectCameraTrack().useCount, 1);
    }
    // Removing the last spell must bring the count back to 0, which ties the hold to the spell's
    // lifetime.
    reset_effect_list_for_testing();
    EXPECT_EQ(GetEffectCameraTrack().useCount, 0);
}

}  // namespace
