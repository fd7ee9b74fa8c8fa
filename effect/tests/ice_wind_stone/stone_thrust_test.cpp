// The stone thrust: where its fragments start and fly for a bearing, the
// rows that start it and the red thrust hit it leaves.
#include "effect/ice_wind_stone/stone_thrust.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/thrust_hit.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// Spawns stone thrusts, directly and through their dispatcher rows, and checks the fragments by
// where they start and where their flight ends. One thrust throws two groups of twelve: a forward
// group from a circle around the thrust axis, and a side group from the point itself.
// StoneFragments sorts them by start position, and the tests build on that split. A bearing of 0
// points along +z and a quarter turn along +x.
constexpr float kAt[3] = {1, 2, 10};
constexpr float kHalfPi = 1.5707964f;

// The stone fragments: those starting away from the point fly forward.
struct Fragments {
    std::vector<CBillboard*> forward, side;
};
Fragments StoneFragments() {
    Fragments out;
    for (CBillboard* b : Particles(5)) {
        // Colour alone is not enough to pick the fragments out, so anything that is a CPrimitive
        // is left out as well.
        if (b->param.colour != 0xc8f08c46u || dynamic_cast<CPrimitive*>(b) != nullptr) continue;
        const auto& p = b->param.position;
        // Exact equality is meant here. Side fragments start on the very point, while forward ones
        // start 0.6 * size away from it and so differ in at least one coordinate.
        const bool atPoint = p[0] == kAt[0] && p[1] == kAt[1] && p[2] == kAt[2];
        (atPoint ? out.side : out.forward).push_back(b);
    }
    return out;
}

class StoneThrustTest : public effect_testing::PinnedEffectTest {
protected:
    StoneThrustTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({4, 4, 2, 1})) {}
};

TEST_F(StoneThrustTest, ForwardFragmentsRingTheThrustAxisAndFlyAlongIt) {
    struct Case {
        float angle;
        int across;  // the axis the start circle leaves out
        std::array<float, 3> facing;
    };
    const float size = 4;
    // At angle 0 the circle lies in the x-y plane, so z must not move; at a quarter turn it lies
    // in the y-z plane, so x must not.
    for (const Case c : {Case{0, 2, {0, 0, 1}}, Case{kHalfPi, 0, {1, 0, 0}}}) {
        SCOPED_TRACE(c.angle);
        reset_effect_list_for_testing();
        SpawnStoneThrustHit(kAt, size, c.angle);
        const Fragments fragments = StoneFragments();
        ASSERT_EQ(fragments.forward.size(), 12u);
        ASSERT_EQ(fragments.side.size(), 12u);
        for (const CBillboard* b : fragments.forward) {
            const auto& p = b->param.position;
            const float offset[3] = {p[0] - kAt[0], p[1] - kAt[1], p[2] - kAt[2]};
            EXPECT_NEAR(offset[c.across], 0, 1e-4f);
            // With size 4 the circle has a radius of 2.4, and the flights below are between 4.8
            // and 9.6 long.
            EXPECT_NEAR(std::hypot(offset[0], offset[1], offset[2]), 0.6f * size, 1e-4f);
            const auto& to = b->positionChannel.argA;
            const float flight[3] = {to[0] - p[0], to[1] - p[1], to[2] - p[2]};
            const float length = std::hypot(flight[0], flight[1], flight[2]);
            EXPECT_GE(length, 1.2f * size - 1e-3f);
            EXPECT_LE(length, 2.4f * size + 1e-3f);
            // Length times facing has to match in all three coordinates, so a fragment may not
            // drift off the axis as it flies.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(flight[i], length * c.facing[i], 1e-4f) << i;
            EXPECT_EQ(b->zEnable, 0);
            // The starts are spread over a wait of less than 0.2 s, held as a negative time.
            EXPECT_LE(b->time, 0);
            EXPECT_GT(b->time, -0.2);
        }
        for (const CBillboard* b : fragments.side)
            EXPECT_EQ(b->positionChannel.argA[2], kAt[2])
                << "the side burst keeps to the x-y plane";
    }
}

TEST_F(StoneThrustTest, RowsLeaveARedThrustAlongTheBearingWithTheirSounds) {
    struct Case {
        std::int32_t id;
        float size;
    };
    const float scale = 2, bearing = kHalfPi;
    // Row 62 uses a fixed size of 15 and ignores the request's scale of 2, while row 192 takes the
    // scale as its size. The thrust is half of that: 7.5 and 1.
    for (const Case c : {Case{62, 15}, Case{192, scale}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, kAt, scale, nullptr);
        // The bearing is passed as the float's raw bits in the value field.
        request.value = std::bit_cast<std::uint32_t>(bearing);
        // Nothing is handed back; the effects are found in the list instead.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const std::vector<efEffect::CHitThrust2*> thrusts = Listed<efEffect::CHitThrust2>();
        ASSERT_EQ(thrusts.size(), 1u);
        EXPECT_EQ(thrusts[0]->blue, 0);
        EXPECT_FLOAT_EQ(thrusts[0]->size, 0.5f * c.size);
        EXPECT_NEAR(thrusts[0]->direction[0], 1, 1e-6f);
        EXPECT_NEAR(thrusts[0]->direction[2], 0, 1e-6f);
        const Fragments fragments = StoneFragments();
        ASSERT_EQ(fragments.forward.size(), 12u);
        // The thrust runs along x here, so distance from its axis is measured in y and z alone: 9
        // for row 62 and 1.2 for row 192.
        for (const CBillboard* b : fragments.forward)
            EXPECT_NEAR(std::hypot(b->param.position[1] - kAt[1], b->param.position[2] - kAt[2]),
                        0.6f * c.size, 1e-3f);
        for (const char* name :
             {"ef703", "ef095", "ef704", "ef933", "ef061", "ef806", "ef060", "ef073", "ef803"})
            EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    }
}

}  // namespace
