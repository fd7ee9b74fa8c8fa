// The galaxy ball: the hold tweens, the discs' first frame, the crackle
// interval shrinking as the ball grows, where the spawner puts the core,
// the ball and the strikes, and its two dispatcher rows.
#include "effect/spells/galaxy_ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_throttle.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CGalaxyBall;
using effect_testing::Listed;
using effect_testing::Particles;

// Checks a growing ball of light from its parts up to its spawner. The hold tweens are tested
// alone first, since the ball's discs and core use one of them to grow and then keep their size.
// Next, CGalaxyBall is run by itself to see when it adds its discs and lightning bolts and when it
// ends. The last tests call SpawnGalaxyBall and the dispatcher and examine where and when each
// part is placed. Several tests set the ball's time by hand after a first update of 0, so that one
// frame covers a chosen span.
constexpr float kAt[3] = {1, 2, 3};

// The sound throttle is global, so it is cleared on both sides of each test. The pinned seed fixes
// the random bolts and sparks.
class GalaxyBallTest : public effect_testing::PinnedEffectTest {
protected:
    GalaxyBallTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
};

// A curve that runs past its end: at full progress it gives 2, so only a clamp keeps the tween
// from going beyond its target.
float Twice(double x) {
    return static_cast<float>(2 * x);
}

float Distance(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The held span is a fraction of the life: the value arrives there and
// stays, clamped even under a curve that overshoots; a life of 0 is over.
TEST(HoldTweens, ReachTheTargetAtTheHeldFractionAndStayThere) {
    struct Case {
        double time, life;
        EaseFunction curve;
        float fraction;
        float expected;  // from 10 towards 20
    };
    // With a life of 2 and a fraction of 0.6 the target is reached at 1.2 s, so 0.6 s is halfway,
    // 15. Under Twice, 0.3 s is a quarter of the span and doubles to the same half. At 1.0 s Twice
    // gives about 1.67, which must be cut to 1. A life of 0 or less, or a fraction of 0, goes
    // straight to the target and must not divide by zero.
    const Case cases[] = {
        {0.0, 2.0, EaseLinear, 0.6f, 10},  {0.6, 2.0, EaseLinear, 0.6f, 15},
        {1.2, 2.0, EaseLinear, 0.6f, 20},  {1.9, 2.0, EaseLinear, 0.6f, 20},
        {2.5, 2.0, EaseLinear, 0.6f, 20},  {0.3, 2.0, Twice, 0.6f, 15},
        {1.0, 2.0, Twice, 0.6f, 20},       {1.0, 0.0, EaseLinear, 0.6f, 20},
        {1.0, -1.0, EaseLinear, 0.6f, 20}, {0.5, 2.0, EaseLinear, 0.0f, 20},
    };
    const float from[2] = {10, 10}, to[2] = {20, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.time << " of " << c.life << ", held at " << c.fraction);
        // The second entry is 0 on purpose in effect: both components must follow the first one.
        // If the second were used for pair[1], the first case would give 20 there instead of 10.
        const float hold[2] = {c.fraction, 0};
        // A start value outside 10 to 20 shows up a tween that returns true without writing.
        float pair[2] = {-1, -1};
        EXPECT_TRUE(TweenVec2ToHold(pair, from, c.time, c.life, c.curve, to, hold));
        EXPECT_NEAR(pair[0], c.expected, 1e-4);
        EXPECT_NEAR(pair[1], c.expected, 1e-4);
        EXPECT_FALSE(std::isnan(pair[0]));
        float single = -1;
        EXPECT_TRUE(TweenFloatToHold(&single, from, c.time, c.life, c.curve, to, hold));
        EXPECT_NEAR(single, c.expected, 1e-4);
    }
}

// The engine's first call brings the ball to time 0 with dt 0; the discs
// come on the frame after, at the ball's own time.
TEST_F(GalaxyBallTest, TheDiscsComeOnTheFirstFrameWhoseTimeReachesAHundredth) {
    const float centre[3] = {0, 14, 0};
    auto* ball = new CGalaxyBall(centre, 2, 3.0, 1, 0);
    UpdateAllEffects(0);
    EXPECT_TRUE(Particles(2).empty());
    // Still below the hundredth of a second the discs wait for; the next frame brings the ball to
    // about 0.0217 s.
    UpdateAllEffects(0.005);
    EXPECT_TRUE(Particles(2).empty()) << "0.005 s: not yet";
    UpdateAllEffects(1.0 / 60);
    ASSERT_EQ(Particles(2).size(), 1u) << "disc 0, the dark one";
    // Disc 0 lies in layer 2 and the other three in layer 5, where the hold tween tells them from
    // other particles. The tables below rely on this order.
    std::vector<CBillboard*> discs = Particles(2);
    for (CBillboard* p : Particles(5))
        if (p->sizeChannel.tween == TweenVec2ToHold) discs.push_back(p);
    ASSERT_EQ(discs.size(), 4u);
    const float sizes[4] = {10, 8, 10, 12};  // radius 10 times 1.0, 0.8, 1.0, 1.2
    const std::uint32_t colours[4] = {0xC8000000, 0xB46464C8, 0xB4643296, 0xB43232C8};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(discs[i]->param.colour, colours[i]);
        EXPECT_EQ(discs[i]->sizeChannel.argA[0], sizes[i]);
        EXPECT_FLOAT_EQ(discs[i]->sizeChannel.argB[0], 0.6f);
        EXPECT_FLOAT_EQ(discs[i]->param.angle, static_cast<float>(i) * 3.14159265f / 4);
        // The discs start at the ball's time rather than at 0. As their life equals its duration,
        // they run out together with it.
        EXPECT_DOUBLE_EQ(discs[i]->time, ball->time);
        EXPECT_DOUBLE_EQ(discs[i]->life, 3.0);
        EXPECT_EQ(discs[i]->param.position[1], 14);
    }
    UpdateAllEffects(1.0 / 60);
    EXPECT_EQ(Particles(2).size(), 1u) << "once only";
}

// Bolts: three per crackle interval crossed; the interval falls from 0.3 s
// to 0.15 s as the ball grows (full at 1.8 s of 3 s) and the crackling
// stops at 0.98 x 3 - 0.2 = 2.74 s.
TEST_F(GalaxyBallTest, TheCrackleIntervalShrinksWithTheBallAndThenStays) {
    struct Case {
        double from, to;
        std::size_t bolts;
        float ballRadius;  // at `to`, for scale 2
    };
    // The bolts follow from how many whole intervals fit in the time before and after the frame.
    // For 2.00 to 2.50 at 0.15 s that is 13 and 16, so three crossings and nine bolts. For 0.01 to
    // 0.59 it is 0 and 2, so six.
    const Case cases[] = {
        {0.01, 0.30, 3, (0.05f + 0.3f * (0.3f / 1.8f)) * 10},   // interval 0.275
        {0.01, 0.59, 6, (0.05f + 0.3f * (0.59f / 1.8f)) * 10},  // interval 0.251
        {2.00, 2.50, 9, 3.5f},                                  // interval 0.15
        {2.50, 2.73, 6, 3.5f},
        {2.75, 2.99, 0, 0},
    };
    const float centre[3] = {0, 14, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        reset_effect_list_for_testing();
        auto* ball = new CGalaxyBall(centre, 2, 3.0, 1, 0);
        UpdateAllEffects(0);
        // Setting the time directly skips the frames before it, so the single update that follows
        // crosses exactly the span of the case and no earlier bolts are counted.
        ball->time = c.from;
        UpdateAllEffects(c.to - c.from);
        const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
        ASSERT_EQ(bolts.size(), c.bolts);
        for (std::size_t i = 0; i < bolts.size(); ++i) {
            // A bolt runs from inside the ball to well outside it: at full radius 3.5, from 1.75
            // to 7.7 units. The first bolt of each three is as wide as the radius and the other
            // two half as wide.
            EXPECT_NEAR(Distance(bolts[i]->start.data(), centre), 0.5f * c.ballRadius, 1e-3);
            EXPECT_NEAR(Distance(bolts[i]->end.data(), centre), 2.2f * c.ballRadius, 1e-3);
            EXPECT_NEAR(bolts[i]->width, (i % 3 == 0 ? 1.0f : 0.5f) * c.ballRadius, 1e-4);
            EXPECT_GE(bolts[i]->segments, 4);
            EXPECT_LE(bolts[i]->segments, 7);
            EXPECT_EQ(bolts[i]->taperEnds, 1);
        }
    }
}

TEST_F(GalaxyBallTest, TheBallEndsWhenItsTimeReachesTheDuration) {
    const float centre[3] = {0, 14, 0};
    auto* ball = new CGalaxyBall(centre, 1, 2.0, 0, 0);
    UpdateAllEffects(0);
    ball->time = 1.9;
    // This frame stops at 1.95 s, just short of the duration, and the next one reaches it. The
    // ball is looked up in the list, not through the pointer, because it may be gone by then.
    UpdateAllEffects(0.05);
    EXPECT_EQ(Listed<CGalaxyBall>().size(), 1u);
    UpdateAllEffects(0.05);
    EXPECT_TRUE(Listed<CGalaxyBall>().empty());
}

// The core glow lies on the target itself; the ball, its sparks, rings and
// lines hang 12 units higher whatever the scale; the sixteen strikes land
// 10 and 20 units out, also whatever the scale.
TEST_F(GalaxyBallTest, TheCoreStandsOnTheTargetAndTheStrikesAtTenAndTwenty) {
    SpawnGalaxyBall(kAt, 1, 2.0f, 3.0);
    const float ball[3] = {kAt[0], kAt[1] + 12, kAt[2]};

    const std::vector<CGalaxyBall*> balls = Listed<CGalaxyBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->centre[1], ball[1]);
    EXPECT_EQ(balls[0]->radius, 10);
    // 70 % of 3 s is 2.1 s, and a third of that is 0.7 s.
    EXPECT_NEAR(balls[0]->time, -0.7, 1e-12) << "waits a third of 70 % of the duration";

    std::size_t cores = 0, sparks = 0;
    for (CBillboard* p : Particles(5)) {
        // The core is the one CPrimitive in this layer; sparks are plain billboards, known by the
        // tween that moves them.
        if (auto* core = dynamic_cast<CPrimitive*>(p)) {
            ++cores;
            EXPECT_EQ(core->param.position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
            EXPECT_EQ(core->sizeChannel.tween, TweenVec2ToHold);
            EXPECT_EQ(core->sizeChannel.argA[0], 15);
            EXPECT_EQ(core->param.colour, 0xF06464C8u);
        } else if (p->positionChannel.tween == TweenVec3To) {
            ++sparks;
            // Sparks begin 10 to 15 units from the ball and head for its height, not for the
            // target below.
            EXPECT_EQ(p->positionChannel.argA[1], ball[1]);
            const float out = Distance(p->param.position.data(), ball);
            EXPECT_GE(out, 10 - 1e-3);
            EXPECT_LT(out, 15 + 1e-3);
        }
    }
    EXPECT_EQ(cores, 1u);
    EXPECT_EQ(sparks, 100u);

    for (const auto* lines : Listed<efEffect::CConcentrate>()) {
        EXPECT_EQ(lines->position[1], ball[1]);
        EXPECT_NEAR(lines->time, -2.7, 1e-9) << "at 0.9 of the duration";
    }
    EXPECT_EQ(Listed<efEffect::CConcentrate>().size(), 2u);
    EXPECT_EQ(Listed<CEffectModel>().size(), 3u) << "the wave rings";

    std::multiset<int> distances;
    std::set<int> bearings;
    for (const CThunderBall* landing : Listed<CThunderBall>()) {
        EXPECT_EQ(landing->position[1], kAt[1]);
        const float dx = landing->position[0] - kAt[0], dz = landing->position[2] - kAt[2];
        distances.insert(static_cast<int>(std::lround(std::sqrt(dx * dx + dz * dz))));
        // Bearings are rounded to sixteenths of a turn, 22.5 degrees each. Sixteen different
        // values from sixteen strikes mean that no inner strike shares a direction with an outer
        // one.
        bearings.insert(static_cast<int>(std::lround(std::atan2(dz, dx) * 8 / 3.14159265)));
        // The strikes begin with the lines at 0.9 of the duration, 2.7 s, and are spread over the
        // next 0.2 s.
        EXPECT_LE(landing->time, -2.7);
        EXPECT_GE(landing->time, -2.9);
        EXPECT_EQ(landing->blueStyle, 1);
    }
    EXPECT_EQ(distances.count(10), 8u);
    EXPECT_EQ(distances.count(20), 8u);
    EXPECT_EQ(bearings.size(), 16u) << "sixteen directions";
    EXPECT_EQ(Listed<CLightningVolt>().size(), 48u) << "three bolts a strike";
    for (const char* sound : {"ef075", "ef104", "ef077"})
        EXPECT_TRUE(g_soundThrottle.contains(sound));
}

TEST_F(GalaxyBallTest, TheTwoNumbersDifferInVariantAndDuration) {
    struct Case {
        std::int32_t id;
        std::uint8_t variant;
        double duration;
    };
    for (const Case& c : {Case{424, 1, 3.0}, Case{665, 0, 2.0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // The call returns null although a ball has been started, so the ball has to be fetched
        // from the list.
        EXPECT_EQ(StartEffect(c.id, kAt, 1.5f), nullptr);
        const std::vector<CGalaxyBall*> balls = Listed<CGalaxyBall>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0]->variant, c.variant);
        EXPECT_EQ(balls[0]->duration, c.duration);
        // The radius is five times the scale: 1.5 gives 7.5, as 2 gives 10 above.
        EXPECT_EQ(balls[0]->radius, 7.5f);
        for (const CThunderBall* landing : Listed<CThunderBall>())
            EXPECT_EQ(landing->blueStyle, c.variant);
    }
}

}  // namespace
