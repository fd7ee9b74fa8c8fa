// The fire projectiles: where each path ends and how long it flies, the
// shot's ground flames, the spiralling fireball's loop, and their ends.
#include "effect/fire/fire_shots.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CFireBall;
using efEffect::CFireShoot;
using efEffect::CRotateFireBall;

// As the taker does: the time first, then the update.
bool Advance(CEffect& effect, double dt) {
    effect.time += dt;
    return effect.Update(dt);
}

EffectRequest Request(float value, float height, float facing) {
    EffectRequest request;
    request.position = {0, 5, 10};
    request.angles = {facing, 0, 0};
    request.scale = 2;
    request.value = std::bit_cast<std::uint32_t>(value);
    request.height = height;
    return request;
}

class FireShotsTest : public effect_testing::PinnedEffectTest {
protected:
    FireShotsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 8, 7, 6})) {}
};

// 20 units a second along the direction, stopping at the ground.
TEST_F(FireShotsTest, AFireballFliesAlongItsDirectionUntilItMeetsTheGround) {
    struct Case {
        float height, dx, dy;
        double duration;
        float landX;
    };
    const Case cases[] = {
        {10, 0, -1, 0.5, 0},        {10, 1, -1, 0.70710678, 10},
        {10, -3, -4, 0.625, -7.5f}, {0, 0, -1, 0, 0},  // on the ground: nothing to fall
        {10, 1, 0, 0, 0},                              // level: never lands
        {10, 1, 1, 0, 0},                              // rising
        {-2, 0, -1, 0, 0},                             // below the ground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.dx << " " << c.dy);
        const float at[3] = {3, c.height, 10};
        CFireBall ball(at, c.dx, 1, 0xc8c85032, c.dy, 0);
        EXPECT_NEAR(ball.duration, c.duration, 1e-5);
        EXPECT_FLOAT_EQ(ball.start[2], 9);
        if (c.duration == 0) {
            EXPECT_FALSE(Advance(ball, 0));
            continue;
        }
        EXPECT_TRUE(Advance(ball, 0));
        EXPECT_TRUE(Advance(ball, c.duration - 0.001));
        EXPECT_NEAR(ball.carrier->position[0], 3 + c.landX, 0.05);
        EXPECT_NEAR(ball.carrier->position[1], 0, 0.05);
        EXPECT_FALSE(Advance(ball, 0.002));
    }
}

TEST_F(FireShotsTest, AShotFliesItsSpeedTimesItsDurationOrLandsFromItsArc) {
    struct Case {
        float value, height, facing;
        bool arc;
        double duration;
        float endX, endY, midY;  // from the start; midY at half the flight
    };
    const Case cases[] = {
        {0, 0, 1, false, 1.0, 20, 0, 0},        // speed 20 and 1 s by default
        {10, 0.5f, -1, false, 0.5, -5, 0, 0},   // facing -1 shoots along -x
        {10, 15, 1, true, 1.5, 15, -5, 12.5f},  // lands from an arc 15 high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        std::unique_ptr<CFireShoot> shot(
            CreateFireShoot(Request(c.value, c.height, c.facing), 0xc8c85032, c.arc, false));
        EXPECT_NEAR(shot->duration, c.duration, 1e-9);
        EXPECT_NEAR(shot->end[0] - shot->start[0], c.endX, 1e-4);
        EXPECT_NEAR(shot->end[1] - shot->start[1], c.endY, 1e-4);
        EXPECT_TRUE(Advance(*shot, 0));
        EXPECT_TRUE(Advance(*shot, c.duration / 2));
        EXPECT_NEAR(shot->carrier->position[1] - shot->start[1], c.midY, 1e-3);
        EXPECT_TRUE(Advance(*shot, c.duration / 2 - 0.001));
        EXPECT_NEAR(shot->carrier->position[0] - shot->start[0], c.endX, 0.05);
        EXPECT_FALSE(Advance(*shot, 0.002));
    }
}

// The two rows of three flames start lighting 0.1 s before the landing.
TEST_F(FireShotsTest, AShotsGroundFlamesStartBeforeItLandsAndOutliveIt) {
    struct Case {
        float height;
        double firstLit;
    };
    for (const Case& c : {Case{0.05f, 0.1}, Case{1.0f, 1.0}}) {
        SCOPED_TRACE(c.height);
        std::unique_ptr<CFireShoot> shot(
            CreateFireShoot(Request(10, c.height, 1), 0xc8643296, false, true));
        ASSERT_EQ(shot->groundFlames.size(), 2u);
        EXPECT_NEAR(shot->groundFlames[0]->time, -std::max(0.0, c.height - 0.1), 1e-9);
        EXPECT_NEAR(shot->groundFlames[0]->position[0], shot->end[0], 1e-5);
        EXPECT_FLOAT_EQ(shot->groundFlames[0]->step, -shot->groundFlames[1]->step);
        Advance(*shot, 0);
        double t = 0;
        while (t + 0.01 < c.firstLit) {
            t += 0.01;
            Advance(*shot, 0.01);
        }
        EXPECT_EQ(shot->groundFlames[0]->lit, 0u);
        Advance(*shot, 0.01);
        EXPECT_EQ(shot->groundFlames[0]->lit, 1u);
        // Flames of three columns burn 1 s after they start.
        t += 0.01;
        while (Advance(*shot, 0.01)) t += 0.01;
        EXPECT_NEAR(t, c.firstLit - 0.1 + 1.0, 0.02);
        EXPECT_TRUE(shot->groundFlames.empty());
    }
}

TEST_F(FireShotsTest, ARotatingFireballLoopsOnceAroundItsPointWhileGoingOut) {
    const float at[3] = {1, 5, 10};
    const float s = 2;
    CRotateFireBall ball(at, 0.25f, s, 0);
    EXPECT_TRUE(Advance(ball, 0));
    struct Step {
        double dt;
        float dx, dy;
    };
    for (const Step& step : {Step{1.5, 0, -2.5f * s}, Step{1.499, 0, 5 * s}}) {
        EXPECT_TRUE(Advance(ball, step.dt));
        EXPECT_NEAR(ball.carrier->position[0] - at[0], step.dx, 0.05);
        EXPECT_NEAR(ball.carrier->position[1] - at[1], step.dy, 0.05);
        EXPECT_FLOAT_EQ(ball.carrier->position[2], at[2]);
    }
    EXPECT_FALSE(Advance(ball, 0.002));
}

}  // namespace
