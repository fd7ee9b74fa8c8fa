// The single strike: its glow only with a delay, the strike waiting for the
// delay, its end one second after it, its warm colours and its rectangle.
#include "effect/thunder_shots/thunder_volt.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CThunderVolt;
using effect_testing::Listed;
using effect_testing::Particles;

// These tests build lightning strikes at kAt and look up their parts by type in the effect list
// and in particle layer 5, not through the strike itself. Delay is held as negative time: a part
// with time -0.5 has half a second to wait before it starts. Time then moves by hand through
// UpdateAllEffects, so the glow's alpha, the strike's end and its reported rectangle can be
// checked at chosen moments.
constexpr float kAt[3] = {2, 0, 10};

// The glow and the ring share layer 5, so the type tells them apart: the glow is a CPrimitive and
// the ring is not. Null means that no glow exists, which is the expected result for a strike
// without delay.
CPrimitive* Glow() {
    for (CBillboard* particle : Particles(5))
        if (auto* glow = dynamic_cast<CPrimitive*>(particle)) return glow;
    return nullptr;
}

CBillboard* Ring() {
    for (CBillboard* particle : Particles(5))
        if (dynamic_cast<CPrimitive*>(particle) == nullptr) return particle;
    return nullptr;
}

class ThunderVoltTest : public effect_testing::EffectDeviceTest {};

TEST_F(ThunderVoltTest, WithoutDelayEverythingStartsAtOnceAndNoGlow) {
    new CThunderVolt(kAt, 2, 1, 0, 0);
    EXPECT_EQ(Glow(), nullptr);
    const std::vector<CLightningVolt*> bolts = Listed<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 3u);
    for (const CLightningVolt* bolt : bolts) EXPECT_EQ(bolt->time, 0);
    ASSERT_NE(Ring(), nullptr);
    EXPECT_EQ(Ring()->time, 0);
    EXPECT_EQ(Ring()->param.colour, 0x806464c8u);
    ASSERT_EQ(Listed<CThunderBall>().size(), 1u);
    EXPECT_EQ(Listed<CThunderBall>()[0]->blueStyle, 1);
    EXPECT_TRUE(g_soundThrottle.contains("ef153"));
    EXPECT_TRUE(g_soundThrottle.contains("ef931"));
}

TEST_F(ThunderVoltTest, ADelayedStrikeGlowsWaitsAndEndsASecondAfterTheDelay) {
    auto* volt = new CThunderVolt(kAt, 2, 1, 0.5, 0);
    for (const CLightningVolt* bolt : Listed<CLightningVolt>()) EXPECT_EQ(bolt->time, -0.5);
    EXPECT_EQ(Listed<CThunderBall>()[0]->time, -0.5);
    CPrimitive* glow = Glow();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->time, 0) << "the glow starts at once";
    EXPECT_EQ(glow->halfSize[0], 4);
    // Taken while the strike still exists. The last step expects it to be gone, and by then its
    // serial can no longer be read through the pointer.
    const std::uint64_t serial = volt->serial;

    // Times after each update, with the glow's expected alpha byte (0 for
    // gone) and whether the volt is still running.
    struct Step {
        double dt;
        std::uint32_t minAlpha, maxAlpha;
        bool voltAlive;
    };
    // The dt values are increments, and their sum of 1.55 passes the end at 0.5 + 1 = 1.5. The
    // bounds 100 to 155 lie round half of 255.
    const Step steps[] = {
        {0, 0, 0, true},         // first update: time 0
        {0.25, 100, 155, true},  // 0.25: half way in
        {0.5, 255, 255, true},   // 0.75: full
        {0.25, 255, 255, true},  // 1.0: still full
        {0.25, 100, 155, true},  // 1.25: half way out
        {0.3, 0, 0, false},      // 1.55: everything gone
    };
    double t = 0;
    for (const Step& step : steps) {
        t += step.dt;
        SCOPED_TRACE(t);
        UpdateAllEffects(step.dt);
        EXPECT_EQ(effects_alive(volt, serial), step.voltAlive);
        CPrimitive* now = Glow();
        // An upper bound of 0 stands for two things: at time 0 the glow exists but is transparent,
        // and after 1.5 it must be gone. The time tells them apart.
        if (step.maxAlpha == 0 && t > 1.5) {
            EXPECT_EQ(now, nullptr);
            continue;
        }
        ASSERT_NE(now, nullptr);
        const std::uint32_t alpha = now->colour >> 24;
        EXPECT_GE(alpha, step.minAlpha);
        EXPECT_LE(alpha, step.maxAlpha);
    }
}

TEST_F(ThunderVoltTest, ColoursByVariant) {
    struct Case {
        std::uint8_t blue;
        std::uint32_t ring, glow;
    };
    for (const Case c : {Case{1, 0x806464c8, 0xff6464c8}, Case{0, 0x50c8c88c, 0xffc86432}}) {
        SCOPED_TRACE(int(c.blue));
        // Clears out the previous variant's parts, since Ring, Glow and the index 0 below take the
        // first match they find.
        reset_effect_list_for_testing();
        new CThunderVolt(kAt, 2, c.blue, 0.5, 0);
        ASSERT_NE(Ring(), nullptr);
        ASSERT_NE(Glow(), nullptr);
        EXPECT_EQ(Ring()->param.colour, c.ring);
        EXPECT_EQ(Glow()->param.colour, c.glow);
        EXPECT_EQ(Listed<CThunderBall>()[0]->blueStyle, c.blue);
    }
}

TEST_F(ThunderVoltTest, ReportsTwiceTheTimersWidthOnceTheDelayIsOver) {
    auto* volt = new CThunderVolt(kAt, 2, 1, 0.2, 0);
    std::vector<SEffectRect> records;
    volt->CollectRecords(records);
    EXPECT_TRUE(records.empty()) << "still waiting";
    UpdateAllEffects(0);
    UpdateAllEffects(0.3);
    volt->CollectRecords(records);
    ASSERT_EQ(records.size(), 1u);
    // The timer is 2 x (scale / 2) = 2 wide and 40 high, hanging from the point.
    EXPECT_FLOAT_EQ(records[0].x0, kAt[0] - 2);
    EXPECT_FLOAT_EQ(records[0].x1, kAt[0] + 2);
    // The absolute value leaves open which of y0 and y1 is the upper edge.
    EXPECT_FLOAT_EQ(std::abs(records[0].y0 - records[0].y1), 40 * 2);
}

}  // namespace
