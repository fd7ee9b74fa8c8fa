// The Bezier position tween, the swooping flakes' paths and sheet cells, the
// rising streaks laid along their flight, and what the wind numbers start.
#include "effect/ice_wind_stone/swoop_flakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/upper_pillar.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {2, 1, -3};

class SwoopFlakesTest : public effect_testing::PinnedEffectTest {
protected:
    SwoopFlakesTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 3, 5, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static void Create(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        request.position = {kAt[0], kAt[1], kAt[2]};
        request.scale = scale;
        CreateEffectById(request);
    }
    // The flakes: layer-2 billboards on the Bezier tween.
    static std::vector<CBillboard*> Flakes() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(2))
            if (b->positionChannel.tween == &TweenVec3Bezier) out.push_back(b);
        return out;
    }
    static float Across(const float* p) { return std::hypot(p[0] - kAt[0], p[2] - kAt[2]); }
};

TEST_F(SwoopFlakesTest, TheBezierTweenRunsFromTheStartThroughTheControlPointToTheEnd) {
    const float from[3] = {0, 8, 0}, control[3] = {4, 0, 0}, to[3] = {8, 2, 4};
    struct Case {
        double time, life;
        float expected[3];
    };
    const Case cases[] = {
        {0, 1, {0, 8, 0}},          // the start
        {1, 1, {8, 2, 4}},          // the end
        {0.5, 1, {4, 2.5f, 1}},     // (start + 2 control + end) / 4
        {0.25, 0.5, {4, 2.5f, 1}},  // by the share of the life
        {0.3, 0, {8, 2, 4}},        // no life: over
        {0.3, -1, {8, 2, 4}},       // below 0 likewise, never a division
    };
    for (const Case& c : cases) {
        float out[3] = {-1, -1, -1};
        EXPECT_TRUE(TweenVec3Bezier(out, from, c.time, c.life, EaseLinear, control, to));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5)
                << c.time << " / " << c.life << " [" << i << "]";
    }
}

// Thirty flakes above the point, half the radius out, swooping through the
// ground level to 1.3 to 1.7 radii out; one of the sheet's second-row cells
// each; all start within 0.6 s after the delay.
TEST_F(SwoopFlakesTest, FlakesStartHighAndSwoopOutToTheirRing) {
    constexpr float kRadius = 4, kHeight = 6;
    SpawnSwoopFlakes(kAt, 0.6f, kRadius, kHeight, 1.0f, 0.5);
    const std::vector<CBillboard*> flakes = Flakes();
    ASSERT_EQ(flakes.size(), 30u);
    for (const CBillboard* f : flakes) {
        const float* start = f->param.position.data();
        EXPECT_GE(start[1] - kAt[1], 1.4f * kHeight - 1e-4f);
        EXPECT_LT(start[1] - kAt[1], 1.6f * kHeight + 1e-4f);
        EXPECT_GE(Across(start), 0.45f * kRadius - 1e-4f);
        EXPECT_LT(Across(start), 0.55f * kRadius + 1e-4f);
        EXPECT_FLOAT_EQ(f->positionChannel.argA[1], kAt[1]) << "through the ground level";
        const float* end = f->positionChannel.argB.data();
        EXPECT_GE(Across(end), 1.3f * kRadius - 1e-4f);
        EXPECT_LT(Across(end), 1.7f * kRadius + 1e-4f);
        EXPECT_EQ(f->param.uvRect[1], 0.25f);
        EXPECT_EQ(f->param.uvRect[3], 0.5f);
        EXPECT_EQ(f->param.uvRect[2] - f->param.uvRect[0], 0.25f);
        EXPECT_LE(f->time, -0.5);
        EXPECT_GT(f->time, -1.1 - 1e-9);
        EXPECT_GE(f->life, 0.8);
        EXPECT_LT(f->life, 1.2);
    }
}

// The streaks stand on a ring of 0.9 to 1 radius and fly up and out; each
// lies along its own flight (a unit direction, both switches on).
TEST_F(SwoopFlakesTest, StreaksLieAlongTheirFlight) {
    constexpr float kRadius = 2;
    SpawnGreenRisingStreaks(kAt, 0.4f, kRadius, 0);
    const std::vector<CBillboard*> streaks = Particles(5);
    ASSERT_EQ(streaks.size(), 30u);
    for (CBillboard* b : streaks) {
        auto* streak = dynamic_cast<CPrimitive*>(b);
        ASSERT_NE(streak, nullptr);
        const float* from = streak->param.position.data();
        const float* to = streak->positionChannel.argA.data();
        EXPECT_FLOAT_EQ(from[1], kAt[1]);
        EXPECT_GE(Across(from), 0.9f * kRadius - 1e-4f);
        EXPECT_GE(to[1] - kAt[1], 3.2f * kRadius - 1e-4f);
        const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(streak->axis[std::size_t(i)], d[i] / length, 1e-5);
        EXPECT_EQ(streak->lieAcrossAxis, 1);
        EXPECT_EQ(streak->faceEye, 1);
        EXPECT_EQ(streak->param.colour, 0x7864fa14u);
    }
}

// What each wind number starts: the flakes, the streaks, the wind rings and
// the green pillar.
TEST_F(SwoopFlakesTest, TheWindNumbersStartTheirParts) {
    struct Case {
        std::int32_t id;
        std::size_t flakes, streaks;  // streaks: layer-5 "ball_03" primitives
        std::size_t pillars;
        std::size_t windRings;  // layer-5 rings of colour 0x3cffffff
    };
    const Case cases[] = {
        {404, 30, 0, 1, 0},
        {405, 90, 30, 1, 0},
        {466, 90, 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_NE(FindEffectRow(c.id), nullptr);
        Create(c.id, 2);
        EXPECT_EQ(Flakes().size(), c.flakes);
        std::size_t streaks = 0, rings = 0;
        for (const CBillboard* b : Particles(5)) {
            if (b->param.colour == 0x7864fa14u) ++streaks;
            if (b->param.colour == 0x3cffffffu) ++rings;
        }
        EXPECT_EQ(streaks, c.streaks);
        EXPECT_EQ(rings, c.windRings);
        EXPECT_EQ(Listed<efEffect::CUpper>().size(), c.pillars);
    }
}

// 404's pillar is 0.8 of the scale and silent; the number plays its two
// sounds itself.
TEST_F(SwoopFlakesTest, TheFlakePillarIsSmallerAndPlaysTheNumbersSounds) {
    Create(404, 2);
    const std::vector<efEffect::CUpper*> pillars = Listed<efEffect::CUpper>();
    ASSERT_EQ(pillars.size(), 1u);
    EXPECT_FLOAT_EQ(pillars[0]->size, 1.6f);
    for (const char* sound : {"ef064", "ef109"}) EXPECT_TRUE(g_soundThrottle.contains(sound));
    EXPECT_FALSE(g_soundThrottle.contains("ef802")) << "the pillar's own sounds are off";
}

}  // namespace
