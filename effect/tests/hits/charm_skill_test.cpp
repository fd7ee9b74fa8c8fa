// The charm skill's thrust: the turn that lays its streaks across any
// direction, its streak and tube ticks with the stop at the tenth pair, the
// cone, failed meshes, and the spawner's sparks and smoke through the rows.
#include "effect/hits/charm_skill.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CCharmSkill7;
using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kAlongX[3] = {1, 0, 0};

class CharmSkillTest : public effect_testing::PinnedEffectTest {
protected:
    CharmSkillTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 1, 4, 1})) {}
    // Sends a frame of no time ahead of the listed ones, so a new thrust has had its first update
    // before any time passes.
    static void Run(const std::vector<double>& frames) {
        UpdateAllEffects(0);
        for (const double dt : frames) UpdateAllEffects(dt);
    }
};

// Particles are known by their exact starting colour. Streaks, sparks and smoke have one each,
// which lets a test count one kind among all on layer 5.
std::vector<CBillboard*> OfColour(std::uint32_t colour) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->param.colour == colour) out.push_back(b);
    return out;
}
std::vector<CBillboard*> Streaks() {
    return OfColour(0x78c86432);
}
std::vector<CEffectModel*> Tubes() {
    // The life tells the models apart: 0.4 s for a tube, 0.56 s for the cone.
    return ModelsOfLife(0.4);
}

// With a unit direction as one side this is the distance covered along the thrust, and zero means
// lying square across it.
float Dot(const std::array<float, 3>& a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
std::array<float, 3> Minus(const float* a, const float* b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float Length(const std::array<float, 3>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(CharmSkillTest, StreaksStartOnARingAcrossTheThrustAndFlyAlongItForAnyDirection) {
    // Each streak starts between 1.0 and 1.2 x S from the start, in the
    // plane across the thrust, and flies 2 to 3 x S along it (S = 0.3 x
    // length), the vertical directions included.
    struct Case {
        const char* name;
        std::array<float, 3> direction;
    };
    const float length = 10;
    // With length 10, S is 3: streaks start 3 to 3.6 away from the point and fly 6 to 9.
    const float s = 0.3f * length;
    // Up and down are the hard directions for a turn, since a cross product with the vertical axis
    // vanishes there.
    const Case cases[] = {{"x", {1, 0, 0}},
                          {"-z", {0, 0, -1}},
                          {"slant", {0.6f, 0, 0.8f}},
                          {"up", {0, 1, 0}},
                          {"down", {0, -1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        new CCharmSkill7(kAt, c.direction.data(), length);
        // Ends halfway between two ticks, so rounding in the summed time cannot change the count
        // of five.
        Run({0.055});
        const std::vector<CBillboard*> streaks = Streaks();
        ASSERT_EQ(streaks.size(), 5u) << "one per 0.01 s tick";
        for (CBillboard* streak : streaks) {
            const auto out = Minus(streak->param.position.data(), kAt);
            EXPECT_NEAR(Dot(c.direction, out.data()), 0, 1e-4f);
            EXPECT_GE(Length(out), s - 1e-4f);
            EXPECT_LT(Length(out), 1.2f * s + 1e-4f);
            // The position channel holds the end point in world space, so the start is taken off
            // to get the flight.
            const auto flight =
                Minus(streak->positionChannel.argA.data(), streak->param.position.data());
            EXPECT_GE(Dot(c.direction, flight.data()), 2 * s - 1e-4f);
            EXPECT_LT(Dot(c.direction, flight.data()), 3 * s + 1e-4f);
            // A flight no longer than its part along the thrust has no sideways part.
            EXPECT_NEAR(Length(flight), Dot(c.direction, flight.data()), 1e-3f);
            auto* quad = dynamic_cast<CPrimitive*>(streak);
            ASSERT_NE(quad, nullptr);
            EXPECT_NEAR(Dot(quad->axis, c.direction.data()), 1, 1e-5f) << "drawn along its flight";
        }
    }
}

TEST_F(CharmSkillTest, TubePairsStepAlongTheThrustOnePerTickAndTheTenthEndsIt) {
    struct Case {
        std::vector<double> frames;
        std::size_t pairs;
        bool alive;
    };
    // A pair is due every 0.02 s. 0.019 stops just short of the first; 0.05 covers two and leaves
    // 0.01 over; a further 0.5 would bring 27 in all, but ten is the limit.
    const Case cases[] = {{{0.019}, 0, true},
                          {{0.05}, 2, true},
                          {{0.05, 0.5}, 10, false},
                          {{0.5}, 10, false}};  // one frame of 25 ticks stops at ten
    const float length = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pairs << " pairs");
        reset_effect_list_for_testing();
        new CCharmSkill7(kAt, kAlongX, length);
        Run(c.frames);
        const std::vector<CEffectModel*> tubes = Tubes();
        ASSERT_EQ(tubes.size(), 2 * c.pairs);
        EXPECT_EQ(Listed<CCharmSkill7>().size(), c.alive ? 1u : 0u);
        for (std::size_t k = 0; k < c.pairs; ++k) {
            // Pair k steps to (k + 2) tenths of the length, the wide tube first.
            const float step = float(k + 2) * length / 10;
            for (std::size_t j = 0; j < 2; ++j) {
                // Pairs lie next to each other in the list, wide before narrow, so tube j of pair
                // k is at 2k + j.
                const CEffectModel& tube = *tubes[2 * k + j];
                const float f = j == 0 ? 0.7f : 0.35f;
                EXPECT_NEAR(tube.positionChannel.argA[0], kAt[0] + step, 1e-4f);
                // A tube starts 0.4 of the length ahead of where it goes and so moves back: the
                // first pair goes from x = 7 to x = 3.
                EXPECT_NEAR(tube.param.position[0], kAt[0] + step + 0.4f * length, 1e-4f);
                EXPECT_NEAR(tube.param.scale[0], 0.2f * length * f, 1e-5f);
                EXPECT_NEAR(tube.param.scale[1], -8 * f, 1e-5f);
                // The widths grow sixfold: the wide tube goes from 1.4 to 8.4, the narrow one from
                // 0.7 to 4.2.
                EXPECT_NEAR(tube.scaleChannel.argA[0], 1.2f * length * f, 1e-5f);
                EXPECT_EQ(tube.zEnable, 0);
                EXPECT_EQ(tube.param.bottomColour >> 24, 150u);
                EXPECT_EQ(tube.param.topColour >> 24, 0u);
            }
        }
    }
}

TEST_F(CharmSkillTest, TheConeFliesTwoLengthsAheadWhileItStretchesBack) {
    const float length = 4;
    new CCharmSkill7(kAt, kAlongX, length);
    // The constructor makes the cone, so it is looked up without any update.
    const std::vector<CEffectModel*> cones = ModelsOfLife(0.56);
    ASSERT_EQ(cones.size(), 1u);
    const CEffectModel& cone = *cones.front();
    // From half a length ahead to two lengths ahead: x = 3 to x = 9. Meanwhile the stretch goes
    // from -2 to -8.
    EXPECT_NEAR(cone.param.position[0], kAt[0] + 2, 1e-5f);
    EXPECT_NEAR(cone.positionChannel.argA[0], kAt[0] + 8, 1e-5f);
    EXPECT_EQ(cone.param.scale, (std::array<float, 3>{1.2f, -2, 1.2f}));
    EXPECT_EQ(cone.scaleChannel.argA[1], -8);
    EXPECT_EQ(cone.axis, (std::array<float, 3>{1, 0, 0}));
    for (const char* sound : {"ef073", "ef044", "ef082", "ef703", "ef810", "ef933"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

TEST_F(CharmSkillTest, AMeshThatCannotBeMadeLeavesTheConeOutOrEndsTheThrust) {
    // The device is global, so it is kept here and put back right after each failing call. No
    // check may stand in between: a failed ASSERT leaves the test at once and the device would
    // stay null.
    gpu::Device* device = d3d_app->device;
    d3d_app->device = nullptr;  // no buffer can be made
    new CCharmSkill7(kAt, kAlongX, 4);
    d3d_app->device = device;
    EXPECT_TRUE(ModelsOfLife(0.56).empty());
    ASSERT_EQ(Listed<CCharmSkill7>().size(), 1u) << "a missing cone only leaves it out";
    // Just past one tick of 0.02 s. With the device back, the first pair is made although the cone
    // is missing.
    Run({0.021});
    EXPECT_EQ(Tubes().size(), 2u);

    d3d_app->device = nullptr;
    // Brings the second tick, at 0.041 s in all. This time the tubes cannot be made, and that ends
    // the thrust.
    UpdateAllEffects(0.02);
    d3d_app->device = device;
    EXPECT_TRUE(Listed<CCharmSkill7>().empty());
    EXPECT_EQ(Tubes().size(), 2u) << "what was made plays out";
}

TEST_F(CharmSkillTest, RowsThrustAlongTheValueWithSizeSixForZeroAndSmokeOnlyFor626) {
    struct Case {
        std::int32_t id;
        float scale;
        float size;
        std::size_t smoke;
    };
    const float yaw = 1.5707964f;  // thrusts along +x
    // A scale of 0 stands for size 6, any smoke belongs to 626, and a scale of 2 is used as it is.
    for (const Case c : {Case{556, 0, 6, 0}, Case{626, 0, 6, 32}, Case{556, 2, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.id << " scale " << c.scale);
        reset_effect_list_for_testing();
        EffectRequest request = MakeEffectRequest(c.id, kAt, c.scale, nullptr);
        request.angles[0] = yaw;
        // The row returns null although it has built a thrust, so the thrust has to be found
        // through the list.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const std::vector<CCharmSkill7*> thrusts = Listed<CCharmSkill7>();
        ASSERT_EQ(thrusts.size(), 1u);
        EXPECT_EQ(thrusts.front()->length, 5 * c.size);
        // Compared with a margin because the yaw is a rounded quarter turn, whose cosine is not
        // exactly 0.
        EXPECT_NEAR(thrusts.front()->direction[0], 1, 1e-6f);
        EXPECT_NEAR(thrusts.front()->direction[2], 0, 1e-6f);
        EXPECT_EQ(OfColour(0xc8c85032).size(), c.smoke);
        // 256 sparks along the first 5 x size of the thrust, none further
        // than 1.7 x size from it.
        const std::vector<CBillboard*> sparks = OfColour(0xc8c83232);
        ASSERT_EQ(sparks.size(), 256u);
        for (CBillboard* spark : sparks) {
            const auto out = Minus(spark->param.position.data(), kAt);
            // The thrust's 5 x size widened by 1.7 x size at both ends: for size 6, from -10.2 to
            // 40.2.
            EXPECT_GT(out[0], -1.7f * c.size);
            EXPECT_LT(out[0], 6.7f * c.size);
            EXPECT_LE(std::hypot(out[1], out[2]), 1.7f * c.size + 1e-4f);
            // Start ages from -0.3 to 0 spread the sparks' appearance over the first 0.3 s.
            EXPECT_LE(spark->time, 0);
            EXPECT_GE(spark->time, -0.3);
        }
        // Puffs are known by the size they are given, 3 or 6 times the thrust's size: 6 or 12 for
        // size 2. The count is three for both rows, so the 32 smoke particles of 626 must not
        // match.
        std::size_t puffs = 0;
        for (CBillboard* b : Particles(5))
            if (b->sizeChannel.argA[0] == 3 * c.size || b->sizeChannel.argA[0] == 6 * c.size)
                ++puffs;
        EXPECT_EQ(puffs, 3u);
    }
}

}  // namespace
