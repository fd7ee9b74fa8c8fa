// The fire spiral's mirrored arms and their timing at both speeds, its ring
// form, and the beam strikes' heads, glows and explosions, through their
// dispatcher numbers.
#include "effect/fire/fire_spiral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/hold_tweens.h"
#include "effect/engine/sound_throttle.h"
#include "effect/fire/big_explosion.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/beam_head.h"

namespace {

using efEffect::CBeamHead;
using efEffect::CFire;
using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {3, 0, -4};

class FireSpiralTest : public effect_testing::PinnedEffectTest {
protected:
    FireSpiralTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({6, 2, 8, 3})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }
    static void Create(std::int32_t id, float scale) {
        EffectRequest request;
        request.id = id;
        request.position = {kAt[0], kAt[1], kAt[2]};
        request.scale = scale;
        CreateEffectById(request);
    }
    // The spiral's fires by their start delay (the ring fires have 24 balls
    // and no hop).
    static std::multimap<double, CFire*> SpiralFires() {
        std::multimap<double, CFire*> out;
        for (CFire* fire : Listed<CFire>())
            if (fire->ballCount != 24) out.emplace(-fire->time, fire);
        return out;
    }
};

TEST_F(FireSpiralTest, EachNumberHasItsRow) {
    for (const std::int32_t id : {428, 429, 679, 680}) EXPECT_NE(FindEffectRow(id), nullptr) << id;
}

// Fifty-one pairs, 0.04 s apart at speed 1 and 0.02 s at speed 2; the two
// fires of each step mirror through the centre, the arms winding in from
// 23 S to meet at step 50, where both blaze with 36 balls.
TEST_F(FireSpiralTest, TheArmsMirrorAndMeetInTheBlazeAtTheSpeedsDelay) {
    struct Case {
        std::int32_t id;
        double blazeDelay;
    };
    constexpr float kScale = 0.5f;
    for (const Case& c : {Case{428, 2.0}, Case{679, 1.0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        Create(c.id, kScale);
        const std::multimap<double, CFire*> fires = SpiralFires();
        ASSERT_EQ(fires.size(), 102u);
        for (int i = 0; i <= 50; ++i) {
            const double delay = c.blazeDelay * i / 50;
            std::vector<CFire*> pair;
            for (const auto& [d, fire] : fires)
                if (std::abs(d - delay) < 1e-9) pair.push_back(fire);
            ASSERT_EQ(pair.size(), 2u) << "step " << i;
            for (int axis : {0, 2})
                EXPECT_NEAR(
                    pair[0]->position[std::size_t(axis)] + pair[1]->position[std::size_t(axis)],
                    2 * kAt[axis], 1e-4)
                    << "step " << i;
            const float r =
                std::hypot(pair[0]->position[0] - kAt[0], pair[0]->position[2] - kAt[2]);
            EXPECT_NEAR(r, 23 * kScale * std::sqrt(1 - i / 50.0), 1e-4) << "step " << i;
            const std::int32_t balls = i == 50 ? 36 : 0;
            EXPECT_EQ(pair[0]->ballCount, balls);
            EXPECT_EQ(pair[1]->ballCount, balls);
        }
        const std::vector<efEffect::CConcentrate*> lines = Listed<efEffect::CConcentrate>();
        ASSERT_EQ(lines.size(), 2u);
        for (const auto* line : lines) {
            EXPECT_DOUBLE_EQ(line->time, -(c.blazeDelay + 0.2 * c.blazeDelay / 2.0));
            EXPECT_FLOAT_EQ(line->position[1], kAt[1] + 3 * kScale);
        }
    }
}

// 680: the fast spiral and three rings of eight fires at 6, 12 and 18 S,
// started 1.35, 1.5 and 1.65 s in, the middle ring turned by pi / 8.
TEST_F(FireSpiralTest, TheRingFormAddsThreeRingsOfEight) {
    constexpr float kScale = 2;
    Create(680, kScale);
    EXPECT_EQ(SpiralFires().size(), 102u);
    EXPECT_DOUBLE_EQ(SpiralFires().rbegin()->first, 1.0) << "the fast spiral";
    std::map<int, std::vector<CFire*>> rings;
    for (CFire* fire : Listed<CFire>()) {
        if (fire->ballCount != 24) continue;
        const float r = std::hypot(fire->position[0] - kAt[0], fire->position[2] - kAt[2]);
        rings[static_cast<int>(std::lround(r / (6 * kScale)))].push_back(fire);
    }
    ASSERT_EQ(rings.size(), 3u);
    for (const auto& [k, fires] : rings) {
        SCOPED_TRACE(k);
        ASSERT_EQ(fires.size(), 8u);
        for (const CFire* fire : fires) {
            EXPECT_NEAR(fire->time, -(1.2 + 0.15 * k), 1e-9);
            const float a = std::atan2(fire->position[2] - kAt[2], fire->position[0] - kAt[0]);
            const float eighths = (a - (k == 2 ? 3.14159265f / 8 : 0)) / (3.14159265f / 4);
            EXPECT_NEAR(eighths, std::round(eighths), 1e-4);
        }
    }
}

// 429: thirty ground points within 20 units whatever the size, each with a
// glow at once, two red heads of size 2 S falling from 20 units above and 5
// aside a second later in 0.1 s, and an explosion of 8 S with sounds on
// every third.
TEST_F(FireSpiralTest, TheBeamStrikesFallOnThirtyGroundPoints) {
    for (const float scale : {0.5f, 3.0f}) {
        SCOPED_TRACE(scale);
        reset_effect_list_for_testing();
        Create(429, scale);
        const std::vector<CBeamHead*> heads = Listed<CBeamHead>();
        ASSERT_EQ(heads.size(), 60u);
        for (const CBeamHead* head : heads) {
            EXPECT_EQ(head->kind, 1);
            EXPECT_FLOAT_EQ(head->size, 2 * scale);
            EXPECT_EQ(head->flight, 0.1);
            EXPECT_EQ(head->tail, 0.3);
            EXPECT_LE(std::hypot(head->end[0] - kAt[0], head->end[2] - kAt[2]), 20.0f + 1e-4f);
            EXPECT_FLOAT_EQ(head->start[0], head->end[0] + 5);
            EXPECT_FLOAT_EQ(head->start[1], head->end[1] + 20);
            EXPECT_LE(head->time, -1.0);
            EXPECT_GE(head->time, -(1.0 + 0.075 * 29) - 1e-9);
        }
        const std::vector<efEffect::CExplosion*> explosions = Listed<efEffect::CExplosion>();
        ASSERT_EQ(explosions.size(), 30u);
        std::size_t loud = 0;
        for (const auto* e : explosions) {
            EXPECT_FLOAT_EQ(e->size, 8 * scale);
            EXPECT_EQ(e->palette, 1);
            EXPECT_FLOAT_EQ(e->waveAlpha, 0.3f);
            loud += e->withSounds != 0 ? 1 : 0;
        }
        EXPECT_EQ(loud, 10u);
        std::size_t glows = 0;
        for (const CBillboard* b : Particles(5)) {
            if (b->sizeChannel.tween != &TweenVec2ToHold) continue;
            ++glows;
            EXPECT_FLOAT_EQ(b->sizeChannel.argA[0], 7 * scale);
            EXPECT_EQ(b->sizeChannel.argB[0], 0.5f);
        }
        EXPECT_EQ(glows, 30u);
    }
}

// A strike's heads start at their upper point and reach the ground 0.1 s
// after they start, with nothing not a number on the way.
TEST_F(FireSpiralTest, AStrikesHeadsReachTheGroundAfterATenth) {
    SpawnBeamHeadStrikes(kAt, 1);
    CBeamHead* first = Listed<CBeamHead>().front();
    const std::uint64_t serial = first->serial;
    const std::array<float, 3> ground = first->end;
    UpdateAllEffects(0);
    UpdateAllEffects(1.05);  // its delay is over: the first update, at its start
    ASSERT_TRUE(effects_alive(first, serial));
    UpdateAllEffects(0.05);
    ASSERT_TRUE(effects_alive(first, serial));
    EXPECT_GT(first->current[1], ground[1]);
    EXPECT_LT(first->current[1], ground[1] + 20);
    UpdateAllEffects(0.06);
    EXPECT_FALSE(effects_alive(first, serial));
}

}  // namespace
