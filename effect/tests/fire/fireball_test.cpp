// The fireball: its trail per 0.025 s and its end, the shot's colour sets
// and five fires, and the small hit spawners, built through their numbers.
#include "effect/fire/fireball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/rotate_hit.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using efEffect::CFire;
using efEffect::CFireball;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr std::int32_t kLayer = 5;
const float kFrom[3] = {0, 1, 10};
const float kTo[3] = {10, 1, 10};

class FireballTest : public effect_testing::PinnedEffectTest {
protected:
    FireballTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 2, 1, 26})) {}

    static bool Step(CEffect& effect, double dt) {
        effect.time += dt;
        return effect.Update(dt);
    }
    // The trail's smoke: layer 5 puffs of life 0.4 that are not the ball.
    static std::vector<CBillboard*> Smoke() {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(kLayer))
            if (b->life == 0.4 && dynamic_cast<CBBAfter*>(b) == nullptr) out.push_back(b);
        return out;
    }
    static CEffect* Request(std::int32_t id, float scale, std::int32_t variant, float value) {
        EffectRequest r = MakeEffectRequest(id, kFrom, scale, kTo);
        r.variant = variant;
        r.value = std::bit_cast<std::uint32_t>(value);
        return CreateEffectById(r);
    }
};

// A smoke puff for every 0.025 s of flight, in 1/60 s frames or in one long
// frame; the flight's last puffs may pass the end (u is not clamped); a
// duration of 0 ends in the first update with no smoke.
TEST_F(FireballTest, TheBallPuffsSmokeEveryQuarterTenthAndEndsOnArrival) {
    struct Case {
        const char* name;
        double duration;
        std::vector<double> frames;  // after the first update of 0
        std::size_t puffs;
        bool alive;
        bool pastEnd;
    };
    const Case cases[] = {
        {"no flight", 0, {}, 0, false, false},
        {"a tenth in 1/60 s frames", 0.1, {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0}, 2, true, false},
        {"one frame past the arrival", 0.1, {0.16}, 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* ball = new CFireball(kFrom, kTo, 0xc8c85032, c.duration, 2);
        bool alive = Step(*ball, 0);
        for (const double dt : c.frames) alive = Step(*ball, dt);
        EXPECT_EQ(alive, c.alive);
        const std::vector<CBillboard*> smoke = Smoke();
        EXPECT_EQ(smoke.size(), c.puffs);
        float furthest = kFrom[0];
        for (const CBillboard* puff : smoke) {
            furthest = std::max(furthest, puff->position[0]);
            EXPECT_EQ(puff->param.colour, 0xc8c85032u);
        }
        EXPECT_EQ(furthest > kTo[0] + 1e-3f, c.pastEnd);
        delete ball;
    }
}

// The ball flies from the caster to the target in the trail colour and
// shrinks to nothing; it plays its two sounds.
TEST_F(FireballTest, TheBallFliesShrinkingToTheTarget) {
    new CFireball(kFrom, kTo, 0x96ffffff, 0.5, 3);
    std::vector<CBBAfter*> balls;
    for (CBillboard* b : Particles(kLayer))
        if (auto* after = dynamic_cast<CBBAfter*>(b)) balls.push_back(after);
    ASSERT_EQ(balls.size(), 1u);
    const CBBAfter& ball = *balls[0];
    EXPECT_EQ(ball.param.colour, 0x96ffffffu);
    EXPECT_DOUBLE_EQ(ball.life, 0.5);
    EXPECT_FLOAT_EQ(ball.param.halfSize[0], 3);
    EXPECT_FLOAT_EQ(ball.positionChannel.argA[0], 10);
    EXPECT_FLOAT_EQ(ball.sizeChannel.argA[0], 0);
    EXPECT_DOUBLE_EQ(ball.afterInterval, 0.033);
    EXPECT_DOUBLE_EQ(ball.afterLife, 0.3);
    EXPECT_EQ(ball.zEnable, 1);
    EXPECT_TRUE(g_soundThrottle.contains("ef063"));
    EXPECT_TRUE(g_soundThrottle.contains("ef064"));
}

// Each number's colours: the ball's trail colour and the fires' smoke and
// ball colours. Five fires: the middle one on arrival throws 18 balls, the
// pairs at 7 and 14 units along z come 0.15 and 0.3 s later without balls.
TEST_F(FireballTest, ShotsTakeTheirColourSetAndLightFiveFires) {
    struct Case {
        const char* name;
        std::int32_t id;
        float scale;
        std::int32_t variant;
        float used;  // the scale the shot works at
        std::uint32_t flash, trail, fireSmoke, fireBall;
    };
    const Case cases[] = {
        {"672 orange", 672, 2, 1, 2, 0xc86432, 0xc8c85032, 0xa0c85032, 0xc8f0321f},
        {"672 yellow", 672, 2, 4, 2, 0x969632, 0x96969632, 0x78969632, 0xc8ffd700},
        {"672 pink", 672, 2, 5, 2, 0xc86496, 0x96c86496, 0x78c86496, 0xc8c86496},
        {"672 blue", 672, 2, 7, 2, 0x6464c8, 0x966464c8, 0x786464c8, 0xc81f32f0},
        {"672 variant 2 white", 672, 2, 2, 2, 0xffffff, 0x96ffffff, 0x78ffffff, 0xc8ffffff},
        {"672 variant 3 white", 672, 2, 3, 2, 0xffffff, 0x96ffffff, 0x78ffffff, 0xc8ffffff},
        {"672 variant 6 at scale 0", 672, 0, 6, 3, 0xffffff, 0x96ffffff, 0x78ffffff, 0xc8ffffff},
        {"78 orange at 3", 78, 7, 7, 3, 0xc86432, 0xc8c85032, 0xa0c85032, 0xc8f0321f},
        {"79 blue at 3", 79, 7, 1, 3, 0x6464c8, 0x966464c8, 0x786464c8, 0xc81f32f0},
    };
    constexpr double kArrival = 0.6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        EXPECT_EQ(Request(c.id, c.scale, c.variant, float(kArrival)), nullptr);
        const std::vector<CFireball*> balls = Listed<CFireball>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0]->colour, c.trail);
        EXPECT_FLOAT_EQ(balls[0]->size, c.used);
        EXPECT_NEAR(balls[0]->duration, kArrival, 1e-7);
        // The flash's three glows start in the flash colour with their own
        // alphas.
        std::size_t flashes = 0;
        for (const CBillboard* b : Particles(kLayer))
            flashes += (b->param.colour & 0x00FFFFFFu) == c.flash && b->life == 0.5;
        EXPECT_EQ(flashes, 3u);
        // Eight spray puffs of the trail colour at the caster.
        std::size_t spray = 0;
        for (const CBillboard* b : Particles(kLayer))
            spray += b->param.colour == c.trail && b->life == 0.4;
        EXPECT_EQ(spray, 8u);

        const std::vector<CFire*> fires = Listed<CFire>();
        ASSERT_EQ(fires.size(), 5u);
        struct Fire {
            float dz;
            double delay;
            std::int32_t balls;
            float k;
        };
        const Fire expect[5] = {{0, kArrival, 18, 4},
                                {7, kArrival + 0.15, 0, 3},
                                {-7, kArrival + 0.15, 0, 3},
                                {14, kArrival + 0.3, 0, 3},
                                {-14, kArrival + 0.3, 0, 3}};
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const CFire& f = *fires[i];
            EXPECT_FLOAT_EQ(f.position[2], 10 + expect[i].dz);
            EXPECT_FLOAT_EQ(f.position[0], 10);
            EXPECT_NEAR(f.time, -expect[i].delay, 1e-6);
            EXPECT_EQ(f.ballCount, expect[i].balls);
            EXPECT_FLOAT_EQ(f.smokeSize, expect[i].k * c.used / 3);
            EXPECT_FLOAT_EQ(f.ringSize, expect[i].k * c.used / 3);
            EXPECT_FLOAT_EQ(f.ballSize, 0.5f);
            EXPECT_FLOAT_EQ(f.hopHeight, 12);
            EXPECT_EQ(f.smokeColour, c.fireSmoke);
            EXPECT_EQ(f.ballColour, c.fireBall);
            EXPECT_EQ(f.highLayer, 0);
        }
        std::multiset<std::string> delayed;
        for (const CSoundEffect* s : Listed<CSoundEffect>()) {
            delayed.insert(s->name);
            EXPECT_NEAR(s->time, -kArrival, 1e-6);
        }
        EXPECT_EQ(delayed, (std::multiset<std::string>{"ef063", "ef064", "ef703", "ef704"}));
    }
}

// The heart pop (80), the ring strikes (430, 431), the rotate hits (432,
// 568) and their sounds.
TEST_F(FireballTest, HitSpawnersBuildTheirPartsAtTheScale) {
    struct Case {
        std::int32_t id;
        std::size_t rotateHits, rotateBlows;
        std::set<std::string> sounds;
    };
    const Case cases[] = {{431, 0, 0, {"ef014"}},
                          {432, 1, 0, {"ef810", "ef061"}},
                          {430, 1, 0, {"ef014", "ef810", "ef061"}},
                          {568, 1, 1, {"ef810", "ef061"}}};
    constexpr float s = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        Request(c.id, s, 0, 0);
        const std::vector<efEffect::CRotateHit*> hits = Listed<efEffect::CRotateHit>();
        ASSERT_EQ(hits.size(), c.rotateHits);
        for (const efEffect::CRotateHit* hit : hits) {
            EXPECT_FLOAT_EQ(hit->size, s);
            EXPECT_EQ(hit->colour, 0xc86464c8u);
            EXPECT_DOUBLE_EQ(hit->duration, 0.3);
        }
        const std::vector<efEffect::CRotateBlow*> blows = Listed<efEffect::CRotateBlow>();
        ASSERT_EQ(blows.size(), c.rotateBlows);
        if (!blows.empty()) {
            EXPECT_FLOAT_EQ(blows[0]->ringSize, s / 2) << "half the scale";
        }
        for (const std::string& name : c.sounds)
            EXPECT_TRUE(g_soundThrottle.contains(name)) << name;
    }

    // 430: five ring hits a quarter of the scale up at z 0, 5, -5, 10, -10.
    std::set<float> zs;
    reset_effect_list_for_testing();
    Request(430, s, 0, 0);
    for (std::int32_t layer = 0; layer < 16; ++layer)
        for (CBillboard* b : Particles(layer))
            if (b->param.position[1] == kFrom[1] + s / 4) zs.insert(b->param.position[2] - 10);
    EXPECT_EQ(zs, (std::set<float>{-10, -5, 0, 5, 10}));

    // 80: a pink heart growing threefold, no depth test, over a pink flash
    // (whose glows live 0.5 s).
    reset_effect_list_for_testing();
    Request(80, s, 0, 0);
    std::vector<CBillboard*> hearts;
    for (CBillboard* b : Particles(kLayer))
        if (b->param.colour == 0xc8c86496u && b->life == 0.4) hearts.push_back(b);
    ASSERT_EQ(hearts.size(), 1u);
    const CBillboard& heart = *hearts[0];
    const float z = heart.param.halfSize[0];
    EXPECT_GE(z, 0.4f * s);
    EXPECT_LT(z, 0.6f * s);
    EXPECT_FLOAT_EQ(heart.sizeChannel.argA[0], 3 * z);
    EXPECT_GE(heart.param.angle, -0.2f);
    EXPECT_LT(heart.param.angle, 0.2f);
    EXPECT_EQ(heart.zEnable, 0);
    EXPECT_DOUBLE_EQ(heart.life, 0.4);
}

}  // namespace
