// The area thunder: one strike per 0.01 s on the free cells of its 6 x 6
// field, a ring on every other strike, its end after the last free cell,
// and its fall-back point once the cell draws run out.
#include "effect/thunder_shots/thunder_strikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CThunder;
using effect_testing::Listed;
using effect_testing::Particles;

// Small whole numbers, so adding a cell offset of 3, 9 or 15 is exact in a float and the offsets
// can be compared without a tolerance.
constexpr float kAt[3] = {100, 7, -50};
// A hair over 0.01 s, so each update crosses exactly one hundredth despite
// rounding in the summed time.
constexpr double kOneTick = 0.010001;

// The tests step one thunder by hand and look at what each step adds to the list. Its strike count
// starts at 1, because the centre cell counts as taken from the beginning. The fixed seed makes
// the order of the drawn cells repeat.
class ThunderStrikesTest : public effect_testing::PinnedEffectTest {
protected:
    ThunderStrikesTest() : PinnedEffectTest({0x1234567u, 0x89abcdefu, 0x2468aceu, 0x13579bdu}) {}
    // Drives the thunder alone, so the balls and bolts it makes stay as made.
    static bool Advance(CThunder* thunder, double dt) {
        // The clock moves before Update runs, because Update works out the hundredths crossed from
        // the new time and the step.
        thunder->time += dt;
        return thunder->Update(dt);
    }
};

TEST_F(ThunderStrikesTest, StrikesEveryFreeCellOnceOnTheLatticeThenEnds) {
    auto* thunder = new CThunder(kAt, 1, 1, 40);
    ASSERT_TRUE(Advance(thunder, 0));
    EXPECT_TRUE(Listed<CThunderBall>().empty()) << "the first update has no tick";
    std::size_t rings = 0;
    bool running = true;
    int updates = 0;
    while (running && updates < 100) {
        const std::int32_t before = thunder->strikeCount;
        running = Advance(thunder, kOneTick);
        ++updates;
        ASSERT_EQ(thunder->strikeCount, before + 1);
        const std::size_t nowRings = Particles(5).size();
        // The count read here already includes the strike just made. It runs from 2 to 36, and the
        // odd values from 3 to 35 give the 17 rings expected below.
        EXPECT_EQ(nowRings - rings, thunder->strikeCount % 2 == 1 ? 1u : 0u)
            << "strike count " << thunder->strikeCount;
        rings = nowRings;
    }
    EXPECT_FALSE(running);
    // Of the 36 cells the centre one is taken, which leaves 35 strikes at one per update. The
    // update that makes the last strike is also the one that returns false.
    EXPECT_EQ(updates, 35);
    EXPECT_EQ(rings, 17u);
    // Update returned false outside the list's own update, so nothing else deletes the thunder
    // here.
    delete thunder;

    const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
    ASSERT_EQ(balls.size(), 35u);
    EXPECT_EQ(Listed<CLightningVolt>().size(), 3u * 35u);
    std::set<std::pair<float, float>> cells;
    for (const CThunderBall* ball : balls) {
        const float dx = ball->position[0] - kAt[0], dz = ball->position[2] - kAt[2];
        EXPECT_FLOAT_EQ(ball->position[1], kAt[1]);
        for (const float d : {dx, dz}) {
            const float odd = std::fabs(d);
            // The cell centres lie 6 apart, at 3, 9 and 15 on either side of the middle, which
            // makes six columns and six rows.
            EXPECT_TRUE(odd == 3 || odd == 9 || odd == 15) << d;
        }
        cells.insert({dx, dz});
    }
    EXPECT_EQ(cells.size(), 35u) << "each cell once";
    EXPECT_FALSE(cells.contains({3.0f, 3.0f})) << "the centre cell is never struck";
}

TEST_F(ThunderStrikesTest, AFrameStrikesOncePerHundredthCrossed) {
    struct Case {
        double dt;
        std::size_t strikes;
    };
    // Unlike an effect that acts once per frame, the thunder catches up: a frame of 0.05 s makes
    // all five strikes. 0.004 s does not reach the first hundredth, and 0.015 s passes one.
    for (const Case c : {Case{0.05, 5}, Case{0.004, 0}, Case{0.015, 1}}) {
        SCOPED_TRACE(c.dt);
        reset_effect_list_for_testing();
        auto* thunder = new CThunder(kAt, 1, 1, 40);
        Advance(thunder, 0);
        EXPECT_TRUE(Advance(thunder, c.dt));
        EXPECT_EQ(Listed<CThunderBall>().size(), c.strikes);
        // The count starts at 1 for the centre cell, so five strikes bring it to 6.
        EXPECT_EQ(thunder->strikeCount, std::int32_t(1 + c.strikes));
        delete thunder;
    }
}

TEST_F(ThunderStrikesTest, BoltsFallFromTheHeightWithTheirWidths) {
    auto* thunder = new CThunder(kAt, 2, 1, 40);
    Advance(thunder, 0);
    Advance(thunder, 0.01);
    const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 3u);
    // The first bolt is 1.2 times the size of 2, and the two others have half its width.
    const std::vector<float> widths = {2.4f, 1.2f, 1.2f};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(bolts[k]->width, widths[k]);
        EXPECT_FLOAT_EQ(bolts[k]->start[1], kAt[1] + 40);
        EXPECT_FLOAT_EQ(bolts[k]->end[1], kAt[1]);
        EXPECT_EQ(bolts[k]->taperEnds, 1);
        EXPECT_DOUBLE_EQ(bolts[k]->life, 1.0);
    }
    delete thunder;
}

TEST_F(ThunderStrikesTest, AFullFieldFallsBackToADiscWithoutCounting) {
    auto* thunder = new CThunder(kAt, 1, 1, 40);
    // With each cell taken, no random draw can find a free one. The number of draws must be
    // limited, or the update would never return.
    thunder->cells.fill(1);
    // Kept below 36, so the thunder does not count as finished, and even, so the strike makes no
    // ring. The count must stay at 20, because the fall-back strike takes no cell.
    thunder->strikeCount = 20;
    Advance(thunder, 0);
    EXPECT_TRUE(Advance(thunder, 0.01)) << "the draws stop at their bound";
    EXPECT_EQ(thunder->strikeCount, 20);
    const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    // The disc's radius of 18 is half the width of the field, six cells of 6 units, so the
    // fall-back point stays within the field's bounds.
    EXPECT_LE(std::hypot(balls[0]->position[0] - kAt[0], balls[0]->position[2] - kAt[2]), 18.0f);
    EXPECT_EQ(Particles(5).size(), 0u) << "no ring on an even count";
    delete thunder;
}

// No update runs here: the ball exists and its sound has started as soon as the call returns.
TEST_F(ThunderStrikesTest, SingleStrikeIsOneBlueBallWithItsSound) {
    SpawnEffect489(kAt, 3);
    const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_FLOAT_EQ(balls[0]->size, 10.0f);
    EXPECT_FLOAT_EQ(balls[0]->widthScale, 0.7f);
    EXPECT_EQ(balls[0]->blueStyle, 1);
    EXPECT_DOUBLE_EQ(balls[0]->life, 0.5);
    EXPECT_TRUE(g_soundThrottle.contains("ef153"));
}

}  // namespace
