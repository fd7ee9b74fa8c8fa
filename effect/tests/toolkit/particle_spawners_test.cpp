/*
 * Checks the smoke, spark, glitter and flash spawners against a random generator pinned to a known
 * state. Two tests spawn a recipe, rewind the generator to that state and repeat the recipe's
 * draws in the same order, comparing the results with the fields and tween channels of each
 * billboard. The order of the draws is thus part of what is tested. The other tests check counts,
 * gravity, depth test, sounds, colours and angles that do not hang on single random values.
 */
#include "effect/toolkit/particle_spawners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"

namespace {

using vessik::core::global_random_state;
using vessik::core::kUnitFloatRange;
using vessik::core::random_uniform_double;
using vessik::core::random_uniform_float;
using vessik::core::xorshift128_t;

constexpr float kPi = 3.14159265f;

using effect_testing::Particles;

// Starts each test from kPinned and offers the draw helpers for the replay. A helper moves the
// shared generator on with every call, so it must be called exactly where the recipe draws.
class ParticleSpawnersTest : public effect_testing::PinnedEffectTest {
protected:
    ParticleSpawnersTest() : PinnedEffectTest(kPinned) {}
    // The draws a recipe names, replayed from the pinned state.
    static float U() { return random_uniform_float(kUnitFloatRange); }
    // Separate from U() because some values are drawn as doubles, and the replay has to ask for
    // the same type to get the same number.
    static double Unit() { return random_uniform_double({0.0, 1.0}); }
    // Draws the elevation a before the bearing b; swapping them would change the result. The
    // vector has length 1, as cos² a (cos² b + sin² b) + sin² a = 1.
    static void Dir(float out[3]) {
        const float a = U() * 2 * kPi, b = U() * 2 * kPi;
        out[0] = std::cos(a) * std::cos(b);
        out[1] = std::sin(a);
        out[2] = std::cos(a) * std::sin(b);
    }

    // A static member, so it is already initialised when the constructor passes it to the base
    // class.
    inline static const xorshift128_t kPinned = xorshift128_t::seed({11, 22, 33, 44});
};

TEST_F(ParticleSpawnersTest, OneSmokeTrioFromAPinnedEngine) {
    const float at[3] = {1, 2, 3};
    const float offset[3] = {0.5f, 0, -0.5f};
    ASSERT_TRUE(SpawnSmokeTrio(at, 0x80404040, 2.0f, offset, -0.1, 2.0f));
    const std::vector<CBillboard*> smoke = Particles(2);
    ASSERT_EQ(smoke.size(), 3u);

    // Rewinds to the state the spawner started from, so the draws below repeat its own.
    global_random_state() = kPinned;
    // Drawn once for the whole trio; the loop then adds a third of a turn per puff, which spreads
    // the three evenly.
    const float base = U() * 2 * kPi;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CBillboard& p = *smoke[static_cast<std::size_t>(i)];
        // From here to spin each statement takes the next draw, so these lines must keep their
        // order. Life falls between 0.4 and 0.6 and the half size k between 0.8 and 1.2.
        const double life = (0.8 + 0.4 * Unit()) / 2.0;
        const float k = (0.4f + 0.2f * U()) * 2.0f;
        const float phi = U() * 2 * kPi;
        const float bearing = base + static_cast<float>(i) * 2 * kPi / 3;
        const float speed = (1.5f + U()) * 2.0f;
        const float rise = 3 * U() * 2.0f;
        const float spin = phi + U() * kPi / 2 - kPi / 4;
        EXPECT_NEAR(p.life, life, 1e-6);
        EXPECT_FLOAT_EQ(p.param.halfSize[0], k);
        EXPECT_FLOAT_EQ(p.param.halfSize[1], k);
        EXPECT_FLOAT_EQ(p.param.angle, phi);
        EXPECT_EQ(p.time, -0.1);
        EXPECT_EQ(p.param.colour, 0x80404040u);
        EXPECT_EQ(p.colour >> 24, 0u) << "unseen until the envelope runs";
        EXPECT_EQ(p.zEnable, 0);
        EXPECT_EQ(p.positionChannel.tween, &TweenVec3Ballistic);
        // The caller's offset is added to the sideways motion, 0.5 on x and -0.5 on z. The
        // vertical part is 0 here and the rise sits in argB instead.
        EXPECT_NEAR(p.positionChannel.argA[0], speed * std::cos(bearing) + 0.5f, 1e-4);
        EXPECT_NEAR(p.positionChannel.argA[1], 0, 1e-6);
        EXPECT_NEAR(p.positionChannel.argA[2], speed * std::sin(bearing) - 0.5f, 1e-4);
        EXPECT_FLOAT_EQ(p.positionChannel.argB[1], rise);
        EXPECT_EQ(p.sizeChannel.tween, &TweenVec2To);
        EXPECT_FLOAT_EQ(p.sizeChannel.argA[0], 2.4f * k);
        EXPECT_EQ(p.angleChannel.tween, &TweenFloatBy);
        EXPECT_FLOAT_EQ(p.angleChannel.argA[0], spin);
        EXPECT_EQ(p.alphaChannel.tween, &TweenAlphaEnvelope);
        EXPECT_FLOAT_EQ(p.alphaChannel.argA[0], 0.2f);
        EXPECT_FLOAT_EQ(p.alphaChannel.argB[0], 0.7f);
    }
}

TEST_F(ParticleSpawnersTest, OneBallSparksFromAPinnedEngine) {
    const float at[3] = {0, 1, 0};
    SpawnBallSparks(at, 0x8cc86432, 0.15f, 2.0f, 4, 0.6, 0.2);
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 4u);

    // The spawner's draws are replayed spark by spark: width, angle, height, direction, reach and
    // wait.
    global_random_state() = kPinned;
    for (std::size_t i = 0; i < sparks.size(); ++i) {
        SCOPED_TRACE(i);
        auto* p = dynamic_cast<CPrimitive*>(sparks[i]);
        ASSERT_NE(p, nullptr);
        const float width = (1.4f + 0.7f * U()) * 0.5f * 0.15f;
        const float angle = U() * 2 * kPi;
        const float height = (0.4f + 0.2f * U()) * 1.7f * 2.0f;
        float dir[3];
        Dir(dir);
        // The reach is negative, between -2.4 and -3.6, so a spark travels against dir while its
        // axis still holds dir itself.
        const float reach = (-1.2f - 0.6f * U()) * 2.0f;
        // The start is staggered by up to 0.05 x 0.6 = 0.03 after the given 0.2, and shows up as a
        // negative time between -0.2 and -0.23.
        const double wait = 0.2 + 0.05 * 0.6 * Unit();
        EXPECT_NEAR(p->life, 0.35 * 0.6, 1e-9);
        EXPECT_FLOAT_EQ(p->param.halfSize[0], width);
        // A spark starts with no height and stretches to 1.36 to 2.04 while its width shrinks to a
        // third.
        EXPECT_EQ(p->param.halfSize[1], 0.0f);
        EXPECT_FLOAT_EQ(p->param.angle, angle);
        EXPECT_NEAR(p->sizeChannel.argA[0], width / 3, 1e-6);
        EXPECT_FLOAT_EQ(p->sizeChannel.argA[1], height);
        EXPECT_EQ(p->positionChannel.tween, &TweenVec3To);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(p->positionChannel.argA[static_cast<std::size_t>(axis)],
                        at[axis] + dir[axis] * reach, 1e-4);
            EXPECT_NEAR(p->axis[static_cast<std::size_t>(axis)], dir[axis], 1e-5);
        }
        EXPECT_EQ(p->lieAcrossAxis, 1);
        EXPECT_EQ(p->faceEye, 1);
        EXPECT_NEAR(p->time, -wait, 1e-9);
        EXPECT_FLOAT_EQ(p->alphaChannel.argB[0], 0.8f);
    }
}

// Hit sparks flash over the unit they strike, so they draw without the
// depth test; ball sparks are hidden by what stands in front of them.
TEST_F(ParticleSpawnersTest, HitSparksDrawWithoutTheDepthTestBallSparksWithIt) {
    const float at[3] = {};
    for (const bool hit : {true, false}) {
        reset_effect_list_for_testing();
        if (hit)
            SpawnHitSparks(at, 0xc8c86432, 0.1f, 1.0f, 1.0, 0);
        else
            SpawnBallSparks(at, 0x8cc86432, 0.15f, 1.0f, 8, 0.6, 0);
        const std::vector<CBillboard*> sparks = Particles(5);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(sparks.empty());
        for (const CBillboard* spark : sparks) EXPECT_EQ(spark->zEnable, hit ? 0 : 1) << hit;
    }
}

TEST_F(ParticleSpawnersTest, SparkAndGlitterCountsAndGravity) {
    const float at[3] = {};
    struct Case {
        const char* what;
        void (*spawn)(const float*);
        std::size_t count;
    };
    // A count of zero or less spawns nothing; hit sparks and glitter take no count and have fixed
    // numbers.
    const Case cases[] = {
        {"ball sparks, count 0", [](const float* p) { SpawnBallSparks(p, 0, 1, 1, 0, 1, 0); }, 0},
        {"ball sparks, count -3", [](const float* p) { SpawnBallSparks(p, 0, 1, 1, -3, 1, 0); }, 0},
        {"hit sparks", [](const float* p) { SpawnHitSparks(p, 0, 1, 1, 1, 0); }, 12},
        {"ball glitter", [](const float* p) { SpawnBallGlitter(p, 0, 2); }, 16},
    };
    for (const Case& c : cases) {
        reset_effect_list_for_testing();
        c.spawn(at);
        EXPECT_EQ(Particles(5).size(), c.count) << c.what;
    }
    // The particle size follows the given size held between 1.5 and 4.5: size 1 counts as 1.5 and
    // gives 0.075 to 0.18, size 6 counts as 4.5 and gives 0.225 to 0.54. Gravity is the same for 4
    // and 6.
    for (const auto& [size, gravity] : {std::pair{1.0f, 3.0f}, {4.0f, 33.0f}, {6.0f, 33.0f}}) {
        reset_effect_list_for_testing();
        SpawnBallGlitter(at, 0, size);
        const CBillboard& first = *Particles(5).front();
        EXPECT_FLOAT_EQ(first.positionChannel.argB[1], -gravity) << size;
        EXPECT_LE(first.param.halfSize[0], 0.12f * std::clamp(size, 1.5f, 4.5f)) << size;
        EXPECT_GE(first.param.halfSize[0], 0.05f * std::clamp(size, 1.5f, 4.5f)) << size;
    }
}

TEST_F(ParticleSpawnersTest, GlitterShinePicksItsSoundBySize) {
    const float at[3] = {};
    // The boundary belongs to the smaller sound: 3.0 still plays sb002, and just above it sb000
    // takes over.
    for (const auto& [size, sound] : {std::pair{3.0f, "sb002"}, {3.01f, "sb000"}}) {
        reset_effect_list_for_testing();
        SpawnGlitterShine(at, 0xc8c86432, size, 0x00c86432, 0x00c83232);
        EXPECT_TRUE(g_soundThrottle.contains(sound)) << size;
        // A single entry shows that the other sound was not played too.
        EXPECT_EQ(g_soundThrottle.size(), 1u) << size;
        EXPECT_EQ(Particles(5).size(), 16u + 3u);
    }
}

TEST_F(ParticleSpawnersTest, ShineFlashFadesToItsEndColour) {
    const float at[3] = {};
    // The final alpha comes from the top byte of the end colour, 0x00 or 0xff.
    for (const auto& [end, alpha] : {std::pair{0x00c83232u, 0u}, {0xffc83232u, 255u}}) {
        reset_effect_list_for_testing();
        SpawnShineFlash(at, 0x00c86432, 1.0f, end, 0.2, 0);
        const std::vector<CBillboard*> flash = Particles(5);
        ASSERT_EQ(flash.size(), 3u);
        // The alpha byte passed in is 0, but each of the three layers sets its own and keeps the
        // colour bits.
        EXPECT_EQ(flash[0]->param.colour, 0xc8c86432u);
        EXPECT_EQ(flash[1]->param.colour, 0x64c86432u);
        EXPECT_EQ(flash[2]->param.colour, 0xf0c86432u);
        for (CBillboard* p : flash) {
            // Placed just before the end of the 0.2 life, so Update(0) evaluates the fade at
            // practically its end value.
            p->time = 0.2 - 1e-9;
            p->Update(0);
            EXPECT_EQ(p->colour >> 24, alpha) << std::hex << end;
        }
    }
}

TEST_F(ParticleSpawnersTest, SlashFlashAngleAndColoursByKind) {
    struct Case {
        float value, yaw, height;
        float degrees;
        std::uint32_t streak;
    };
    // A negative value wraps into a full turn, -90 + 360 = 270, while the same value with a yaw
    // below zero gives 90. The height selects the streak colour: 1, 2 and 9 each give a different
    // one.
    for (const Case& c : {Case{-90, -0.5f, 1, 90, 0xb4c83232}, Case{-90, 0, 2, 270, 0xb43232c8},
                          Case{45, 0, 9, 45, 0x786464c8}}) {
        reset_effect_list_for_testing();
        EffectRequest request;
        // The request carries the angle as the raw bits of a float in an integer field; an
        // ordinary conversion would lose the value, and for -90 it is not even defined.
        request.value = std::bit_cast<std::uint32_t>(c.value);
        request.angles[0] = c.yaw;
        request.height = c.height;
        request.scale = 1;
        SpawnKindSlashFlash(request, 0);
        const std::vector<CBillboard*> flash = Particles(5);
        ASSERT_EQ(flash.size(), 4u);
        // The angle is stored in radians, so 90 degrees is expected as about 1.5708.
        EXPECT_NEAR(flash[0]->param.angle, c.degrees * kPi / 180, 1e-5) << c.value;
        EXPECT_EQ(flash[0]->param.colour, c.streak);
    }
}

}  // namespace
