// The frost bomb: its rings sliding in, the burst into blue columns and
// seven ice spikes with their delays, and a spike's build, closing sounds
// and life without its crystal.
#include "effect/ice_wind_stone/frost_bomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

using efEffect::CCrushIce;
using efEffect::CFrostBomb;
using efEffect::CFrostBombFire;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 3};
constexpr float kPi = 3.14159265f;
constexpr float kUp[3] = {0, 1, 0};

// The sound throttle is global and outlives a test, so it is emptied on both sides of the body.
// Without that, a name left by an earlier test would make Played answer true here. The pinned seed
// makes the random draws repeat from run to run.
class FrostBombTest : public effect_testing::PinnedEffectTest {
protected:
    FrostBombTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    // Reads the names the throttle holds at this moment, so a check belongs right after the update
    // expected to play the sound.
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
};

TEST_F(FrostBombTest, ThreeRingsSlideInFromTheSidesOntoTheTarget) {
    // The pointer is dropped because construction itself enters the bomb in the effect list. The
    // rings are read before any update, so the values below are their starting ones.
    new CFrostBomb(kAt, 10, 3.0);
    const std::vector<CBillboard*> rings = Particles(5);
    ASSERT_EQ(rings.size(), 3u);
    // Bearings of 60, -60 and 180 degrees, a third of a turn apart. Ring 0, for example, starts 60
    // units out at x = 1 + 60 x 0.5 = 31 and z = 3 + 60 x 0.866 = 54.96, then slides to x = 1, z =
    // 3.
    const float angles[3] = {kPi / 3, -kPi / 3, kPi};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CBillboard& ring = *rings[i];
        EXPECT_NEAR(ring.param.position[0], kAt[0] + 60 * std::cos(angles[i]), 1e-4);
        EXPECT_NEAR(ring.param.position[2], kAt[2] + 60 * std::sin(angles[i]), 1e-4);
        EXPECT_FLOAT_EQ(ring.param.position[1], 2.1f);
        EXPECT_FLOAT_EQ(ring.param.halfSize[0], 10);
        EXPECT_EQ(ring.param.colour, 0x8c141450);
        EXPECT_EQ(ring.life, 3.0);
        EXPECT_EQ(ring.positionChannel.tween, TweenVec3To);
        EXPECT_FLOAT_EQ(ring.positionChannel.argA[0], 1);
        EXPECT_FLOAT_EQ(ring.positionChannel.argA[1], 2.1f);
        EXPECT_FLOAT_EQ(ring.positionChannel.argA[2], 3);
        // A fifth of the 3 s life is 0.6 s, which is why the burst test looks for the pulse at
        // 0.61 s.
        EXPECT_FLOAT_EQ(ring.positionChannel.curve(0.2), 1) << "there by a fifth of the life";
        EXPECT_NEAR(ring.colourChannel.argA[2], 200 / 255.0f, 1e-6);
    }
}

// At 0.9 s of a 3 s bomb: 32 columns in alternating colours and seven
// spikes whose delays, leans and thicknesses follow the bomb's table.
TEST_F(FrostBombTest, TheBurstMakesThirtyTwoColumnsAndSevenDelayedSpikes) {
    new CFrostBomb(kAt, 10, 3.0);
    // An effect's first update runs at time 0, so this one is spent before the steps that count.
    UpdateAllEffects(0);
    UpdateAllEffects(0.61);
    EXPECT_EQ(Particles(5).size(), 4u) << "the rings and the pulse";
    EXPECT_TRUE(Listed<CFrostBombFire>().empty());
    // Brings the bomb to 0.88 s, still short of the burst. The next step takes it to 0.91 s.
    UpdateAllEffects(0.27);
    UpdateAllEffects(0.03);  // passes 0.9 s
    // The bomb leaves the list in the update that bursts, so the columns and spikes run on without
    // it.
    EXPECT_TRUE(Listed<CFrostBomb>().empty());
    for (const char* sound : {"ef063", "ef064", "ef077"}) EXPECT_TRUE(Played(sound)) << sound;

    const std::vector<CFrostBombFire*> columns = Listed<CFrostBombFire>();
    ASSERT_EQ(columns.size(), 32u);
    for (std::size_t n = 0; n < 32; ++n) {
        const CFrostBombFire& column = *columns[n];
        // Both columns of a step share a colour: 0 and 1 have the first, 2 and 3 the second. The
        // colour therefore follows n / 2, while the radius follows the parity of n.
        const std::size_t i = n / 2;  // outer then inner per step
        EXPECT_EQ(column.colour, i % 2 == 0 ? 0xc85032c8u : 0xc83232c8u) << n;
        const float radius = std::hypot(column.position[0] - kAt[0], column.position[2] - kAt[2]);
        EXPECT_NEAR(radius, n % 2 == 0 ? 10 : 5, 1e-4) << n;
        EXPECT_FLOAT_EQ(column.size, 1);
        EXPECT_GE(column.duration, 0.9);
        EXPECT_LT(column.duration, 2.1);
    }

    struct Spike {
        double delay;
        float angle;  // of v; NaN for the middle
        float thickness;
    };
    // The delays are fixed shares of the 3 s life: 0.30, 0.36, 0.42, 0.48, 0.54, 0.62 and 0.82.
    // The middle spike comes last and is the thickest.
    const Spike table[7] = {{0.9, kPi / 3, 4},      {1.08, kPi, 4}, {1.26, -kPi / 3, 4},
                            {1.44, 2 * kPi / 3, 4}, {1.62, 0, 4},   {1.86, -2 * kPi / 3, 4},
                            {2.46, NAN, 6}};
    const std::vector<CCrushIce*> spikes = Listed<CCrushIce>();
    ASSERT_EQ(spikes.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const CCrushIce& spike = *spikes[k];
        const Spike& row = table[k];
        // A delay is held as negative time that counts up to 0. Delay and duration add up to 3 s
        // in every row: the first spike waits 0.9 s and lives 2.1 s, the last waits 2.46 s and
        // lives 0.54 s.
        EXPECT_NEAR(spike.time, -row.delay, 1e-9);
        EXPECT_NEAR(spike.duration, 3.0 - row.delay, 1e-9) << "it ends with the others";
        EXPECT_FLOAT_EQ(spike.size, row.thickness);
        EXPECT_EQ(spike.last, k == 6 ? 1 : 0);
        float v[3] = {0, 0, 0};
        // NaN compares unequal even to itself, so isnan is needed here. For the middle spike v
        // stays zero, which gives a lean straight up and a start on the target itself.
        if (!std::isnan(row.angle)) {
            v[0] = std::cos(row.angle);
            v[2] = std::sin(row.angle);
        }
        // A spike starts 5 units from the target on the side opposite v and leans further that
        // way. For angle 0, v is (1, 0, 0), the start is (-4, 2, 3) and the direction is (-1, 2,
        // 0) / 2.236 = (-0.447, 0.894, 0).
        const float lean[3] = {-v[0], 2, -v[2]};
        const float norm = std::sqrt(lean[0] * lean[0] + 4 + lean[2] * lean[2]);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(spike.direction[c], lean[c] / norm, 1e-5);
            EXPECT_NEAR(spike.start[c], kAt[c] - 5 * v[c], 1e-4);
        }
    }
}

// A spike delayed 0.1 s: the delay ends in one update (time 0, step 0),
// the next builds it and plays its two opening sounds.
TEST_F(FrostBombTest, ASpikeBuildsInItsSecondUpdateAfterItsDelay) {
    auto* spike = new CCrushIce(kAt, kUp, 2, 0, 1.0);
    // The first step leaves -0.04 s. The second would reach 0.02 s, but the time is set to 0 and
    // the overshoot is dropped, so the build waits for the next update.
    spike->time = -0.1;
    UpdateAllEffects(0.06);
    UpdateAllEffects(0.06);  // the delay ends: the first update
    EXPECT_EQ(spike->time, 0);
    EXPECT_EQ(spike->spawnCount, 0);
    EXPECT_FALSE(Played("ef376"));
    EXPECT_TRUE(Listed<CEffectModel>().empty());
    UpdateAllEffects(1.0 / 60);
    EXPECT_EQ(spike->spawnCount, 1);
    EXPECT_TRUE(Played("ef376"));
    EXPECT_TRUE(Played("ef051"));
    const std::vector<CEffectModel*> crystals = Listed<CEffectModel>();
    ASSERT_EQ(crystals.size(), 1u);
    const CEffectModel& crystal = *crystals[0];
    EXPECT_NEAR(crystal.life, 1.0 - 1.0 / 60, 1e-12) << "the rest of its duration";
    EXPECT_EQ(crystal.param.scale, (std::array<float, 3>{2, 2, 2}));
    // The crystal starts at scale 2 in all three axes, and its scale channel carries 2 x 3 = 6 for
    // the length.
    EXPECT_FLOAT_EQ(crystal.scaleChannel.argA[1], 6) << "three times its length";
    EXPECT_EQ(crystal.param.uvRect, (std::array<float, 4>{0, 0, 2, 3}));
    EXPECT_EQ(crystal.onLifeEndValue, 10u);
    EXPECT_EQ(crystal.lieAcrossAxis, 1);
    EXPECT_EQ(Particles(2).size(), 4u) << "two pairs of swirls";
    UpdateAllEffects(1.0 / 60);
    EXPECT_EQ(Listed<CEffectModel>().size(), 1u) << "built once";
}

// Only the last spike closes with sounds; its thickness adds "ef806" from
// 0.6 and "ef803" from 0.8.
TEST_F(FrostBombTest, OnlyTheLastSpikePlaysTheClosingSoundsByItsThickness) {
    struct Case {
        float size;
        std::uint8_t last;
        bool closing, ef806, ef803;
    };
    // The sizes 0.8 and 0.6 sit exactly on their limits and show that both are inclusive. The
    // final row repeats the largest size without the last flag, so thickness alone plays nothing.
    const Case cases[] = {{10.2f, 1, true, true, true},
                          {0.8f, 1, true, true, true},
                          {0.6f, 1, true, true, false},
                          {0.5f, 1, true, false, false},
                          {10.2f, 0, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << int(c.last));
        reset_effect_list_for_testing();
        new CCrushIce(kAt, kUp, c.size, c.last, 0.5);
        UpdateAllEffects(0);
        UpdateAllEffects(0.25);
        // "ef376" is an opening sound as well as a closing one. Clearing here, after the build at
        // 0.25 s, means that a name found later was played by the ending.
        g_soundThrottle.clear();
        // Reaches 0.49 s of the 0.5 s life, so the spike must still be listed and silent. The next
        // step passes the end at 0.51 s.
        UpdateAllEffects(0.24);
        EXPECT_EQ(Listed<CCrushIce>().size(), 1u);
        EXPECT_TRUE(g_soundThrottle.empty());
        UpdateAllEffects(0.02);
        EXPECT_TRUE(Listed<CCrushIce>().empty());
        EXPECT_EQ(Played("ef095"), c.closing);
        EXPECT_EQ(Played("ef376"), c.closing);
        EXPECT_EQ(Played("ef806"), c.ef806);
        EXPECT_EQ(Played("ef803"), c.ef803);
    }
}

// Without a device no crystal can be made: the swirls, glows, glints and
// flashes still come and the spike ends on time.
TEST_F(FrostBombTest, ASpikeWithoutItsCrystalStillGlowsAndEndsOnTime) {
    new CCrushIce(kAt, kUp, 2, 1, 0.5);
    UpdateAllEffects(0);
    // The device is missing for the building update alone. It is put back before the checks, so
    // later updates and the teardown find it again.
    gpu::Device* device = std::exchange(d3d_app->device, nullptr);
    UpdateAllEffects(0.02);
    d3d_app->device = device;
    EXPECT_TRUE(Listed<CEffectModel>().empty());
    EXPECT_EQ(Particles(2).size(), 4u) << "swirls";
    std::size_t glows = 0;
    // Layer 5 holds other particles too, so the glows and glints are picked out by their life, the
    // 0.5 - 0.02 = 0.48 s left at the build. The tolerance absorbs rounding in that subtraction.
    for (const CBillboard* b : Particles(5)) glows += std::abs(b->life - 0.48) < 1e-9;
    EXPECT_EQ(glows, 6u) << "two glows and four glints";
    UpdateAllEffects(0.47);
    EXPECT_EQ(Listed<CCrushIce>().size(), 1u);
    UpdateAllEffects(0.02);
    EXPECT_TRUE(Listed<CCrushIce>().empty());
    EXPECT_TRUE(Played("ef095"));
}

}  // namespace
