// The horizontal discharge: its runs and life from its length and width,
// its bearing, its sliding rectangle, its life outside the effect list, and
// the fan's staggered rows.
#include "effect/thunder_shots/lightning_volt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CLightningVolt;

// The expected points below follow from this position: z 10 plus the length 20 gives the end at z
// 30, and x 1 plus 20 gives x 21.
constexpr float kAt[3] = {1, 2, 10};

// Walks the effect list in its own order. Tests that index the result rely on that order matching
// the order in which the runs were made.
std::vector<CLightningRun*> Runs() {
    std::vector<CLightningRun*> out;
    for (CEffect* effect : g_effects)
        if (auto* run = dynamic_cast<CLightningRun*>(effect)) out.push_back(run);
    return out;
}

// Compares addresses only and never reads through the pointer it is given.
bool Listed(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

class LightningVoltTest : public effect_testing::EffectDeviceTest {};

// The samples climb to 1 at half the span, stay there at 0.85 and drop to 0 at 1. 0.925 lies
// midway between 0.85 and 1, hence 0.5.
TEST_F(LightningVoltTest, RiseHoldFallRisesHoldsAndFalls) {
    const std::pair<double, float> cases[] = {{0, 0},    {0.25, 0.5},  {0.5, 1},
                                              {0.85, 1}, {0.925, 0.5}, {1, 0}};
    for (const auto& [x, y] : cases) EXPECT_NEAR(RiseHoldFall(x), y, 1e-5) << x;
}

// The third argument, 1 here, puts the volt in the effect list; the last is the length.
TEST_F(LightningVoltTest, LengthAndWidthGiveTheLifeAndRuns) {
    auto* volt = new CLightningVolt(kAt, 1, 1, 0, 0, 20);
    EXPECT_TRUE(Listed(volt));
    ASSERT_NE(volt->timer, nullptr);
    EXPECT_DOUBLE_EQ(volt->timer->life, 0.4);
    const std::vector<CLightningRun*> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    const float widths[] = {0.35f, 0.15f, 0.15f};
    // The wide run is made first and the two thin ones after it, so the index picks the expected
    // width.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(runs[k]->width, widths[k]);
        EXPECT_EQ(runs[k]->segments, 10);
        EXPECT_DOUBLE_EQ(runs[k]->life, 0.4);
        EXPECT_FLOAT_EQ(runs[k]->trail, 2.0f);
        EXPECT_EQ(runs[k]->taperEnds, 1);
    }
    EXPECT_TRUE(g_soundThrottle.contains("ef153"));
    EXPECT_TRUE(g_soundThrottle.contains("ef931"));
}

// The end lies the length 20 away from the start, along +z at yaw 0 and along +x at a quarter
// turn, with y unchanged.
TEST_F(LightningVoltTest, YawSetsTheBearing) {
    struct Case {
        float yaw;
        std::array<float, 3> end;
    };
    for (const Case c : {Case{0, {1, 2, 30}}, Case{1.5707964f, {21, 2, 10}}}) {
        SCOPED_TRACE(c.yaw);
        // Without the reset, the second case would also find the first case's runs and compare
        // their ends with the wrong point.
        reset_effect_list_for_testing();
        new CLightningVolt(kAt, 1, 1, 0, c.yaw, 20);
        for (const CLightningRun* run : Runs())
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(run->end[i], c.end[i], 1e-4);
    }
}

TEST_F(LightningVoltTest, TheRectangleSlidesWidensAndNarrowsToNothing) {
    auto* volt = new CLightningVolt(kAt, 1, 1, 0, 0, 20);
    // Read while the volt surely exists: after its end the pointer may no longer be read, so the
    // liveness check needs the serial.
    const std::uint64_t serial = volt->serial;
    UpdateAllEffects(0);
    UpdateAllEffects(0.2);  // half the life
    // The half length is 20 / 2 = 10 times the rise-and-fall curve, which is 1 at half the life.
    // The centre has moved from z 10 to z 20.
    EXPECT_FLOAT_EQ(volt->timer->halfSize[0], 10);
    EXPECT_FLOAT_EQ(volt->timer->position[2], 20);
    std::vector<SEffectRect> records;
    volt->CollectRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(std::fabs(records[0].y1 - records[0].y0), 2 * 1.0f) << "height 1, widened";
    UpdateAllEffects(0.14);  // 0.34 of 0.4 = 85 %: still full
    EXPECT_FLOAT_EQ(volt->timer->halfSize[0], 10);
    // 0.2 + 0.14 + 0.03 = 0.37 s, and 0.37 / 0.4 = 0.925, where the curve gives 0.5: 10 x 0.5 = 5.
    UpdateAllEffects(0.03);  // 92.5 %: half way down
    EXPECT_NEAR(volt->timer->halfSize[0], 5, 1e-3);
    // The sum is now 0.41 s, past the life of 0.4 s.
    UpdateAllEffects(0.04);
    EXPECT_FALSE(effects_alive(volt, serial));
}

// With 0 as the third argument the volt stays out of the list, so the test owns it. Its runs are
// listed all the same.
TEST_F(LightningVoltTest, AnUnregisteredVoltStillPlaysItsRunsAndSounds) {
    std::unique_ptr<CLightningVolt> volt(new CLightningVolt(kAt, 1, 0, 0, 0, 20));
    EXPECT_FALSE(Listed(volt.get()));
    EXPECT_EQ(Runs().size(), 3u);
    EXPECT_EQ(g_soundThrottle.size(), 2u);
}

TEST_F(LightningVoltTest, TheFanStartsItsRunsInPairs) {
    EffectRequest request;
    request.id = 103;
    request.position = {kAt[0], kAt[1], kAt[2]};
    request.scale = 1;
    // The request carries the length as the bit pattern of a float, not as the integer 20.
    request.value = std::bit_cast<std::uint32_t>(20.0f);
    std::unique_ptr<CEffect> volt(CreateEffectById(request));
    ASSERT_NE(dynamic_cast<CLightningVolt*>(volt.get()), nullptr);
    EXPECT_FALSE(Listed(volt.get())) << "handed back unregistered";
    const std::vector<CLightningRun*> runs = Runs();
    // The fan's eight runs come first in the list and the volt's own three after them, so the
    // loops below stop at eight.
    ASSERT_EQ(runs.size(), 8u + 3u);
    // Each pair starts 0.02 s after the one before; the fourth, at -0.06, waits longest.
    const double starts[] = {0, 0, -0.02, -0.02, -0.04, -0.04, -0.06, -0.06};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(runs[i]->time, starts[i]) << i;
        EXPECT_DOUBLE_EQ(runs[i]->life, 0.3);
        EXPECT_EQ(runs[i]->zEnable, 0);
        // Measured in the x-z plane only, so a difference in height does not count. The allowed
        // reach is 2.8 to 10.2.
        const float reach = std::hypot(runs[i]->end[0] - kAt[0], runs[i]->end[2] - kAt[2]);
        EXPECT_GE(reach, 4 * 0.7f) << i;
        EXPECT_LE(reach, 6 * 1.7f) << i;
    }
    // Both sides of each row mirror each other across the bearing.
    for (std::size_t i = 0; i < 8; i += 2)
        EXPECT_LT((runs[i]->end[0] - kAt[0]) * (runs[i + 1]->end[0] - kAt[0]), 0) << i;
}

}  // namespace
