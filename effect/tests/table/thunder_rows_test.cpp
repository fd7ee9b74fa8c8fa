// The dispatcher's thunder rows: the strikes' scales and sounds, the single
// strikes, the placed volts and the volt field that repeats its pattern
// without disturbing the global random engine.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/thunder_strikes.h"
#include "effect/thunder_shots/thunder_volt.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CThunder;
using efEffect::CThunderVolt;
using effect_testing::Listed;

// The value is a float passed by its bits; the volt rows read it as their delay, 0.25. The
// negative start time comes back as the volt's own time.
EffectRequest Request(std::int32_t id, float value = 0.25f) {
    EffectRequest request;
    request.id = id;
    request.position = {1, 2, 10};
    request.scale = 1.5f;
    request.value = std::bit_cast<std::uint32_t>(value);
    request.startTime = -0.1;
    return request;
}

class ThunderRowsTest : public effect_testing::EffectDeviceTest {};

TEST_F(ThunderRowsTest, StrikeRowsBuildTheirThunderWithTheirSounds) {
    struct Case {
        std::int32_t id;
        // Both scales belong to the row: the request's scale is 1.5, and none of the expected
        // numbers equals it.
        float boltScale, ringScale;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {538, 0.65f, 0.65f, {"ef153", "ef931"}},
        {539, 0.9f, 0.95f, {"ef153", "ef931", "ef930"}},
        {540, 1.25f, 1.35f, {"ef153", "ef931", "ef930", "ef803"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id)), nullptr);
        const std::vector<CThunder*> made = Listed<CThunder>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_FLOAT_EQ(made[0]->boltScale, c.boltScale);
        EXPECT_FLOAT_EQ(made[0]->ringScale, c.ringScale);
        EXPECT_FLOAT_EQ(made[0]->height, 40);
        // The equal count together with the lookups below makes this an exact match: no listed
        // sound is missing and no other one was played.
        EXPECT_EQ(g_soundThrottle.size(), c.sounds.size());
        for (const std::string& sound : c.sounds) EXPECT_TRUE(g_soundThrottle.contains(sound));
    }
}

TEST_F(ThunderRowsTest, SingleStrikeRowsSizeTheirBall) {
    for (const auto& [id, size] : {std::pair{489, 10.0f}, std::pair{510, 7.75f}}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        CreateEffectById(Request(id));
        const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
        // Exactly one ball makes this a single strike, and it must exist before its size is read.
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_FLOAT_EQ(balls[0]->size, size);
    }
}

TEST_F(ThunderRowsTest, VoltRowsPlaceTheirVolt) {
    struct Case {
        std::int32_t id;
        bool returned;
        std::array<float, 3> at;
        float scale;
        std::uint8_t blue;
    };
    // The first two rows move the volt from the request's (1, 2, 10) to (1, 0.3, 9) and take its
    // scale of 1.5. The last two leave it on the point, use scale 1 instead, and do not hand the
    // volt back.
    const Case cases[] = {
        {102, true, {1, 0.3f, 9}, 1.5f, 0},
        {127, true, {1, 0.3f, 9}, 1.5f, 1},
        {342, false, {1, 2, 10}, 1.0f, 0},
        {343, false, {1, 2, 10}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CEffect* made = CreateEffectById(Request(c.id));
        const std::vector<CThunderVolt*> volts = Listed<CThunderVolt>();
        ASSERT_EQ(volts.size(), 1u);
        // Compares identity, so a row marked as returning must give back the very volt that is in
        // the list, not a second one.
        EXPECT_EQ(made == volts[0], c.returned);
        EXPECT_EQ(volts[0]->position, c.at);
        EXPECT_FLOAT_EQ(volts[0]->scale, c.scale);
        EXPECT_EQ(volts[0]->blue, c.blue);
        EXPECT_DOUBLE_EQ(volts[0]->delay, 0.25);
        // The start time has to stay a double all the way: -0.1 narrowed to float is about
        // -0.1000000015, too far off for this comparison.
        EXPECT_DOUBLE_EQ(volts[0]->time, -0.1);
    }
}

TEST_F(ThunderRowsTest, VoltFieldRepeatsItsPatternAndLeavesTheEngineAlone) {
    // A copy of the global engine's state. Had the field drawn even one number from that engine,
    // the comparison after the call would differ.
    const vessik::core::xorshift128_t before = vessik::core::global_random_state();
    std::vector<std::array<float, 3>> first;
    for (int call = 0; call < 2; ++call) {
        // Empties the list so that the second call is counted alone; otherwise 32 volts would be
        // found instead of 16.
        reset_effect_list_for_testing();
        CreateEffectById(Request(677));
        EXPECT_EQ(vessik::core::global_random_state(), before);
        const std::vector<CThunderVolt*> volts = Listed<CThunderVolt>();
        ASSERT_EQ(volts.size(), 16u);
        // Kept in list order and compared as a whole, so the second call must repeat the places
        // exactly and in the same sequence.
        std::vector<std::array<float, 3>> places;
        for (const CThunderVolt* volt : volts) {
            places.push_back(volt->position);
            // Horizontal distance from the request's point at x 1, z 10; the height is left out.
            EXPECT_LE(std::hypot(volt->position[0] - 1, volt->position[2] - 10), 7.5f);
            // A time below zero is a wait before the start, so the volts begin spread over less
            // than 1.2 s, and none begins already under way.
            EXPECT_LE(volt->time, 0);
            EXPECT_GT(volt->time, -1.2);
        }
        // The first call records the pattern and the second is held against it.
        if (call == 0)
            first = places;
        else
            EXPECT_EQ(places, first);
    }
}

}  // namespace
