/*
 * Sends effect requests by number through CreateEffectById and checks what lands on layer 5: how
 * many particles, their angles and their colours. The fixture builds each request from a few
 * values and collects a layer's particles in the manager's order, which the tests that look at the
 * first or the 23rd particle depend on. The global random state is shared by the spawners and the
 * tests, so the fixture saves it before each test and puts it back after. The last test seeds that
 * state twice, once for the spawner and once to replay its draws by hand.
 */
#include "effect/spawner_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "effect/billboard_variants.h"
#include "effect/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kPi = 3.14159265f;

class SpawnerRowsTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        saved_ = vessik::core::global_random_state();
    }
    void TearDown() override {
        vessik::core::global_random_state() = saved_;
        EffectDeviceTest::TearDown();
    }
    // Skips layers without a manager and empty slots, so the size of the result is the number of
    // live entries.
    static std::vector<CBillboard*> Particles(std::int32_t layer) {
        std::vector<CBillboard*> out;
        if (CVertexMgr* manager = g_vertexMgrs[static_cast<std::size_t>(layer)])
            for (CBillboard* b : manager->billboards())
                if (b != nullptr) out.push_back(b);
        return out;
    }
    static EffectRequest Request(std::int32_t id, float value, float yaw, float height) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 3};
        request.scale = 1;
        // The request carries the float's bit pattern in an integer field, so 1.0f travels as
        // 0x3f800000 and not as 1.
        request.value = std::bit_cast<std::uint32_t>(value);
        request.angles[0] = yaw;
        request.height = height;
        return request;
    }

    vessik::core::xorshift128_t saved_;
};

// A negative yaw flips the sign of the value, while zero counts as positive; the result is then
// wrapped into 0 to 360 degrees. So 45 with yaw -1 becomes -45, which is 315.
TEST_F(SpawnerRowsTest, KindImpactAngleFollowsTheValueAndTheYaw) {
    struct Case {
        float value, yaw;
        float degrees;
    };
    for (const Case& c :
         {Case{-30, -1, 30}, Case{-30, 0, 330}, Case{45, 1, 45}, Case{45, -1, 315}}) {
        // Without the reset, the first particle on the layer would still be the one from the
        // previous case.
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(292, c.value, c.yaw, 1)), nullptr);
        const std::vector<CBillboard*> flash = Particles(5);
        ASSERT_FALSE(flash.empty());
        EXPECT_NEAR(flash.front()->param.angle, c.degrees * kPi / 180, 1e-5)
            << c.value << " " << c.yaw;
        EXPECT_EQ(flash.front()->param.colour, 0xb4c83232u) << "kind 1's first colour";
        EXPECT_TRUE(g_soundThrottle.contains("sb020"));
    }
}

TEST_F(SpawnerRowsTest, SlashRowMakesOneFlashPerCountedSlash) {
    for (const auto& [value, flashes] : {std::pair{1.0f, 1u}, {3.0f, 3u}}) {
        reset_effect_list_for_testing();
        CreateEffectById(Request(154, value, 0, 0));
        // Four particles per slash flash.
        EXPECT_EQ(Particles(5).size(), 4 * flashes) << value;
        EXPECT_FLOAT_EQ(Particles(5).front()->param.angle, 90 * kPi / 180) << "value 90";
    }
}

TEST_F(SpawnerRowsTest, WiredRowsBuildTheirParticles) {
    struct Case {
        std::int32_t id;
        std::size_t onLayer5;
    };
    // 164: 12 hit sparks and a ring burst of 6 + 2; 170: impact 6, sparks 4;
    // 505: 16 glitter and a shine flash of 3; 570: ten spray balls.
    for (const Case& c : {Case{164, 20}, Case{170, 10}, Case{505, 19}, Case{570, 10}}) {
        reset_effect_list_for_testing();
        EffectRequest request = Request(c.id, 1, 0, 0);
        // Tells a number with no row apart from a row that builds the wrong particles.
        ASSERT_NE(FindEffectRow(c.id), nullptr) << c.id;
        EXPECT_EQ(CreateEffectById(request), nullptr);
        EXPECT_EQ(Particles(5).size(), c.onLayer5) << c.id;
    }
}

TEST_F(SpawnerRowsTest, RepeatedImpactsDrawTheirDirectionBeforeTheirAngle) {
    const auto pinned = vessik::core::xorshift128_t::seed({5, 6, 7, 8});
    vessik::core::global_random_state() = pinned;
    CreateEffectById(Request(455, 0, 0, 0));
    // The second impact's streak is its first particle after the first
    // impact (6), sparks (8) and ring burst (8).
    const std::vector<CBillboard*> all = Particles(5);
    ASSERT_GT(all.size(), 22u);
    const CBillboard& streak = *all[22];

    // Starts the same sequence again, so each draw below has to match the spawner's in order and
    // in kind. The replay passes 1 + 8 * 7 = 57 draws before it reaches the second impact's
    // direction.
    vessik::core::global_random_state() = pinned;
    const auto U = [] { return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange); };
    U();                           // the first impact's angle
    for (int i = 0; i < 8; ++i) {  // its sparks: width, angle, height, 2 direction, reach
        for (int draw = 0; draw < 6; ++draw) U();
        vessik::core::random_uniform_double({0.0, 1.0});  // and delay
    }
    // The declarators are evaluated left to right, so a takes the earlier draw. Swapping them
    // would break the expected position.
    const float a = U() * 2 * kPi, b = U() * 2 * kPi;
    const float angle = U() * 2 * kPi;
    // The direction has length 1 and is added to the request's position (1, 2, 3).
    EXPECT_NEAR(streak.param.position[0], 1 + std::cos(a) * std::cos(b), 1e-4);
    EXPECT_NEAR(streak.param.position[1], 2 + std::sin(a), 1e-4);
    EXPECT_NEAR(streak.param.angle, angle, 1e-5);
}

}  // namespace
