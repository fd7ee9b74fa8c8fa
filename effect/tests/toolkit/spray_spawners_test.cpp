/*
 * Spawns the spray, ice dart, wind ring and tornado billboards and checks their colours, layers
 * and paths. A test either looks up the new billboards by layer or takes the pointer a spawner
 * returns, then moves a billboard to a chosen moment and reads its evaluated position, size or
 * colour. The effect list is emptied between cases so that the counts belong to one spawner.
 */
#include "effect/toolkit/spray_spawners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

using effect_testing::Particles;

class SpraySpawnersTest : public effect_testing::EffectDeviceTest {
protected:
    // Writes the time directly and updates by zero, so the channels are evaluated at exactly that
    // moment without stepping through frames.
    static void At(CBillboard& p, double time) {
        p.time = time;
        p.Update(0);
    }
};

TEST_F(SpraySpawnersTest, SprayColoursAndLayersByVariant) {
    const float at[3] = {};
    struct Case {
        const char* what;
        void (*spawn)(const float*);
        std::uint32_t colour;
        std::size_t onLayer2, onLayer5;
    };
    // Captureless lambdas convert to plain function pointers, which lets spawners with different
    // parameter lists share one table.
    const Case cases[] = {
        {"element 0", [](const float* p) { SpawnElementSpray(p, 1, 1, 0); }, 0x00000000, 0, 10},
        {"element 5", [](const float* p) { SpawnElementSpray(p, 1, 1, 5); }, 0x64000000, 10, 0},
        {"element 7", [](const float* p) { SpawnElementSpray(p, 1, 1, 7); }, 0x78c85032, 0, 10},
        {"light 2", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 2); }, 0x503232c8, 0, 10},
        {"light 7", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 7); }, 0x503232c8, 0, 10},
        {"light 0", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 0); }, 0x32ffffff, 0, 10},
        {"light 9", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 9); }, 0x32ffffff, 0, 10},
        {"light 13", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 13); }, 0x32ffffff, 0,
         10},
        {"light 12", [](const float* p) { SpawnElementSprayLight(p, 1, 1, 12); }, 0x3c000000, 10,
         0},
        {"fire", [](const float* p) { SpawnFireSpray(p, 1, 1); }, 0x3cc85032, 0, 10},
        {"dust", [](const float* p) { SpawnDustSpray(p, 1, 1); }, 0x646464c8, 10, 10},
    };
    for (const Case& c : cases) {
        reset_effect_list_for_testing();
        c.spawn(at);
        EXPECT_EQ(Particles(2).size(), c.onLayer2) << c.what;
        EXPECT_EQ(Particles(5).size(), c.onLayer5) << c.what;
        // Dust puts ten billboards on both layers; its colour is then checked on layer 2.
        const std::vector<CBillboard*> first = Particles(c.onLayer2 != 0 ? 2 : 5);
        ASSERT_FALSE(first.empty()) << c.what;
        EXPECT_EQ(first.front()->param.colour, c.colour) << c.what;
    }
}

TEST_F(SpraySpawnersTest, ASprayBallRisesAndFadesToItsEndColour) {
    const float at[3] = {0, 10, 0};
    // The rise may differ from ball to ball within 4.75 to 7 units, so twenty balls are tried
    // against both bounds.
    for (int i = 0; i < 20; ++i) {
        reset_effect_list_for_testing();
        CBillboard* ball = SpawnSprayBall(at, 1.0f, 0x80ff0000, 0x00000000, 5, 1.0);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->zEnable, 1);
        // Just short of the 1 s life, where the fade has all but reached the end colour while the
        // ball has not yet expired.
        At(*ball, 1.0 - 1e-9);
        EXPECT_GE(ball->position[1] - 10, 4.75f - 1e-3f);
        EXPECT_LE(ball->position[1] - 10, 7.0f + 1e-3f);
        EXPECT_EQ(ball->colour & 0x00FFFFFFu, 0u);
    }
}

TEST_F(SpraySpawnersTest, AnIceDartArrivesExactlyAtItsLife) {
    const float from[3] = {0, 0, 0}, to[3] = {8, 4, 0};
    for (auto spawn : {&SpawnIceDart, &SpawnIceDartTrail}) {
        reset_effect_list_for_testing();
        CBillboard* dart = spawn(from, to, 0xc0ffffff, 1.0f, 2.0);
        ASSERT_NE(dart, nullptr);
        EXPECT_EQ(dart->param.colour, 0x00ffffffu) << "starts unseen";
        // At 0.5 s of 2 s the dart has covered 4 of 8 units: the square root of a quarter is a
        // half, so it starts fast and slows towards the target.
        At(*dart, 0.5);
        EXPECT_NEAR(dart->position[0], 4, 1e-4) << "half way after a quarter of the life";
        At(*dart, 2.0 - 1e-12);
        EXPECT_NEAR(dart->position[0], 8, 1e-4);
        EXPECT_NEAR(dart->position[1], 4, 1e-4);
    }
}

TEST_F(SpraySpawnersTest, WindRingsAndTornadoSwirlsTurn) {
    const float at[3] = {};
    CBillboard* ring = SpawnWindRing(at, 0xffffffff, 5, 1.0, 2.0f, 2.0f);
    ASSERT_NE(ring, nullptr);
    // Equal start and end sizes come with the square curve, while the ring that widens from 1 to 2
    // below gets the square-root curve.
    EXPECT_EQ(ring->sizeChannel.curve, &EaseSquare);
    At(*ring, 0.5);
    EXPECT_FLOAT_EQ(ring->halfSize[0], 2.0f);
    EXPECT_EQ(ring->zEnable, 0);
    CBillboard* widening = SpawnWindRing(at, 0xffffffff, 5, 1.0, 1.0f, 2.0f);
    EXPECT_EQ(widening->sizeChannel.curve, &EaseSqrt);

    ASSERT_TRUE(SpawnTornadoSwirl(at, 0xffffffff, 1, 2, 3.0f, 0.5f, 5, 2.0));
    // The rings above were spawned with 5 as well, so the swirl is taken from the back of the
    // layer.
    CBillboard& swirl = *Particles(5).back();
    EXPECT_EQ(swirl.colour >> 24, 0u) << "unseen until its first update";
    // The arguments 1 and 2 appear as turns: one orbit is 2 pi of bearing, two spins are 4 pi of
    // angle.
    EXPECT_NEAR(swirl.positionChannel.argB[0] - swirl.positionChannel.argA[0], 2 * kPi, 1e-5);
    EXPECT_NEAR(swirl.angleChannel.argA[0] - swirl.param.angle, 4 * kPi, 1e-4);
    At(swirl, 0);
    EXPECT_NEAR(std::hypot(swirl.position[0], swirl.position[2]), 3.0f, 1e-4) << "orbit radius";
}

}  // namespace
