// The spinning ring hit, its wind streaks and the cone thrusts: streaks by
// tick, the two counter-turning rings that outlive the effect, undirected
// streaks, cones that depend only on the bearing of their direction, and the
// arrows that now end in a ring hit.
#include "effect/hits/rotate_hit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/model_vertices.h"
#include "effect/thunder_shots/arrow.h"

namespace {

using efEffect::CRotateHit;
using effect_testing::Listed;
using effect_testing::Particles;
using effect_testing::RingColours;
using vessik::core::global_random_state;
using vessik::core::kUnitFloatRange;
using vessik::core::random_u32;
using vessik::core::random_uniform_float;

// Tests the spinning ring hit, the streaks and cones built around it, and the arrow and rows that
// start it. Effects are made directly or through a request, stepped with UpdateAllEffects where
// time matters, and then read back from the effect list by type. One test rewinds the shared
// random state and repeats the draws itself, so it depends on their exact order. Waiting cones
// carry a negative time, which is how their delays are read without running the clock.
constexpr float kAt[3] = {1, 2, 10};

// A streak is recognised by its type, as other particles of the hit's rows also lie on layer 5.
std::vector<CPrimitive*> Streaks() {
    std::vector<CPrimitive*> out;
    for (CBillboard* b : Particles(5))
        if (auto* streak = dynamic_cast<CPrimitive*>(b)) out.push_back(streak);
    return out;
}

// Lists the sounds that sit in the effect list as objects of their own. The rows test looks in
// g_soundThrottle instead, which is a separate record.
std::vector<std::string> DelayedSounds() {
    std::vector<std::string> out;
    for (CSoundEffect* sound : Listed<CSoundEffect>()) out.push_back(sound->name);
    return out;
}

class RotateHitTest : public effect_testing::PinnedEffectTest {
protected:
    RotateHitTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 5, 3, 1})) {}
    // Each call advances the global random state, so a test that repeats the effect's draws must
    // call this in the same order as the effect.
    static float U() { return random_uniform_float(kUnitFloatRange); }
};

TEST_F(RotateHitTest, StreaksComeOnePerTickCrossedAndNoneInTheFirstUpdate) {
    struct Case {
        std::vector<double> frames;  // after the first update (dt 0)
        std::size_t streaks;
    };
    // The counts fit a tick of 0.025 s: 0.11 s crosses 4, 0.26 s crosses 10 and 0.29 s crosses 11.
    // A frame of 0.02 crosses none, but 0.01 more does, so the split into frames must not change
    // the total. All times stay under the hit's 0.3 s, which keeps it listed at the end.
    const Case cases[] = {{{}, 0},     {{0.02}, 0},  {{0.02, 0.01}, 1}, {{0.03}, 1},
                          {{0.11}, 4}, {{0.26}, 10}, {{0.03, 0.26}, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streaks);
        reset_effect_list_for_testing();
        new CRotateHit(kAt, 2, 0xc86464c8, 0.3);
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Streaks().size(), c.streaks);
        EXPECT_EQ(Listed<CRotateHit>().size(), 1u);
    }
}

TEST_F(RotateHitTest, AStreakRisesWhiteFromAboveTheTargetWithItsDrawsInOrder) {
    const float size = 2;
    new CRotateHit(kAt, size, 0xc86464c8, 0.3);
    UpdateAllEffects(0);
    // Saved after the constructor and the first update, so whatever those drew is left out and the
    // next draw belongs to the streak.
    const vessik::core::xorshift128_t before = global_random_state();
    UpdateAllEffects(0.03);
    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 1u);
    const CPrimitive& streak = *streaks[0];

    // Rewinds to just before the streak was made. The four draws below must stay separate
    // statements in this order: alpha, life, end size, angle. Swapping two would give other
    // numbers from the same state.
    global_random_state() = before;
    const std::uint32_t v = random_u32();
    // The life lies between 0.35 and 0.5 s. The odd factor is what 0.5 - 0.35 gives in double,
    // kept so that the result matches closely.
    const double life = RandomUnit() * 0.15000000000000002 + 0.35;
    // The end size is 0.8 to 1.7 times the hit's size, so 1.6 to 3.4 here.
    const float endSize = (U() * 0.90000004f + 0.8f) * size;
    const float angle = U() * 6.2831853f;
    EXPECT_DOUBLE_EQ(streak.life, life);
    // The remainder is 0 to 49, giving an alpha of 100 to 149 over plain white. The hit's own
    // colour does not reach the streak.
    EXPECT_EQ(streak.param.colour, (100 + v % 50) << 24 | 0xffffffu);
    EXPECT_FLOAT_EQ(streak.param.angle, angle);
    EXPECT_FLOAT_EQ(streak.sizeChannel.argA[0], endSize);
    EXPECT_FLOAT_EQ(streak.sizeChannel.argA[1], endSize);
    EXPECT_EQ(streak.param.halfSize, (std::array<float, 2>{1, 1}));
    EXPECT_EQ(streak.param.position, (std::array<float, 3>{kAt[0], kAt[1] + 1, kAt[2]}));
    EXPECT_EQ(streak.lieAcrossAxis, 1);
    EXPECT_EQ(streak.axis, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(streak.alphaChannel.argA[0], 0.3f);
    EXPECT_EQ(streak.alphaChannel.argB[0], 0.7f);
    EXPECT_EQ(streak.zEnable, 1);
}

TEST_F(RotateHitTest, TwoRingsTurnAgainstEachOtherAndOutliveAHitOfNoDuration) {
    const float size = 3;
    new CRotateHit(kAt, size, 0xc8c83232, 0);
    // Read before any update, so both rings must come from the constructor. That is why a hit with
    // no duration still shows them.
    const std::vector<CEffectModel*> rings = Listed<CEffectModel>();
    ASSERT_EQ(rings.size(), 2u);
    // A turn of 0.3 pi radians, 54 degrees, one ring each way.
    const float spins[2] = {0.9424778f, -0.9424778f};
    for (int k = 0; k < 2; ++k) {
        const CEffectModel& ring = *rings[std::size_t(k)];
        EXPECT_FLOAT_EQ(ring.angleChannel.argA[0], spins[k]);
        EXPECT_EQ(ring.angleChannel.tween, &TweenFloatBy);
        EXPECT_DOUBLE_EQ(ring.life, 0.6);
        // The rings start with no width and a height of 0.15 x 3 = 0.45, then widen to 1.4 x 3 =
        // 4.2.
        EXPECT_EQ(ring.param.scale, (std::array<float, 3>{0, 0.15f * size, 0}));
        EXPECT_FLOAT_EQ(ring.scaleChannel.argA[0], 1.4f * size);
        EXPECT_FLOAT_EQ(ring.scaleChannel.argA[2], 1.4f * size);
        // The colour passed in gives only red, green and blue; the rings set their own alpha, 0xff
        // at the top and 0x32 at the bottom.
        EXPECT_EQ(ring.param.topColour, 0xffc83232u);
        EXPECT_EQ(ring.param.bottomColour, 0x32c83232u);
        EXPECT_EQ(ring.param.uvRect, (std::array<float, 4>{0, 0.01f, 6, 1}));
        EXPECT_EQ(ring.mesh.segments, 32u);
        EXPECT_EQ(ring.alphaChannel.argB[0], 0.35f);
    }
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CRotateHit>().empty()) << "a duration of 0 ends at the first update";
    EXPECT_TRUE(Streaks().empty());
    // The rings live 0.6 s, so they are still there at 0.55 s and gone at 0.65 s, long after the
    // hit itself.
    UpdateAllEffects(0.55);
    EXPECT_EQ(Listed<CEffectModel>().size(), 2u) << "the rings play out";
    UpdateAllEffects(0.1);
    EXPECT_TRUE(Listed<CEffectModel>().empty());
}

TEST_F(RotateHitTest, AStreakWithoutADirectionLiesFlat) {
    struct Case {
        const char* what;
        const float* direction;
        std::uint8_t directed;
        std::array<float, 3> axis;
    };
    const float none[3] = {0, 0, 0};
    const float sideways[3] = {2, 0, 0};
    // Null and zero leave the same upright axis, so only the flag shows that no direction was
    // given. A real direction is stored as passed, at length 2 and not normalised.
    for (const Case& c : {Case{"null", nullptr, 0, {0, 1, 0}}, Case{"zero", none, 0, {0, 1, 0}},
                          Case{"given", sideways, 1, {2, 0, 0}}}) {
        SCOPED_TRACE(c.what);
        reset_effect_list_for_testing();
        CPrimitive* streak = SpawnWindStreak(kAt, 1, 3, 0.5f, 0x80ffffff, c.direction, 0.4);
        ASSERT_NE(streak, nullptr);
        EXPECT_EQ(streak->lieAcrossAxis, c.directed);
        EXPECT_EQ(streak->axis, c.axis);
        EXPECT_EQ(streak->sizeChannel.curve, &EaseSquare);
        // Dividing a zero vector by its length would give NaN, which would show up in the
        // vertices.
        EXPECT_TRUE(effect_testing::AllVerticesFinite());
    }
}

TEST_F(RotateHitTest, ConesDependOnlyOnTheBearingOfTheirDirection) {
    constexpr double kDelay = 0.05;
    // Already a unit vector, as 0.36 + 0.64 = 1, so the expected positions can be written as plain
    // multiples of it.
    const float n[3] = {0.6f, 0, 0.8f};
    // The length 0.001 makes sure that a short direction is still normalised and not taken for a
    // missing one.
    for (const float length : {1.0f, 2.5f, 0.001f}) {
        SCOPED_TRACE(length);
        reset_effect_list_for_testing();
        const float direction[3] = {n[0] * length, n[1] * length, n[2] * length};
        SpawnThrustCones(kAt, direction, kDelay);
        const std::vector<CEffectModel*> cones = Listed<CEffectModel>();
        ASSERT_EQ(cones.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const CEffectModel& cone = *cones[std::size_t(i)];
            for (int k = 0; k < 3; ++k) {
                // Each cone moves from 7.5 to 30 units along the bearing. From x = 1 and z = 10
                // that is from 5.5 and 16 to 19 and 34, whatever the length of the direction.
                EXPECT_NEAR(cone.param.position[k], kAt[k] + 7.5f * n[k], 1e-5f);
                EXPECT_NEAR(cone.positionChannel.argA[k], kAt[k] + 30 * n[k], 1e-5f);
                EXPECT_NEAR(cone.axis[k], n[k], 1e-6f);
            }
            EXPECT_EQ(cone.param.scale, (std::array<float, 3>{4.5f, -7.5f, 4.5f}));
            // The stretch along the cone grows from -7.5 to -30, the same distances as its
            // position, so the two must be changed together.
            EXPECT_EQ(cone.scaleChannel.argA[1], -30);
            EXPECT_EQ(cone.lieAcrossAxis, 1);
            // The second cone waits 0.1 s longer than the first: the times are -0.05 and -0.15.
            EXPECT_DOUBLE_EQ(cone.time, -0.1 * i - kDelay);
            EXPECT_DOUBLE_EQ(cone.life, 0.25);
            EXPECT_EQ(cone.param.topColour >> 24, 0u);
            EXPECT_EQ(cone.param.bottomColour >> 24, 150u);
            // Wide end (ring 0) warm white, tip red.
            const std::vector<std::uint32_t> rings = RingColours(cone.mesh);
            EXPECT_EQ(rings.front() & 0xffffff, 0xffe6b4u);
            EXPECT_EQ(rings.back() & 0xffffff, 0xc83232u);
        }
        EXPECT_EQ(DelayedSounds(), std::vector<std::string>{"ef044"});
    }
}

TEST_F(RotateHitTest, AThrustWithoutADirectionMakesNoConesButStillSounds) {
    const float inf = std::numeric_limits<float>::infinity();
    // Neither vector can be normalised: zero has no bearing, and infinity divided by its infinite
    // length is NaN. Both must stop the cones, but not the sound.
    for (const std::array<float, 3> direction :
         {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{inf, 0, 0}}) {
        reset_effect_list_for_testing();
        SpawnThrustCones(kAt, direction.data(), 0.05);
        EXPECT_TRUE(Listed<CEffectModel>().empty());
        EXPECT_EQ(DelayedSounds(), std::vector<std::string>{"ef044"});
        EXPECT_TRUE(effect_testing::AllVerticesFinite());
    }
}

TEST_F(RotateHitTest, AThirdLevelArrowEndsInARingHitAtItsTarget) {
    const float start[3] = {0, 0, 10}, apex[3] = {5, 8, 12}, target[3] = {10, 0, 14};
    for (const std::uint8_t blue : {0, 1}) {
        SCOPED_TRACE(int(blue));
        reset_effect_list_for_testing();
        // The 3 is the level and the final 0.5 the life, which the frame of 0.55 s below passes.
        new efEffect::CArrow(start, apex, target, 2, 0, 0, 0, 3, blue, 0.5);
        UpdateAllEffects(0);
        UpdateAllEffects(0.55);  // past the life: the impact
        const std::vector<CRotateHit*> hits = Listed<CRotateHit>();
        ASSERT_EQ(hits.size(), 1u);
        // The hit sits at the arrow's target, not at its start or apex.
        EXPECT_EQ(hits[0]->position, (std::array<float, 3>{10, 0, 14}));
        EXPECT_FLOAT_EQ(hits[0]->size, 14);
        EXPECT_DOUBLE_EQ(hits[0]->duration, 0.3);
        EXPECT_EQ(hits[0]->colour, blue != 0 ? 0xc887cdebu : 0xc8ff6446u);
    }
}

TEST_F(RotateHitTest, RowsBuildTheirRingHitsConesAndSounds) {
    struct Case {
        std::int32_t id;
        float size;
        std::uint32_t colour;
        std::vector<double> coneTimes;
        float coneStart;  // distance along the bearing
        std::vector<std::string> sounds;
    };
    const float scale = 4, yaw = 0.7f;
    // Only row 84 is expected to take its size from the request's scale; the others are written as
    // fixed sizes. Row 551 has the two cones of SpawnThrustCones with a delay of 0.05, while row
    // 554 sets four of its own, 0.08 s apart and starting at 6 units.
    const Case cases[] = {
        {84, scale, 0xc86464c8, {}, 0, {"ef810", "ef061", "ef014"}},
        {546, 15, 0xc86464c8, {}, 0, {"ef060", "ef061", "ef073", "ef810"}},
        {549, 9, 0xc8c83232, {}, 0, {"ef073", "ef810"}},
        {550, 15, 0xc8c83232, {}, 0, {"ef073", "ef810"}},
        {551, 9, 0xc8c83232, {-0.05, -0.15}, 7.5f, {"ef073", "ef810"}},
        {554, 12, 0xc8c83232, {0, -0.08, -0.16, -0.24}, 6, {"ef073", "ef810", "ef703", "ef044"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EffectRequest r;
        r.id = c.id;
        r.position = {kAt[0], kAt[1], kAt[2]};
        r.angles = {yaw, 0, 0};
        r.scale = scale;
        EXPECT_EQ(CreateEffectById(r), nullptr);
        const std::vector<CRotateHit*> hits = Listed<CRotateHit>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->position, r.position);
        EXPECT_EQ(hits[0]->size, c.size);
        EXPECT_EQ(hits[0]->colour, c.colour);
        EXPECT_DOUBLE_EQ(hits[0]->duration, 0.3);
        std::vector<double> coneTimes;
        for (CEffectModel* model : Listed<CEffectModel>()) {
            // The hit's two rings are models as well, but their texture rectangle has 6 where a
            // cone has 3, so this leaves them out.
            if (model->mesh.rings != 1 || model->param.uvRect[2] != 3) continue;  // a cone
            coneTimes.push_back(model->time);
            // Yaw 0 points along z, hence sine for x and cosine for z. With yaw 0.7 and a start of
            // 7.5 the cone stands near x = 5.83, z = 15.74.
            EXPECT_NEAR(model->param.position[0], kAt[0] + c.coneStart * std::sin(yaw), 1e-5f);
            EXPECT_NEAR(model->param.position[2], kAt[2] + c.coneStart * std::cos(yaw), 1e-5f);
        }
        // Rows without cones have an empty list, so a cone that should not be there fails here
        // too.
        ASSERT_EQ(coneTimes.size(), c.coneTimes.size());
        for (std::size_t i = 0; i < coneTimes.size(); ++i)
            EXPECT_NEAR(coneTimes[i], c.coneTimes[i], 1e-12);
        // Only the presence of the listed sounds is checked; a row may play more without failing.
        for (const std::string& sound : c.sounds)
            EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    }
}

TEST_F(RotateHitTest, TheBlueRingHitRowSetsEightRingHitsAQuarterScaleAbove) {
    EffectRequest r;
    r.id = 84;
    r.position = {kAt[0], kAt[1], kAt[2]};
    r.scale = 4;
    CreateEffectById(r);
    // The eight outer points of a three by three grid, 5 units apart, with the centre left out.
    const float offsets[8][2] = {{5, 5},  {5, 0},   {5, -5}, {-5, 5},
                                 {-5, 0}, {-5, -5}, {0, 5},  {0, -5}};
    for (const auto& o : offsets) {
        // The height is a quarter of the scale, 4 / 4 = 1. The sums are small whole numbers, exact
        // in float, so the positions can be compared with ==.
        const std::array<float, 3> at{kAt[0] + o[0], kAt[1] + 1, kAt[2] + o[1]};
        bool found = false;
        // One layer 5 particle at the point is enough; duplicates and particles elsewhere are not
        // noticed.
        for (CBillboard* b : Particles(5)) found = found || b->param.position == at;
        EXPECT_TRUE(found) << o[0] << ", " << o[1];
    }
}

}  // namespace
