#include "effect/healing/cross_flash.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"

namespace {

class CrossFlashTest : public effect_testing::EffectDeviceTest {
protected:
    static std::vector<CBillboard*> Particles() { return effect_testing::Particles(5); }
};

TEST_F(CrossFlashTest, AStarAndAFaintRingThatSwellAndShrink) {
    const float at[3] = {1, 2, 3};
    SpawnCrossFlash(at, 0xff6464c8, 1.0, 2.0f, 0.3f, 0);
    const std::vector<CBillboard*> flash = Particles();
    ASSERT_EQ(flash.size(), 2u);
    CBillboard& star = *flash[0];
    CBillboard& ring = *flash[1];
    EXPECT_EQ(star.param.colour, 0xff6464c8u);
    EXPECT_EQ(ring.param.colour, 0x556464c8u);
    EXPECT_FLOAT_EQ(star.param.angle, 0.3f);
    EXPECT_EQ(ring.param.angle, 0.0f);
    // Half sizes at 0, half and the end of the life.
    struct Step {
        double time;
        float star, ring;
    };
    for (const Step& s : {Step{0, 0, 0.6f}, Step{0.5, 2.0f, 0.8f}, Step{1.0 - 1e-9, 0, 0.6f}}) {
        for (CBillboard* p : flash) {
            p->time = s.time;
            p->Update(0);
        }
        EXPECT_NEAR(star.halfSize[0], s.star, 1e-5) << s.time;
        EXPECT_NEAR(ring.halfSize[0], s.ring, 1e-5) << s.time;
    }
}

TEST_F(CrossFlashTest, ADelayedFlashWaitsThenLivesItsLife) {
    const float at[3] = {};
    SpawnCrossFlash(at, 0xffffffff, 1.0, 1.0f, 0, 0.5);
    ASSERT_EQ(Particles().size(), 2u);
    for (CBillboard* p : Particles()) EXPECT_EQ(p->time, -0.5);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 14; ++frame) UpdateAllEffects(0.1);
    EXPECT_EQ(Particles().size(), 2u) << "alive at 1.4 s";
    UpdateAllEffects(0.15);
    EXPECT_TRUE(Particles().empty()) << "gone 1.5 s after the call";
}

TEST_F(CrossFlashTest, SizeZeroNeverGrows) {
    const float at[3] = {};
    SpawnCrossFlash(at, 0xffffffff, 1.0, 0.0f, 0, 0);
    for (CBillboard* p : Particles()) {
        p->time = 0.5;
        p->Update(0);
        EXPECT_EQ(p->halfSize[0], 0.0f);
    }
}

}  // namespace
