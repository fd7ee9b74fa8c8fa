// The thunder grid's cells, bolts, rings and balls by radius, shape, colour
// and size, and the thunder-and-rock grid's layout, delays and swirls.
#include "effect/thunder_shots/thunder_grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_storm.h"
#include "effect/ice_wind_stone/crush.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"
#include "vlib/path_table.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

// The three coordinates differ and none is zero, so a swapped axis or a forgotten offset shows up
// in the positions.
constexpr float kAt[3] = {20, 1, -40};

// The spawn functions create all their effects during the call, the delayed ones included, so most
// checks read the effect list straight after it without running a frame. The fixed seed makes the
// random parts repeat.
class ThunderGridsTest : public effect_testing::PinnedEffectTest {
protected:
    ThunderGridsTest() : PinnedEffectTest({0xfeedu, 0xbeefu, 0xcafeu, 0xf00du}) {}
    // The struck cells, as (x, z) offsets from kAt in cell units.
    static std::set<std::pair<int, int>> BallCells(float spacing) {
        // Dividing by the spacing turns a position back into cell numbers, and rounding takes out
        // the float error. For example, a ball at x = 25 with spacing 5 is in column 1. Balls in
        // the same cell give one entry, so the number of balls is checked apart from the set.
        std::set<std::pair<int, int>> cells;
        for (const CThunderBall* ball : Listed<CThunderBall>())
            cells.insert({int(std::lround((ball->position[0] - kAt[0]) / spacing)),
                          int(std::lround((ball->position[2] - kAt[2]) / spacing))});
        return cells;
    }
};

TEST_F(ThunderGridsTest, CellsBoltsAndRingAlphaFollowRadiusAndShape) {
    struct Case {
        std::int32_t n;
        std::uint8_t diamond;
        std::size_t cells, boltsPerCell;
        std::uint32_t ringAlpha;
    };
    // A square of radius n has (2n - 1) squared cells, so 2 gives 9 and 6 gives 121. A diamond has
    // 2n(n - 1) + 1, so 3 gives 13 and 6 gives 61. The radius is capped at 6, which is why 7 and
    // 1000 make no more cells than 6 does, and a radius of 0 or less makes none. The ring alpha
    // falls as the radius grows; where there are no cells, the 0 in the table is not compared with
    // anything.
    const Case cases[] = {
        {1, 0, 1, 2, 0xb4},   {1, 1, 1, 3, 0xb4},     {0, 0, 0, 2, 0},     {-3, 1, 0, 3, 0},
        {2, 0, 9, 2, 0x80},   {2, 1, 5, 3, 0x80},     {3, 1, 13, 3, 0x60}, {6, 0, 121, 2, 0x20},
        {7, 0, 121, 2, 0x20}, {1000, 1, 61, 3, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " diamond " << int(c.diamond));
        reset_effect_list_for_testing();
        SpawnThunderGrid(kAt, c.n, 1, /*blue=*/1, c.diamond, 0.5f, 5, 0, 0);
        const std::vector<CBillboard*> rings = Particles(5);
        // Each cell has one ring on layer 5. The count is asserted first, so the checks that
        // follow work on the right number of cells.
        ASSERT_EQ(rings.size(), c.cells);
        EXPECT_EQ(Listed<CThunderBall>().size(), c.cells);
        EXPECT_EQ(Listed<CLightningVolt>().size(), c.cells * c.boltsPerCell);
        // The alpha is the top byte of the packed colour, so the shift drops red, green and blue.
        for (const CBillboard* ring : rings) EXPECT_EQ(ring->param.colour >> 24, c.ringAlpha);
        if (c.n == 1) {
            EXPECT_EQ(BallCells(5), (std::set<std::pair<int, int>>{{0, 0}}));
        }
    }
    reset_effect_list_for_testing();
    // At radius 2 the diamond is the centre and its four direct neighbours; the corners such as
    // (1, 1) belong only to the square.
    SpawnThunderGrid(kAt, 2, 1, 1, /*diamond=*/1, 0.5f, 5, 0, 0);
    EXPECT_EQ(BallCells(5),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}));
}

TEST_F(ThunderGridsTest, BoltsFallFromFortyAboveWithHalfWidthFollowers) {
    SpawnThunderGrid(kAt, 1, 1.5f, 1, 1, 0.5f, 5, 0, 0.25);
    const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 3u);
    // The first bolt is 0.8 times the size of 1.5, which is 1.2, and the two that follow have half
    // of that.
    const float widths[3] = {1.2f, 0.6f, 0.6f};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(bolts[k]->width, widths[k]);
        EXPECT_FLOAT_EQ(bolts[k]->start[1], kAt[1] + 40);
        EXPECT_FLOAT_EQ(bolts[k]->through[1], kAt[1] + 20);
        EXPECT_FLOAT_EQ(bolts[k]->end[1], kAt[1]);
        EXPECT_EQ(bolts[k]->taperEnds, 1);
        // The delay of 0.25 s is stored as a negative start time. The bolts, the ball and the ring
        // of a cell must all carry it, or they would not appear together.
        EXPECT_DOUBLE_EQ(bolts[k]->time, -0.25);
        EXPECT_DOUBLE_EQ(bolts[k]->life, 1.0);
    }
    EXPECT_DOUBLE_EQ(Listed<CThunderBall>()[0]->time, -0.25);
    EXPECT_DOUBLE_EQ(Particles(5)[0]->time, -0.25);
}

TEST_F(ThunderGridsTest, ColourSizesAndTheCentreBallSwitch) {
    CPathTable::Init(L"");
    // The texture must be loadable before any bolt is made. Otherwise the orange bolts would have
    // a null texture too and could not be told from the blue ones.
    AddFile("bmp\\effect\\thunder_04.png", Png({0xFFFFFFFFu}, 1, 1));
    gpu::Ref<D3DTexture> orange;
    ASSERT_TRUE(GetEffectTexture(orange, "thunder_04"));
    struct Case {
        std::uint8_t blue, centreOnly;
        std::uint32_t ringRgb;
    };
    // The third case repeats the orange one with the centre switch on. Only the number of balls
    // may change: one in the centre instead of nine, with ring colour and sizes as before.
    for (const Case& c : {Case{1, 0, 0x6464c8}, Case{0, 0, 0xc86432}, Case{0, 1, 0xc86432}}) {
        SCOPED_TRACE(testing::Message() << int(c.blue) << int(c.centreOnly));
        reset_effect_list_for_testing();
        SpawnThunderGrid(kAt, 2, 1.6f, c.blue, 0, 0.5f, 5, c.centreOnly, 0);
        for (const CBillboard* ring : Particles(5)) {
            EXPECT_EQ(ring->param.colour & 0xffffffu, c.ringRgb);
            // Rings get 8 times the size and balls 4 times: a size of 1.6 gives 12.8 here and 6.4
            // below.
            EXPECT_FLOAT_EQ(ring->sizeChannel.argA[0], 12.8f);
        }
        for (const CLightningVolt* bolt : Listed<CLightningVolt>())
            EXPECT_EQ(bolt->texture.Get(), c.blue != 0 ? nullptr : orange.Get());
        const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
        ASSERT_EQ(balls.size(), c.centreOnly != 0 ? 1u : 9u);
        for (const CThunderBall* ball : balls) {
            EXPECT_FLOAT_EQ(ball->size, 6.4f);
            EXPECT_EQ(ball->blueStyle, c.blue);
        }
        if (c.centreOnly != 0) {
            EXPECT_EQ(BallCells(5), (std::set<std::pair<int, int>>{{0, 0}}));
        }
    }
}

TEST_F(ThunderGridsTest, ThunderAndRockGridLaysItsDiamondAndStrikesAtThreeTenths) {
    SpawnThunderCrushGrid(kAt);
    ASSERT_EQ(Listed<efEffect::CFireStorm>().size(), 1u);
    EXPECT_FLOAT_EQ(Listed<efEffect::CFireStorm>()[0]->size, 2);
    EXPECT_EQ(Listed<efEffect::CFireStorm>()[0]->blue, 0);
    EXPECT_EQ(Listed<efEffect::CGlaciation>().size(), 1u);

    std::set<std::pair<int, int>> thunder;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            if (std::abs(i) + std::abs(j) == 2) thunder.insert({i, j});
    EXPECT_EQ(BallCells(5), thunder);
    for (const CThunderBall* ball : Listed<CThunderBall>()) {
        EXPECT_DOUBLE_EQ(ball->time, -0.3);
        EXPECT_FLOAT_EQ(ball->size, 2.5f);
    }
    const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
    // Three bolts for each of the eight struck cells.
    EXPECT_EQ(bolts.size(), 24u);
    for (const CLightningVolt* bolt : bolts) EXPECT_DOUBLE_EQ(bolt->time, -0.3);

    std::set<std::pair<int, int>> rocks;
    for (const efEffect::CCrush* rock : Listed<efEffect::CCrush>()) {
        const int i = int(std::lround((rock->position[0] - kAt[0]) / 5));
        const int j = int(std::lround((rock->position[2] - kAt[2]) / 5));
        rocks.insert({i, j});
        // The centre rock is larger. It is 4 x 1.2 = 4.8 high and sunk by 1.2, the others are 3.2
        // high and sunk by 0.8, so each has a quarter of its height below the ground.
        const float k = (i == 0 && j == 0) ? 1.2f : 0.8f;
        EXPECT_FLOAT_EQ(rock->position[1], kAt[1] - k);
        EXPECT_FLOAT_EQ(rock->scale[1], 4 * k);
        EXPECT_DOUBLE_EQ(rock->time, -0.3);
        EXPECT_TRUE((i == 0 && j == 0) || std::abs(i) + std::abs(j) == 3);
    }
    // The centre and the twelve cells three steps away. The ring at two steps stays free of rocks
    // because the thunder strikes there.
    EXPECT_EQ(rocks.size(), 13u);

    const std::vector<CBillboard*> swirls = Particles(2);
    ASSERT_EQ(swirls.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        // The swirls start one after another, 0.2 s apart, so the last waits 1.4 s. Their life is
        // drawn at random from 1.6 up to but not including 2.0, so only the range is checked.
        EXPECT_NEAR(swirls[i]->time, -0.2 * double(i), 1e-12);
        EXPECT_GE(swirls[i]->life, 1.6);
        EXPECT_LT(swirls[i]->life, 2.0);
        EXPECT_FLOAT_EQ(swirls[i]->param.halfSize[0], 30);
    }

    // A multiset keeps duplicates, so a sound queued twice would fail the comparison; a plain set
    // would hide it.
    std::multiset<std::string> delayed;
    for (const CSoundEffect* sound : Listed<CSoundEffect>()) {
        EXPECT_DOUBLE_EQ(sound->time, -0.3);
        delayed.insert(sound->name);
    }
    EXPECT_EQ(delayed, (std::multiset<std::string>{"ef073", "ef153", "ef803", "ef806", "ef810",
                                                   "ef930", "ef931"}));
    // These two sounds have no delay. They start during the call itself and so are already in the
    // throttle, while the seven others wait as effects in the list.
    EXPECT_TRUE(g_soundThrottle.contains("ef077"));
    EXPECT_TRUE(g_soundThrottle.contains("ef121"));
}

}  // namespace
