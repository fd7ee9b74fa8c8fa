// The particle tween callbacks: values at chosen points of a life, taken from
// their formulas, and the edges (strict envelope phases, the arc's landing,
// a life of zero).
#include "effect/engine/tweens.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Vec = std::array<float, 4>;

struct TweenCase {
    const char* name;
    BillboardTween tween;
    EaseFunction curve;
    Vec from, argA, argB;
    double time, life;
    int width;
    Vec expected;
};

const TweenCase kCases[] = {
    // Straight moves: (argA - from) * curve(u) + from; past the life they
    // extrapolate; a life of 0 counts as over.
    {"vec3 half way", TweenVec3To, EaseLinear, {0, 2, 4}, {2, 4, 8}, {}, 1, 2, 3, {1, 3, 6}},
    {"vec3 past life", TweenVec3To, EaseLinear, {0, 0, 0}, {2, 4, 8}, {}, 3, 2, 3, {3, 6, 12}},
    {"float zero life", TweenFloatTo, EaseLinear, {1}, {5}, {}, 0, 0, 1, {5}},
    {"vec4 squared",
     TweenVec4To,
     EaseSquare,
     {0, 0, 0, 0},
     {4, 8, 1, 1},
     {},
     1,
     2,
     4,
     {1, 2, 0.25f, 0.25f}},
    // Rates: the raw time goes to the curve.
    {"float by", TweenFloatBy, EaseLinear, {1}, {0.5f}, {}, 4, 2, 1, {3}},
    {"vec3 by", TweenVec3By, EaseLinear, {1, 1, 1}, {1, -1, 2}, {}, 2, 1, 3, {3, -1, 5}},
    // Thrown: from + v t + a t^2 / 2.
    {"ballistic",
     TweenVec3Ballistic,
     EaseLinear,
     {0, 10, 0},
     {1, 2, 0},
     {0, -4, 0},
     2,
     1,
     3,
     {2, 6, 0}},
    // Envelope (from 0.8, fade in to 0.25, out from 0.75).
    {"envelope fading in",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0.25f},
     {0.75f},
     0.125,
     1,
     1,
     {0.4f}},
    {"envelope holding",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0.25f},
     {0.75f},
     0.5,
     1,
     1,
     {0.8f}},
    {"envelope fading out",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0.25f},
     {0.75f},
     0.875,
     1,
     1,
     {0.4f}},
    {"envelope at its end", TweenAlphaEnvelope, EaseLinear, {0.8f}, {0.25f}, {0.75f}, 1, 1, 1, {0}},
    {"no fade-in holds at once",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0},
     {0.75f},
     0,
     1,
     1,
     {0.8f}},
    {"fade-out from 1 stays out of the life",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0.25f},
     {1},
     0.99,
     1,
     1,
     {0.8f}},
    {"fade-out from 1 ends at the life",
     TweenAlphaEnvelope,
     EaseLinear,
     {0.8f},
     {0.25f},
     {1},
     1,
     1,
     1,
     {0}},
    {"envelope zero life", TweenAlphaEnvelope, EaseLinear, {0.8f}, {0.25f}, {0.75f}, 0, 0, 1, {0}},
    // Fire arc from (0, 1, 0) to (4, 1, 0), midpoint raised by 2: M = (2, 3, 0).
    {"arc midpoint", TweenFireArc, nullptr, {0, 1, 0}, {4, 1, 0}, {0, 2, 0}, 0.5, 1, 3, {2, 3, 0}},
    {"arc quarter",
     TweenFireArc,
     nullptr,
     {0, 1, 0},
     {4, 1, 0},
     {0, 2, 0},
     0.25,
     1,
     3,
     {1, 2.5f, 0}},
    {"arc end", TweenFireArc, nullptr, {0, 1, 0}, {4, 1, 0}, {0, 2, 0}, 1, 1, 3, {4, 1, 0}},
    // Hops: the height in argA.y never shows at the end.
    {"hop end", TweenHopPosition, EaseLinear, {1, 2, 3}, {4, 5, 8}, {}, 1, 1, 3, {5, 2, 11}},
    {"hop first landing",
     TweenHopPosition,
     EaseLinear,
     {0, 0, 0},
     {10, 5, 0},
     {},
     0.5,
     1,
     3,
     {7, 0, 0}},
    // Pop: nothing at the start, the full size from 60 % of the life.
    {"pop start", TweenPopSize, nullptr, {}, {2, 3}, {}, 0, 1, 2, {0, 0}},
    {"pop settled", TweenPopSize, nullptr, {}, {2, 3}, {}, 0.6, 1, 2, {2, 3}},
    // Arc in y, straight in x and z.
    {"to arc mid-life", TweenVec3ToArc, nullptr, {0, 1, 0}, {4, 3, 2}, {}, 0.5, 1, 3, {2, 3, 1}},
    {"to arc end", TweenVec3ToArc, nullptr, {0, 1, 0}, {4, 3, 2}, {}, 1, 1, 3, {4, 1, 2}},
    // Petal sizes: back to the start size at 60 % of the life.
    {"three-phase size snaps back",
     TweenSizeThreePhase,
     nullptr,
     {1, 1},
     {3, 5},
     {1.5f, 2},
     0.6,
     1,
     2,
     {1, 1}},
    // Parabola: half way it is (from + argA) / 2 + argB / 4.
    {"parabola peak",
     TweenVec3Parabola,
     EaseLinear,
     {0, 0, 0},
     {4, 0, 0},
     {0, 8, 0},
     0.5,
     1,
     3,
     {2, 2, 0}},
    {"parabola end",
     TweenVec3Parabola,
     EaseLinear,
     {0, 0, 0},
     {4, 0, 0},
     {0, 8, 0},
     1,
     1,
     3,
     {4, 0, 0}},
};

TEST(Tweens, ValuesAtPointsOfTheLife) {
    for (const TweenCase& c : kCases) {
        Vec out{-9, -9, -9, -9};
        c.tween(out.data(), c.from.data(), c.time, c.life, c.curve, c.argA.data(), c.argB.data());
        for (int i = 0; i < c.width; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-5) << c.name << ", component " << i;
        for (int i = c.width; i < 4; ++i)
            EXPECT_EQ(out[i], -9) << c.name << " wrote past its width";
    }
}

TEST(Tweens, TheDoNothingTweenKeepsTheValue) {
    float value[3] = {1, 2, 3};
    const float other[3] = {7, 7, 7};
    EXPECT_TRUE(TweenNone(value, other, 5, 1, EaseLinear, other, other));
    EXPECT_EQ(value[0], 1);
    EXPECT_EQ(value[2], 3);
}

// The arc says false once the point is at height 0 or below: at the start
// when it begins on the ground, and after the life on the way down.
TEST(Tweens, FireArcReportsTheLanding) {
    struct Case {
        float fromY;
        double u;
        bool flying;
    };
    const Case cases[] = {{1, 0, true}, {0, 0, false},  {-1, 0.1, false},
                          {1, 1, true}, {1, 1.1, true}, {1, 2, false}};
    for (const Case& c : cases) {
        const float from[3] = {0, c.fromY, 0}, to[3] = {4, 1, 0}, raise[3] = {0, 2, 0};
        float out[3];
        EXPECT_EQ(TweenFireArc(out, from, c.u, 1, nullptr, to, raise), c.flying)
            << "from y " << c.fromY << " at u " << c.u;
        EXPECT_EQ(out[1] > 0, c.flying);
    }
}

// The path tweens read their sway phase from the curve slot: 0.3 sin((p / 100
// + w) * 4) on x, w the time in the middle phase.
TEST(Tweens, PetalPathSwaysByThePhaseInTheCurveSlot) {
    EXPECT_EQ(SwayPhaseOf(SwayPhase(-157)), -157);
    const float from[3] = {0, 0, 0}, via[3] = {0, 10, 0}, to[3] = {0, 20, 0};
    float out[3];
    TweenPathThreePhase(out, from, 0.7, 2, SwayPhase(25), via, to);  // u 0.35: middle phase
    EXPECT_NEAR(out[0], 0.3 * std::sin((0.25 + 0.7) * 4), 1e-6);
    TweenPathThreePhase(out, from, 1.6, 2, SwayPhase(25), via, to);  // u 0.8: at rest
    EXPECT_NEAR(out[1], 20, 1e-6);
    EXPECT_NEAR(out[0], 0.3 * std::sin((0.25 + 1.2) * 4), 1e-6);
}

}  // namespace
