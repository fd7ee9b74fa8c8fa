// The world end: its doubled clock and length, the gathering sparks and
// pillars per interval crossed, one finale event per frame, the colours'
// ignored top bytes and its two dispatcher rows.
#include "effect/spells/world_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/engine/tweens.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/screen_fades.h"

namespace {

using efEffect::CWorldEnd;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};

class WorldEndTest : public effect_testing::PinnedEffectTest {
protected:
    WorldEndTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 4, 3, 2})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    // One frame that brings the spell's doubled clock to `t`.
    static void To(const CWorldEnd* spell, double t) { UpdateAllEffects((t - spell->time) / 2); }
    static void ClearParticles() {
        delete g_vertexMgrs[2];  // its particles with it
    }
    static std::vector<CBillboard*> Pillars() {
        std::vector<CBillboard*> out;
        for (CBillboard* p : Particles(2))
            if (p->param.anchor[1] == -1) out.push_back(p);
        return out;
    }
};

TEST_F(WorldEndTest, TheFirstUpdateSpawnsNothing) {
    new CWorldEnd(kAt, 1, 0xa0d2f0, 0xffffff);
    EXPECT_TRUE(Played("ef075"));
    EXPECT_TRUE(Played("ef104"));
    UpdateAllEffects(0);
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
    EXPECT_EQ(Listed<CWorldEnd>().size(), 1u);
}

// The clock runs at twice the frame time: 3.25 s of 1/60 s frames.
TEST_F(WorldEndTest, TheSpellLastsThreeAndAQuarterSecondsOfFrames) {
    auto* spell = new CWorldEnd(kAt, 1, 0xa0d2f0, 0xffffff);
    UpdateAllEffects(0);
    int frames = 0;
    while (!Listed<CWorldEnd>().empty() && frames < 400) {
        UpdateAllEffects(1.0 / 60);
        ++frames;
        if (frames == 60) {
            EXPECT_NEAR(spell->time, 2.0, 1e-9);
        }
    }
    EXPECT_NEAR(frames, 195, 1) << "6.5 s of the doubled clock";
}

// Sparks: one per 0.03 s of the doubled clock crossed, however long the
// frame; each starts 10 to 15 scaled units out and falls to the centre.
TEST_F(WorldEndTest, ALongFrameMakesOneSparkPerIntervalCrossed) {
    struct Case {
        double from, to;  // doubled clock
        std::size_t sparks;
    };
    for (const Case& c :
         {Case{0, 0.2, 6}, Case{0.1, 0.14, 1}, Case{0.2, 0.2, 0}, Case{0.5, 0.95, 15}}) {
        SCOPED_TRACE(c.from);
        reset_effect_list_for_testing();
        auto* spell = new CWorldEnd(kAt, 2, 0xa0d2f0, 0xffffff);
        UpdateAllEffects(0);
        if (c.from > 0) To(spell, c.from);
        ClearParticles();
        To(spell, c.to);
        std::size_t sparks = 0;
        for (const CBillboard* p : Particles(2)) {
            if (p->positionChannel.tween != TweenVec3To) continue;
            ++sparks;
            const float dx = p->param.position[0] - kAt[0], dy = p->param.position[1] - kAt[1],
                        dz = p->param.position[2] - kAt[2];
            const float out = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_GE(out, 20 - 1e-3);
            EXPECT_LT(out, 30 + 1e-3);
            EXPECT_EQ(p->positionChannel.argA[1], kAt[1]);
        }
        EXPECT_EQ(sparks, c.sparks);
    }
}

// Pillars from 1.0 s on, two per 0.3 s crossed; their spin alternates
// starting backwards in every frame.
TEST_F(WorldEndTest, PillarsComeInPairsAndTheirNumberingRestartsEveryFrame) {
    auto* spell = new CWorldEnd(kAt, 1, 0xa0d2f0, 0xffffff);
    UpdateAllEffects(0);
    To(spell, 0.95);
    EXPECT_EQ(spell->phase, 0);
    EXPECT_TRUE(Pillars().empty());
    for (const double until : {1.6, 2.2}) {  // two and two intervals crossed
        ClearParticles();
        To(spell, until);
        EXPECT_EQ(spell->phase, 1);
        const std::vector<CBillboard*> pillars = Pillars();
        ASSERT_EQ(pillars.size(), 4u);
        for (std::size_t i = 0; i < pillars.size(); ++i) {
            EXPECT_FLOAT_EQ(pillars[i]->angleChannel.argA[0],
                            i % 2 == 1 ? 3.14159265f : -3.14159265f);
            EXPECT_FLOAT_EQ(pillars[i]->param.position[1], kAt[1] - 2);
            EXPECT_EQ(pillars[i]->param.halfSize[1], 0);
        }
    }
}

// One finale event per frame: a frame passing 3.8 and 4.0 makes one ring,
// and a frame passing every mark past the end makes one ring and lives on;
// the next frame ends it.
TEST_F(WorldEndTest, AFrameFiresOneFinaleEventAndSkipsTheEndTest) {
    auto* spell = new CWorldEnd(kAt, 1, 0xa0d2f0, 0xffffff);
    UpdateAllEffects(0);
    To(spell, 3.7);
    To(spell, 4.1);
    EXPECT_EQ(Listed<CEffectModel>().size(), 1u);
    To(spell, 4.19);
    g_soundThrottle.clear();
    To(spell, 4.21);  // a short frame, so that the sound's block is still on
    EXPECT_EQ(Listed<CEffectModel>().size(), 2u);
    EXPECT_TRUE(Played("ef082"));

    reset_effect_list_for_testing();
    spell = new CWorldEnd(kAt, 1, 0xa0d2f0, 0xffffff);
    UpdateAllEffects(0);
    To(spell, 3.1);
    To(spell, 7.0);
    EXPECT_EQ(Listed<CEffectModel>().size(), 1u) << "the ring alone";
    EXPECT_TRUE(Listed<efEffect::CScreenFade>().empty());
    ASSERT_EQ(Listed<CWorldEnd>().size(), 1u) << "no end test on an event's frame";
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CWorldEnd>().empty());
}

// Only the low three bytes of either colour count.
TEST_F(WorldEndTest, TheColoursTopBytesNeverMatter) {
    for (const std::uint32_t top : {0x00000000u, 0x12000000u, 0xff000000u}) {
        SCOPED_TRACE(top);
        reset_effect_list_for_testing();
        auto* spell = new CWorldEnd(kAt, 1, top | 0xa0d2f0, top | 0x102030);
        UpdateAllEffects(0);
        To(spell, 0.1);
        for (const CBillboard* p : Particles(2)) EXPECT_EQ(p->param.colour, 0xc8a0d2f0u);
        To(spell, 3.1);
        To(spell, 5.45);  // the rings and the burst's frames
        EXPECT_TRUE(Listed<efEffect::CScreenFade>().empty());
        To(spell, 5.6);
        const std::vector<efEffect::CScreenFade*> fades = Listed<efEffect::CScreenFade>();
        ASSERT_EQ(fades.size(), 1u);
        EXPECT_EQ(fades[0]->colour, 0xff102030u);
    }
}

// Both rows make the spell 1.5 times its size whatever the request's scale.
TEST_F(WorldEndTest, RowsFourNineteenAndFourTwentyIgnoreTheScale) {
    struct Case {
        std::int32_t id;
        std::uint32_t colour, flash;
    };
    for (const Case& c : {Case{419, 0xa0d2f0, 0xffffff}, Case{420, 0x141450, 0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest request;
        request.id = c.id;
        request.position = {4, 5, 6};
        request.scale = 3;
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const std::vector<CWorldEnd*> spells = Listed<CWorldEnd>();
        ASSERT_EQ(spells.size(), 1u);
        EXPECT_EQ(spells[0]->scale, 1.5f);
        EXPECT_EQ(spells[0]->colour & 0xffffff, c.colour);
        EXPECT_EQ(spells[0]->flashColour & 0xffffff, c.flash);
        EXPECT_EQ(spells[0]->position, (std::array<float, 3>{4, 5, 6}));
    }
}

}  // namespace
