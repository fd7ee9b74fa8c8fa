// The sword hits' shared flashes: three impact flashes along a slash in the
// plane facing the scene camera, largest first and 0.025 s apart; the smoke
// spiral's turning sense and facing; the smoky skill column; the thunder
// sword's runs; and the dispatcher numbers that start them.
#include "effect/hits/sword_hits.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/hits/sword_spiral.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kQuarter = 1.5707964f;
constexpr float kFifth = 1.2566371f;  // the slash's clock angle lags the flash angle by this

class SwordHitsTest : public effect_testing::PinnedEffectTest {
protected:
    SwordHitsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}

    void SetUp() override {
        PinnedEffectTest::SetUp();
        ASSERT_NE(d3d_app, nullptr);
        savedView_ = d3d_app->view_direction;
        savedUp_ = d3d_app->up;
        d3d_app->up = {0, 1, 0};
        d3d_app->view_direction = {0, 0, 1};
        // The effect camera faces +z, upright.
        EffectCamera().viewDir = {0, 0, 1};
        EffectCamera().viewRight = {1, 0, 0};
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        d3d_app->view_direction = savedView_;
        d3d_app->up = savedUp_;
        PinnedEffectTest::TearDown();
    }

private:
    gpu::Vector3 savedView_, savedUp_;
};

// The flashes' core streaks (the only particles in the core colour), in the
// order they were made.
std::vector<CBillboard*> CoreStreaks(std::uint32_t core) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->colour == core) out.push_back(b);
    return out;
}

TEST_F(SwordHitsTest, TripleFlashLiesAlongTheSlashInThePlaneFacingTheCamera) {
    struct Case {
        const char* name;
        gpu::Vector3 view;
        float angle;
        std::array<float, 3> along;  // unit slash direction
    };
    const float tilt = std::sqrt(0.5f);
    const Case cases[] = {
        {"across, camera on +z", {0, 0, 1}, kFifth + kQuarter, {1, 0, 0}},
        {"upright, camera on +z", {0, 0, 1}, kFifth, {0, 1, 0}},
        {"tilt ignored", {0, -tilt, tilt}, kFifth + kQuarter, {1, 0, 0}},
        {"camera on +x", {1, 0, 0}, kFifth + kQuarter, {0, 0, -1}},
        {"camera on -z", {0, 0, -1}, kFifth + kQuarter, {-1, 0, 0}},
        // Straight down there is no horizontal view: the slash is not turned.
        {"camera straight down", {0, -1, 0}, kFifth + kQuarter, {1, 0, 0}},
    };
    const std::uint32_t core = 0x8c123456;
    const float size = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        d3d_app->view_direction = c.view;
        EXPECT_DOUBLE_EQ(SpawnTripleImpactFlash(kAt, core, size, c.angle, 0xc8654321), 0.025);
        const auto streaks = CoreStreaks(core);
        ASSERT_EQ(streaks.size(), 3u);
        const float offsets[] = {-3, 0, 3};  // 0.6 x size along the slash
        const float sizes[] = {1.1f, 0.8f, 0.6f};
        const double delays[] = {0, 0.025, 0.05};
        for (std::size_t i = 0; i < 3; ++i) {
            const CBillboard& s = *streaks[i];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(s.param.position[k], kAt[k] + offsets[i] * c.along[k], 1e-4) << i;
            EXPECT_NEAR(s.param.halfSize[0], 0.3f * sizes[i] * size, 1e-5) << i;
            EXPECT_DOUBLE_EQ(s.time, -delays[i]) << i;
        }
    }
}

// The spiral's puffs of one ring (all start the ring's delay late).
std::vector<CBillboard*> RingPuffs(double delay) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->colour == 0xc8c85032 && std::abs(b->time + delay) < 1e-6) out.push_back(b);
    return out;
}

TEST_F(SwordHitsTest, SpiralTurnsByTheSlashAngleAndFacesTheEffectCamera) {
    struct Case {
        float angle;
        float sense;  // +1 when cos(angle) < 0
    };
    // The nearest float to a quarter turn lies just past it (cos < 0).
    const Case cases[] = {{0, -1}, {1.5f, -1}, {kQuarter, 1}, {3.1415927f, 1}, {4.8f, -1}};
    const float size = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        reset_effect_list_for_testing();
        SpawnSpiralSlash(kAt, size, c.angle);
        // Ring 1 of 40, 0.1125 s late, at radius 2 x size / 40: its first arm
        // is the highest, a fortieth of a half turn off the vertical.
        const auto ring = RingPuffs(0.1 + 0.5 / 40);
        ASSERT_EQ(ring.size(), 4u);
        const CBillboard* top = ring[0];
        for (const CBillboard* b : ring)
            if (b->param.position[1] > top->param.position[1]) top = b;
        const float q = c.sense * 3.1415927f / 40;
        EXPECT_NEAR(top->param.position[0] - kAt[0], 0.2f * std::sin(q), 1e-5);
        EXPECT_NEAR(top->param.position[1] - kAt[1], 0.2f * std::cos(q), 1e-5);
        EXPECT_NEAR(top->param.position[2], kAt[2], 1e-5);
        // The last ring is half a second after the first, at nearly twice
        // the size.
        EXPECT_EQ(RingPuffs(0.1 + 0.5 * 39 / 40).size(), 4u);
    }
    // A camera looking along +x: the spiral stands in the YZ plane.
    reset_effect_list_for_testing();
    EffectCamera().yaw = kQuarter;
    EffectCamera().viewDir = {1, 0, 0};
    EffectCamera().viewRight = {0, 0, -1};
    SpawnSpiralSlash(kAt, size, 0);
    std::size_t puffs = 0;
    for (double i = 0; i < 40; ++i)
        for (const CBillboard* b : RingPuffs(0.1 + 0.5 * i / 40)) {
            ++puffs;
            EXPECT_NEAR(b->param.position[0], kAt[0], 1e-5);
        }
    EXPECT_EQ(puffs, 160u);
    EXPECT_EQ(CoreStreaks(0x8cc85032).size(), 3u);
    for (const char* sound : {"sb020", "sb023", "ef063", "ef064"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

TEST_F(SwordHitsTest, SkillHitSmokeRaisesTwoSmokeRingsAboutAColumn) {
    SpawnSkillHitSmoke(kAt, 8);
    EXPECT_EQ(Listed<efEffect::CSkillHit10>().size(), 1u);
    const auto smokes = Listed<efEffect::CSmoke>();
    ASSERT_EQ(smokes.size(), 2u);
    for (const efEffect::CSmoke* smoke : smokes) {
        EXPECT_EQ(smoke->position, (std::array<float, 3>{kAt[0], kAt[1] + 1, kAt[2]}));
        EXPECT_FLOAT_EQ(smoke->spread, 8);
        EXPECT_FLOAT_EQ(smoke->startSpread, 0);
        EXPECT_EQ(smoke->colour, 0x50f0f0f0u);
        EXPECT_DOUBLE_EQ(smoke->interval, 0.012);
        EXPECT_DOUBLE_EQ(smoke->time, 0.2);  // starts 0.2 s into its run
    }
}

TEST_F(SwordHitsTest, ThunderSwordFlingsThirtyOpenRunsOverItsFirstEightTenths) {
    const float size = 5;
    SpawnThunderSwordSkill(kAt, size);
    const auto whirls = Listed<efEffect::CRotateAttack>();
    ASSERT_EQ(whirls.size(), 1u);
    EXPECT_EQ(whirls[0]->sparkColour, 0xc83232c8u);
    EXPECT_DOUBLE_EQ(whirls[0]->duration, 1.3);
    EXPECT_EQ(Listed<CThunderBall>().size(), 1u);
    const auto runs = Listed<CLightningRun>();
    ASSERT_EQ(runs.size(), 30u);
    for (const CLightningRun* run : runs) {
        EXPECT_EQ(run->taperEnds, 0);
        EXPECT_FLOAT_EQ(run->trail, 0.4f);
        EXPECT_EQ(run->segments, 20);
        EXPECT_GE(run->life, 0.2);
        EXPECT_LT(run->life, 0.35);
        EXPECT_LE(run->time, 0);
        EXPECT_GT(run->time, -0.8);
        EXPECT_GE(run->width, 0.03f * size);
        EXPECT_LT(run->width, 0.06f * size);
        EXPECT_EQ(run->start, (EffectPoint{kAt[0], kAt[1], kAt[2]}));
        const float reach =
            std::hypot(run->end[0] - kAt[0], run->end[1] - kAt[1], run->end[2] - kAt[2]);
        EXPECT_NEAR(reach, 2 * size, 1e-4);
    }
    for (const char* sound : {"ef060", "ef073", "ef704", "ef810", "ef933", "ef153", "ef930b"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    // The two later "ef810" wait in their own sound effects.
    EXPECT_EQ(Listed<CSoundEffect>().size(), 2u);
}

EffectRequest Request(std::int32_t id, float scale, float value = 0) {
    EffectRequest r;
    r.id = id;
    r.position = {kAt[0], kAt[1], kAt[2]};
    r.scale = scale;
    r.value = std::bit_cast<std::uint32_t>(value);
    return r;
}

TEST_F(SwordHitsTest, DispatcherSlashNumbersFlashInTheirColoursWithTheirSparks) {
    struct Case {
        std::int32_t id;
        std::uint32_t core, balls;
        std::size_t ballCount;
        bool arcs;
    };
    const Case cases[] = {
        {175, 0x8cdc4669, 0x8cc86432, 4, false}, {176, 0x8cdc4669, 0x8cc86432, 8, true},
        {451, 0x8c32c832, 0x8c64fa14, 8, true},  {452, 0x8c969632, 0x8cc86432, 8, true},
        {620, 0x8c6464c8, 0x8c87cdeb, 8, true},  {621, 0x8cc85032, 0x8cc86432, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        EXPECT_EQ(CreateEffectById(Request(c.id, 3, kFifth + kQuarter)), nullptr);
        // The value is the slash angle: the flashes lie across the screen.
        const auto streaks = CoreStreaks(c.core);
        ASSERT_EQ(streaks.size(), 3u);
        EXPECT_NEAR(streaks[0]->param.position[0], kAt[0] - 1.8f, 1e-4);
        EXPECT_NEAR(streaks[2]->param.position[0], kAt[0] + 1.8f, 1e-4);
        std::size_t balls = 0;
        for (CBillboard* b : Particles(5))
            if (b->colour == c.balls && dynamic_cast<CPrimitive*>(b) != nullptr) {
                ++balls;
                EXPECT_LE(b->time, -0.025);  // after the first flash
            }
        EXPECT_EQ(balls, c.ballCount);
        EXPECT_TRUE(g_soundThrottle.contains("sb020"));
        EXPECT_EQ(g_soundThrottle.contains("sb023"), c.arcs);
    }
}

TEST_F(SwordHitsTest, DispatcherNumbersBuildTheSpiralColumnThunderAndSmokySkill) {
    // 61 is always of size 15, 183 of the request's size.
    for (const auto& [id, spread] : {std::pair{61, 15.0f}, std::pair{183, 3.0f}}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(id, 3)), nullptr);
        EXPECT_EQ(Listed<efEffect::CSkillHit10>().size(), 1u);
        const auto smokes = Listed<efEffect::CSmoke>();
        ASSERT_EQ(smokes.size(), 2u);
        EXPECT_FLOAT_EQ(smokes[0]->spread, spread);
    }
    reset_effect_list_for_testing();
    EXPECT_EQ(CreateEffectById(Request(202, 3)), nullptr);
    EXPECT_EQ(Listed<CLightningRun>().size(), 30u);
    EXPECT_EQ(Listed<CThunderBall>().size(), 1u);

    // 622: the value is the slash angle, which turns the spiral.
    for (const auto& [angle, sense] : {std::pair{0.0f, -1.0f}, std::pair{3.1415927f, 1.0f}}) {
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(622, 4, angle)), nullptr);
        const auto ring = RingPuffs(0.1 + 0.5 / 40);
        ASSERT_EQ(ring.size(), 4u);
        const CBillboard* top = ring[0];
        for (const CBillboard* b : ring)
            if (b->param.position[1] > top->param.position[1]) top = b;
        EXPECT_GT(sense * (top->param.position[0] - kAt[0]), 0) << angle;
    }

    // 255: a hundred wisps 0.01 s apart about the foot, white sparks, then
    // the spiral skill.
    reset_effect_list_for_testing();
    EXPECT_EQ(CreateEffectById(Request(255, 2)), nullptr);
    std::vector<double> delays;
    for (CBillboard* b : Particles(5))
        if (b->colour == 0x64c83232) {
            delays.push_back(-b->time);
            // Within 0.8 x 0.5 x size of the foot, on the ground.
            EXPECT_LE(std::hypot(b->param.position[0] - kAt[0], b->param.position[2] - kAt[2]),
                      0.8f + 1e-5f);
            EXPECT_FLOAT_EQ(b->param.position[1], kAt[1]);
        }
    ASSERT_EQ(delays.size(), 100u);
    for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(delays[i], 0.01 * i, 1e-12);
    EXPECT_EQ(Listed<efEffect::CSwordSkill05>().size(), 1u);
    EXPECT_TRUE(g_soundThrottle.contains("ef077"));
}

}  // namespace
