// The auras a holder keeps (the energy ball and the magma pool) and the
// magic circle: colour sets by kind, sparks that keep their target when the
// aura moves, one batch per interval crossed, auras that never end, and the
// circles' hold-and-spin channels.
#include "effect/marks/energy_auras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/spells/galaxy_ball.h"
#include "effect/spells/magic_circle.h"
#include "effect/tests/effect_fixture.h"
#include "vlib/easing.h"

namespace {

using efEffect::CEnergyBall;
using efEffect::CMagma;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {4, 1, -2};

class EnergyAurasTest : public effect_testing::PinnedEffectTest {
protected:
    EnergyAurasTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 2, 8, 3})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
};

// Advances a held aura the way its holder does; the update's answer.
bool Step(CEffect& aura, double dt) {
    aura.time += dt;
    return aura.Update(dt);
}

std::vector<CBillboard*> Sparks() {
    std::vector<CBillboard*> out;
    for (CBillboard* p : Particles(5))
        if (p->positionChannel.tween == TweenVec3To) out.push_back(p);
    return out;
}

std::vector<CBillboard*> Discs() {
    std::vector<CBillboard*> out = Particles(2);
    for (CBillboard* p : Particles(5))
        if (p->sizeChannel.tween == TweenVec2ToHold) out.push_back(p);
    return out;
}

// Kinds 1, 4, 5 and 7 have their own sets; every other kind is green.
TEST_F(EnergyAurasTest, EachKindGivesItsColourSet) {
    struct Case {
        std::int32_t kind;
        std::uint32_t spark, disc1, disc2;
    };
    const Case cases[] = {
        {1, 0xC6C85032, 0xB4C85032, 0xA0C83232}, {4, 0xB4C86432, 0xB4FFD700, 0xA03C3C14},
        {5, 0xC6C86496, 0xB4C86496, 0xA028143C}, {7, 0xB46464C8, 0xB487CDEB, 0xA03232C8},
        {0, 0xB432C832, 0xB464FA14, 0xA0145014}, {2, 0xB432C832, 0xB464FA14, 0xA0145014},
        {3, 0xB432C832, 0xB464FA14, 0xA0145014}, {6, 0xB432C832, 0xB464FA14, 0xA0145014},
        {8, 0xB432C832, 0xB464FA14, 0xA0145014}, {-1, 0xB432C832, 0xB464FA14, 0xA0145014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset_effect_list_for_testing();
        CEnergyBall ball(kAt, 2, c.kind);
        ASSERT_TRUE(Step(ball, 0));
        ASSERT_TRUE(Step(ball, 0.26));  // one set of discs, thirteen sparks
        const std::vector<CBillboard*> discs = Discs();
        ASSERT_EQ(discs.size(), 4u);
        EXPECT_EQ(discs[0]->param.colour, 0xC8000000u);
        EXPECT_EQ(discs[1]->param.colour, c.disc1);
        EXPECT_EQ(discs[2]->param.colour, c.disc2);
        ASSERT_EQ(Sparks().size(), 13u);
        for (const CBillboard* spark : Sparks()) EXPECT_EQ(spark->param.colour, c.spark);
    }
}

// The dispatcher hands the auras back unregistered, their fields from the
// request.
TEST_F(EnergyAurasTest, TheDispatcherHandsTheAurasBackUnregistered) {
    EffectRequest request = MakeEffectRequest(683, kAt, 1.5f, nullptr);
    request.variant = 5;
    CEffect* made = CreateEffectById(request);
    auto* ball = dynamic_cast<CEnergyBall*>(made);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->flags & CEffect::kRegistered, 0u);
    EXPECT_EQ(ball->kind, 5);
    EXPECT_EQ(ball->scale, 1.5f);
    EXPECT_EQ(ball->layer, 5);
    EXPECT_EQ(ball->position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
    delete made;

    made = StartEffect(685, kAt, 2.0f);
    auto* magma = dynamic_cast<CMagma*>(made);
    ASSERT_NE(magma, nullptr);
    EXPECT_EQ(magma->flags & CEffect::kRegistered, 0u);
    EXPECT_EQ(magma->scale, 2.0f);
    delete made;
    EXPECT_TRUE(Listed<CEffect>().empty());
}

// Sparks already on their way keep flying to the old point; new sparks and
// discs come at the new one.
TEST_F(EnergyAurasTest, AfterAMoveNewSparksFlyToTheNewPointAndOldOnesKeepTheirs) {
    CEnergyBall ball(kAt, 2, 1);
    ASSERT_TRUE(Step(ball, 0));
    ASSERT_TRUE(Step(ball, 0.03));
    const std::vector<CBillboard*> old = Sparks();
    ASSERT_EQ(old.size(), 1u);
    const float moved[3] = {10, 1, 5};
    ball.SetPosition(moved);
    ASSERT_TRUE(Step(ball, 0.23));  // to 0.26: ten more sparks, one set of discs
    EXPECT_EQ(old[0]->positionChannel.argA[0], kAt[0]);
    EXPECT_EQ(old[0]->positionChannel.argA[2], kAt[2]);
    const std::vector<CBillboard*> now = Sparks();
    ASSERT_EQ(now.size(), 13u);
    for (std::size_t i = 1; i < now.size(); ++i) {
        EXPECT_EQ(now[i]->positionChannel.argA[0], moved[0]);
        EXPECT_EQ(now[i]->positionChannel.argA[2], moved[2]);
    }
    for (const CBillboard* disc : Discs()) EXPECT_EQ(disc->param.position[0], moved[0]);
}

// A long frame spawns one batch per interval crossed, and neither aura
// ever ends, however long it runs.
TEST_F(EnergyAurasTest, ALongFrameSpawnsOneBatchPerIntervalAndTheAurasNeverEnd) {
    CEnergyBall ball(kAt, 1, 0);
    ASSERT_TRUE(Step(ball, 0));
    ASSERT_TRUE(Step(ball, 0.6));
    EXPECT_EQ(Sparks().size(), 30u);
    EXPECT_EQ(Discs().size(), 8u) << "two sets";

    CMagma magma(kAt, 1);
    ASSERT_TRUE(Step(magma, 0));
    const std::size_t before = AllParticles();
    ASSERT_TRUE(Step(magma, 0.35));
    EXPECT_EQ(AllParticles() - before, 3u * 10u) << "three batches of two rings and eight blobs";

    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(Step(ball, 0.5));
        ASSERT_TRUE(Step(magma, 0.5));
    }
    EXPECT_GT(ball.time, 100);
}

// Blobs: alpha 140 to 254 over one colour, thrown up by 20 g to 40 g plus
// at most 5 and sideways at most 15 g, falling at 30 units per second
// squared (g = 2 x scale / 18).
TEST_F(EnergyAurasTest, MagmaBlobsAreThrownUpAndFallUnderGravity) {
    const float scale = 9;
    const float g = 2 * scale / 18;
    CMagma magma(kAt, scale);
    ASSERT_TRUE(Step(magma, 0));
    ASSERT_TRUE(Step(magma, 2.05));  // twenty batches
    std::size_t blobs = 0;
    for (const CBillboard* p : Particles(5)) {
        if (p->positionChannel.tween != TweenVec3Ballistic) continue;
        ++blobs;
        const std::uint32_t alpha = p->param.colour >> 24;
        EXPECT_GE(alpha, 140u);
        EXPECT_LE(alpha, 254u);
        EXPECT_EQ(p->param.colour & 0xFFFFFFu, 0xC86432u);
        EXPECT_GE(p->life, 0.8);
        EXPECT_LT(p->life, 1.2);
        const float* v = p->positionChannel.argA.data();
        EXPECT_LE(std::hypot(v[0], v[2]), 15 * g + 1e-4);
        EXPECT_GE(v[1], 20 * g - 5 - 1e-4);
        EXPECT_LE(v[1], 40 * g + 5 + 1e-4);
        EXPECT_EQ(p->positionChannel.argB[1], -30);
        EXPECT_EQ(p->param.position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
    }
    EXPECT_EQ(blobs, 160u);
    EXPECT_EQ(Particles(2).size(), 20u) << "a dark ring under each bright one";
}

// Two pairs of circles, bright on layer 5 over dark on layer 6, turning two
// whole turns each way by 60 % of their life; the flash waits 1.2 s.
TEST_F(EnergyAurasTest, TheMagicCircleSpinsUpTwoPairsAndFlashesLater) {
    EXPECT_EQ(StartEffect(415, kAt, 2.0f), nullptr);
    std::vector<CBillboard*> circles;
    CBillboard* flash = nullptr;
    for (std::int32_t layer : {5, 6})
        for (CBillboard* p : Particles(layer)) {
            if (p->angleChannel.tween == TweenFloatToHold)
                circles.push_back(p);
            else
                flash = p;
        }
    ASSERT_EQ(circles.size(), 4u);
    int forwards = 0, backwards = 0;
    for (const CBillboard* c : circles) {
        EXPECT_EQ(c->life, 2.0);
        EXPECT_EQ(c->param.halfSize[0], 2.0f);
        EXPECT_EQ(c->sizeChannel.tween, TweenVec2ToHold);
        EXPECT_EQ(c->sizeChannel.argA[0], 4.0f);
        EXPECT_FLOAT_EQ(c->angleChannel.argB[0], 0.6f);
        EXPECT_EQ(c->angleChannel.curve, EaseRoot8);
        EXPECT_NEAR(std::abs(c->angleChannel.argA[0]), 4 * 3.14159265f, 1e-4);
        (c->angleChannel.argA[0] > 0 ? forwards : backwards) += 1;
        EXPECT_EQ(c->zEnable, 0);
        EXPECT_EQ(c->layer == 6, (c->param.colour >> 24) == 0x78) << "the dark twins";
    }
    EXPECT_EQ(forwards, 2);
    EXPECT_EQ(backwards, 2);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->time, -static_cast<double>(1.2f));
    EXPECT_TRUE(g_soundThrottle.contains("ef096b"));
    EXPECT_TRUE(g_soundThrottle.contains("ef098"));
}

}  // namespace
