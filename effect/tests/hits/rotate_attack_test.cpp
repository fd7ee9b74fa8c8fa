// The whirlwind and the spinning blow: when each ends, the counter-spinning
// cones and the ring hit the whirlwind leaves behind, the blow's spiral of
// streaks and its spark fountain, and the rows that start them.
#include "effect/hits/rotate_attack.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/hits/rotate_hit.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CRotateAttack;
using efEffect::CRotateBlow;
using efEffect::CRotateHit;
using effect_testing::Listed;
using effect_testing::Particles;

// Drives the whirlwind and the spinning blow with chosen frame times and counts what is then in
// the effect list. Both effects are created with new and found again by type, while their streaks
// and sparks are told apart among the particles of layer 5. Lifetimes, tick counts and colours are
// checked by stepping the whole engine, and the rows by counting effects right after the request,
// before any update.
constexpr float kAt[3] = {1, 2, 10};

// Streaks and sparks share layer 5; the cast separates them, as a streak is a CPrimitive and a
// spark is not.
std::size_t Streaks() {
    std::size_t n = 0;
    for (CBillboard* b : Particles(5)) n += dynamic_cast<CPrimitive*>(b) != nullptr ? 1 : 0;
    return n;
}

std::vector<CBillboard*> Sparks() {
    std::vector<CBillboard*> out;
    // The exact comparison with 0.25 is sound because that value has an exact float form.
    for (CBillboard* b : Particles(5))
        if (dynamic_cast<CPrimitive*>(b) == nullptr && b->param.uvRect[2] == 0.25f)
            out.push_back(b);
    return out;
}

class RotateAttackTest : public effect_testing::PinnedEffectTest {
protected:
    RotateAttackTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    static void Run(const std::vector<double>& frames) {
        // The update of 0 comes first, so an empty frame list still gives the effects one update.
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
};

TEST_F(RotateAttackTest, BothEndThreeTenthsBeforeTheirDuration) {
    struct Case {
        double duration;
        std::vector<double> frames;  // after the first update
        bool alive;
    };
    // A duration of 1.3 ends at 1.0 s: 0.99 s is still alive, 0.5 + 0.5 is not. A duration of 0.9
    // ends at 0.6 s, bracketed by 0.59 and 0.61. With 0.3 and 0.2 nothing is left, so the update
    // of 0 already ends them.
    const Case cases[] = {{1.3, {0.5, 0.49}, true}, {1.3, {0.5, 0.5}, false}, {0.3, {}, false},
                          {0.9, {0.59}, true},      {0.9, {0.61}, false},     {0.2, {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " over " << c.frames.size());
        reset_effect_list_for_testing();
        new CRotateAttack(kAt, 1, 2, 0xc8c83232, 0xc8c84132, 0xc8c83232, c.duration);
        new CRotateBlow(kAt, 1, 2, 0, c.duration);
        Run(c.frames);
        EXPECT_EQ(Listed<CRotateAttack>().size(), c.alive ? 1u : 0u);
        EXPECT_EQ(Listed<CRotateBlow>().size(), c.alive ? 1u : 0u);
    }
}

TEST_F(RotateAttackTest, ConesSpinTwoTurnsASecondAgainstEachOtherAndOutliveTheRingHit) {
    new CRotateAttack(kAt, 3, 2, 0xc8c83232, 0xc8c84132, 0xc8c83232, 1.3);
    std::vector<CEffectModel*> cones;
    // The ring hit's own rings are models too, so the cones are picked by their life, which equals
    // the duration passed in.
    for (CEffectModel* m : Listed<CEffectModel>())
        if (m->life == 1.3) cones.push_back(m);
    ASSERT_EQ(cones.size(), 2u);
    // Two turns are 4 pi radians, so over 1.3 s each cone turns about 16.34 radians, one of them
    // backwards.
    const float spin = 4 * 3.14159265f * 1.3f;
    EXPECT_NEAR(cones[0]->angleChannel.argA[0], spin, 1e-4);
    EXPECT_NEAR(cones[1]->angleChannel.argA[0], -spin, 1e-4);
    for (CEffectModel* cone : cones) {
        EXPECT_EQ(cone->param.scale, (std::array<float, 3>{3, 4.5f, 3}));
        EXPECT_EQ(cone->param.topColour, 0x00c84132u);  // the wide top starts clear
        EXPECT_EQ(cone->param.bottomColour, 0xc8c84132u);
        EXPECT_EQ(cone->mesh.segments, 12u);
    }
    const std::vector<CRotateHit*> hits = Listed<CRotateHit>();
    ASSERT_EQ(hits.size(), 1u);
    // The ring hit gets the whirlwind's duration less 0.3 s, here 1.3 - 0.3 = 1.0, while the cones
    // live the full 1.3 s.
    EXPECT_DOUBLE_EQ(hits[0]->duration, 1.0);
    EXPECT_EQ(hits[0]->size, 2);
}

TEST_F(RotateAttackTest, TheBlowsStreaksStartAfterTimeZeroAndItsFountainStopsAtHalfTime) {
    new CRotateBlow(kAt, 1, 2, 0, 0.9);
    UpdateAllEffects(0);
    EXPECT_EQ(Streaks(), 0u);
    EXPECT_TRUE(Sparks().empty());
    UpdateAllEffects(0.05);  // two streak ticks, five spark ticks
    EXPECT_EQ(Streaks(), 2u);
    EXPECT_EQ(Sparks().size(), 5u);
    UpdateAllEffects(0.39);  // to 0.44 s
    // The count is taken afresh before each short frame, so that only sparks added in that frame
    // show as a difference. Half of 0.9 is 0.45 s; the next frame starts at 0.44 and still emits,
    // although it ends at 0.46.
    std::size_t sparks = Sparks().size();
    UpdateAllEffects(0.02);  // the previous time 0.44 is under half the duration
    EXPECT_EQ(Sparks().size(), sparks + 2);
    sparks = Sparks().size();
    UpdateAllEffects(0.02);  // the previous time 0.46 is past half
    EXPECT_EQ(Sparks().size(), sparks);
}

TEST_F(RotateAttackTest, TheBlowsColoursFollowItsScheme) {
    struct Case {
        std::uint8_t blue;
        std::uint32_t ring, sparkRgb;
    };
    for (const Case c : {Case{0, 0xc83232, 0xc84146}, Case{1, 0x3232c8, 0x4641c8}}) {
        SCOPED_TRACE(int(c.blue));
        reset_effect_list_for_testing();
        auto* blow = new CRotateBlow(kAt, 1, 2, c.blue, 0.9);
        // The mask drops the alpha, so only red, green and blue are compared.
        EXPECT_EQ(blow->colour & 0xffffff, c.ring);
        Run({0.02});
        // Stops the test if no spark came, since the loop below would then pass without checking
        // anything.
        ASSERT_FALSE(Sparks().empty());
        for (CBillboard* spark : Sparks()) {
            EXPECT_EQ(spark->param.colour & 0xffffff, c.sparkRgb);
            // The alpha varies from spark to spark, so only its range is checked: 160 up to 239.
            EXPECT_GE(spark->param.colour >> 24, 160u);
            EXPECT_LT(spark->param.colour >> 24, 240u);
        }
    }
}

TEST_F(RotateAttackTest, RowsStartTheirWhirlOrBlow) {
    struct Case {
        std::int32_t id;
        std::size_t attacks, blows;
    };
    // Both counts are exact, so a whirlwind row that also started a blow would fail, and so would
    // one that started a single whirlwind where two are due.
    const Case cases[] = {{182, 1, 0}, {240, 1, 0}, {241, 2, 0}, {242, 2, 0},
                          {205, 0, 1}, {256, 0, 1}, {257, 0, 1}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(MakeEffectRequest(c.id, kAt, 3, nullptr));
        EXPECT_EQ(Listed<CRotateAttack>().size(), c.attacks);
        EXPECT_EQ(Listed<CRotateBlow>().size(), c.blows);
    }
}

}  // namespace
