// The capture circle: its colours by kind, the rings' clock and angles, and
// the falling balls and inward streaks with their start times.
#include "effect/marks/capture_circle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CHokaku;
using effect_testing::Listed;
using effect_testing::Particles;

class CaptureCircleTest : public effect_testing::PinnedEffectTest {
protected:
    CaptureCircleTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 0, 4, 9})) {}

    // The rings: the particles of half a second's life.
    static std::vector<CPrimitive*> Rings() {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : Particles(5))
            if (b->life == 0.5) out.push_back(dynamic_cast<CPrimitive*>(b));
        return out;
    }
    static std::vector<CBillboard*> Balls() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5))
            if (b->life == 0.7 && dynamic_cast<CPrimitive*>(b) == nullptr) out.push_back(b);
        return out;
    }
    static std::vector<CPrimitive*> Streaks() {
        std::vector<CPrimitive*> out;
        for (CBillboard* b : Particles(5))
            if (auto* p = dynamic_cast<CPrimitive*>(b); p != nullptr && b->life == 0.7)
                out.push_back(p);
        return out;
    }

    static constexpr float kAt[3] = {-3, 0.5f, 8};
};

// The outer ring is 1.3 times the scale at half the colour's alpha (rounded
// down) turning one way, the inner one at the scale turning the other.
TEST_F(CaptureCircleTest, EachKindColoursBothRingsAndOthersAreGrey) {
    struct Case {
        std::int32_t variant;
        std::uint32_t colour, outer;
    };
    const Case cases[] = {
        {1, 0x6EFA5032, 0x37FA5032},  {2, 0x823C3CFA, 0x413C3CFA}, {3, 0x6432C832, 0x3232C832},
        {4, 0x64789632, 0x32789632},  {5, 0x785032A0, 0x3C5032A0}, {6, 0x6EC88232, 0x37C88232},
        {7, 0x6E64A0DC, 0x3764A0DC},  {0, 0x64787878, 0x32787878}, {8, 0x64787878, 0x32787878},
        {-1, 0x64787878, 0x32787878},
    };
    EXPECT_NE(FindEffectRow(604), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        reset_effect_list_for_testing();
        EffectRequest request;
        request.id = 604;
        request.position = {kAt[0], kAt[1], kAt[2]};
        request.scale = 2;
        request.variant = c.variant;
        CreateEffectById(request);
        const std::vector<CHokaku*> rings = Listed<CHokaku>();
        ASSERT_EQ(rings.size(), 2u);
        const CHokaku& outer = *rings[0];
        const CHokaku& inner = *rings[1];
        EXPECT_EQ(outer.colour, c.outer);
        EXPECT_FLOAT_EQ(outer.size, 2.6f);
        EXPECT_FLOAT_EQ(outer.spin, -1);
        EXPECT_EQ(inner.colour, c.colour);
        EXPECT_FLOAT_EQ(inner.size, 2);
        EXPECT_FLOAT_EQ(inner.spin, 1);
        for (const CHokaku* ring : rings) EXPECT_DOUBLE_EQ(ring->duration, 1.0);
        EXPECT_EQ(Balls().size(), 120u) << "two waves of sparks";
        EXPECT_TRUE(g_soundThrottle.contains("ef805"));
        EXPECT_TRUE(g_soundThrottle.contains("ef70z2"));
    }
}

// No ring in the first update; one every 0.1 s of time after it, those of
// one update all at once and at the same angle, time x spin, each turning
// on by a fifth of the spin. At 1.0 s the last rings come and it ends.
TEST_F(CaptureCircleTest, RingsComeEveryTenthOfASecondAllAtOnceInALongFrame) {
    struct Case {
        const char* name;
        std::vector<double> frames;  // after the first update of 0
        std::size_t rings;           // made by the last frame
        bool alive;
    };
    const Case cases[] = {
        {"first update only", {}, 0, true},
        {"a quarter second frame", {0.25}, 2, true},
        {"a short frame then a quarter second", {0.06, 0.25}, 3, true},
        {"one frame of the whole second", {1.0}, 10, false},
    };
    constexpr float spin = -1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        new CHokaku(kAt, 0x6432C832, spin, 1.0, 3);
        UpdateAllEffects(0);
        double time = 0;
        for (const double dt : c.frames) {
            UpdateAllEffects(dt);
            time += dt;
        }
        const std::vector<CPrimitive*> rings = Rings();  // all made in the last frame
        ASSERT_EQ(rings.size(), c.rings);
        EXPECT_EQ(Listed<CHokaku>().size(), c.alive ? 1u : 0u);
        for (const CPrimitive* made : rings) {
            const CPrimitive& ring = *made;
            const float angle = static_cast<float>(time) * spin;
            EXPECT_FLOAT_EQ(ring.param.angle, angle);
            EXPECT_FLOAT_EQ(ring.angleChannel.argA[0], angle + 0.2f * spin);
            EXPECT_FLOAT_EQ(ring.param.halfSize[0], 3);
            EXPECT_FLOAT_EQ(ring.param.position[1], kAt[1] + 0.3f);
            EXPECT_EQ(ring.lieAcrossAxis, 0) << "flat on the floor";
            EXPECT_EQ(ring.zEnable, 1);
            EXPECT_EQ(ring.param.colour, 0x6432C832u);
        }
    }
}

// At 1/60 s frames ten rings come in the effect's second, one at a time.
// With a spin of 1 a ring's angle is the time it was made at, so the
// distinct angles count the rings made.
TEST_F(CaptureCircleTest, SixtyFramesASecondMakeTenRings) {
    new CHokaku(kAt, 0x6432C832, 1, 1.0, 3);
    UpdateAllEffects(0);
    std::set<float> angles;
    int frames = 0;
    while (!Listed<CHokaku>().empty() && frames < 70) {
        const std::size_t before = angles.size();
        UpdateAllEffects(1.0 / 60);
        ++frames;
        for (const CPrimitive* ring : Rings()) angles.insert(ring->param.angle);
        EXPECT_LE(angles.size() - before, 1u) << "frame " << frames;
    }
    EXPECT_EQ(angles.size(), 10u);
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
}

// Sixty balls and sixty streaks, a pair every 0.01 s from the delay on (the
// last pair 0.59 s after the first); both start at 0.6 of the colour's
// alpha, the balls rising to the full colour as they fall into the circle;
// the streaks end on its rim.
TEST_F(CaptureCircleTest, SparksFallIntoTheCircleAndFlyToItsRim) {
    constexpr std::uint32_t colour = 0x823C3CFA;  // alpha 130: 0.6 of it is 78
    constexpr float s = 2;
    SpawnHokakuSparks(kAt, colour, s, 0.5);
    const std::vector<CBillboard*> balls = Balls();
    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(balls.size(), 60u);
    ASSERT_EQ(streaks.size(), 60u);
    std::vector<double> starts;
    for (const CBillboard* ball : balls) {
        starts.push_back(-ball->time);
        EXPECT_EQ(ball->param.colour, 0x4E3C3CFAu);
        EXPECT_FLOAT_EQ(ball->colourChannel.argA[3], 130 / 255.0f);
        EXPECT_FLOAT_EQ(ball->colourChannel.argA[2], 250 / 255.0f);
        const auto& foot = ball->positionChannel.argA;
        EXPECT_FLOAT_EQ(foot[1], kAt[1]);
        EXPECT_LE(std::hypot(foot[0] - kAt[0], foot[2] - kAt[2]), s + 1e-5f);
        EXPECT_GE(ball->param.position[1] - kAt[1], 8 * s) << "dropped from high above";
        EXPECT_FLOAT_EQ(ball->param.position[0], foot[0]);
        EXPECT_FLOAT_EQ(ball->param.halfSize[1], 2 * ball->param.halfSize[0]);
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < 60; ++i) EXPECT_NEAR(starts[i], 0.5 + 0.01 * double(i), 1e-12);
    for (const CPrimitive* streak : streaks) {
        EXPECT_EQ(streak->param.colour, 0x4E3C3CFAu);
        const auto& rim = streak->positionChannel.argA;
        const float r = std::hypot(rim[0] - kAt[0], rim[2] - kAt[2]);
        EXPECT_GE(r, 0.9f * s - 1e-5f);
        EXPECT_LE(r, 1.0f * s + 1e-5f);
        EXPECT_FLOAT_EQ(rim[1], kAt[1]);
        // Along its flight, from above and outside the rim.
        float along[3], length = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            along[k] = streak->param.position[k] - rim[k];
            length += along[k] * along[k];
        }
        length = std::sqrt(length);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(streak->axis[k], along[k] / length, 1e-5f);
        EXPECT_GT(streak->param.position[1], rim[1]);
        EXPECT_GT(
            std::hypot(streak->param.position[0] - kAt[0], streak->param.position[2] - kAt[2]), r);
        EXPECT_EQ(streak->faceEye, 1);
        EXPECT_EQ(streak->lieAcrossAxis, 1);
    }
}

// With size 0 every streak starts on its own end: its direction has no
// length and stays zero, never NaN.
TEST_F(CaptureCircleTest, ASizeOfZeroGivesZeroDirectionsNotNaN) {
    SpawnHokakuSparks(kAt, 0x64787878, 0, 0);
    const std::vector<CPrimitive*> streaks = Streaks();
    ASSERT_EQ(streaks.size(), 60u);
    for (const CPrimitive* streak : streaks)
        for (const float v : streak->axis) EXPECT_EQ(v, 0);
}

}  // namespace
