// The morning shot: the falling pan, the landing's rings and burst, the
// second burst that ends it, in short and long frames, and its number.
#include "effect/hits/morning_shot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CMorningShot;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

const float kAt[3] = {2, 0, 8};

class MorningShotTest : public effect_testing::PinnedEffectTest {
protected:
    MorningShotTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 5, 1, 26})) {}

    static bool Step(CMorningShot& shot, double dt) {
        shot.time += dt;
        return shot.Update(dt);
    }
};

// Effect 95 drops a pan of size 3 whatever the scale: from 40 units above
// the point onto it over half a second, on layer 0 with depth test.
TEST_F(MorningShotTest, EffectNinetyFiveDropsAPanOfSizeThree) {
    for (const float scale : {0.5f, 7.0f}) {
        SCOPED_TRACE(scale);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(MakeEffectRequest(95, kAt, scale, nullptr)), nullptr);
        const std::vector<CMorningShot*> shots = Listed<CMorningShot>();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_FLOAT_EQ(shots[0]->size, 3);
        EXPECT_EQ(shots[0]->layer, 16);
        const std::vector<CBillboard*> pans = Particles(0);
        ASSERT_EQ(pans.size(), 1u);
        EXPECT_FLOAT_EQ(pans[0]->param.position[1], 40);
        EXPECT_FLOAT_EQ(pans[0]->param.halfSize[0], 3);
        EXPECT_FLOAT_EQ(pans[0]->positionChannel.argA[1], 0);
        EXPECT_DOUBLE_EQ(pans[0]->life, 0.5);
        EXPECT_EQ(pans[0]->zEnable, 1);
    }
}

// The landing at 0.5 s: three rings 0.05 s apart at 2.2 x 5 x size, two
// white flashes at 0, 0.08 s at 2.6 x 5 x size, a burst and seven sounds;
// the second burst at 0.62 s ends the effect. One long frame does both.
TEST_F(MorningShotTest, LandsBurstsTwiceAndEnds) {
    constexpr float kSize = 2;
    constexpr float e = 5 * kSize;
    struct Case {
        const char* name;
        std::vector<double> frames;  // after the first update of 0
    };
    const Case cases[] = {{"1/60 s frames", std::vector<double>(38, 1.0 / 60)},
                          {"one long frame", {0.7}}};
    std::size_t burst = 0;  // particles of one burst, the same in every case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* shot = new CMorningShot(kAt, kSize);
        ASSERT_TRUE(Step(*shot, 0));
        const std::size_t pan = AllParticles();
        std::size_t landed = 0;
        bool alive = true;
        for (const double dt : c.frames) {
            if (!alive) break;
            alive = Step(*shot, dt);
            if (landed == 0 && shot->time >= 0.5) landed = AllParticles() - pan;
        }
        EXPECT_FALSE(alive);
        EXPECT_GE(shot->time, 0.62);

        std::vector<double> rings, flashes;
        for (const CBillboard* b : Particles(5)) {
            if (b->param.colour == 0x50644bc8u && b->sizeChannel.argA[0] == 2.2f * e)
                rings.push_back(-b->time);
            if (b->param.colour == 0x50ffffffu && b->sizeChannel.argA[0] == 2.6f * e)
                flashes.push_back(-b->time);
        }
        EXPECT_EQ(rings, (std::vector<double>{0, 0.05, 0.1}));
        EXPECT_EQ(flashes, (std::vector<double>{0, 0.08}));
        for (const char* sound : {"sb005", "sb001", "sb000", "sb006", "ef909", "ef044", "ef703"})
            EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
        // Both bursts are the same particles.
        const std::size_t both = AllParticles() - pan - 5;
        if (c.frames.size() > 1) {
            burst = landed - 5;
            EXPECT_EQ(both, 2 * burst);
        } else {
            EXPECT_EQ(both, 2 * burst) << "landing and second burst in one frame";
        }
        delete shot;
    }
}

// A pan whose time gets no frame time never lands and never ends.
TEST_F(MorningShotTest, AFrozenPanNeverEnds) {
    auto* shot = new CMorningShot(kAt, 3);
    shot->updateMask = 0;  // in no update group
    for (int i = 0; i < 100; ++i) UpdateAllEffects(0.1);
    ASSERT_EQ(Listed<CMorningShot>().size(), 1u);
    EXPECT_DOUBLE_EQ(shot->time, 0);
    EXPECT_FALSE(g_soundThrottle.contains("sb005"));
}

}  // namespace
