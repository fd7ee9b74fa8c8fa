// The last curse on its doubled clock: nothing at the first update, the
// glows, the whirl from the stage change, one closing ring per frame, the
// blast that a frame over its ring skips, the fade and the end at 3.25 s
// of frames; and its row.
#include "effect/spells/last_curse.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/screen_fades.h"

namespace {

using efEffect::CLastCurse;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};

class LastCurseTest : public effect_testing::PinnedEffectTest {
protected:
    LastCurseTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // One frame that carries the doubled clock from `from` to `to`.
    static void Frame(CLastCurse* curse, double from, double to) {
        const double dt = (to - from) / 2;
        curse->time = from - dt;  // the engine adds dt, the update once more
        g_soundThrottle.clear();
        UpdateAllEffects(dt);
    }
    static std::size_t Rings() { return Listed<CEffectModel>().size(); }
};

TEST_F(LastCurseTest, TheFirstUpdateKeepsTheTimeAtZeroAndSpawnsNothing) {
    auto* curse = new CLastCurse(kAt, 1);
    UpdateAllEffects(0);
    EXPECT_EQ(curse->time, 0);
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
}

// 60 frames a second: the curse is gone after 3.25 s.
TEST_F(LastCurseTest, EndsAfterThreeAndAQuarterSecondsOfFrames) {
    new CLastCurse(kAt, 0.1f);
    UpdateAllEffects(0);
    int frames = 0;
    while (!Listed<CLastCurse>().empty() && frames < 400) {
        UpdateAllEffects(1.0 / 60);
        ++frames;
    }
    EXPECT_NEAR(frames, 195, 1);  // 3.25 s: the doubled clock reaches 6.5
}

// Glows come when the clock crosses 0.5; the stage turns at 1.0 and the
// whirl's first streak pair comes in the same frame (its tick of 0.3 s).
TEST_F(LastCurseTest, GlowsAtHalfAndTheWhirlFromTheStageChange) {
    auto* curse = new CLastCurse(kAt, 1);
    UpdateAllEffects(0);
    Frame(curse, 0.49, 0.51);
    std::size_t glows = 0;
    for (CBillboard* p : Particles(2)) glows += p->life == 4.2;
    EXPECT_EQ(glows, 2u);
    EXPECT_EQ(curse->stage, 0);
    Frame(curse, 0.89, 0.91);  // a whirl tick, but still stage 0
    std::size_t streaks = 0;
    for (CBillboard* p : Particles(2)) streaks += p->anchor[1] == -1;
    EXPECT_EQ(streaks, 0u);
    Frame(curse, 0.99, 1.21);  // crosses 1.0 and the whirl tick 1.2
    EXPECT_EQ(curse->stage, 1);
    for (CBillboard* p : Particles(2)) streaks += p->anchor[1] == -1;
    EXPECT_EQ(streaks, 2u);
    Frame(curse, 1.98, 2.02);  // short enough for the sound's block to outlast it
    EXPECT_TRUE(g_soundThrottle.contains("ef104"));
}

// One closing ring per frame, whatever marks it crossed; a frame over 4.0
// and 4.5 makes the last ring and never the blast.
TEST_F(LastCurseTest, OneEventPerFrameAfterTheGathering) {
    struct Case {
        double from, to;
        std::size_t rings;
        bool blast;
    };
    for (const Case& c :
         {Case{3.79, 3.91, 1, false}, Case{3.95, 4.6, 1, false}, Case{3.79, 3.81, 1, false},
          Case{4.49, 4.51, 0, true}, Case{4.4, 4.6, 0, true}, Case{3.5, 3.6, 0, false}}) {
        SCOPED_TRACE(c.from);
        reset_effect_list_for_testing();
        auto* curse = new CLastCurse(kAt, 1);
        UpdateAllEffects(0);
        Frame(curse, c.from, c.to);
        EXPECT_EQ(Rings(), c.rings);
        EXPECT_EQ(Listed<efEffect::CExplode>().size(), c.blast ? 1u : 0u);
        // A sound's block outlasts only frames shorter than 0.05 s.
        if ((c.to - c.from) / 2 < kSoundRepeatBlock) {
            EXPECT_EQ(g_soundThrottle.contains("ef929"), c.blast);
            EXPECT_EQ(g_soundThrottle.contains("ef082"), c.rings != 0);
        }
    }
}

TEST_F(LastCurseTest, TheRingFacesTheCameraAndTheFadeComesAtFiveAndAHalf) {
    auto* curse = new CLastCurse(kAt, 1);
    UpdateAllEffects(0);
    Frame(curse, 3.79, 3.81);
    ASSERT_EQ(Rings(), 1u);
    const CEffectModel* ring = Listed<CEffectModel>()[0];
    EXPECT_EQ(ring->faceCamera, 1);
    EXPECT_EQ(ring->zEnable, 0);
    EXPECT_EQ(ring->scale, (std::array<float, 3>{40, 0, 40}));
    Frame(curse, 5.49, 5.51);
    EXPECT_EQ(Listed<efEffect::CScreenFade>().size(), 1u);
}

TEST_F(LastCurseTest, TheRowBuildsATenthOfTheScaleWithTwoSounds) {
    EffectRequest request;
    request.id = 221;
    request.position = {4, 5, 6};
    request.scale = 10;
    EXPECT_EQ(CreateEffectById(request), nullptr);
    const std::vector<CLastCurse*> curses = Listed<CLastCurse>();
    ASSERT_EQ(curses.size(), 1u);
    EXPECT_EQ(curses[0]->scale, 1.0f);
    EXPECT_EQ(curses[0]->position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_TRUE(g_soundThrottle.contains("ef075"));
    EXPECT_TRUE(g_soundThrottle.contains("ef104"));
}

}  // namespace
