// The ball burst: its column, two rings and eight balls with the start time
// and depth test handed to all, the red switch, and the grids of bursts on
// the diamond of cells.
#include "effect/hits/ball_bursts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "effect/engine/effect_resources.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::Particles;

// Hands a fixed seed to the base fixture. The range checks below then judge the same draws in
// every run, and a failure can be repeated.
class BallBurstTest : public effect_testing::PinnedEffectTest {
protected:
    BallBurstTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 5, 1, 15})) {}
};

// Tells the rings, which are CPrimitive objects, from the column and the balls, which are not.
bool IsPrimitive(const CBillboard* b) {
    return dynamic_cast<const CPrimitive*>(b) != nullptr;
}

// The flash columns of layer 5: the only particles standing on their foot.
std::vector<CBillboard*> Columns() {
    // Keeps the order of Particles(5). The grid and ring tests read that order as the order in
    // which the bursts were spawned.
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->anchor[1] == 1.0f) out.push_back(b);
    return out;
}

const float kAt[3] = {2, 1, -3};

TEST_F(BallBurstTest, AColumnTwoRingsAndEightBallsAllStartTogether) {
    // Size 2, height 9, life 0.5, starting 0.3 s late, depth-tested.
    SpawnBallBurst(kAt, /*depthTest=*/1, 2, 9, /*red=*/0, 0.5, -0.3);
    const std::vector<CBillboard*> made = Particles(5);
    // One column, two rings and eight balls. It is an ASSERT because the fixed indices below would
    // otherwise run past the end.
    ASSERT_EQ(made.size(), 11u);
    for (const CBillboard* b : made) {
        // A start delay is a negative age: at -0.3 the particle has 0.3 s to wait before its life
        // begins at 0.
        EXPECT_DOUBLE_EQ(b->time, -0.3);
        EXPECT_EQ(b->zEnable, 1);
        EXPECT_FLOAT_EQ(b->position[0], 2);
        EXPECT_FLOAT_EQ(b->position[1], 1);
        EXPECT_FLOAT_EQ(b->position[2], -3);
    }

    // The list order is part of what is tested: column at 0, first ring at 1, balls at 2 to 9,
    // second ring at 10.
    const CBillboard& column = *made[0];
    EXPECT_FALSE(IsPrimitive(&column));
    // Twice the burst's size of 2. The column begins with no height, and the 9 in its size channel
    // is the height asked for.
    EXPECT_FLOAT_EQ(column.halfSize[0], 4);
    EXPECT_FLOAT_EQ(column.halfSize[1], 0);
    EXPECT_FLOAT_EQ(column.anchor[1], 1);
    EXPECT_EQ(column.colour, 0x64c86432u);
    EXPECT_DOUBLE_EQ(column.life, 0.5);
    EXPECT_FLOAT_EQ(column.sizeChannel.argA[0], 0);
    EXPECT_FLOAT_EQ(column.sizeChannel.argA[1], 9);

    struct Ring {
        const CBillboard* ring;
        double life;
        float size;
        std::uint32_t colour;
    };
    // Both rings outlast the column's 0.5 s, the first by 0.1 s and the second by 0.05 s.
    for (const Ring& r :
         {Ring{made[1], 0.6, 3.4f, 0xffc89664}, Ring{made[10], 0.55, 2.4f, 0x64c89664}}) {
        EXPECT_TRUE(IsPrimitive(r.ring));
        EXPECT_NEAR(r.ring->life, r.life, 1e-12);
        EXPECT_FLOAT_EQ(r.ring->sizeChannel.argA[0], r.size);
        EXPECT_EQ(r.ring->colour, r.colour);
    }

    for (std::size_t i = 2; i < 10; ++i) {
        SCOPED_TRACE(i);
        const CBillboard& ball = *made[i];
        EXPECT_FALSE(IsPrimitive(&ball));
        // A share of 0.1 to 0.5 times the size of 2. The upper bound is open, as in the formula of
        // the draw order test below.
        EXPECT_GE(ball.halfSize[0], 0.2f);
        EXPECT_LT(ball.halfSize[0], 1.0f);
        EXPECT_EQ(ball.halfSize[0], ball.halfSize[1]);
        EXPECT_GE(ball.life, 0.8);
        EXPECT_LT(ball.life, 1.2);
        EXPECT_EQ(ball.colour & 0xFFFFFFu, 0xc86432u);
        // The alpha is 140 plus a remainder of 115, hence 140 to 254 with both ends possible.
        EXPECT_GE(ball.colour >> 24, 140u);
        EXPECT_LE(ball.colour >> 24, 254u);
        // Thrown up by (20 .. 40) x 9 / 18 plus at most 5, out by at most
        // 5 x 2 x 9 / 18, under a pull of 10.
        const auto& v = ball.positionChannel.argA;
        // The lowest case is the weakest lift, 20 x 9 / 18 = 10, less a full speed of 5 aimed
        // straight down. The highest is 20 + 5.
        EXPECT_GE(v[1], 5.0f);
        EXPECT_LE(v[1], 25.0f);
        EXPECT_LE(std::hypot(v[0], v[2]), 5.0f);
        EXPECT_FLOAT_EQ(ball.positionChannel.argB[1], -10);
    }
}

TEST_F(BallBurstTest, TheRedSwitchChangesOnlyTheColours) {
    // A copy, not a reference, because the first burst moves the global state on. Putting it back
    // before the second burst gives both the same draws, so any difference left comes from the red
    // switch.
    const vessik::core::xorshift128_t start = vessik::core::global_random_state();
    SpawnBallBurst(kAt, 0, 1.5f, 6, /*red=*/0, 0.3, 0);
    const std::vector<CBillboard*> orange = Particles(5);
    vessik::core::global_random_state() = start;
    SpawnBallBurst(kAt, 0, 1.5f, 6, /*red=*/1, 0.3, 0);
    const std::vector<CBillboard*> all = Particles(5);
    ASSERT_EQ(all.size(), 2 * orange.size());
    // The first burst is still listed, so the second one's particles follow it and the list splits
    // in the middle.
    const std::vector<CBillboard*> red(all.begin() + std::ptrdiff_t(orange.size()), all.end());

    const std::pair<std::uint32_t, std::uint32_t> fixed[] = {
        {0x64c86432, 0x64c83232}, {0xffc89664, 0xffc85032}, {0x64c89664, 0x64c85032}};
    for (std::size_t i = 0; i < orange.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& o = *orange[i];
        const CBillboard& r = *red[i];
        if (i == 0 || i == 1 || i + 1 == orange.size()) {
            // Picks the column, the first ring and the last ring, in the order of the table above.
            const auto& pair = fixed[i == 0 ? 0 : i == 1 ? 1 : 2];
            EXPECT_EQ(o.colour, pair.first);
            EXPECT_EQ(r.colour, pair.second);
        } else {
            EXPECT_EQ(o.colour, (o.colour & 0xFF000000u) | 0xc86432u);
            // The alpha is taken from the orange ball, since it is random: an orange 0x8cc86432
            // needs a red 0x8cc83232.
            EXPECT_EQ(r.colour, (o.colour & 0xFF000000u) | 0xc83232u) << "same random alpha";
        }
        EXPECT_EQ(o.halfSize, r.halfSize);
        EXPECT_EQ(o.anchor, r.anchor);
        EXPECT_EQ(o.life, r.life);
        EXPECT_EQ(o.time, r.time);
        EXPECT_EQ(o.zEnable, r.zEnable);
        EXPECT_EQ(o.positionChannel.argA, r.positionChannel.argA);
        EXPECT_EQ(o.sizeChannel.argA, r.sizeChannel.argA);
    }
}

// Saved battles replay effects from the engine's state: each ball takes
// its size, alpha, life, two angles, speed, spread and lift in that order.
TEST_F(BallBurstTest, EachBallDrawsInTheOrderItNamesItsValues) {
    using namespace vessik::core;
    const xorshift128_t start = global_random_state();
    SpawnBallBurst(kAt, 0, 2, 9, 0, 0.5, 0);
    const std::vector<CBillboard*> made = Particles(5);
    ASSERT_EQ(made.size(), 11u);
    // Rewinds to the state before the burst, so the lines below repeat its draws. This works only
    // while the column and first ring draw nothing ahead of the balls.
    global_random_state() = start;
    const auto r = [] { return random_uniform_float(kUnitFloatRange); };
    // The second ball proves the count as well as the order: if a ball took more or fewer than
    // eight draws, its values would all be shifted.
    for (std::size_t i = 2; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Every draw from here to the lift has a statement of its own. Joining two in one
        // expression would leave their order to the compiler, and the order is what is being
        // tested.
        const float size = (0.1f + 0.4f * r()) * 2;
        const std::uint32_t alpha = 140 + random_u32() % 115;
        const double life = 0.8 + 0.3999999999999999 * RandomUnit();
        const float azimuth = 6.2831853f * r();
        const float elevation = 6.2831853f * r();
        float d[3];
        DirectionFromAngles(azimuth, elevation, d);
        const float speed = 5 - 4 * r();
        // Worked from left to right this stays in floats. Written as (9 / 18) it would be an
        // integer division and give 0.
        const float spread = (1 + r()) * 9 / 18;
        const float lift = (20 + 20 * r()) * 9 / 18;
        const CBillboard& ball = *made[i];
        EXPECT_FLOAT_EQ(ball.halfSize[0], size);
        EXPECT_EQ(ball.colour >> 24, alpha);
        EXPECT_DOUBLE_EQ(ball.life, life);
        EXPECT_NEAR(ball.positionChannel.argA[0], speed * spread * d[0], 1e-4f);
        // The spread widens the sideways parts alone; the upward part takes the plain speed on top
        // of the lift.
        EXPECT_NEAR(ball.positionChannel.argA[1], lift + speed * d[1], 1e-4f);
        EXPECT_NEAR(ball.positionChannel.argA[2], speed * spread * d[2], 1e-4f);
    }
}

// Cell length 1 (size 10): the cell (i, j) at (5 j, 0, 5 i) around the
// origin, started -0.02 i - d.
TEST_F(BallBurstTest, AGridHasOneBurstPerCellOfItsDiamondRowByRow) {
    struct Case {
        std::int32_t n;
        std::size_t bursts;
    };
    // For n of 1 or more the diamond holds 2n(n - 1) + 1 cells: 1, 5, and 2 x 4 x 3 + 1 = 25. Zero
    // and negative sizes make nothing.
    const Case cases[] = {{-2, 0}, {0, 0}, {1, 1}, {2, 5}, {4, 25}};
    const float origin[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        reset_effect_list_for_testing();
        SpawnBallBurstGrid(origin, c.n, 10, 0.25);
        const std::vector<CBillboard*> columns = Columns();
        ASSERT_EQ(columns.size(), c.bursts);
        std::set<std::pair<int, int>> cells;
        // Below any row a case can have; the lowest here is -3.
        int lastRow = -100;
        for (const CBillboard* column : columns) {
            const int i = int(std::lround(column->position[2] / 5));
            const int j = int(std::lround(column->position[0] / 5));
            EXPECT_LE(std::abs(i) + std::abs(j), c.n - 1);
            EXPECT_GE(i, lastRow) << "rows from the lowest up";
            lastRow = i;
            // Fails on a repeated cell. Together with the count and the diamond's bound it means
            // that every cell is filled exactly once.
            EXPECT_TRUE(cells.insert({i, j}).second);
            // Low rows go first: with n = 4, row -3 waits 0.19 s and row 3 waits 0.31 s.
            EXPECT_NEAR(column->time, -0.02 * i - 0.25, 1e-12);
            EXPECT_EQ(column->zEnable, 0);
            EXPECT_FLOAT_EQ(column->halfSize[0], 8);          // 2 x 4 c
            EXPECT_FLOAT_EQ(column->sizeChannel.argA[1], 8);  // 8 c
        }
    }
}

// The eight cells round the point, from +x through -z, twice round, each
// burst 0.02 s after the one before; red bursts with the red switch.
TEST_F(BallBurstTest, TheRingRotateHitCirclesTheNeighbourCellsTwice) {
    // Offsets in x and z, in the order the hit visits them.
    const float neighbours[8][2] = {{5, 0},  {5, -5}, {0, -5}, {-5, -5},
                                    {-5, 0}, {-5, 5}, {0, 5},  {5, 5}};
    for (const bool red : {false, true}) {
        SCOPED_TRACE(red);
        reset_effect_list_for_testing();
        SpawnRingRotateHit(kAt, red);
        const std::vector<CBillboard*> columns = Columns();
        ASSERT_EQ(columns.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(columns[i]->position[0], kAt[0] + neighbours[i % 8][0]);
            EXPECT_FLOAT_EQ(columns[i]->position[2], kAt[2] + neighbours[i % 8][1]);
            // The delay keeps growing through the second lap: burst 8 stands where burst 0 stood
            // but waits 0.16 s, and the last waits 0.3 s.
            EXPECT_NEAR(columns[i]->time, -0.02 * double(i), 1e-12);
            EXPECT_FLOAT_EQ(columns[i]->halfSize[0], 6);  // 2 x 3
            EXPECT_EQ(columns[i]->zEnable, 0);
            EXPECT_EQ(columns[i]->colour, red ? 0x64c83232u : 0x64c86432u);
        }
    }
}

}  // namespace
