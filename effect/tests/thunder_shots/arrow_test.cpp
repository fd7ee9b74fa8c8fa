// The flying shot: its path through the apex to the target, its launch
// sounds, its beam points per frame, its impact by level and its end.
#include "effect/thunder_shots/arrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/explosion.h"

namespace {

using efEffect::CArrow;
using effect_testing::AllParticles;
using effect_testing::Listed;

constexpr float kStart[3] = {0, 0, 10};
constexpr float kApex[3] = {5, 8, 12};
constexpr float kTarget[3] = {10, 0, 14};

class ArrowTest : public effect_testing::EffectDeviceTest {};

TEST_F(ArrowTest, ThePathPassesTheApexAtHalfTimeAndEndsOnTheTarget) {
    auto* arrow = new CArrow(kStart, kApex, kTarget, 1, 0, 0, 0, 1, 1, 0.5);
    const struct {
        float f;
        const float* at;
    } cases[] = {{0, kStart}, {0.5f, kApex}, {1, kTarget}};
    for (const auto& c : cases) {
        const std::array<float, 3> point = arrow->Curve(c.f);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(point[i], c.at[i]) << c.f;
    }
}

TEST_F(ArrowTest, LaunchSoundsComeInTheUpdateHoldingTheHundredth) {
    for (const double dt : {0.004, 0.02}) {
        SCOPED_TRACE(dt);
        reset_effect_list_for_testing();
        new CArrow(kStart, kApex, kTarget, 1, 0, 0, 3, 0, 1, 0.5);
        UpdateAllEffects(0);
        int updates = 0;
        while (g_soundThrottle.empty() && updates < 10) {
            UpdateAllEffects(dt);
            ++updates;
        }
        EXPECT_EQ(updates, dt < 0.01 ? 3 : 1);
        EXPECT_EQ(g_soundThrottle.size(), 7u) << "charge 3 plays all seven";
    }
}

TEST_F(ArrowTest, ImpactsByLevelOnlyWhenUncharged) {
    struct Case {
        std::int32_t charge, level;
        bool sparks, explosion;
    };
    for (const Case c : {Case{1, 0, false, false}, Case{0, 0, false, false},
                         Case{0, 1, true, false}, Case{0, 2, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.charge << "/" << c.level);
        reset_effect_list_for_testing();
        auto* arrow = new CArrow(kStart, kApex, kTarget, 1, 0, 0, c.charge, c.level, 1, 0.5);
        const std::uint64_t serial = arrow->serial;
        UpdateAllEffects(0);
        UpdateAllEffects(0.45);
        const std::size_t before = AllParticles();
        UpdateAllEffects(0.1);  // passes the life: the impact
        EXPECT_EQ(arrow->impacted, 1);
        const std::size_t made = AllParticles() - before;
        // An impact throws sparks and rings; a charged shot's own flight
        // sparks are three a tick.
        if (c.sparks) {
            EXPECT_GT(made, 10u);
        } else {
            EXPECT_LE(made, 3u);
        }
        EXPECT_EQ(!Listed<efEffect::CExplode>().empty(), c.explosion);
        UpdateAllEffects(0.2);  // 0.2 s after the life
        EXPECT_FALSE(effects_alive(arrow, serial));
    }
}

// The second level's fire puffs, on the target a size above it, grow to
// (0.7 to 1.4) x their scale of 2.5 x size, in place.
TEST_F(ArrowTest, LevelTwoImpactThrowsFirePuffsOfTheirOwnSize) {
    constexpr float kSize = 2;
    new CArrow(kStart, kApex, kTarget, kSize, 0, 0, /*charge=*/0, /*impactLevel=*/2, 1, 0.5);
    UpdateAllEffects(0);
    UpdateAllEffects(0.55);  // past the life: the impact
    const std::vector<efEffect::CExplode*> explosions = Listed<efEffect::CExplode>();
    ASSERT_EQ(explosions.size(), 1u);
    const std::vector<CBillboard*> before = effect_testing::Particles(5);
    // The explosion alone, over its tenth of a second.
    g_frameTime = 0;
    UpdateEffect(explosions[0]);
    g_frameTime = 0.1;
    UpdateEffect(explosions[0]);
    g_frameTime = 0;
    int puffs = 0;
    for (CBillboard* b : effect_testing::Particles(5)) {
        if (std::find(before.begin(), before.end(), b) != before.end()) continue;
        ++puffs;
        EXPECT_GE(b->sizeChannel.argA[0], 0.7f * 2.5f * kSize);
        EXPECT_LT(b->sizeChannel.argA[0], 1.4f * 2.5f * kSize);
        EXPECT_FLOAT_EQ(b->param.position[0], kTarget[0]);
        EXPECT_FLOAT_EQ(b->param.position[1], kTarget[1] + kSize);
    }
    EXPECT_GT(puffs, 0);
}

TEST_F(ArrowTest, ATenthOfASecondAddsThreeOrFourBeamPoints) {
    auto* arrow = new CArrow(kStart, kApex, kTarget, 1, 0.5f, 0, 0, 1, 1, 1.0);
    ASSERT_NE(arrow->beam, nullptr);
    EXPECT_FALSE(effects_alive(arrow->beam.get(), arrow->beam->serial)) << "driven by the arrow";
    UpdateAllEffects(0);
    std::int32_t last = arrow->beam->lastIndex;
    for (int frame = 0; frame < 5; ++frame) {
        UpdateAllEffects(0.1);
        const std::int32_t added = arrow->beam->lastIndex - last;
        EXPECT_GE(added, 3) << frame;
        EXPECT_LE(added, 4) << frame;
        last = arrow->beam->lastIndex;
    }
}

TEST_F(ArrowTest, RowsBuildTheirArrows) {
    struct Case {
        std::int32_t id;
        std::int32_t charge, level;
        std::uint8_t blue, weaponHit, mapleHit;
    };
    // 593 is the maple arrow among the maple-leaf rows: a level-2 impact with
    // the maple hit; 615 hits through the weapon hit instead of its level.
    const Case cases[] = {{69, 1, 0, 1, 0, 0},  {71, 3, 0, 1, 0, 0},  {76, 0, 3, 0, 0, 0},
                          {239, 3, 0, 0, 0, 0}, {273, 0, 3, 1, 0, 0}, {276, 3, 0, 1, 0, 0},
                          {593, 0, 2, 0, 0, 1}, {615, 0, 3, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request;
        request.id = c.id;
        request.position = {kStart[0], kStart[1], kStart[2]};
        request.secondPoint = {kTarget[0], kTarget[1], kTarget[2]};
        request.scale = 1;
        request.height = 2;
        request.value = std::bit_cast<std::uint32_t>(0.5f);
        CreateEffectById(request);
        const std::vector<CArrow*> arrows = Listed<CArrow>();
        ASSERT_EQ(arrows.size(), 1u);
        EXPECT_EQ(arrows[0]->charge, c.charge);
        EXPECT_EQ(arrows[0]->impactLevel, c.level);
        EXPECT_EQ(arrows[0]->blue, c.blue);
        EXPECT_EQ(arrows[0]->weaponHit, c.weaponHit);
        EXPECT_EQ(arrows[0]->mapleHit, c.mapleHit);
        EXPECT_DOUBLE_EQ(arrows[0]->life, 0.5);
    }
}

}  // namespace
