/*
 * Calls the hit-effect spawners one by one and checks the billboards they leave behind, read back
 * with Particles for layer 2 or 5. The first test fixes the particle count of each recipe in its
 * table; the later ones look at colours, start times, texture rectangles, depth test, sounds and
 * palette rows. Effects stay in a shared list between calls, so a test that spawns repeatedly on
 * one layer resets the list before it counts again.
 */
#include "effect/toolkit/hit_spawners.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

class HitSpawnersTest : public effect_testing::EffectDeviceTest {};

using effect_testing::Particles;

TEST_F(HitSpawnersTest, ParticleCountsOfTheRecipesAndPresets) {
    const float at[3] = {};
    struct Case {
        const char* what;
        void (*spawn)(const float*);
        std::size_t onLayer2, onLayer5;
    };
    // Captureless lambdas convert to the plain function pointer in Case and fix the remaining
    // arguments, so a recipe runs from its point alone.
    const Case cases[] = {
        {"arcs, count 0", [](const float* p) { SpawnArcHitSparks(p, 0, 1, 0, 1, 1, 0); }, 0, 0},
        {"arcs, count 5", [](const float* p) { SpawnArcHitSparksEx(p, 0, 1, 5, 1, 1, 0); }, 0, 5},
        {"plain impact", [](const float* p) { SpawnPlainImpactFlash(p, 0, 1, 0); }, 0, 3},
        {"impact with rays", [](const float* p) { SpawnImpactFlash(p, 0, 1, 0, 0, 1, true, 0); }, 0,
         6},
        {"impact without rays",
         [](const float* p) { SpawnImpactFlash(p, 0, 1, 0, 0, 1, false, 0); }, 0, 4},
        // 2 shine flashes of 3, then 2 rings of each of two textures.
        {"ring burst of 2", [](const float* p) { SpawnRingBurst(p, 0, 1, 2, 1, 0); }, 0, 10},
        {"double ring", [](const float* p) { SpawnDoubleRing(p, 0, 1, 0); }, 0, 2},
        {"blood splash", [](const float* p) { SpawnBloodSplash(p, 1); }, 12, 0},
        {"blood burst", [](const float* p) { SpawnBloodBurst(p, 1); }, 13, 0},
        // impact 6, balls 8.
        {"fire hit flash", [](const float* p) { SpawnFireHitFlash(p, 1, 0); }, 0, 14},
        {"fire hit burst", [](const float* p) { SpawnFireHitBurst(p, 1, 0, 0); }, 0, 26},
        {"blue hit flash", [](const float* p) { SpawnBlueHitFlash(p, 1, 0); }, 0, 10},
        {"red hit flash", [](const float* p) { SpawnRedHitFlash(p, 1); }, 0, 18},
        // Rays 12, sparks 8, ring burst 6 + 2, shine flashes 12.
        {"cross slash hit", [](const float* p) { SpawnCrossSlashHit(p, 1, 0); }, 0, 40},
    };
    for (const Case& c : cases) {
        // Without this reset the counts would add up from case to case.
        reset_effect_list_for_testing();
        c.spawn(at);
        EXPECT_EQ(Particles(2).size(), c.onLayer2) << c.what;
        EXPECT_EQ(Particles(5).size(), c.onLayer5) << c.what;
    }
}

TEST_F(HitSpawnersTest, RingsHalveTheirAlphaAndBloodStartsAtItsCells) {
    const float at[3] = {};
    SpawnDoubleRing(at, 0xf0c85032, 1, 0.3);
    const std::vector<CBillboard*> rings = Particles(5);
    ASSERT_EQ(rings.size(), 2u);
    // Half of alpha 0xf0 (240) is 0x78 (120); the colour bits stay as given. The start times are
    // negative delays, the second ring following 0.05 after the first.
    EXPECT_EQ(rings[0]->param.colour, 0x78c85032u);
    EXPECT_DOUBLE_EQ(rings[0]->time, -0.3);
    EXPECT_DOUBLE_EQ(rings[1]->time, -0.35);

    // No reset is needed here: the rings lie on layer 5 and the blood on layer 2.
    SpawnBloodSplash(at, 1);
    const std::vector<CBillboard*> blood = Particles(2);
    ASSERT_EQ(blood.size(), 12u);
    for (std::size_t i = 0; i < blood.size(); ++i) {
        auto* sprite = dynamic_cast<CBBSprite*>(blood[i]);
        ASSERT_NE(sprite, nullptr);
        // Sprites 0, 4 and 8 begin at cell 4, the other nine at cell 12. Each waits 0.005 longer
        // than the one before, so the last starts at -0.055.
        EXPECT_EQ(sprite->cells.firstCell, i % 4 == 0 ? 4 : 12) << i;
        EXPECT_DOUBLE_EQ(sprite->time, -0.005 * static_cast<double>(i));
    }
}

TEST_F(HitSpawnersTest, CircleRingsTakeTheirDepthTestAndCrossStarsPlayTheirSounds) {
    const float at[3] = {};
    for (const bool z : {false, true}) {
        reset_effect_list_for_testing();
        ASSERT_TRUE(SpawnCircleRing(at, 1, 1, 2, 0xffffffff, 5, z));
        EXPECT_EQ(Particles(5).front()->zEnable, z ? 1 : 0);
    }
    EXPECT_FALSE(SpawnCircleRing(at, 1, 1, 2, 0xffffffff, 16, true)) << "no such layer";

    reset_effect_list_for_testing();
    SpawnCrossStar(at, 1);
    const std::vector<CBillboard*> stars = Particles(5);
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_DOUBLE_EQ(stars[2]->time, -0.2);
    EXPECT_FLOAT_EQ(stars[0]->param.halfSize[0], 6.0f);
    for (const char* sound : {"ef014", "ef044", "ef109b"})
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
}

TEST_F(HitSpawnersTest, SparkBallsShowTheirTextureColumn) {
    const float at[3] = {};
    CBillboard* ball = SpawnSparkBall(at, 0xffffffff, 1, 2, 1, 0, 0.5f);
    ASSERT_NE(ball, nullptr);
    // The rectangle covers a quarter of the texture's width at full height. The fading ball below
    // swaps the second and fourth entries, which flips it vertically.
    EXPECT_EQ(ball->param.uvRect, (std::array<float, 4>{0, 0, 0.25f, 1}));
    EXPECT_FLOAT_EQ(ball->param.halfSize[1], 1.4f);
    CBillboard* fade = SpawnSparkBallFade(at, 0xffffffff, 2, 1, 0, 0.3f, 1);
    EXPECT_EQ(fade->param.uvRect, (std::array<float, 4>{0, 1, 0.25f, 0})) << "upside down";
    EXPECT_FLOAT_EQ(fade->param.anchor[1], 0.3f);
    const float up[3] = {0, 1, 0};
    CBillboard* streak = SpawnBallStreak(at, 0xffffffff, 1, 1, up, 3, 0.5);
    // Just short of the 0.5 passed in, Update(0) recomputes the position without moving time on,
    // so y comes out close to the full distance of 3 along up.
    streak->time = 0.5 - 1e-9;
    streak->Update(0);
    EXPECT_NEAR(streak->position[1], 3.0f, 1e-3);
}

TEST_F(HitSpawnersTest, PalettesByKind) {
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    KindPaletteA(3, &a, &b, &c, &d);
    EXPECT_EQ(a, 0x7864f064u);
    EXPECT_EQ(d, 0xf064f064u);
    // Callers may pass null for colours they don't need; the rows are still looked up for the
    // others.
    KindPaletteB(0, &a, nullptr, nullptr, &d);
    EXPECT_EQ(a, 0x8cc86432u) << "an unknown kind takes the last row";
    EXPECT_EQ(d, 0xf0c85032u);
    KindPaletteC(6, nullptr, &b, nullptr, nullptr);
    EXPECT_EQ(b, 0xc8c86432u);
}

}  // namespace
