// The gathering fire (rings, smoke arms, the burst at 0.6 s), effect 601's
// default scale, the blue fire-bomb storm, and the maple storm's bursts and
// flying leaves.
#include "effect/fire/gathering_fire.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/fire/fire_storm.h"
#include "effect/hits/sword_skills.h"
#include "effect/spells/petal_bursts.h"
#include "effect/spells/sakura.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {5, 1, -3};

// Groups the queued sounds by name. A waiting effect's time is negative and counts up to its
// start, so the sign is turned round: a sound at -0.6 is listed as a delay of 0.6. The vector
// keeps repeats, so a sound queued twice shows up as two entries.
std::map<std::string, std::vector<double>> DelayedSounds() {
    std::map<std::string, std::vector<double>> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out[sound->name].push_back(-sound->time);
    return out;
}

// These tests build an effect and read the lists without advancing the clock, so each time field
// still holds the start delay it was given.
class GatheringFireTest : public effect_testing::EffectDeviceTest {};

TEST_F(GatheringFireTest, RingsCloseInTenthsSmokeRisesFromAThirdAndTheFireBurstsAt06) {
    SpawnGatheringFire(kAt, 2);
    const std::vector<CEffectModel*> rings = Listed<CEffectModel>();
    ASSERT_EQ(rings.size(), 5u);
    // At scale 2 the rings start at 0, -0.1 and so on to -0.4, and their model scale of 6 is three
    // times the scale passed in.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(rings[i]->time, -0.1 * static_cast<double>(i), 1e-12);
        EXPECT_FLOAT_EQ(rings[i]->param.scale[0], 6);
    }
    const std::vector<CBillboard*> smoke = Particles(5);
    ASSERT_EQ(smoke.size(), 60u);
    // The 60 puffs are three arms of 20 in a row, and i % 20 is the place within the arm, so all
    // arms share the same delays. Puff 25 is number 5 of the second arm and waits 0.3 + 0.02 * 5 =
    // 0.4 s.
    for (std::size_t i = 0; i < 60; ++i)
        EXPECT_NEAR(smoke[i]->time, -0.3 - 0.02 * static_cast<double>(i % 20), 1e-12) << i;
    const std::vector<efEffect::CMolotov*> bombs = Listed<efEffect::CMolotov>();
    const std::vector<efEffect::CFireStorm*> storms = Listed<efEffect::CFireStorm>();
    ASSERT_EQ(bombs.size(), 1u);
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_DOUBLE_EQ(bombs[0]->time, -0.6);
    EXPECT_DOUBLE_EQ(storms[0]->time, -0.6);
    // The storm takes a fifth of the scale, 0.4 here, and waits the same 0.6 s as the bomb and the
    // sounds.
    EXPECT_FLOAT_EQ(storms[0]->size, 2.0f / 5);
    const auto sounds = DelayedSounds();
    // A missing name makes at() throw, which fails the test, and a one-element vector means the
    // sound is queued exactly once.
    for (const char* name : {"ef063", "ef064", "ef704"})
        EXPECT_EQ(sounds.at(name), std::vector<double>{0.6}) << name;
}

TEST_F(GatheringFireTest, TheSpiralSmokeEndsOneAndAHalfTurnsRoundAndUp) {
    SpawnGatheringFire(kAt, 2);
    const std::vector<CBillboard*> smoke = Particles(5);
    ASSERT_EQ(smoke.size(), 60u);
    // The arms start a third of a turn apart, 1.8 out and rise 10.
    for (std::size_t arm = 0; arm < 3; ++arm) {
        // Index arm * 20 is the first puff of each arm. Its argA holds the angle in radians, then
        // the radius, then the rise; the angles are 0, 2.094 and 4.189, steps of 2 pi / 3.
        const BillboardChannel& path = smoke[arm * 20]->positionChannel;
        EXPECT_NEAR(path.argA[0], 2.0943952 * static_cast<double>(arm), 1e-6);
        EXPECT_FLOAT_EQ(path.argA[1], 1.8f);
        EXPECT_FLOAT_EQ(path.argA[2], 10.0f);
    }
}

TEST_F(GatheringFireTest, EffectSixHundredAndOneAtScaleZeroActsAsSix) {
    // Plain copies of the sizes, so the figures of the first build outlast the list reset that
    // begins the second.
    struct Built {
        float ring, pillar;
    };
    auto build = [](float scale) {
        reset_effect_list_for_testing();
        StartEffect(601, kAt, scale);
        const std::vector<CEffectModel*> rings = Listed<CEffectModel>();
        const std::vector<efEffect::CPillarSkill7*> pillars = Listed<efEffect::CPillarSkill7>();
        // The lambda returns a value, so the ASSERT macros can't be used in it. An empty list
        // gives 0 instead, which then fails the size checks below without reading past the end.
        EXPECT_EQ(pillars.size(), 1u);
        EXPECT_EQ(Listed<efEffect::CFireStorm>().size(), 1u);
        return Built{rings.empty() ? 0 : rings[0]->param.scale[0],
                     pillars.empty() ? 0 : pillars[0]->size};
    };
    const Built zero = build(0), six = build(6);
    // Scale 0 falls back to 6, giving a ring of 3 * 6 = 18 and a pillar of 1.5 * 6 = 9.
    EXPECT_FLOAT_EQ(zero.ring, 18);
    EXPECT_FLOAT_EQ(six.ring, 18);
    EXPECT_FLOAT_EQ(zero.pillar, 9);
    EXPECT_FLOAT_EQ(six.pillar, 9);
}

TEST_F(GatheringFireTest, TheBlueStormBurstsAtOnce) {
    StartEffectAt(728, kAt);
    const std::vector<efEffect::CFireStorm*> storms = Listed<efEffect::CFireStorm>();
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_FLOAT_EQ(storms[0]->size, 1.6f);
    EXPECT_EQ(Listed<efEffect::CMolotov>().size(), 1u);
    // No wait here, unlike the 0.6 s the same storm class gets in the gathering fire.
    EXPECT_DOUBLE_EQ(storms[0]->time, 0);
}

TEST_F(GatheringFireTest, TheMapleStormStacksFiveBurstsAndHundredLeavesFlyingInAndUp) {
    StartEffectAt(595, kAt);
    const std::vector<efEffect::CSakura*> showers = Listed<efEffect::CSakura>();
    ASSERT_EQ(showers.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        // Integer division puts four showers on each of the five levels. Shower 7 is on level 1,
        // so it sits 1.2 above the point and starts after 0.75 s; the top level is 4.8 up and
        // starts after 1.2 s.
        const double level = static_cast<double>(i / 4);
        EXPECT_FLOAT_EQ(showers[i]->position[1], kAt[1] + 1.2f * static_cast<float>(level));
        EXPECT_NEAR(showers[i]->time, -0.6 - 0.15 * level, 1e-12);
    }
    const std::vector<CBillboard*> leaves = Particles(3);
    ASSERT_EQ(leaves.size(), 100u);
    for (std::size_t k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const CBillboard& leaf = *leaves[k];
        EXPECT_EQ(leaf.param.colour, k % 2 == 0 ? 0xc8ffffffu : 0xffc83232u);
        EXPECT_NEAR(leaf.time, -0.005 * static_cast<double>(k), 1e-12);
        const BillboardChannel& path = leaf.positionChannel;
        EXPECT_FLOAT_EQ(path.argA[1], kAt[1] + 12);
        // The bulge is relative to the point: -D - (0, 12, 0).
        for (int axis = 0; axis < 3; ++axis) {
            // d is the leaf's own starting offset D. Adding it to argB cancels the -D part and
            // leaves (0, -12, 0), so the check holds wherever a leaf starts.
            const float d = leaf.param.position[std::size_t(axis)] - kAt[axis];
            EXPECT_NEAR(path.argB[std::size_t(axis)] + d, axis == 1 ? -12 : 0, 1e-4);
        }
    }
    EXPECT_NEAR(leaves.back()->time, -0.495, 1e-12);
}

}  // namespace
