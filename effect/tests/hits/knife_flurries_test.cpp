// The fourth knife skill's whirl and burst, the arc pivot that turns the
// whirl, and the combos and flurries of cuts with their defaults.
#include "effect/hits/knife_flurries.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/pivot_arc.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/knife_skills.h"
#include "effect/hits/rotate_attack.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CKnifeSkill;
using efEffect::CKnifeSkill04;
using effect_testing::AllParticles;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kPi = 3.14159265f;
// The three coordinates differ, so a check on one axis fails if a spawner mixes up the axes.
constexpr float kAt[3] = {1, 2, 9};

// Pins the random numbers with a fixed seed and starts each test with no sounds held in
// g_soundThrottle. That map is global, so entries from one test would otherwise show up in the
// next, and the test of a flurry without cuts asserts that it is empty. TearDown undoes SetUp in
// reverse order, clearing the map before the base class finishes.
class KnifeFlurriesTest : public effect_testing::PinnedEffectTest {
protected:
    KnifeFlurriesTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
};

// Pins the arc as x = r sin(a), y = -r cos(a), with the angle and the radius both running from
// their first value to their second over the life.
TEST(PivotArc, TheCentreTravelsTheArcAndALifeOfZeroIsTheEnd) {
    const float angles[2] = {kPi / 2, 5 * kPi / 2};
    const float radius[2] = {0.5f, 0.5f};
    struct Case {
        double time, life;
        float x, y;
    };
    // At 0.075 of 0.3 s a quarter of the turn is done: the angle is pi/2 + pi/2 = pi, which gives
    // (0, 0.5). At 0.15 s it is 3 pi/2, which gives (-0.5, 0). A full turn returns to the start,
    // so time 0, time 0.3 and a life of zero share the point (0.5, 0).
    for (const Case& c : {Case{0, 0.3, 0.5f, 0}, Case{0.15, 0.3, -0.5f, 0}, Case{0.3, 0.3, 0.5f, 0},
                          Case{0.075, 0.3, 0, 0.5f}, Case{0, 0, 0.5f, 0}}) {
        SCOPED_TRACE(c.time);
        // NAN compares false with everything, so a component the tween leaves unwritten, or
        // computes as 0 / 0 for the zero life, fails the checks below.
        float out[2] = {NAN, NAN};
        EXPECT_TRUE(TweenPivotArc(out, angles, c.time, c.life, EaseLinear, radius, nullptr));
        EXPECT_NEAR(out[0], c.x, 1e-5f);
        EXPECT_NEAR(out[1], c.y, 1e-5f);
    }
    // A growing radius: half way along, half way out.
    const float growing[2] = {0, 2};
    const float level[2] = {0, 0};
    float out[2];
    // Time 1 of 2 makes the radius 1, and the angle stays 0, so y is -1 * cos(0) = -1.
    TweenPivotArc(out, level, 1, 2, EaseLinear, growing, nullptr);
    EXPECT_FLOAT_EQ(out[1], -1);
}

// The angle runs from pi/2 to -3 pi/2, a difference of -2 pi, which is one full turn backwards.
// The pivot's arc has to close as well, or the whirl would end away from where it began.
TEST_F(KnifeFlurriesTest, TheWhirlTurnsOnceBackwardsFromAQuarterTurnPastTheFacing) {
    SpawnKnifeSkill04(kAt, 4, 0);
    const std::vector<CBillboard*> made = Particles(5);
    ASSERT_EQ(made.size(), 1u) << "only the whirl before the burst's delay";
    const CBillboard& whirl = *made[0];
    EXPECT_DOUBLE_EQ(whirl.life, 0.3);
    EXPECT_FLOAT_EQ(whirl.param.angle, kPi / 2);
    EXPECT_NEAR(whirl.angleChannel.argA[0], -3 * kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(whirl.param.halfSize[0], 1.2f);
    EXPECT_FLOAT_EQ(whirl.sizeChannel.argA[0], 4);
    EXPECT_EQ(whirl.anchorChannel.tween, &TweenPivotArc);
    float start[2], end[2];
    // With TweenPivotArc on the anchor channel, param.anchor holds the arc's two angles and argA
    // its two radii, not points. Reading either as a position gives nonsense, so the test runs the
    // tween itself to find where the pivot starts and ends.
    TweenPivotArc(start, whirl.param.anchor.data(), 0, 0.3, EaseLinear,
                  whirl.anchorChannel.argA.data(), nullptr);
    TweenPivotArc(end, whirl.param.anchor.data(), 0.3, 0.3, EaseLinear,
                  whirl.anchorChannel.argA.data(), nullptr);
    EXPECT_NEAR(start[0], 0.5f, 1e-5f);
    EXPECT_NEAR(start[1], 0, 1e-5f);
    EXPECT_NEAR(end[0], 0.5f, 1e-5f);
    EXPECT_NEAR(end[1], 0, 1e-5f);
}

TEST_F(KnifeFlurriesTest, TheBurstWaitsAndLandsAheadAlongTheFacing) {
    struct Case {
        float angle;
        float dx, dz;
    };
    // The offset is 3.2 * (sin, cos) of the facing on x and z: facing 0 moves the burst along z,
    // facing pi/2 along x. The height stays that of the given point.
    for (const Case& c : {Case{0, 0, 3.2f}, Case{kPi / 2, 3.2f, 0}}) {
        SCOPED_TRACE(c.angle);
        reset_effect_list_for_testing();
        SpawnKnifeSkill04(kAt, 4, c.angle);
        const std::vector<CKnifeSkill04*> bursts = Listed<CKnifeSkill04>();
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_NEAR(bursts[0]->position[0], kAt[0] + c.dx, 1e-5f);
        EXPECT_FLOAT_EQ(bursts[0]->position[1], kAt[1]);
        EXPECT_NEAR(bursts[0]->position[2], kAt[2] + c.dz, 1e-5f);
        UpdateAllEffects(0);
        // The clock stands at 0.1 s here and at 0.2 s after the next step, so the delay has to
        // fall between the two. Once it fires, the waiting effect leaves the list.
        UpdateAllEffects(0.1);
        EXPECT_EQ(Particles(5).size(), 1u) << "still waiting at 0.1 s";
        UpdateAllEffects(0.1);
        EXPECT_TRUE(Listed<CKnifeSkill04>().empty());
        std::size_t balls = 0;
        // The whirl lives 0.3 s and is still the first particle at 0.2 s. It is left out by its
        // place in the list, so its colour can't affect the count.
        for (CBillboard* p : Particles(5))
            if (p->param.colour == 0xc86464c8u && p != Particles(5)[0]) ++balls;
        EXPECT_EQ(balls, 32u);
    }
}

// The cuts a spawner leaves: their number and the start of each, a fixed
// interval apart.
struct CutsCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kAt is a constant at
    // namespace scope.
    void (*spawn)();
    std::size_t cuts;
    double interval;
};

TEST_F(KnifeFlurriesTest, CombosAndFlurriesTakeTheirDefaults) {
    // For the combo and the slow and fast flurries, a count or interval of zero or below selects
    // the default: 0 cuts becomes 2 for a combo and 16 for a fast flurry, -1 becomes 6 for a slow
    // one. Positive arguments are used as given.
    const CutsCase cases[] = {
        {"combo defaults", [] { SpawnKnifeSkillCombo(kAt, 0, 1, 0); }, 2, 0.2},
        {"combo given", [] { SpawnKnifeSkillCombo(kAt, 3, 1, 0.1); }, 3, 0.1},
        {"slow defaults", [] { SpawnKnifeFlurrySlow(kAt, -1, 1, -1); }, 6, 0.06},
        {"fast defaults", [] { SpawnKnifeFlurryFast(kAt, 0, 1, 0); }, 16, 0.03},
        {"fast given", [] { SpawnKnifeFlurryFast(kAt, 4, 1, 0.5); }, 4, 0.5},
        {"flurry", [] { SpawnKnifeFlurry(kAt, 1); }, 16, 0.03},
        {"hit", [] { SpawnKnifeSkillHit(kAt, 5, 1, true, 0xa06464c8, 0.1); }, 5, 0.1},
    };
    for (const CutsCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        c.spawn();
        const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
        ASSERT_EQ(cuts.size(), c.cuts);
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            // A cut waits by starting at a negative time. Three cuts 0.1 s apart start at 0, -0.1
            // and -0.2.
            EXPECT_NEAR(cuts[k]->time, -static_cast<double>(k) * c.interval, 1e-9);
            // The cut's alpha is 0x78 even in the last case, where the spawner is handed 0xa0, so
            // the argument is not the cut's own colour.
            EXPECT_EQ(cuts[k]->colour, 0x786464c8u);
            EXPECT_FLOAT_EQ(cuts[k]->stretch, 0.7f);
            EXPECT_FLOAT_EQ(cuts[k]->size, 7.5f);
        }
    }
}

TEST_F(KnifeFlurriesTest, AComboTurnsEachCutAQuarterFromTheLast) {
    SpawnKnifeSkillCombo(kAt, 3, 1, 0.1);
    const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
    ASSERT_EQ(cuts.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The angles are 45, 135 and 225 degrees, and the cuts stay at the given point instead of
        // ringing it.
        EXPECT_NEAR(cuts[k]->angle, kPi / 4 + static_cast<float>(k) * kPi / 2, 1e-5f);
        EXPECT_FLOAT_EQ(cuts[k]->position[0], kAt[0]);
    }
}

TEST_F(KnifeFlurriesTest, AFlurryRingsThePointRaised) {
    SpawnKnifeSkillHit(kAt, 8, 2, false, 0xa06464c8, 0.03);
    for (const CKnifeSkill* cut : Listed<CKnifeSkill>()) {
        const float dx = cut->position[0] - kAt[0];
        const float dz = cut->position[2] - kAt[2];
        // Measures the distance on the ground plane, so the test holds whatever direction each cut
        // is placed in.
        EXPECT_NEAR(std::hypot(dx, dz), 2.8f, 1e-4f);
        EXPECT_FLOAT_EQ(cut->position[1], kAt[1] + 1.4f);
    }
}

// Here a count of zero or below means no cuts, unlike the combo and the flurries, which replace it
// with a default. Nothing may be left behind, not even a sound.
TEST_F(KnifeFlurriesTest, AFlurryOfNoCutsMakesNothingAtAll) {
    for (const std::int32_t count : {0, -3}) {
        SpawnKnifeSkillHit(kAt, count, 1, true, 0xa06464c8, 0.03);
        EXPECT_TRUE(g_effects.empty());
        EXPECT_EQ(AllParticles(), 0u);
        EXPECT_TRUE(g_soundThrottle.empty());
    }
}

EffectRequest Request(std::int32_t id, float value, float height) {
    EffectRequest request;
    request.id = id;
    request.position = {0, 0, 5};
    request.scale = 1;
    // The value field is an unsigned integer that carries a float's bits. A numeric cast would
    // turn 2.9 into 2 and lose the fraction the rows are tested with.
    request.value = std::bit_cast<std::uint32_t>(value);
    request.height = height;
    return request;
}

TEST_F(KnifeFlurriesTest, FlurryRowsCountTheirCuts) {
    struct Case {
        std::int32_t id;
        float value, height;
        std::size_t cuts;
        double interval;
    };
    for (const Case& c :
         {Case{228, 2.9f, -1, 2, 0.2}, Case{228, -0.5f, 0.1f, 2, 0.1}, Case{228, NAN, 0, 2, 0.2},
          Case{66, 0, 0, 16, 0.03}, Case{389, 0, 0, 24, 0.03}, Case{207, 0, 0, 16, 0.03},
          Case{229, 3.5f, 0.25f, 3, 0.25}, Case{246, 0, 0, 6, 0.06}, Case{230, 0, 0, 16, 0.03},
          Case{378, 2e10f, 0, 16, 0.03}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        CreateEffectById(Request(c.id, c.value, c.height));
        const std::vector<CKnifeSkill*> cuts = Listed<CKnifeSkill>();
        ASSERT_EQ(cuts.size(), c.cuts);
        // The last cut shows both count and interval: 24 cuts at 0.03 s put it at -0.69. The
        // tolerance is wider than in the direct test because the interval passes through a float.
        EXPECT_NEAR(cuts.back()->time, -static_cast<double>(c.cuts - 1) * c.interval, 1e-6);
    }
    reset_effect_list_for_testing();
    CreateEffectById(Request(206, 0, 0));
    EXPECT_EQ(Listed<CKnifeSkill04>().size(), 1u);
}

// The arc sparks are the only difference between the 16- and 24-cut rows
// besides the count: more particles per cut with them.
TEST_F(KnifeFlurriesTest, TheLongerFlurryAddsArcSparks) {
    CreateEffectById(Request(66, 0, 0));
    const double perCutPlain = static_cast<double>(AllParticles()) / 16;
    reset_effect_list_for_testing();
    CreateEffectById(Request(389, 0, 0));
    const double perCutArcs = static_cast<double>(AllParticles()) / 24;
    // The exact 16 depends on every particle belonging to a cut. One made once per flurry would be
    // divided by 16 in one average and by 24 in the other.
    EXPECT_DOUBLE_EQ(perCutArcs - perCutPlain, 16);
}

TEST_F(KnifeFlurriesTest, ABlowBurstFramesARedBlowWithRisingSparksAndStreaks) {
    for (const std::int32_t id : {188, 258}) {
        SCOPED_TRACE(id);
        reset_effect_list_for_testing();
        EffectRequest request = Request(id, 0, 0);
        // A scale other than 1 shows that the blow's size follows the request while its ring size
        // stays 1.
        request.scale = 3;
        CreateEffectById(request);
        const std::vector<efEffect::CRotateBlow*> blows = Listed<efEffect::CRotateBlow>();
        ASSERT_EQ(blows.size(), 1u);
        EXPECT_FLOAT_EQ(blows[0]->size, 3);
        EXPECT_FLOAT_EQ(blows[0]->ringSize, 1);
        EXPECT_EQ(blows[0]->blue, 0);
        EXPECT_DOUBLE_EQ(blows[0]->duration, 0.9);
        std::size_t sparks = 0, streaks = 0;
        for (CBillboard* p : Particles(5)) {
            // The streaks vary in alpha, so they are matched by RGB and life, and the alpha is
            // checked apart. The sparks have one exact colour and life.
            const std::uint32_t rgb = p->param.colour & 0xffffffu;
            if (p->param.colour == 0xc8c83232u && p->life == 0.5) {
                ++sparks;
                EXPECT_FLOAT_EQ(p->positionChannel.argA[1] - p->param.position[1], 18);
            } else if (rgb == 0xc85032u && p->life >= 0.3 && p->life < 0.45) {
                ++streaks;
                EXPECT_GE(p->param.colour >> 24, 153u);
            } else {
                continue;
            }
            EXPECT_LE(p->time, 0);
            // Starts are spread over less than 0.8 s, so the last spark or streak appears before
            // the blow's 0.9 s are over.
            EXPECT_GT(p->time, -0.8);
        }
        EXPECT_EQ(sparks, 40u);
        EXPECT_EQ(streaks, 40u);
    }
}

}  // namespace
