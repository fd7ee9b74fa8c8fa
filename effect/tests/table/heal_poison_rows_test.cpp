// The dispatcher rows of the area and weak healings, the falling petals and
// leaves and the poison and curse clouds: what each number builds, with the
// values its row passes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/healing/area_healing.h"
#include "effect/spells/drain.h"
#include "effect/spells/poison_cloud.h"
#include "effect/spells/sakura.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using efEffect::CAreaHealing;
using efEffect::CBatPoison;
using efEffect::CHealing;
using efEffect::CSakura;
using effect_testing::Listed;

// A request with fixed scale, value and height goes through CreateEffectById, and the effects it
// leaves in the global list are picked out by type with Listed and compared with the numbers
// expected of that row. The first test counts the effects of each kind, and the later ones read
// the fields of single effects. Nothing is updated in between, so the fields are seen as the row
// set them, and a start delay shows as a negative time. The list is reset before each further
// number, since index 0 must be an effect of the number under test.
class HealPoisonRowsTest : public effect_testing::PinnedEffectTest {
protected:
    HealPoisonRowsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({20, 34, 392, 7})) {}
    static constexpr float kScale = 3;
    static constexpr float kValue = 5;
    // The same fields mean different things to different rows. The value's bits, read as the float
    // 5, are a height to the healings and a duration to the petals, while the petals take the
    // height of 0.25 as their start delay.
    static EffectRequest Request(std::int32_t id) {
        EffectRequest request;
        request.id = id;
        request.position = {1, 2, 10};
        request.secondPoint = {6, 2, 10};
        request.scale = kScale;
        request.value = std::bit_cast<std::uint32_t>(kValue);
        request.height = 0.25f;
        return request;
    }
};

// A waiting sound has a negative time, so its sign is turned to give the delay in seconds. The
// answer has one entry for each listed sound of that name and is empty when there is none.
std::vector<double> SoundDelays(const std::string& name) {
    std::vector<double> out;
    for (const CSoundEffect* s : Listed<CSoundEffect>())
        if (s->name == name) out.push_back(-s->time);
    return out;
}

TEST_F(HealPoisonRowsTest, EveryNumberBuildsWhatItsRowSays) {
    struct Case {
        std::int32_t id;
        std::size_t healings, areas, petalBursts, clouds, smokes;
    };
    // The columns after the number are healings, area healings, petal bursts, clouds and smokes.
    // The zeros are checked as well, so a row that builds an extra effect of one of these kinds
    // fails. For example, 393 must give one area healing and three petal bursts and no plain
    // healing.
    const Case cases[] = {
        {20, 1, 0, 0, 0, 0},  {23, 0, 1, 0, 0, 0},  {24, 1, 0, 0, 0, 0},  {617, 1, 0, 0, 0, 0},
        {390, 1, 0, 0, 0, 0}, {392, 1, 0, 1, 0, 0}, {393, 0, 1, 3, 0, 0}, {714, 0, 0, 1, 0, 0},
        {715, 0, 0, 1, 0, 0}, {716, 0, 0, 1, 0, 0}, {717, 0, 0, 1, 0, 0}, {29, 0, 0, 0, 1, 0},
        {360, 0, 0, 0, 1, 0}, {30, 0, 0, 0, 1, 0},  {361, 0, 0, 0, 1, 0}, {32, 0, 0, 0, 1, 1},
        {33, 0, 0, 0, 1, 1},  {34, 0, 0, 0, 1, 0},  {92, 0, 0, 0, 1, 0},  {94, 0, 0, 0, 2, 0},
        {395, 0, 0, 0, 1, 1}, {397, 0, 0, 0, 2, 0}, {583, 0, 0, 0, 2, 0}, {724, 0, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        EXPECT_EQ(CreateEffectById(Request(c.id)), nullptr) << "nothing is handed back";
        EXPECT_EQ(Listed<CHealing>().size(), c.healings);
        EXPECT_EQ(Listed<CAreaHealing>().size(), c.areas);
        EXPECT_EQ(Listed<CSakura>().size(), c.petalBursts);
        EXPECT_EQ(Listed<CBatPoison>().size(), c.clouds);
        EXPECT_EQ(Listed<efEffect::CSmoke>().size(), c.smokes);
    }
}

TEST_F(HealPoisonRowsTest, HealingRowsPassRadiusHeightAndGrade) {
    struct Case {
        std::int32_t id;
        std::uint32_t rgb;
        double time;
    };
    // The rows differ only in colour and start: 390 alone begins 0.3 s late. The scale of 3
    // arrives unchanged as the radius and the value of 5 as the height.
    for (const Case c : {Case{20, 0x6464c8, 0}, Case{24, 0xa050f0, 0}, Case{617, 0xa050f0, 0},
                         Case{390, 0xa050f0, -0.3}, Case{392, 0x6464c8, 0}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        CreateEffectById(Request(c.id));
        ASSERT_EQ(Listed<CHealing>().size(), 1u);
        const CHealing& h = *Listed<CHealing>()[0];
        EXPECT_EQ(h.rgb, c.rgb);
        EXPECT_EQ(h.alpha, 0xc8u);
        EXPECT_FLOAT_EQ(h.radius, kScale);
        EXPECT_FLOAT_EQ(h.height, kValue);
        EXPECT_FLOAT_EQ(h.particleSize, 0.9f);
        EXPECT_EQ(h.bursts, 0);
        EXPECT_DOUBLE_EQ(h.time, c.time);
    }
    reset_effect_list_for_testing();
    CreateEffectById(Request(23));
    const CAreaHealing& area = *Listed<CAreaHealing>()[0];
    // With the scale of 3 the flash is 3.6 across the field's units.
    EXPECT_FLOAT_EQ(area.flashSize, 1.2f * kScale);
    EXPECT_FLOAT_EQ(area.height, kValue);
    EXPECT_EQ(area.bursts, 6);
}

TEST_F(HealPoisonRowsTest, PetalRowsPassTheirDurationDelayAndLeaves) {
    CreateEffectById(Request(714));
    // Both numbers come from the request: 5 s of falling from the value, and a wait of 0.25 s from
    // the height.
    const CSakura& fall = *Listed<CSakura>()[0];
    EXPECT_DOUBLE_EQ(fall.duration, kValue);
    EXPECT_DOUBLE_EQ(fall.time, -0.25);

    // The leaves of 392: at the position, 0.2 s late, spread 1.82 and
    // 13 leaves a unit of scale.
    reset_effect_list_for_testing();
    CreateEffectById(Request(392));
    const CSakura& leaves = *Listed<CSakura>()[0];
    EXPECT_EQ(leaves.textureName, "leaf00");
    EXPECT_DOUBLE_EQ(leaves.time, -0.2);
    EXPECT_FLOAT_EQ(leaves.position[1], 2);
    // For the scale of 3 the spread is 5.46, and the count below is 13 x 3 = 39.
    EXPECT_FLOAT_EQ(leaves.spread, kScale * 1.82f);
    EXPECT_EQ(leaves.count, 39);
    // The ground is the y of the request's position, the same 2 as the leaves' own height.
    EXPECT_FLOAT_EQ(leaves.groundHeight, 2);
    EXPECT_EQ(leaves.particleLayer, 2);
    EXPECT_DOUBLE_EQ(leaves.duration, 3.0);
}

TEST_F(HealPoisonRowsTest, CloudRowsPassTheirColoursSizesAndSounds) {
    CreateEffectById(Request(34));
    const CBatPoison& violet = *Listed<CBatPoison>()[0];
    // The size field holds a third of the size the row works with, so the scale of 3 gives 1 here.
    EXPECT_FLOAT_EQ(violet.size, kScale / 3);
    EXPECT_FLOAT_EQ(violet.rise, 0.6f);
    EXPECT_EQ(violet.smokeColour, 0xa0c86496u);
    EXPECT_EQ(violet.bubbleColour, 0x78c86496u);
    EXPECT_EQ(violet.bubbleLayer, 5);
    // Sounds started at once are looked up by name in the throttle. Those that still wait are
    // found as sound effects in the list, which is what SoundDelays reads.
    EXPECT_TRUE(g_soundThrottle.contains("ef072"));
    EXPECT_TRUE(g_soundThrottle.contains("ef098"));

    // The heavy cloud grows to 0.6 x 3 + 2 = 3.8.
    reset_effect_list_for_testing();
    CreateEffectById(Request(32));
    EXPECT_FLOAT_EQ(Listed<CBatPoison>()[0]->size, 3.8f / 3);
    // The time is positive, so this smoke does not wait but starts 0.4 s into its life.
    EXPECT_DOUBLE_EQ(Listed<efEffect::CSmoke>()[0]->time, 0.4);

    // The strike's ball sparks wait for the triple flash's second flash;
    // its cloud is the heavy one.
    reset_effect_list_for_testing();
    CreateEffectById(Request(395));
    std::size_t sparks = 0;
    for (const CBillboard* b : effect_testing::Particles(5)) {
        // Other particles share layer 5, so the ball sparks are told apart by their colour.
        if (b->param.colour != 0x8c32c832u) continue;
        ++sparks;
        // The bound is an upper one: each spark must wait at least 0.025 s, and some may wait
        // longer.
        EXPECT_LE(b->time, -0.025);
    }
    // Without this count the loop above would pass even if no particle had the colour.
    EXPECT_EQ(sparks, 8u);
    EXPECT_FLOAT_EQ(Listed<CBatPoison>()[0]->size, 3.8f / 3);

    // 92: a cloud of three times the scale, then a volley of blue drains.
    reset_effect_list_for_testing();
    CreateEffectById(Request(92));
    // Three times the scale is 9, and a third of that is the 3 expected here.
    EXPECT_FLOAT_EQ(Listed<CBatPoison>()[0]->size, kScale);
    EXPECT_EQ(Listed<efEffect::CDrain>().size(), 3u);

    // The spirals' dark sounds wait until they close.
    struct Spiral {
        std::int32_t id;
        double closes;
    };
    // The same closing time is checked twice with opposite signs: 94 must have its clouds at time
    // -0.9 and its sounds at a delay of 0.9, so both begin as the spiral closes.
    for (const Spiral s : {Spiral{94, 0.9}, Spiral{397, 1.3}}) {
        SCOPED_TRACE(s.id);
        reset_effect_list_for_testing();
        CreateEffectById(Request(s.id));
        for (const CBatPoison* cloud : Listed<CBatPoison>())
            EXPECT_DOUBLE_EQ(cloud->time, -s.closes);
        // Comparing with a list of one entry also proves that each sound is queued exactly once.
        for (const char* name : {"ef807z", "ef063", "ef064", "ef098", "ef103"})
            EXPECT_EQ(SoundDelays(name), std::vector<double>{s.closes}) << name;
    }

    reset_effect_list_for_testing();
    CreateEffectById(Request(724));
    // The two clouds of 724 are told apart by their order in the list, so building them the other
    // way round would fail here.
    const auto dark = Listed<CBatPoison>();
    EXPECT_EQ(dark[0]->bubbleLayer, 2);
    EXPECT_EQ(dark[1]->smokeColour, 0xa0c83232u);
    EXPECT_TRUE(g_soundThrottle.contains("sb022"));
}

}  // namespace
