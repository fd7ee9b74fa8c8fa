// The poison bubbles' rate and turn, and the blood splashes' reach and
// timing through their effect numbers.
#include "effect/spells/poison_blood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CBubblePoison;
using effect_testing::Listed;
using effect_testing::Particles;

// Runs the bubble stream frame by frame and counts what it emits, and checks the rotation that
// turns the up axis onto a direction. The splashes, the blot and the twist column are started by
// effect number and read as spawned, without an update, so their delays still stand as negative
// times. Sprites are collected by layer, and tests that go through several cases empty the effect
// list before each one so that counts do not add up.
class PoisonBloodTest : public effect_testing::PinnedEffectTest {
protected:
    PoisonBloodTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({5, 8, 13, 21})) {}
};

constexpr float kAt[3] = {1, 2, 10};
constexpr float kPi = 3.14159265f;

TEST_F(PoisonBloodTest, BubblesComeTenPerTenthOfASecondAfterTheFirstUpdate) {
    struct Case {
        const char* name;
        std::vector<double> frames;  // after the first update
        std::size_t bubbles;
        bool alive;
    };
    // Ten bubbles come for each 0.1 s mark passed. 0.05 + 0.06 = 0.11 s passes one mark, and
    // another 0.2 s reaches 0.31 s and passes two more, which makes 30. In the last case 0.35 s
    // passes three marks and 1.01 s the other seven, so 100 bubbles are out although the stream is
    // gone.
    const Case cases[] = {
        {"first update", {}, 0, true},
        {"before 0.1 s", {0.05}, 0, true},
        {"past 0.1 s", {0.05, 0.06}, 10, true},
        {"a long frame past 0.2 and 0.3", {0.05, 0.06, 0.2}, 30, true},
        // Bubbles live 0.7 s: these frames end the stream before any dies.
        {"the tick of the ending update counts", {0.35, 0.66}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        const float level[3] = {1, 0, 0};
        auto* stream = new CBubblePoison(kAt, level, 2, 0xc832c832);
        // The serial is read while the stream surely exists. The last case ends the stream, and
        // after that the pointer may only be handed to effects_alive, not followed.
        const std::uint64_t serial = stream->serial;
        // The first update emits nothing, so it is spent with no time passing and the frames below
        // count from zero.
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Particles(2).size(), c.bubbles);
        EXPECT_EQ(effects_alive(stream, serial), c.alive);
    }
}

TEST_F(PoisonBloodTest, BubblesFlyAlongTheDirectionSpreadAcrossIt) {
    // With the direction along z, the z offset is the distance flown and x and y are the spread.
    const float level[3] = {0, 0, 1};
    const float size = 3;
    new CBubblePoison(kAt, level, size, 0xc8c86432);
    UpdateAllEffects(0);
    UpdateAllEffects(0.1);
    const std::vector<CBillboard*> bubbles = Particles(2);
    ASSERT_EQ(bubbles.size(), 10u);
    for (CBillboard* b : bubbles) {
        // The channel's argument is the point the bubble flies to. At size 3 that is 2.4 to 3.6
        // ahead and less than 0.6 x 1.2 x 3 = 2.16 to the side.
        const auto& to = b->positionChannel.argA;
        // k in [0.8, 1.2) x size along z, k x rho (rho < 0.6) across it.
        EXPECT_GE(to[2] - kAt[2], 0.8f * size - 1e-4f);
        EXPECT_LT(to[2] - kAt[2], 1.2f * size);
        EXPECT_LT(std::hypot(to[0] - kAt[0], to[1] - kAt[1]), 0.6f * 1.2f * size);
        EXPECT_EQ(b->param.colour, 0xc8c86432u);
        EXPECT_EQ(b->zEnable, 0);
        // The cells belong to the sprite type, so the cast comes first. Two columns make each cell
        // half the sheet wide.
        const auto* sprite = dynamic_cast<CBBSprite*>(b);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->cells.columns, 2);
        EXPECT_FLOAT_EQ(sprite->cells.cellWidth, 0.5f);
    }
}

TEST_F(PoisonBloodTest, TheTurnTakesTheUpAxisOntoTheDirection) {
    // Straight up and straight down are parallel to the up axis, so a cross product gives no axis
    // to turn about. Up must leave everything as it is, and down must be a half turn about -x.
    const gpu::Matrix up = TurnUpOnto(std::array<float, 3>{0, 1, 0}.data());
    const gpu::Matrix identity = gpu::MatrixIdentity();
    const gpu::Matrix down = TurnUpOnto(std::array<float, 3>{0, -1, 0}.data());
    const gpu::Matrix halfTurn = gpu::MatrixRotationAxis({-1, 0, 0}, kPi);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            EXPECT_NEAR(up.m[row][col], identity.m[row][col], 1e-6f);
            EXPECT_NEAR(down.m[row][col], halfTurn.m[row][col], 1e-6f);
        }
    }
    // These are unit vectors, such as 0.6 and 0.8 with 0.36 + 0.64 = 1. A rotation keeps length,
    // so the turned up axis could not match a direction of another length.
    const std::array<float, 3> directions[] = {
        {1, 0, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}, {0, -0.8f, 0.6f}, {-0.6f, -0.8f, 0}};
    for (const auto& d : directions) {
        SCOPED_TRACE(testing::Message() << d[0] << ", " << d[1] << ", " << d[2]);
        const gpu::Vector3 turned = gpu::Vec3TransformNormal({0, 1, 0}, TurnUpOnto(d.data()));
        EXPECT_NEAR(turned.x, d[0], 1e-5f);
        EXPECT_NEAR(turned.y, d[1], 1e-5f);
        EXPECT_NEAR(turned.z, d[2], 1e-5f);
    }
}

// 26 passes a third of the scale to a splash that takes a third again.
TEST_F(PoisonBloodTest, SplashDropsLieWithinTheirNumbersReachAndAppearFromPoint28To74) {
    struct Case {
        std::int32_t id;
        float reach;  // of the drops, per unit of scale
    };
    const float scale = 9;
    // At scale 9 the drops of 26 reach 3.8 and those of 514 three times as far, 11.4.
    for (const Case& c : {Case{26, 3.8f / 9}, Case{514, 3.8f / 3}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        EXPECT_EQ(StartEffect(c.id, kAt, scale), nullptr);
        const std::vector<CBillboard*> sprites = Particles(2);
        ASSERT_EQ(sprites.size(), 25u);
        std::vector<double> delays;
        float farthest = 0;
        for (CBillboard* b : sprites) {
            // A time of zero marks the centre, as the drops all wait. Its half size comes to 2.8
            // for 26 and 8.4 for 514.
            if (b->time == 0) {
                // The centre, shown at once, of 2.8 times a third of the size.
                EXPECT_FLOAT_EQ(b->param.halfSize[0], 2.8f * c.reach / 3.8f * scale);
                continue;
            }
            delays.push_back(-b->time);
            farthest = std::max(
                farthest, std::hypot(b->param.position[0] - kAt[0], b->param.position[1] - kAt[1],
                                     b->param.position[2] - kAt[2]));
        }
        // 24 delays out of 25 sprites also prove that exactly one sprite is shown at once.
        ASSERT_EQ(delays.size(), 24u);
        EXPECT_LE(farthest, c.reach * scale + 1e-4f);
        EXPECT_GT(farthest, 0.5f * c.reach * scale) << "the shell is used, not just its core";
        // Sorting makes the check independent of the order in which the drops were spawned; only
        // the earliest and the latest delay are compared.
        std::sort(delays.begin(), delays.end());
        EXPECT_NEAR(delays.front(), 0.28, 1e-9);
        EXPECT_NEAR(delays.back(), 0.74, 1e-9);
        EXPECT_TRUE(g_soundThrottle.contains("sb022"));
    }
}

TEST_F(PoisonBloodTest, TheBlotIsOneLargeSpriteOfTheSecondSheet) {
    EXPECT_EQ(StartEffect(467, kAt, 3), nullptr);
    const std::vector<CBillboard*> sprites = Particles(2);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_FLOAT_EQ(sprites[0]->param.halfSize[0], 2.8f);
    EXPECT_FLOAT_EQ(sprites[0]->sizeChannel.argA[0], 5.6f);
    EXPECT_TRUE(g_soundThrottle.contains("se089"));
}

TEST_F(PoisonBloodTest, TheTwistColumnsStreaksStartOneByOneOverTwoGlows) {
    EffectRequest r = MakeEffectRequest(141, kAt, 2, nullptr);
    EXPECT_EQ(CreateEffectById(r), nullptr);
    int streaks = 0, glows = 0;
    for (CBillboard* b : Particles(5)) {
        // Glows and streaks share layer 5 and are told apart by the glows' life of 1.5 s.
        if (b->life == 1.5) {
            ++glows;
            continue;
        }
        // The counter is also the streak's index and moves on only for streaks, so glows in
        // between do not shift the expected delays. The twentieth streak starts at -0.95 s.
        EXPECT_NEAR(b->time, -0.05 * streaks, 1e-12);
        EXPECT_FLOAT_EQ(b->param.position[1], kAt[1] - 2);
        // Neighbouring streaks turn opposite ways: even ones have -pi as their angle argument, odd
        // ones +pi.
        EXPECT_FLOAT_EQ(b->angleChannel.argA[0], streaks % 2 != 0 ? kPi : -kPi);
        ++streaks;
    }
    EXPECT_EQ(streaks, 20);
    EXPECT_EQ(glows, 2);
}

}  // namespace
