// The dispatcher rows of the fire storm, the god power and the thunder
// grids: what each number builds, which one hands its storm back, and the
// grid sizes read from the request.
#include "effect/table/storm_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/fire/fire_storm.h"
#include "effect/ice_wind_stone/crush.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CFireStorm;
using efEffect::CGodPower;
using effect_testing::Listed;
using effect_testing::Particles;

// The request's value field holds raw 32-bit data, so a float has to go in by its bits; a plain
// conversion would turn 2.9 into the integer 2. The scale of 1.4 and the first angle of 0.5 come
// back in the expected sizes and directions below.
EffectRequest Request(std::int32_t id, float value = 0, float height = 0) {
    EffectRequest request;
    request.id = id;
    request.position = {3, 1, -8};
    request.scale = 1.4f;
    request.angles = {0.5f, 0, 0};
    request.value = std::bit_cast<std::uint32_t>(value);
    request.height = height;
    return request;
}

class StormRowsTest : public effect_testing::EffectDeviceTest {};

TEST_F(StormRowsTest, StormRowsBuildTheirStormAndOnly210HandsItBack) {
    struct Case {
        std::int32_t id;
        float size;
        // True when the call must return the storm itself; the other rows must return null
        // although their storm is in the list.
        bool handed;
        bool bomb, ice;
    };
    // The requests all carry scale 1.4, which equals none of these sizes, so a row that passed the
    // scale straight through would fail.
    const Case cases[] = {
        {47, 1.6f, false, true, false},   {569, 0.2f, false, false, false},
        {210, 0.2f, true, false, false},  {244, 0.2f, false, false, false},
        {375, 0.2f, false, false, false}, {88, 2.0f, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CEffect* handed = CreateEffectById(Request(c.id));
        const std::vector<CFireStorm*> storms = Listed<CFireStorm>();
        // An assert, because the lines below read storms[0].
        ASSERT_EQ(storms.size(), 1u);
        EXPECT_FLOAT_EQ(storms[0]->size, c.size);
        EXPECT_EQ(storms[0]->blue, 0);
        EXPECT_EQ(handed, c.handed ? storms[0] : nullptr);
        // Checked in both directions: the bomb must be there for 47 and absent for the rest, and
        // likewise the ice for 88.
        EXPECT_EQ(Listed<efEffect::CMolotov>().empty(), !c.bomb);
        EXPECT_EQ(Listed<efEffect::CGlaciation>().empty(), !c.ice);
    }
}

TEST_F(StormRowsTest, TheHandedStormKeptByItsHolderLeavesNothingBehind) {
    CEffect* held = CreateEffectById(Request(210));
    ASSERT_NE(held, nullptr);
    // Taken while the storm is new, since the pointer and serial together are what the alive check
    // is asked about later.
    const std::uint64_t serial = held->serial;
    // With this bit set the list lets the storm go without deleting it, so the delete below
    // belongs to the test.
    held->flags |= CEffect::kKept;
    UpdateAllEffects(0);
    // Bounds the wait: the storm must leave the list within 199 steps of 1/60 s, about 3.3 s. If
    // it stays, the last test of the counter still increments it, to 201, and the check below
    // fails.
    int frames = 0;
    while (effects_alive(held, serial) && frames++ < 200) UpdateAllEffects(1.0 / 60);
    EXPECT_LT(frames, 200);
    EXPECT_EQ(live_effect_serial(held), serial) << "kept: left the list, not deleted";
    delete held;
    // Another 4 s of updates after the delete, so that whatever the storm left in the list runs on
    // without it.
    for (int i = 0; i < 120; ++i) UpdateAllEffects(1.0 / 30);
}

TEST_F(StormRowsTest, GodPowerRowsTakeTheirDirectionAndTubeCount) {
    struct Case {
        std::int32_t id;
        std::array<float, 3> direction;
        double duration;
        bool glow;
    };
    // Equals the request's first angle. It turns into the horizontal direction (sin 0.5, 0, cos
    // 0.5), about (0.479, 0, 0.878); row 67 disregards it and points straight up.
    const float e = 0.5f;
    const Case cases[] = {
        {67, {0, 1, 0}, 0.9, true},
        {193, {std::sin(e), 0, std::cos(e)}, 0.3, false},
        {577, {std::sin(e), 0, std::cos(e)}, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(CreateEffectById(Request(c.id)), nullptr);
        const std::vector<CGodPower*> made = Listed<CGodPower>();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_DOUBLE_EQ(made[0]->duration, c.duration);
        EXPECT_FLOAT_EQ(made[0]->size, 1.4f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(made[0]->direction[k], c.direction[k], 1e-6);
        std::size_t glows = 0;
        for (CBillboard* b : Particles(5)) {
            // The pass can hold other billboards too; those that are a CPrimitive count as the
            // glow.
            if (dynamic_cast<CPrimitive*>(b) == nullptr) continue;
            ++glows;
            EXPECT_EQ(b->param.colour, 0xff6464c8u);
            // The half size follows the request's scale: 0.6 x 1.4 = 0.84.
            EXPECT_FLOAT_EQ(b->param.halfSize[0], 0.6f * 1.4f);
        }
        // The count is needed besides the checks in the loop, which would pass unrun if row 67
        // made no glow.
        EXPECT_EQ(glows, c.glow ? 1u : 0u);
    }
}

TEST_F(StormRowsTest, GridRowsStrikeTheirCellsWithTheirSounds) {
    struct Case {
        std::int32_t id;
        float value, height;
        std::size_t cells;
        float ballSize;
        std::set<std::string> sounds;
    };
    // The counts show the shapes: at value 2.9, height 0 gives 9 cells, a full 3 by 3, and height
    // 1 gives 5, a diamond. Value 7 gives 121, or 11 by 11, and 1000 gives 61, the diamond of the
    // same reach (1 + 2 x 5 x 6), so large values are capped. A negative value or NaN strikes no
    // cell, yet the sounds still play.
    const Case cases[] = {
        {412, 0, 0, 5, 6.4f, {"ef153", "ef931"}},
        {413, 0, 0, 25, 6.4f, {"ef153", "ef931", "ef930b", "ef803"}},
        {51, 0, 0, 13, 6.4f, {"ef153", "ef931", "ef930b"}},
        {52, 2.9f, 0, 9, 4.9f, {"ef153", "ef931", "ef930b"}},
        {52, 2.9f, 1, 5, 4.9f, {"ef153", "ef931", "ef930b"}},
        {52, 7, 0, 121, 4.9f, {"ef153", "ef931", "ef930b"}},
        {52, -2, 1, 0, 0, {"ef153", "ef931", "ef930b"}},
        {52, NAN, 1, 0, 0, {"ef153", "ef931", "ef930b"}},
        {53, 0, 0, 13, 10, {"ef153", "ef931", "ef930", "ef803"}},
        {54, 1000, 1, 61, 4.9f, {"ef153", "ef931", "ef930", "ef803"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " value " << c.value);
        reset_effect_list_for_testing();
        // The names are compared as an exact set below, so the map has to start empty for each
        // case.
        g_soundThrottle.clear();
        EXPECT_EQ(CreateEffectById(Request(c.id, c.value, c.height)), nullptr);
        const std::vector<CThunderBall*> balls = Listed<CThunderBall>();
        // Not an assert, as zero balls is a valid result here; the loop below then has nothing to
        // check and the case's ball size goes unused.
        EXPECT_EQ(balls.size(), c.cells);
        for (const CThunderBall* ball : balls) {
            EXPECT_FLOAT_EQ(ball->size, c.ballSize);
            EXPECT_EQ(ball->blueStyle, 1);
        }
        // A sound that plays leaves its name in the throttle map, which lets the test see it
        // without any audio. The order of playing does not matter.
        std::set<std::string> played;
        for (const auto& [name, left] : g_soundThrottle) played.insert(name);
        EXPECT_EQ(played, c.sounds);
    }
}

}  // namespace
