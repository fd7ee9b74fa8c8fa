// Falling petals: ten petals a 0.01 s tick from one centre, the count and
// its edge cases, the paths of the two shapes, and the spawners' settings.
#include "effect/spells/sakura.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/random_uniform_int.h"
#include "effect/healing/area_healing.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CSakura;
using effect_testing::Listed;
using effect_testing::Particles;

// Hands the base fixture a fixed generator state. The expectations are ranges or replayed draws,
// so none of them hard-codes a number that only this seed would give.
class SakuraTest : public effect_testing::PinnedEffectTest {
protected:
    SakuraTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({24, 13, 2, 9})) {}
};

// Three different coordinates, so a swapped axis fails a check. The centre is 8 units above
// kGround, which leaves the petals room to fall.
const float kAt[3] = {1, 6, 10};
constexpr float kGround = -2;

// Builds a burst with a base life of 2 s, petal size 0.5 and flight factor 8. The callers never
// delete the result: UpdateAllEffects reaches it through the global effect list, so the pointer
// may be stale once the burst has ended.
CSakura* Burst(std::int32_t count, std::uint8_t threePhase = 1, std::int32_t layer = 2) {
    return new CSakura("sakura", kAt, 0xd2ffffff, 8, count, kGround, layer, threePhase, 2.0, 0,
                       0.5f);
}

// The count of 1000 is far above the 60 petals reached here, so the tick rate alone decides how
// many appear.
TEST_F(SakuraTest, TenPetalsATickAndALongFrameThrowsThemAllFromOneCentre) {
    Burst(1000);
    UpdateAllEffects(0);
    EXPECT_TRUE(Particles(2).empty()) << "the first update emits nothing";
    // 0.0625 s is 6.25 ticks of 0.01 s. The quarter tick to spare keeps rounding from adding or
    // losing a tick, so 6 x 10 = 60 petals are due.
    UpdateAllEffects(0.0625);  // six whole ticks
    const std::vector<CBillboard*> petals = Particles(2);
    ASSERT_EQ(petals.size(), 60u);
    for (const CBillboard* p : petals) {
        // One unit from the centre, upwards or level.
        const float dx = p->param.position[0] - kAt[0], dy = p->param.position[1] - kAt[1],
                    dz = p->param.position[2] - kAt[2];
        // The throw direction is normalised before it is added to the centre, so the distance is 1
        // whatever angles were drawn.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1, 1e-5);
        EXPECT_GE(dy, 0);
        EXPECT_NE(dynamic_cast<const CPrimitive*>(p), nullptr);
        EXPECT_EQ(p->param.colour, 0xd2ffffffu);
        // The base life of 2 s is scaled by a draw between 0.9 and 1.1, giving 1.8 s up to but not
        // including 2.2 s.
        EXPECT_GE(p->life, 2.0 * 0.9);
        EXPECT_LT(p->life, 2.0 * 1.1);
    }
}

// The burst ends in the tick that brings the count; a count of 0 or less
// still throws one petal; a petal its layer refuses still counts.
TEST_F(SakuraTest, TheCountEndsTheBurstEvenInMidTick) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::int32_t layer;
        std::size_t petals;
    };
    // The frame below holds six ticks, enough for 60 petals, so the count is what stops each
    // burst: 25 petals are 10 + 10 + 5. Layer 16 takes none of them, yet that burst must still
    // end.
    const Case cases[] = {{"25 petals end in the third tick", 25, 2, 25},
                          {"count 0 throws one", 0, 2, 1},
                          {"a negative count throws one", -4, 2, 1},
                          {"refused petals count", 25, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        CSakura* burst = Burst(c.count, 1, c.layer);
        // Copied before any update, because the burst ends during the second one and must not be
        // read through its pointer afterwards.
        const std::uint64_t serial = burst->serial;
        UpdateAllEffects(0);
        UpdateAllEffects(0.0625);
        EXPECT_FALSE(effects_alive(burst, serial));
        EXPECT_EQ(effect_testing::AllParticles(), c.petals);
    }
}

// A petal's place and size at a fraction of its life, from its channels.
struct PetalAt {
    float position[3];
    float size[2];
};

// Turns a fraction of the petal's life into seconds and calls its two channels directly, without
// advancing the effect. Each tween gets the petal's starting value as its base, so one petal can
// be sampled at several moments in any order.
PetalAt Evaluate(const CBillboard& p, double u) {
    PetalAt out{};
    const double t = u * p.life;
    const auto& pc = p.positionChannel;
    pc.tween(out.position, p.param.position.data(), t, p.life, pc.curve, pc.argA.data(),
             pc.argB.data());
    const auto& sc = p.sizeChannel;
    sc.tween(out.size, p.param.halfSize.data(), t, p.life, sc.curve, sc.argA.data(),
             sc.argB.data());
    return out;
}

// Samples one tick of petals in both modes. At the end of life both kinds must be on the ground;
// what differs is whether they are already there earlier.
TEST_F(SakuraTest, ThreePhasePetalsRestFromSixtyPercentTwoPhaseOnesLandAtTheirEnd) {
    for (const std::uint8_t threePhase : {1, 0}) {
        SCOPED_TRACE(threePhase != 0 ? "three-phase" : "two-phase");
        reset_effect_list_for_testing();
        // Ten petals are exactly one tick's worth, so the 0.01 s update below throws the whole
        // burst.
        Burst(10, threePhase);
        UpdateAllEffects(0);
        UpdateAllEffects(0.01);
        const std::vector<CBillboard*> petals = Particles(2);
        ASSERT_EQ(petals.size(), 10u);
        for (const CBillboard* p : petals) {
            // One value serves for both axes: at rest the width and the height each return to it.
            const float full = p->param.halfSize[0];
            const float endZ = p->positionChannel.argB[2];
            const PetalAt landed = Evaluate(*p, 1.0);
            EXPECT_NEAR(landed.position[1], kGround, 1e-4);
            EXPECT_NEAR(landed.position[2], endZ, 1e-4);
            if (threePhase != 0) {
                // 0.601 lies just past the 60 % boundary, so rounding cannot drop the sample back
                // into the falling phase; 0.8 shows that the petal then stays put.
                for (const double u : {0.601, 0.8}) {
                    const PetalAt resting = Evaluate(*p, u);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_FLOAT_EQ(resting.position[i], landed.position[i]) << u;
                    EXPECT_FLOAT_EQ(resting.size[0], full) << "full width again";
                    EXPECT_FLOAT_EQ(resting.size[1], full);
                }
            } else {
                EXPECT_GT(Evaluate(*p, 0.9).position[1], kGround) << "still falling";
            }
        }
    }
}

// The kinds share their layout and differ in picture, colour and petal
// size; a duration of 0 means 2 s for them but not for the plain spawner.
TEST_F(SakuraTest, SpawnersSetTheirKindsAndTheDefaultDuration) {
    // All four spawners share one signature, which lets a function pointer stand for the kind. The
    // arguments are centre, scale, duration and delay.
    struct Case {
        void (*spawn)(const float*, float, double, double);
        const char* texture;
        std::uint32_t colour;
        float sizeFactor;
    };
    const Case cases[] = {{SpawnSakuraFall, "sakura", 0xd2ffffff, 0.5f},
                          {SpawnMapleFall, "maple", 0xe1ffffff, 0.8f},
                          {SpawnGinkgoFall, "ginkgo", 0xe1ffffff, 0.7f},
                          {SpawnPlumeFall, "plume", 0xd2ffffff, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        // 0 asks for the default of 2 s, while 1.5 has to come through unchanged.
        for (const double duration : {0.0, 1.5}) {
            reset_effect_list_for_testing();
            c.spawn(kAt, 2, duration, 0.25);
            ASSERT_EQ(Listed<CSakura>().size(), 1u);
            const CSakura& s = *Listed<CSakura>()[0];
            EXPECT_EQ(s.textureName, c.texture);
            EXPECT_EQ(s.colour, c.colour);
            // At scale 2 the petal sizes are 1.0 for sakura, 1.6 for maple and plume and 1.4 for
            // ginkgo.
            EXPECT_FLOAT_EQ(s.petalSize, c.sizeFactor * 2);
            EXPECT_DOUBLE_EQ(s.duration, duration == 0 ? 2.0 : duration);
            // A delay is stored as a negative start time, so 0.25 s becomes -0.25.
            EXPECT_DOUBLE_EQ(s.time, -0.25);
            // The origin is at height 10 and the ground at 6, the height of the given point, so
            // the petals start from 4 units above it.
            EXPECT_FLOAT_EQ(s.position[1], kAt[1] + 4);
            EXPECT_FLOAT_EQ(s.spread, 20);
            EXPECT_EQ(s.count, 120);
            EXPECT_FLOAT_EQ(s.groundHeight, kAt[1]);
            EXPECT_EQ(s.particleLayer, 2);
            EXPECT_EQ(s.threePhase, 1);
        }
    }
    reset_effect_list_for_testing();
    SpawnSakura("sakura", kAt, 0.4f, 0xf0643296, 12, 100, kAt[1] - 5, 5, 0, 0.5);
    ASSERT_EQ(Listed<CSakura>().size(), 1u);
    EXPECT_DOUBLE_EQ(Listed<CSakura>()[0]->duration, 0);
    EXPECT_EQ(Listed<CSakura>()[0]->threePhase, 0);
}

// The first petal taken apart: its draws in the order the burst takes
// them.
TEST_F(SakuraTest, TheFirstPetalTakesItsDrawsInOrder) {
    // One tick of ten two-phase petals; only the first is examined, because its draws open the
    // sequence.
    Burst(10, 0);
    UpdateAllEffects(0);
    // A copy of the generator taken after the empty update, so draws made before the first petal
    // do not enter the replay.
    const vessik::core::xorshift128_t before = vessik::core::global_random_state();
    UpdateAllEffects(0.01);
    ASSERT_EQ(Particles(2).size(), 10u);
    const CBillboard& first = *Particles(2)[0];

    // Rewinding makes the calls below return the numbers the first petal received. Their order is
    // what is tested: adding, removing or swapping one draw shifts all those after it.
    vessik::core::global_random_state() = before;
    const auto uniform = [](float low, float high) {
        return vessik::core::random_uniform_float({low, high});
    };
    constexpr float kTwoPi = 6.2831855f;
    const double life = 2.0 * vessik::core::random_uniform_double({0.9, 1.1});
    // Separate declarators are evaluated from left to right, so a takes the first angle and b the
    // second. Passing both draws as arguments of one call would lose that order.
    const float a = uniform(0, kTwoPi), b = uniform(0, kTwoPi);
    // The third angle is not used in any check, but it must still be drawn to keep the later
    // values aligned.
    uniform(0, kTwoPi);
    const float size = 0.5f * uniform(0.75f, 1.25f);
    const float turn = uniform(0, kTwoPi);
    const float w = 8 * uniform(0.6f, 0.9f);
    const std::int32_t sway = vessik::core::random_uniform_int({0, 0x7fffffff}) % 100;
    // The upper bound is the largest float below 1.
    const float r1 = uniform(0, 0.99999994f), r2 = uniform(0, 0.99999994f);

    EXPECT_DOUBLE_EQ(first.life, life);
    EXPECT_FLOAT_EQ(first.param.halfSize[0], size);
    EXPECT_FLOAT_EQ(first.param.angle, turn);
    // The level part has length 0.7 and the height is the absolute sine of a second, independent
    // angle. The sum therefore has no fixed length and is divided by n; the absolute value keeps
    // petals from starting below the centre.
    const float vx = 0.7f * std::cos(a), vy = std::fabs(std::sin(b)), vz = 0.7f * std::sin(a);
    const float n = std::sqrt(vx * vx + vy * vy + vz * vz);
    EXPECT_NEAR(first.param.position[0], kAt[0] + vx / n, 1e-5);
    EXPECT_NEAR(first.param.position[1], kAt[1] + vy / n, 1e-5);
    // The end point: 1.3 x the level direction and the direction's height
    // times the flight, down at the ground.
    EXPECT_NEAR(first.positionChannel.argB[0], kAt[0] + vx / n + 1.3f * vx / n * w, 1e-4);
    EXPECT_FLOAT_EQ(first.positionChannel.argB[1], kGround);
    // argA holds a point above the start, 0.7 of the direction's height times the flight. The path
    // passes from there to argB, whose height is the ground's whatever the direction.
    EXPECT_NEAR(first.positionChannel.argA[1], kAt[1] + vy / n + 0.7f * vy / n * w, 1e-4);
    EXPECT_EQ(SwayPhaseOf(first.positionChannel.curve), sway);
    // The later draw r2 fills the first slot and spans -0.3 to 0.3 pi; r1 fills the second and
    // spans -8 to 8 pi. With r1 = 0.75 the second slot is 4 pi, two full turns.
    EXPECT_FLOAT_EQ(first.sizeChannel.argB[0], (0.6f * r2 - 0.3f) * 3.1415927f);
    EXPECT_FLOAT_EQ(first.sizeChannel.argB[1], (16 * r1 - 8) * 3.1415927f);
}

TEST_F(SakuraTest, HealingLeavesFollowAnAreaHealing) {
    SpawnHealingLeaves(kAt, 3, 5);
    const auto areas = Listed<efEffect::CAreaHealing>();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_FLOAT_EQ(areas[0]->flashSize, 3.6f);
    EXPECT_FLOAT_EQ(areas[0]->radius, 3);
    EXPECT_FLOAT_EQ(areas[0]->height, 5);
    const auto leaves = Listed<CSakura>();
    ASSERT_EQ(leaves.size(), 3u);
    // Three bursts 0.2 s apart, again as negative start times. The loop pairs them by index and so
    // relies on the list keeping the order of creation.
    const double starts[3] = {0, -0.2, -0.4};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(leaves[i]->textureName, "leaf00");
        EXPECT_DOUBLE_EQ(leaves[i]->time, starts[i]);
        EXPECT_FLOAT_EQ(leaves[i]->position[1], kAt[1] + 3.5f);
        EXPECT_EQ(leaves[i]->count, 27);
        EXPECT_NEAR(leaves[i]->spread, 3.78f, 1e-5);
        EXPECT_DOUBLE_EQ(leaves[i]->duration, 3.0);
        EXPECT_EQ(leaves[i]->threePhase, 1);
    }
}

}  // namespace
