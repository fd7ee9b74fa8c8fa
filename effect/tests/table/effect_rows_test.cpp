// The wired rows of the dispatcher: each builds particles or effects, and
// the rows that read their request in their own way do so.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"

namespace {

using vessik::core::global_random_state;
using vessik::core::kUnitFloatRange;
using vessik::core::random_uniform_float;
using vessik::core::xorshift128_t;

constexpr float kPi = 3.14159265f;

using effect_testing::AllParticles;
using effect_testing::Particles;

class EffectRowsTest : public effect_testing::PinnedEffectTest {
protected:
    EffectRowsTest() : PinnedEffectTest(kPinned) {}
    static EffectRequest Request(std::int32_t id, float value, float yaw, float height) {
        EffectRequest request;
        request.id = id;
        request.position = {0, 0, 5};
        request.scale = 1;
        request.value = std::bit_cast<std::uint32_t>(value);
        request.angles[0] = yaw;
        request.height = height;
        request.variant = 1;
        return request;
    }

    inline static const xorshift128_t kPinned = xorshift128_t::seed({5, 6, 7, 8});
};

TEST_F(EffectRowsTest, EveryWiredNumberBuildsSomethingRegistered) {
    std::vector<std::int32_t> wired = {11,  12,  18,  36,  139, 154, 320, 373, 437, 454, 455,
                                       461, 505, 506, 507, 591, 613, 614, 623, 624, 652, 653};
    for (std::int32_t id = 160; id <= 174; ++id) wired.push_back(id);
    for (std::int32_t id = 290; id <= 302; ++id) wired.push_back(id);
    for (std::int32_t id = 570; id <= 574; ++id) wired.push_back(id);
    wired.push_back(699);
    for (const std::int32_t id : wired) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(id), nullptr);
        CreateEffectById(Request(id, 2, 0.5f, 1));
        EXPECT_GT(g_effects.size() + AllParticles(), 0u);
    }
}

// The kind impact's angle is the value in degrees, put into 0 to 360 and
// mirrored for a negative yaw: its first particle, the streak, carries it.
TEST_F(EffectRowsTest, KindImpactAngleFromValueAndYaw) {
    struct Case {
        float value, yaw, degrees;
    };
    for (const Case& c :
         {Case{-30, -0.5f, 30}, Case{-30, 0.5f, 330}, Case{45, -1, 315}, Case{45, 0, 45}}) {
        SCOPED_TRACE(c.value);
        reset_effect_list_for_testing();
        CreateEffectById(Request(292, c.value, c.yaw, 1));
        const std::vector<CBillboard*> particles = Particles(5);
        ASSERT_FALSE(particles.empty());
        EXPECT_NEAR(particles.front()->param.angle, c.degrees * kPi / 180, 1e-4);
    }
}

// One slash flash, plus one for each whole unit of the value above 1.
TEST_F(EffectRowsTest, SlashFlurryAddsAFlashPerUnitOfValue) {
    reset_effect_list_for_testing();
    CreateEffectById(Request(154, 1, 0, 0));
    const std::size_t one = Particles(5).size();
    ASSERT_GT(one, 0u);
    for (const float value : {3.0f, 3.9f}) {
        reset_effect_list_for_testing();
        CreateEffectById(Request(154, value, 0, 0));
        EXPECT_EQ(Particles(5).size(), 3 * one) << value;
    }
}

// Five impacts from a pinned engine: the first at the position with the
// first draw as its angle, the others each drawing their direction before
// their angle (recorded values; a reordered draw moves them).
TEST_F(EffectRowsTest, ImpactVolleyDrawsDirectionBeforeAngle) {
    reset_effect_list_for_testing();
    const float first = random_uniform_float(kUnitFloatRange);
    global_random_state() = kPinned;
    CreateEffectById(Request(455, 0, 0, 0));
    std::vector<CBillboard*> cores;
    for (CBillboard* p : Particles(5))
        if (p->param.colour == 0xa0c85032u) cores.push_back(p);
    ASSERT_EQ(cores.size(), 5u);
    EXPECT_EQ(cores[0]->param.position, (std::array<float, 3>{0, 0, 5}));
    EXPECT_NEAR(cores[0]->param.angle, first * 2 * kPi, 1e-5);
    const float kRecorded[5][4] = {{0, 0, 5, 0.000015f},
                                   {-0.139563f, -0.862635f, 5.486192f, 3.479670f},
                                   {0.622260f, -0.604644f, 4.502810f, 4.535463f},
                                   {0.954377f, -0.293104f, 5.057042f, 2.513994f},
                                   {0.233332f, -0.945463f, 4.772721f, 2.517669f}};
    for (std::size_t k = 0; k < cores.size(); ++k) {
        SCOPED_TRACE(k);
        const std::array<float, 3>& at = cores[k]->param.position;
        if (k > 0) {  // one size (1) away from the position
            EXPECT_NEAR(std::hypot(at[0], at[1], at[2] - 5), 1, 1e-4);
        }
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(at[i], kRecorded[k][i], 1e-5);
        EXPECT_NEAR(cores[k]->param.angle, kRecorded[k][3], 1e-5);
    }
}

}  // namespace
