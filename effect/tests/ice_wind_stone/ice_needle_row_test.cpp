// The ice needle row: when needles come and the row ends, what a long
// update makes, where each needle stands, the pictures it holds, and how
// the dispatcher sizes the row.
#include "effect/ice_wind_stone/ice_needle_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "vlib/path_table.h"

namespace {

using efEffect::CIceNeedle2;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kAlongZ[3] = {0, 0, 1};

// The seed pins the random draws. Tests here drive the row in two ways: UpdateAllEffects runs the
// whole list, while Advance moves the row by itself.
class IceNeedleRowTest : public effect_testing::PinnedEffectTest {
protected:
    IceNeedleRowTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({9, 4, 6, 2})) {}
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    // Advances the row alone, leaving what it made as made.
    static bool Advance(CIceNeedle2& row, double dt) {
        // The time must be raised before Update, which works from the row's new time. The result
        // is true while the row lives on and false once it has ended. Since the list is not run,
        // crystals and rings keep the times they were given when made.
        row.time += dt;
        return row.Update(dt);
    }
    // The needles' rings: circle quads on layer 5 in the rings' white.
    static std::vector<CBillboard*> Rings() {
        // Colour separates the rings from the glows, which share layer 5. List order is kept, and
        // the ring time comparisons rely on it.
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5))
            if (b->param.colour == 0x3cffffffu) out.push_back(b);
        return out;
    }
};

TEST_F(IceNeedleRowTest, OneNeedleComesPastFiveHundredthsAndTheRowShattersAtHalfASecond) {
    // Frames of 1/32 s: 0.05 s is crossed in the second, 0.5 s reached in
    // the sixteenth. A count of 0 makes one needle too.
    for (const std::uint32_t count : {1u, 0u}) {
        SCOPED_TRACE(count);
        reset_effect_list_for_testing();
        // The list may destroy the row when it ends, so this pointer is read only while the row is
        // still running. After the last update the test asks the list instead.
        auto* row = new CIceNeedle2(kAt, kAlongZ, count, 3.5f);
        EXPECT_EQ(row->count, 1u);
        UpdateAllEffects(0);
        EXPECT_EQ(row->made, 0u) << "none in the first update";
        UpdateAllEffects(1.0 / 32);
        EXPECT_EQ(row->made, 0u);
        UpdateAllEffects(1.0 / 32);
        EXPECT_EQ(row->made, 1u);
        EXPECT_EQ(Listed<CEffectModel>().size(), 2u) << "two crystals";
        EXPECT_TRUE(Played("ef051"));
        // Thirteen more frames bring the time to 15/32 = 0.46875 s. Since 1/32 is exact in binary,
        // the sixteenth frame lands on exactly 0.5 s with no rounding.
        for (int frame = 3; frame < 16; ++frame) UpdateAllEffects(1.0 / 32);
        EXPECT_EQ(Listed<CIceNeedle2>().size(), 1u);
        EXPECT_EQ(row->made, 1u);
        EXPECT_FALSE(Played("ef095")) << "no shatter before the crystals' life";
        // Forgets what was played earlier, so the two names checked below must come from the final
        // update.
        g_soundThrottle.clear();
        UpdateAllEffects(1.0 / 32);
        EXPECT_TRUE(Listed<CIceNeedle2>().empty()) << "ended at 0.5 s";
        EXPECT_TRUE(Played("ef095"));
        EXPECT_TRUE(Played("ef376"));
    }
}

TEST_F(IceNeedleRowTest, ALongUpdateMakesANeedlePerIntervalCrossedAgedAndWithLaterRings) {
    auto* row = new CIceNeedle2(kAt, kAlongZ, 5, 2);
    // The row makes nothing in its first update, so that one is spent with a step of 0.
    Advance(*row, 0);
    ASSERT_TRUE(Advance(*row, 0.17));  // crosses 0.05, 0.10 and 0.15
    EXPECT_EQ(row->made, 3u);
    const std::vector<CEffectModel*> crystals = Listed<CEffectModel>();
    ASSERT_EQ(crystals.size(), 6u);
    // Ages count from the row's start in steps of 0.05 s: the pairs stand at 0.17, 0.12 and 0.07
    // s. Needle g therefore reaches its 0.5 s life at row time 0.05 x g + 0.5, which is what fixes
    // the row's end.
    for (std::size_t g = 0; g < 3; ++g)
        for (std::size_t j = 0; j < 2; ++j)
            EXPECT_NEAR(crystals[2 * g + j]->time, 0.17 - 0.05 * double(g), 1e-12) << g;
    std::vector<double> ringTimes;
    for (CBillboard* ring : Rings()) ringTimes.push_back(ring->time);
    // Each needle has two rings, and negative time is a delay: 0.08 s more for every further
    // interval crossed within the same update.
    EXPECT_EQ(ringTimes, (std::vector<double>{0, 0, -0.08, -0.08, -0.16, -0.16}));

    ASSERT_TRUE(Advance(*row, 0.04));  // crosses 0.20
    EXPECT_EQ(row->made, 4u);
    // The delay counts the ticks of one update, not the needles: the fourth
    // needle, alone in its update, rings at once.
    ringTimes.clear();
    for (CBillboard* ring : Rings()) ringTimes.push_back(ring->time);
    EXPECT_EQ(ringTimes, (std::vector<double>{0, 0, -0.08, -0.08, -0.16, -0.16, 0, 0}));
    // At 0.41 s the row has crossed 0.25, 0.30, 0.35 and 0.40, but the count of 5 stops it after
    // one needle.
    Advance(*row, 0.2);  // four more intervals, one needle left to make
    EXPECT_EQ(row->made, 5u) << "never more than the count";
    EXPECT_EQ(Listed<CEffectModel>().size(), 10u);
    // Ends when the last needle's crystals have lived: 4 x 0.05 + 0.5 s.
    EXPECT_TRUE(Advance(*row, 0.6999 - row->time));
    // The end lies at 0.7 s: 0.6999 s is still alive and 0.7001 s is past it.
    EXPECT_FALSE(Advance(*row, 0.0002));
}

TEST_F(IceNeedleRowTest, NeedleGStandsOneAndAHalfSizesPerStepAlongTheRow) {
    // A unit vector with two nonzero parts, so a step of 1.5 x 2 = 3 units shows on both axes.
    // Needle 2 stands 6 units along, at x = 1 + 3.6 = 4.6 and z = 10 + 4.8 = 14.8.
    const float direction[3] = {0.6f, 0, 0.8f};
    const float size = 2;
    auto* row = new CIceNeedle2(kAt, direction, 3, size);
    Advance(*row, 0);
    Advance(*row, 0.16);
    const std::vector<CEffectModel*> crystals = Listed<CEffectModel>();
    ASSERT_EQ(crystals.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const float g = float(n / 2);
        const CEffectModel& crystal = *crystals[n];
        EXPECT_NEAR(crystal.param.position[0], kAt[0] + 0.6f * 3 * g, 1e-5);
        EXPECT_NEAR(crystal.param.position[1], kAt[1] + 0.3f, 1e-5);
        EXPECT_NEAR(crystal.param.position[2], kAt[2] + 0.8f * 3 * g, 1e-5);
        // The crystal starts with no height, and its scale channel carries the full 3 x 2 = 6.
        EXPECT_EQ(crystal.param.scale, (std::array<float, 3>{size, 0, size}));
        EXPECT_EQ(crystal.scaleChannel.argA[1], 3 * size) << "three widths tall";
        EXPECT_EQ(crystal.onLifeEndValue, 4u);
        EXPECT_EQ(crystal.lieAcrossAxis, 1);
        // The life is the same for every needle, because a late start is expressed in the
        // crystal's time and not in its life.
        EXPECT_DOUBLE_EQ(crystal.life, 0.5);
    }
    // Two glows per needle, each at its needle's foot.
    std::size_t glows = 0;
    for (CBillboard* b : Particles(5))
        if (b->param.colour == 0xa0643296u || b->param.colour == 0xa06464c8u) {
            ++glows;
            EXPECT_FLOAT_EQ(b->param.halfSize[0], 1.4f * size);
        }
    EXPECT_EQ(glows, 6u);
    EXPECT_EQ(Particles(2).size(), 3 * 4u) << "two pairs of swirls per needle";
}

TEST_F(IceNeedleRowTest, TheRowHoldsThePicturesThatLoadWhileItLives) {
    CPathTable::Init(L"");
    AddFile("bmp\\effect\\ice_00.png", Png({0xFFFFFFFFu}, 1, 1));
    AddFile("bmp\\effect\\wind_00.png", Png({0xFFFFFFFFu}, 1, 1));
    gpu::Ref<D3DTexture> ice;
    ASSERT_TRUE(GetEffectTexture(ice, "ice_00"));
    // This count includes the local reference, which also keeps the texture valid for the last
    // check after the row is gone. The row is never updated here, so no needle exists and the one
    // extra reference is the row's own.
    const std::int32_t before = ice->references;
    auto* row = new CIceNeedle2(kAt, kAlongZ, 1, 3.5f);
    EXPECT_EQ(row->resources.textures.size(), 2u) << "\"cross_00\" does not load";
    EXPECT_EQ(ice->references, before + 1);
    delete row;
    EXPECT_EQ(ice->references, before);
}

TEST_F(IceNeedleRowTest, TheDispatcherMakesANeedlePerFiveOfScaleAlongTheBearing) {
    struct Case {
        float scale;
        float yaw;
        std::uint32_t count;
        float size;
        std::array<float, 3> direction;
    };
    const float half = 1.5707964f;
    // The count is scale / 5 rounded down, at least 1: 9.9 gives 1, 27 gives 5 and -10 gives 1.
    // The size follows the count as 3 + 0.5 x count, so 27 gives 5.5. Yaw 0 points along +z and a
    // quarter turn along +x.
    const Case cases[] = {
        {0, 0, 1, 3.5f, {0, 0, 1}},  {4, 0, 1, 3.5f, {0, 0, 1}},  {9.9f, 0, 1, 3.5f, {0, 0, 1}},
        {10, half, 2, 4, {1, 0, 0}}, {27, 0, 5, 5.5f, {0, 0, 1}}, {-10, 0, 1, 3.5f, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        reset_effect_list_for_testing();
        EffectRequest request;
        request.id = 190;
        std::copy_n(kAt, 3, request.position.begin());
        request.scale = c.scale;
        request.angles[0] = c.yaw;
        // The dispatcher returns null for this id even though it makes a row, so the row has to be
        // looked up in the list.
        EXPECT_EQ(CreateEffectById(request), nullptr);
        const std::vector<CIceNeedle2*> rows = Listed<CIceNeedle2>();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->count, c.count);
        EXPECT_FLOAT_EQ(rows[0]->size, c.size);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rows[0]->direction[i], c.direction[i], 1e-6);
        EXPECT_EQ(rows[0]->position, (std::array<float, 3>{kAt[0], kAt[1], kAt[2]}));
    }
}

}  // namespace
