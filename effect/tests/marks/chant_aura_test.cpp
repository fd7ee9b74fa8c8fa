// The chant aura: its rings' window and one-per-frame rule, its sparks'
// count and alphas, the holder's switches, and the spawners' lives and
// colours.
#include "effect/marks/chant_aura.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_resources.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::Particles;

// Creates chant auras and looks at the particles they put on layer 5, where rings and sparks lie
// mixed and are told apart by their starting width. Tests that step time do it through
// UpdateAllEffects, beginning with an update of 0, and let the effect list remove the aura when
// its life is over. One test replays the random draws of a spark, so the order in which the aura
// draws its numbers is part of what is checked here.
class ChantAuraTest : public effect_testing::PinnedEffectTest {
protected:
    ChantAuraTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({7, 7, 1, 3})) {}
};

// Reads the starting size in param, not the current one, so a ring that has already swollen still
// counts as a ring.
bool IsRing(const CBillboard& b) {
    return b.param.halfSize[0] == 0;  // sparks start at their full size
}

// Counts the rings listed at this moment; comparing the counts before and after an update shows
// whether it made one.
std::size_t Rings() {
    std::size_t count = 0;
    for (const CBillboard* b : Particles(5))
        if (IsRing(*b)) ++count;
    return count;
}

// Compares addresses only and never looks into the effect, so it can be asked after the list has
// removed it.
bool Alive(const CEffect* effect) {
    for (const CEffect* entry : g_effects)
        if (entry == effect) return true;
    return false;
}

const float kAt[3] = {0, 0, 10};

// Frames of 1/16 s (exact sums): ring ticks fall in the first frames at or
// past 0.2, 0.4, 0.6 ... s; a ring shows only while 0.3 < t < life - 0.1,
// one per frame.
TEST_F(ChantAuraTest, RingsSwellOnlyInsideTheirWindow) {
    constexpr double kFrame = 1.0 / 16;
    struct Case {
        double life;
        std::vector<double> ringTimes;
    };
    // Ticks at 0.4 and 0.6 s fall in the frames ending at 0.4375 and 0.625. A life of 0.8 shuts
    // the window at 0.7, before the next tick; a life of 0.4 leaves it empty, as 0.3 < t < 0.3
    // never holds.
    for (const Case& c :
         {Case{0.8, {0.4375, 0.625}}, Case{0.4, {}}, Case{1.2, {0.4375, 0.625, 0.8125, 1.0}}}) {
        SCOPED_TRACE(c.life);
        reset_effect_list_for_testing();
        auto* aura = new efEffect::CAria(kAt, 4, 0xff6446, 0xc83232, 0xc86432, c.life);
        UpdateAllEffects(0);
        std::vector<double> ringTimes;
        for (double t = kFrame; Alive(aura); t += kFrame) {
            const std::size_t before = Rings();
            UpdateAllEffects(kFrame);
            if (Rings() > before) ringTimes.push_back(t);
            // Ends the test if the aura fails to leave the list, as the loop has no other bound.
            ASSERT_LT(t, 3.0);
        }
        EXPECT_EQ(ringTimes, c.ringTimes);
    }
}

// One 0.5 s update from 0: two ring ticks fell, one ring; 16 spark ticks of
// three sparks, their alphas 160 to 254 at full alpha.
TEST_F(ChantAuraTest, ALongUpdateMakesOneRingAndEverySpark) {
    auto* aura = new efEffect::CAria(kAt, 4, 0xff6446, 0xc83232, 0xc86432, 0.8);
    UpdateAllEffects(0);
    UpdateAllEffects(0.5);
    EXPECT_TRUE(Alive(aura));
    EXPECT_EQ(Rings(), 1u);
    std::size_t sparks = 0;
    for (const CBillboard* b : Particles(5)) {
        if (IsRing(*b)) {
            EXPECT_EQ(b->param.colour, 0xffff6446u);
            EXPECT_FLOAT_EQ(b->param.position[2], kAt[2] - 1) << "one unit lower in z";
            continue;
        }
        const std::uint32_t rgb = b->param.colour & 0xffffff;
        // The three sparks of a tick take the aura's three colours in turn, so the spark's index
        // modulo 3 gives its colour.
        const std::uint32_t expected =
            std::array<std::uint32_t, 3>{0xff6446, 0xc83232, 0xc86432}[sparks % 3];
        EXPECT_EQ(rgb, expected);
        EXPECT_GE(b->param.colour >> 24, 160u);
        EXPECT_LE(b->param.colour >> 24, 254u);
        ++sparks;
    }
    EXPECT_EQ(sparks, 48u);
}

TEST_F(ChantAuraTest, TheHoldersSwitchesStopRingsAndFadeSparks) {
    constexpr double kFrame = 1.0 / 16;  // exact sums
    auto* aura = new efEffect::CAria(kAt, 4, 0xff6446, 0xc83232, 0xc86432, 2.0);
    UpdateAllEffects(0);
    aura->SetSwitch(0, 0);
    aura->SetParam3(0);
    for (int i = 0; i < 16; ++i) UpdateAllEffects(kFrame);
    EXPECT_EQ(Rings(), 0u);
    ASSERT_FALSE(Particles(5).empty()) << "sparks go on";
    for (const CBillboard* b : Particles(5)) EXPECT_EQ(b->param.colour >> 24, 0u);
    // The first argument lets rings come again. The next update runs from 1.0 to 1.25 s and
    // crosses the tick at 1.2, inside the window of a 2 s life.
    aura->SetSwitch(1, 0);
    // The parameter is a float passed as its bits, here a factor on the ring's size: 2.4 * 2 *
    // 0.75 * 4 = 14.4 below.
    aura->SetParam1(std::bit_cast<std::uint32_t>(2.0f));
    const float moved[3] = {5, 0, 5};
    aura->SetPosition(moved);
    UpdateAllEffects(0.25);
    const std::vector<CBillboard*> now = Particles(5);
    ASSERT_EQ(Rings(), 1u);
    for (const CBillboard* b : now)
        if (IsRing(*b)) {
            EXPECT_EQ(b->param.position[2], 5.0f) << "the point itself";
            EXPECT_FLOAT_EQ(b->sizeChannel.argA[0], 2.4f * 2 * 0.75f * 4);
        }
}

TEST_F(ChantAuraTest, SpawnersChooseLifeAndColours) {
    EffectRequest request;
    request.position = {0, 0, 10};
    request.scale = 4;
    request.value = std::bit_cast<std::uint32_t>(2.7f);
    efEffect::CAria* aura = SpawnEffect129(request);
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->life, 1.2);
    EXPECT_EQ(aura->colours, (std::array<std::uint32_t, 3>{0x6464c8, 0x3232c8, 0x643296}));
    EXPECT_FLOAT_EQ(aura->size, 3);
    // A height given in the request becomes the life; without it the aura lived 1.2 s.
    request.height = 0.5f;
    EXPECT_EQ(SpawnEffect129(request)->life, 0.5);
    EXPECT_EQ(SpawnEffect662(kAt, 0, 1, 1)->colours,
              (std::array<std::uint32_t, 3>{0xffffff, 0xffffff, 0xffffff}));
}

// The first spark of a tick, replayed from the engine's state: life, height,
// width, alpha word, anchor and angle, in that order.
TEST_F(ChantAuraTest, ASparkTakesItsDrawsInOrder) {
    auto* aura = new efEffect::CAria(kAt, 4, 0xff6446, 0xc83232, 0xc86432, 1.0);
    aura->SetParam3(200);
    UpdateAllEffects(0);
    // Copied after the update of 0, so that the next draw from this state is the first one of the
    // spark.
    const vessik::core::xorshift128_t before = vessik::core::global_random_state();
    UpdateAllEffects(0.03);
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 3u);
    // Rewinds the engine to repeat the draws. Each statement below takes one draw, which fixes
    // their order; swapping two would give other values.
    vessik::core::global_random_state() = before;
    const auto u = [] { return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange); };
    const double life = 0.5 + 0.1 * RandomUnit();
    const float k = 0.75f * 4;
    const float height = k * (3 + u());
    const float width = height * (0.005f + 0.005f * u());
    const std::uint32_t w = vessik::core::random_u32();
    const float anchorY = 1.8f + 0.6f * u();
    const float angle = u() * 6.2831853f;
    const CBillboard& spark = *sparks[0];
    EXPECT_DOUBLE_EQ(spark.life, life);
    EXPECT_FLOAT_EQ(spark.param.halfSize[1], height);
    EXPECT_FLOAT_EQ(spark.param.halfSize[0], width);
    // The alpha is scaled by the holder's 200 in whole numbers: a draw of 0 gives 160 * 200 / 255
    // = 125.
    EXPECT_EQ(spark.param.colour, ((w % 95 + 160) * 200 / 255) << 24 | 0xff6446u);
    EXPECT_FLOAT_EQ(spark.param.anchor[1], anchorY);
    EXPECT_FLOAT_EQ(spark.param.angle, angle);
}

}  // namespace
