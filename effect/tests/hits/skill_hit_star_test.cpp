// The skill hit star: what its one update throws, the large wave of big
// stars, and the dispatcher's number.
#include "effect/hits/skill_hit_star.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CSkillHit1;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kPi = 3.14159265f;

class SkillHitStarTest : public effect_testing::PinnedEffectTest {
protected:
    SkillHitStarTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 8, 1})) {}
};

TEST_F(SkillHitStarTest, OneUpdateThrowsConesRingGlowsAndAStarThenEnds) {
    const float size = 2;  // reach 14
    // Size 2 stays below the 2.5 from which the constructor adds a large wave; with a bigger one
    // the list of models would not be empty before the first update.
    new CSkillHit1(kAt, size);
    EXPECT_TRUE(Listed<CEffectModel>().empty()) << "nothing before the first update";
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CSkillHit1>().empty()) << "ended in its first update";

    const std::vector<CEffectModel*> cones = Listed<CEffectModel>();
    ASSERT_EQ(cones.size(), 2u);
    // The two cones turn by the same angle in opposite directions, 18 degrees each way.
    const float spins[2] = {-kPi / 10, kPi / 10};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CEffectModel& cone = *cones[k];
        EXPECT_DOUBLE_EQ(cone.life, 0.25);
        EXPECT_EQ(cone.layer, 5);
        // Each cone starts 4.2 wide and with no height, then widens to the full reach of 14.
        EXPECT_FLOAT_EQ(cone.param.scale[0], 0.3f * 14);
        EXPECT_EQ(cone.param.scale[1], 0);
        EXPECT_FLOAT_EQ(cone.param.scale[2], 0.3f * 14);
        EXPECT_FLOAT_EQ(cone.scaleChannel.argA[0], 14);
        EXPECT_FLOAT_EQ(cone.angleChannel.argA[0], spins[k]);
        // Both ends are the same red and differ only in alpha, so the cone fades out completely
        // towards its bottom.
        EXPECT_EQ(cone.param.topColour, 0xc8c83232u);
        EXPECT_EQ(cone.param.bottomColour, 0x00c83232u);
        EXPECT_EQ(cone.faceCamera, 1);
        EXPECT_EQ(cone.zEnable, 0);
        EXPECT_EQ(cone.mesh.segments, 16u);
    }

    // Layer 5: the ring, ten glow balls and five rays.
    std::vector<CBillboard*> ring, glows, rays;
    // Ring and rays share their RGB and are told apart by alpha, 0xc8 against 0xff, so these are
    // compared whole. The glow balls are matched by RGB alone. Anything else on the layer is
    // passed over.
    for (CBillboard* b : Particles(5)) {
        if (b->param.colour == 0xc8c83232u)
            ring.push_back(b);
        else if (b->param.colour == 0xffc83232u)
            rays.push_back(b);
        else if ((b->param.colour & 0xffffffu) == 0xc86432u)
            glows.push_back(b);
    }
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_FLOAT_EQ(ring[0]->sizeChannel.argA[0], 0.6f * 14);
    EXPECT_EQ(glows.size(), 10u);
    ASSERT_EQ(rays.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Only the spacing is checked, relative to the first ray: 72 degrees from one to the next,
        // so the last stands 288 degrees on.
        EXPECT_NEAR(rays[i]->param.angle - rays[0]->param.angle, float(i) * 2 * kPi / 5, 1e-5);
        EXPECT_EQ(rays[i]->param.anchor, (std::array<float, 2>{0, 0.8f}));
        // While the ray lengthens to 1.1 x 14 = 15.4, its anchor moves from 0.8 to 1.2 along the
        // same axis.
        EXPECT_FLOAT_EQ(rays[i]->sizeChannel.argA[1], 1.1f * 14);
        EXPECT_FLOAT_EQ(rays[i]->anchorChannel.argA[1], 1.2f);
    }
    for (CBillboard* b : Particles(5)) EXPECT_EQ(b->zEnable, 0);
}

TEST_F(SkillHitStarTest, ASizeOfTwoAndAHalfOrMoreAddsTheLargeWave) {
    struct Case {
        float size;
        std::size_t waves;
    };
    // 2.49 and 2.5 sit on either side of the limit, which itself counts as large.
    for (const Case c : {Case{0, 0}, Case{2.49f, 0}, Case{2.5f, 1}, Case{4, 1}}) {
        SCOPED_TRACE(c.size);
        reset_effect_list_for_testing();
        new CSkillHit1(kAt, c.size);
        // Read before any update, so what is found comes from the constructor; the two cones of
        // the first update would otherwise be counted too.
        const std::vector<CEffectModel*> waves = Listed<CEffectModel>();
        ASSERT_EQ(waves.size(), c.waves);
        if (c.waves == 1) {
            EXPECT_FLOAT_EQ(waves[0]->scaleChannel.argA[0], 30 * c.size);
            EXPECT_DOUBLE_EQ(waves[0]->life, 0.7);
        }
    }
}

TEST_F(SkillHitStarTest, TheDispatcherThrowsSparksAndAStarOfFifteenHundredthsTheScale) {
    EXPECT_EQ(StartEffect(185, kAt, 10), nullptr);
    // No update may run before this, since the star leaves the list in its first one.
    const std::vector<CSkillHit1*> stars = Listed<CSkillHit1>();
    ASSERT_EQ(stars.size(), 1u);
    // A scale of 10 gives a size of 0.15 x 10 = 1.5, and the reach is seven times that, 10.5.
    EXPECT_FLOAT_EQ(stars[0]->reach, 7 * 1.5f);
    EXPECT_GT(effect_testing::AllParticles(), 0u) << "the hit sparks";
    EXPECT_TRUE(g_soundThrottle.contains("ef044"));
    EXPECT_TRUE(g_soundThrottle.contains("ef073"));
}

}  // namespace
