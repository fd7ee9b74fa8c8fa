// The sword swing and the light pillars: arcs by tick and never a fourth,
// the strike that falls once however the frames fall, the pillar's delay
// (fore-glow only with one; rings run at once), the great pillar's end on
// its twentieth lightning tick, a pillar of size 0 without infinite texture
// repeats, and the dispatcher numbers that build them.
#include "effect/hits/sword_skills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/sword_spiral.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CGreatPillar;
using efEffect::CPillarSkill7;
using efEffect::CSwordSkill;
using efEffect::CSwordSkill04;
using effect_testing::Listed;
using effect_testing::Particles;

// x and z are both non-zero, so a part placed at the origin rather than at the effect's position
// misses the expected coordinates.
constexpr float kAt[3] = {1, 0, 10};

// Hands the base fixture a fixed seed, so that random draws repeat from run to run and the exact
// counts below hold.
class SwordSkillsTest : public effect_testing::PinnedEffectTest {
protected:
    SwordSkillsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
};

std::size_t Models() {
    return Listed<CEffectModel>().size();
}

TEST_F(SwordSkillsTest, SwingArcsComeAtEachTenthOfASecondAndNeverAFourth) {
    struct Case {
        std::vector<double> frames;  // after the first update (dt 0)
        std::size_t arcs;
    };
    // Each frame list is summed by the swing: 0.35 s in one frame must yield the arcs of 0.1, 0.2
    // and 0.3 s together, and a further 0.2 s passes 0.4 and 0.5 s without adding one. The longest
    // sum, 0.55 s, stays under the swing's 0.6 s end, so the raw pointer is still good when
    // arcCount is read.
    const Case cases[] = {{{}, 0},         {{0.09}, 0},          {{0.1}, 1},
                          {{0.1, 0.1}, 2}, {{0.1, 0.1, 0.1}, 3}, {{0.35}, 3},
                          {{0.35, 0.2}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.size());
        reset_effect_list_for_testing();
        auto* swing = new CSwordSkill(kAt, 3, 4.5f, 0, 0);
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(swing->arcCount, c.arcs);
        EXPECT_EQ(Models(), c.arcs);  // one flared tube per arc
    }
}

TEST_F(SwordSkillsTest, TheLightningStrikesOnceHoweverTheFramesFall) {
    struct Case {
        std::vector<double> frames;
        std::size_t bolts;
    };
    // The strike falls due after 0.05 s and no later than 0.1 s, and brings three bolts at once.
    // In the last case the second frame jumps from 0.05 to 0.35 s and strikes; the third must not
    // strike again, or six bolts would be listed.
    const Case cases[] = {
        {{0.05}, 0}, {{0.05, 0.05}, 3}, {{0.5}, 3}, {{0.1, 0.1}, 3}, {{0.05, 0.3, 0.1}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.size());
        reset_effect_list_for_testing();
        new CSwordSkill(kAt, 3, 7.5f, 0, 1);
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Listed<CLightningVolt>().size(), c.bolts);
    }
    // Without the switch no bolt at all.
    reset_effect_list_for_testing();
    new CSwordSkill(kAt, 3, 4.5f, 0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.2);
    EXPECT_TRUE(Listed<CLightningVolt>().empty());
}

TEST_F(SwordSkillsTest, TheArcsStandInFrontAlongTheFacingAndTheSwingEndsAtSixTenths) {
    const float quarter = 1.5707964f;
    new CSwordSkill(kAt, 3, 4.5f, quarter, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    // At 0.1 s only the first arc is due, so models[0] is sure to be that arc.
    const auto models = Listed<CEffectModel>();
    ASSERT_EQ(models.size(), 1u);
    // A quarter turn faces +x: the arc stands 3 (the size) along +x.
    EXPECT_NEAR(models[0]->param.position[0], kAt[0] + 3, 1e-5);
    EXPECT_NEAR(models[0]->param.position[2], kAt[2], 1e-5);
    // The two updates bracket the end: 0.1 + 0.45 = 0.55 s leaves the swing listed, and 0.06 s
    // more makes 0.61 s and removes it.
    UpdateAllEffects(0.45);
    EXPECT_EQ(Listed<CSwordSkill>().size(), 1u);
    UpdateAllEffects(0.06);
    EXPECT_TRUE(Listed<CSwordSkill>().empty());
}

TEST_F(SwordSkillsTest, APillarWithoutDelayHasNoForeGlowAndOneWithADelayWaitsButRings) {
    new CPillarSkill7(kAt, 4, 1, 0);
    // Pillar and three glows; nothing else.
    EXPECT_EQ(Particles(5).size(), 4u);
    // A part that waits for a delay carries a negative time, so none below zero means that every
    // part started at once.
    for (CBillboard* b : Particles(5)) EXPECT_GE(b->time, 0);
    EXPECT_EQ(Listed<CLightningVolt>().size(), 4u);

    reset_effect_list_for_testing();
    // With a delay of 0.5 s the pillar and its three glows wait, and the fore-glow fills the gap,
    // which makes five parts instead of four.
    auto* late = new CPillarSkill7(kAt, 4, 0, 0.5);
    const auto parts = Particles(5);
    ASSERT_EQ(parts.size(), 5u);
    std::size_t waiting = 0;
    for (CBillboard* b : parts) waiting += b->time < 0 ? 1 : 0;
    EXPECT_EQ(waiting, 4u);  // the fore-glow alone starts at once
    for (CLightningVolt* bolt : Listed<CLightningVolt>()) EXPECT_LT(bolt->time, 0);
    UpdateAllEffects(0);
    // Only 0.1 s of the 0.5 s delay has passed, yet the first ring must be there: ring timing does
    // not wait for the pillar's parts.
    UpdateAllEffects(0.1);
    EXPECT_EQ(late->ringCount, 1u);  // rings run on the effect's own time
    EXPECT_EQ(Models(), 1u);
}

TEST_F(SwordSkillsTest, PillarsEndOnTheirNinthRingAndTheGreatPillarOnItsTwentiethTick) {
    auto* pillar = new CPillarSkill7(kAt, 4, 1, 0);
    UpdateAllEffects(0);
    // Rings come 0.1 s apart and one long frame catches up on all that are due: 0.85 s gives
    // eight. The next frame reaches 1.05 s, past the ninth at 0.9 s, which ends the effect, so
    // ringCount must be read before it.
    UpdateAllEffects(0.85);
    EXPECT_EQ(pillar->ringCount, 8u);
    EXPECT_EQ(Listed<CPillarSkill7>().size(), 1u);
    UpdateAllEffects(0.2);
    EXPECT_TRUE(Listed<CPillarSkill7>().empty());

    reset_effect_list_for_testing();
    auto* great = new CGreatPillar(kAt, 6);
    UpdateAllEffects(0);
    // 19 ticks in 0.39 s fit a tick every 0.02 s, the twentieth falling at 0.4 s. The 0.2 s frame
    // after it spans about ten ticks, of which just the first may run.
    UpdateAllEffects(0.39);
    EXPECT_EQ(great->tickCount, 19u);
    EXPECT_EQ(Listed<CGreatPillar>().size(), 1u);
    // One long frame: the twentieth tick ends it, the rest are dropped.
    UpdateAllEffects(0.2);
    EXPECT_TRUE(Listed<CGreatPillar>().empty());
    // Its beam and falling bolts (life 1.0 s) live on.
    EXPECT_FALSE(Listed<CLightningVolt>().empty());
}

TEST_F(SwordSkillsTest, PillarsOfSizeZeroStillStandWithFiniteTextureRepeats) {
    // A repeat count found by dividing by the size would be infinite here; the beams must come out
    // with a repeat of 0 instead. Their half height stays 40 at size 0, which is how the loop
    // tells them from the other billboards, one for each of the two effects.
    new CPillarSkill7(kAt, 0, 0, 0);
    new CGreatPillar(kAt, 0);
    std::size_t beams = 0;
    for (CBillboard* b : Particles(5)) {
        for (const float v : b->uvRect) EXPECT_TRUE(std::isfinite(v));
        if (b->halfSize[1] == 40) {
            ++beams;
            EXPECT_EQ(b->uvRect[3], 0);
        }
    }
    EXPECT_EQ(beams, 2u);
    // The second pass looks at the rectangles after 0.3 s of running, since a finite start does
    // not prove that the updates keep them finite.
    UpdateAllEffects(0);
    UpdateAllEffects(0.3);
    for (CBillboard* b : Particles(5))
        for (const float v : b->uvRect) EXPECT_TRUE(std::isfinite(v));
}

// Counts as smoke whatever plain billboard is not a CPrimitive, which leaves the skill's beam out.
// The set keeps the pointers, so a later call can be compared wisp by wisp and not just by number.
std::set<CBillboard*> SmokeWisps() {
    std::set<CBillboard*> wisps;
    for (CBillboard* b : Particles(5))
        if (dynamic_cast<CPrimitive*>(b) == nullptr) wisps.insert(b);
    return wisps;
}

TEST_F(SwordSkillsTest, TheBeamSkillStacksSixTubesAndTheFrameOfTheSixthMakesNoSmoke) {
    auto* skill = new CSwordSkill04(kAt, 4);
    UpdateAllEffects(0);
    EXPECT_EQ(SmokeWisps().size(), 0u);
    UpdateAllEffects(0.055);
    EXPECT_EQ(SmokeWisps().size(), 5u);  // one wisp per 0.01 s
    EXPECT_EQ(Models(), 0u);
    // Smoke and tubes keep separate clocks: 0.355 s holds 35 steps of 0.01 s but only three of 0.1
    // s.
    UpdateAllEffects(0.3);  // to 0.355 s: three tubes
    EXPECT_EQ(skill->tubesMade, 3);
    EXPECT_EQ(SmokeWisps().size(), 35u);
    // One long frame past 0.6 s: the sixth tube ends it, the seventh and
    // the frame's smoke are skipped.
    const std::set<CBillboard*> before = SmokeWisps();
    // This frame runs from 0.355 to 0.755 s, so tubes four to seven and some forty wisps fall due.
    // Tubes must be handled before smoke for the sixth to cut the smoke off. The skill is gone
    // afterwards and its pointer must not be used, while its tubes play on.
    UpdateAllEffects(0.4);
    EXPECT_TRUE(Listed<CSwordSkill04>().empty());
    EXPECT_EQ(Models(), 6u);
    for (CBillboard* wisp : SmokeWisps()) EXPECT_TRUE(before.count(wisp) == 1);
}

TEST_F(SwordSkillsTest, ABeamSkillOfSizeZeroHasAFiniteTextureRepeat) {
    new CSwordSkill04(kAt, 0);
    std::size_t beams = 0;
    for (CBillboard* b : Particles(5)) {
        for (const float v : b->uvRect) EXPECT_TRUE(std::isfinite(v));
        beams += b->halfSize[1] == 40 ? 1 : 0;
    }
    EXPECT_EQ(beams, 1u);
}

TEST_F(SwordSkillsTest, TheSpiralMakesTwoHundredStepsASecondAtAnyFrameRateThenEnds) {
    // Steps are 0.005 s apart, so one frame of 0.4 s must make as many as sixty short ones. The
    // extra 1e-9 per frame keeps rounding from leaving the sum just short of the 80th step; even
    // over 60 frames it adds 6e-8 s, far too little for an 81st.
    for (const int frames : {1, 8, 24, 60}) {
        SCOPED_TRACE(frames);
        reset_effect_list_for_testing();
        auto* spiral = new efEffect::CSwordSkill05(kAt, 4);
        UpdateAllEffects(0);
        // 0.4 s of effect time is 80 steps of two puffs each.
        for (int i = 0; i < frames; ++i) UpdateAllEffects(0.4 / frames + 1e-9);
        EXPECT_EQ(spiral->stepsMade, 80);
    }
    reset_effect_list_for_testing();
    new efEffect::CSwordSkill05(kAt, 4);
    UpdateAllEffects(0);
    // 0.99 s and then 1.01 s bracket the spiral's end at one second.
    UpdateAllEffects(0.99);
    EXPECT_EQ(Listed<efEffect::CSwordSkill05>().size(), 1u);
    UpdateAllEffects(0.02);
    EXPECT_TRUE(Listed<efEffect::CSwordSkill05>().empty());
}

// The points sit at the ends and middles of the ramps: 0.025 is halfway up the rise that ends at
// 0.05, and 0.85 is halfway down the fall from 0.7 to 1. No effect list is needed, so this is a
// plain TEST.
TEST(CurveRiseHoldFall, RisesHoldsAndFalls) {
    const struct {
        double x;
        float y;
    } cases[] = {{0, 0}, {0.025, 0.5f}, {0.05, 1}, {0.5, 1}, {0.7, 1}, {0.85, 0.5f}, {1, 0}};
    for (const auto& c : cases) EXPECT_NEAR(CurveRiseHoldFall(c.x), c.y, 1e-6) << c.x;
}

TEST_F(SwordSkillsTest, DispatcherNumbersBuildTheSwingsAndPillars) {
    struct Case {
        std::int32_t id;
        float scale;
        std::size_t swings, pillars, greats;
    };
    // 197 has zeros throughout because it builds none of these three types; its own check follows
    // the loop. 629 and 630 are asked for with scale 0 and must still build their pillars.
    const Case cases[] = {{194, 2, 1, 0, 0}, {195, 2, 1, 0, 0}, {196, 2, 0, 1, 0},
                          {197, 2, 0, 0, 0}, {344, 2, 0, 1, 0}, {463, 2, 0, 8, 0},
                          {548, 2, 0, 0, 1}, {629, 0, 0, 0, 1}, {630, 0, 0, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest r;
        r.id = c.id;
        r.position = {kAt[0], kAt[1], kAt[2]};
        r.scale = c.scale;
        EXPECT_EQ(CreateEffectById(r), nullptr) << "what it makes stays in the list";
        EXPECT_EQ(Listed<CSwordSkill>().size(), c.swings);
        EXPECT_EQ(Listed<CPillarSkill7>().size(), c.pillars);
        EXPECT_EQ(Listed<CGreatPillar>().size(), c.greats);
    }
    reset_effect_list_for_testing();
    EffectRequest beam;
    beam.id = 197;
    beam.scale = 2;
    CreateEffectById(beam);
    EXPECT_EQ(Listed<CSwordSkill04>().size(), 1u);
    // These three numbers share one build: a spiral together with a whirl.
    for (const std::int32_t id : {198, 253, 254}) {
        reset_effect_list_for_testing();
        EffectRequest spiral;
        spiral.id = id;
        spiral.scale = 2;
        CreateEffectById(spiral);
        EXPECT_EQ(Listed<efEffect::CSwordSkill05>().size(), 1u) << id;
        EXPECT_EQ(Listed<efEffect::CRotateAttack>().size(), 1u) << id;
    }
    // 195 reaches higher and strikes; 629 of size 0 is a pillar of 6.
    reset_effect_list_for_testing();
    EffectRequest strong;
    strong.id = 195;
    strong.scale = 2;
    CreateEffectById(strong);
    ASSERT_EQ(Listed<CSwordSkill>().size(), 1u);
    // 5 is 2.5 times the requested scale of 2.
    EXPECT_FLOAT_EQ(Listed<CSwordSkill>()[0]->reach, 5);
    EXPECT_EQ(Listed<CSwordSkill>()[0]->lightning, 1);
    // The scale is left unset, so the size of 6 must come from the row and not from the request.
    EffectRequest great;
    great.id = 629;
    CreateEffectById(great);
    ASSERT_EQ(Listed<CGreatPillar>().size(), 1u);
    EXPECT_FLOAT_EQ(Listed<CGreatPillar>()[0]->size, 6);
}

}  // namespace
