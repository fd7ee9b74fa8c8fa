// The upper hits: the trail's bursts and its end, the twinkle bursts'
// flashes and sparkle groups, the thunder side hit's burst row, the wave
// hits' facing, and the rising bolts of a thunder upper hit without value.
#include "effect/hits/upper_hits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"
#include "effect/thunder_shots/lightning_volt.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CTwinkleBom;
using efEffect::CUpperHitEx;
using effect_testing::Listed;
using effect_testing::Particles;

class UpperHitTest : public effect_testing::PinnedEffectTest {
protected:
    UpperHitTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({3, 9, 27, 81})) {}
};

constexpr float kAt[3] = {1, 2, 10};

// The spark streaks ("spark_ball", a quarter-wide cell) on the glow layer.
std::vector<CBillboard*> Streaks() {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->param.uvRect[2] == 0.25f) out.push_back(b);
    return out;
}

EffectRequest Request(float facing, float value, float scale) {
    EffectRequest r;
    r.position = {kAt[0], kAt[1], kAt[2]};
    r.angles = {facing, 0, 0};
    r.scale = scale;
    r.value = std::bit_cast<std::uint32_t>(value);
    return r;
}

TEST_F(UpperHitTest, AtSixtyUpdatesASecondTheTrailMakesSixBurstsAndEndsNearPointThree) {
    auto* hit = new CUpperHitEx(kAt, 1, 1, 1, 1);
    const std::uint64_t serial = hit->serial;
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CTwinkleBom>().empty()) << "no burst in the first update";
    EXPECT_TRUE(Streaks().empty()) << "no spark in the first update";
    int frames = 0;
    while (effects_alive(hit, serial) && frames < 120) {
        UpdateAllEffects(1.0 / 60);
        ++frames;
    }
    EXPECT_EQ(Listed<CTwinkleBom>().size(), 6u);
    EXPECT_NEAR(frames / 60.0, 0.3, 1.5 / 60);
    // Sparks every 0.01 s while the previous time was below 0.25 s.
    EXPECT_GE(Streaks().size(), 24u);
    EXPECT_LE(Streaks().size(), 27u);
}

TEST_F(UpperHitTest, TheTrailFollowsThePushAndRisesOrFalls) {
    struct Case {
        const char* name;
        float push;
        std::uint8_t rising;
        int xSign;  // of each burst's x against the impact's
        int ySign;
    };
    const Case cases[] = {{"no push, rising", 0, 1, 0, 1},
                          {"no push, falling", 0, 0, 0, -1},
                          {"pushed to +x", 1, 1, 1, 1},
                          {"pushed to -x, falling", -1, 0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        // Size 4: the balls' upward speed (7 to 14 q) outweighs their random
        // part (at most 1.8 q), so their direction shows the trail's.
        auto* hit = new CUpperHitEx(kAt, c.push, 4, c.rising, 1);
        int balls = 0;
        for (CBillboard* b : Particles(5)) {
            if (b->life < 0.8 || b->positionChannel.tween != TweenVec3Ballistic) continue;
            ++balls;
            EXPECT_EQ(b->positionChannel.argA[1] > 0, c.rising == 1);
        }
        EXPECT_EQ(balls, 24);
        const std::uint64_t serial = hit->serial;
        for (int frame = 0; frame < 60 && effects_alive(hit, serial); ++frame)
            UpdateAllEffects(frame == 0 ? 0 : 1.0 / 60);
        const std::vector<CTwinkleBom*> bursts = Listed<CTwinkleBom>();
        ASSERT_EQ(bursts.size(), 6u);
        for (CTwinkleBom* burst : bursts) {
            const float dx = burst->position[0] - kAt[0];
            const float dy = burst->position[1] - kAt[1];
            if (c.xSign == 0)
                EXPECT_FLOAT_EQ(dx, 0);
            else
                EXPECT_GT(dx * static_cast<float>(c.xSign), 0);
            EXPECT_GT(dy * static_cast<float>(c.ySign), 0);
            EXPECT_FLOAT_EQ(burst->position[2], kAt[2]);
        }
    }
}

TEST_F(UpperHitTest, ATwinkleBurstFlashesFirstThenSparklesInGroupsOfTwentyFromSixTenths) {
    struct Case {
        const char* name;
        std::vector<double> frames;  // after the first update
        std::size_t particles;       // two flashes and the sparkles
        bool alive;
    };
    const Case cases[] = {
        {"first update", {}, 2, true},
        {"half its life: ticks before 0.6 bring nothing", {0.5}, 2, true},
        {"past 0.6", {0.5, 0.15}, 22, true},
        {"past 0.75", {0.5, 0.15, 0.15}, 42, true},
        {"past 0.9: the last group and the end", {0.5, 0.15, 0.15, 0.15}, 62, false},
        {"one long frame to the end", {0.95}, 62, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        auto* burst = new CTwinkleBom(kAt, 0x80c84146, 2, 1, 1.0);
        const std::uint64_t serial = burst->serial;
        UpdateAllEffects(0);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Particles(5).size(), c.particles);
        EXPECT_EQ(effects_alive(burst, serial), c.alive);
    }
}

TEST_F(UpperHitTest, TheThunderSideHitsBurstRowNeedsAValueOfThree) {
    struct Case {
        float value;
        std::size_t bursts;
    };
    for (const Case& c : {Case{0, 0}, Case{2.9f, 0}, Case{3, 1}, Case{6.5f, 2}}) {
        SCOPED_TRACE(c.value);
        reset_effect_list_for_testing();
        CEffect* volt = SpawnThunderSideHit(Request(1, c.value, 2));
        ASSERT_NE(volt, nullptr);
        EXPECT_EQ(Listed<CTwinkleBom>().size(), c.bursts);
        EXPECT_EQ(Listed<efEffect::CLightningVolt>().size(), 1u);
    }
}

// The same draws with the facing turned: -1 slants the streaks the other
// way and lengthens them.
TEST_F(UpperHitTest, WaveHitsGiveLongerStreaksToANegativeFacing) {
    for (auto* spawn : {&SpawnUpperWaveHit, &SpawnSideWaveHit}) {
        reset_effect_list_for_testing();
        const vessik::core::xorshift128_t start = vessik::core::global_random_state();
        spawn(Request(1, 0, 2));
        const std::vector<CBillboard*> forward = Streaks();
        ASSERT_EQ(forward.size(), 12u);
        std::vector<float> lengths, angles;
        for (CBillboard* b : forward) {
            lengths.push_back(b->sizeChannel.argA[1]);
            angles.push_back(b->param.angle);
        }
        reset_effect_list_for_testing();
        vessik::core::global_random_state() = start;
        spawn(Request(-1, 0, 2));
        const std::vector<CBillboard*> back = Streaks();
        ASSERT_EQ(back.size(), 12u);
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_GT(back[i]->sizeChannel.argA[1], lengths[i]);
            EXPECT_FLOAT_EQ(back[i]->param.angle, -angles[i]);
        }
    }
}

// The effect test sends no value: the three rising bolts get a life of 0 and
// end in their first update; the fan's six bolts live on.
TEST_F(UpperHitTest, RisingBoltsWithoutAValueEndAtTheirFirstUpdate) {
    SpawnThunderUpperHit(Request(1, 0, 2));
    ASSERT_EQ(Listed<CLightningRun>().size(), 9u);
    UpdateAllEffects(0);
    const std::vector<CLightningRun*> runs = Listed<CLightningRun>();
    EXPECT_EQ(runs.size(), 6u);
    for (CLightningRun* run : runs) EXPECT_DOUBLE_EQ(run->life, 0.3);
}

}  // namespace
