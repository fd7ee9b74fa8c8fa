// The glaciation: its fan of spikes, their lengths and lives, the shatter at
// the end of the life, the closing sounds and the reported rectangle.
#include "effect/ice_wind_stone/glaciation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using efEffect::CGlaciation;
using vessik::core::kUnitFloatRange;
using vessik::core::random_u32;
using vessik::core::random_uniform_float;
using vessik::core::xorshift128_t;

constexpr float kPi = 3.14159265f;

// The spikes (effect models) in the list, in list order.
std::vector<CEffectModel*> Spikes() {
    std::vector<CEffectModel*> out;
    for (CEffect* effect : g_effects)
        if (auto* model = dynamic_cast<CEffectModel*>(effect)) out.push_back(model);
    return out;
}

template <typename Kind>
std::size_t CountOf(std::int32_t layer) {
    std::size_t count = 0;
    for (CBillboard* b : effect_testing::Particles(layer))
        if (dynamic_cast<Kind*>(b) != nullptr) ++count;
    return count;
}

class GlaciationTest : public effect_testing::PinnedEffectTest {
protected:
    GlaciationTest() : PinnedEffectTest(xorshift128_t::seed({11, 22, 33, 44})) {}
    static constexpr float kAt[3] = {1, 2, 3};
    // The glaciation's first (time 0) update, then `steps` of dt.
    static void Run(int steps, double dt) {
        for (int i = 0; i < steps; ++i) UpdateAllEffects(dt);
    }
};

TEST_F(GlaciationTest, FirstSpikeStandsUpAndTheLastLiesFlatAtThreeHundredTwentyDegrees) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        reset_effect_list_for_testing();
        new CGlaciation(kAt, scale, 2.0, 0);
        Run(1, 0);
        Run(1, 0.3);  // one long frame: all 25 spikes, and no more
        const std::vector<CEffectModel*> spikes = Spikes();
        ASSERT_EQ(spikes.size(), 25u);
        EXPECT_FLOAT_EQ(spikes[0]->scaleChannel.argA[1], 24 * scale);
        EXPECT_NEAR(spikes[0]->axis[1], 1, 1e-6);
        EXPECT_FLOAT_EQ(spikes[24]->scaleChannel.argA[1], 12 * scale);
        const float bearing = 320 * kPi / 180;
        EXPECT_NEAR(spikes[24]->axis[0], std::cos(bearing), 1e-5);
        EXPECT_NEAR(spikes[24]->axis[1], 0, 1e-6);
        EXPECT_NEAR(spikes[24]->axis[2], std::sin(bearing), 1e-5);
        for (const CEffectModel* spike : spikes) {
            EXPECT_EQ(spike->lieAcrossAxis, 1);
            EXPECT_DOUBLE_EQ(spike->life, 2.0 - 0.3);
            EXPECT_EQ(spike->onLifeEndValue, static_cast<std::uint32_t>(17 * scale));
        }
    }
}

TEST_F(GlaciationTest, ASpikeMadeAtOrAfterTheLifeShattersAtItsFirstUpdate) {
    new CGlaciation(kAt, 1, 0.005, 0);
    Run(1, 0);
    Run(1, 0.01);
    ASSERT_EQ(Spikes().size(), 1u);
    EXPECT_LE(Spikes()[0]->life, 0);
    EXPECT_EQ(CountOf<CTriangle>(5), 0u);
    Run(1, 0.001);  // the spike's own first update
    EXPECT_GT(CountOf<CTriangle>(5), 0u);
    EXPECT_EQ(CountOf<CBBAfter>(5), 2u) << "two ice darts";
}

TEST_F(GlaciationTest, ASpikeEndValueOfZeroShattersWithoutDarts) {
    struct Case {
        float scale;
        std::size_t darts;
    };
    for (const Case& c : {Case{0.05f, 0}, Case{1.0f / 17 + 0.001f, 2}}) {
        SCOPED_TRACE(c.scale);
        reset_effect_list_for_testing();
        new CGlaciation(kAt, c.scale, 0.005, 0);
        Run(1, 0);
        Run(1, 0.01);
        Run(1, 0.001);
        EXPECT_GT(CountOf<CTriangle>(5), 0u);
        EXPECT_EQ(CountOf<CBBAfter>(5), c.darts);
    }
}

// Closing sounds: "ef806" plays only there. Steps of 0.01 s keep a played
// name in the repeat block for a few frames; a fresh play shows as the name
// coming back.
TEST_F(GlaciationTest, ClosingSoundsPlayOnceAndOnlyWhenAllSpikesExist) {
    struct Case {
        double life;
        int plays;
    };
    for (const Case& c : {Case{1.0, 1}, Case{0.1, 0}}) {
        SCOPED_TRACE(c.life);
        reset_effect_list_for_testing();
        new CGlaciation(kAt, 1, c.life, 0);
        Run(1, 0);
        int plays = 0;
        bool was = false;
        for (int frame = 0; frame < 400 && !g_effects.empty(); ++frame) {
            Run(1, 0.01);
            const bool is = g_soundThrottle.contains("ef806");
            if (is && !was) ++plays;
            was = is;
        }
        EXPECT_EQ(plays, c.plays);
    }
}

TEST_F(GlaciationTest, TheReportedRectangleGrowsOnThePointOrIsAFixedSquare) {
    struct Case {
        float scale;
        double at;
        SEffectRect rect;
    };
    const Case cases[] = {
        {0.5f, 0.0, {1, 2, 1, 2}},     // a point
        {0.5f, 0.15, {-5, 14, 7, 2}},  // 12 x 12 standing on the point
        {0.5f, 0.6, {-5, 14, 7, 2}},
        {1.0f, 0.0, {-99, 102, 101, -98}},  // 200 x 200 centred on it
        {3.0f, 0.5, {-99, 102, 101, -98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " at " << c.at);
        reset_effect_list_for_testing();
        auto* effect = new CGlaciation(kAt, c.scale, 1.0, 0);
        Run(1, 0);
        if (c.at > 0) Run(1, c.at);
        std::vector<SEffectRect> records;
        effect->CollectRecords(records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].x0, c.rect.x0, 1e-4);
        EXPECT_NEAR(records[0].y0, c.rect.y0, 1e-4);
        EXPECT_NEAR(records[0].x1, c.rect.x1, 1e-4);
        EXPECT_NEAR(records[0].y1, c.rect.y1, 1e-4);
    }
    // Nothing once the life has passed.
    reset_effect_list_for_testing();
    auto* effect = new CGlaciation(kAt, 1, 0.2, 0);
    Run(1, 0);
    Run(1, 0.25);
    std::vector<SEffectRect> records;
    effect->CollectRecords(records);
    EXPECT_TRUE(records.empty());
}

TEST_F(GlaciationTest, TheEffectEndsInTheUpdateThatPassesTheLifeAndTheAfterTime) {
    new CGlaciation(kAt, 1, 0.5, 0);
    Run(1, 0);
    Run(1, 2.39);
    EXPECT_FALSE(g_effects.empty());
    const auto glaciations = [] {
        std::size_t n = 0;
        for (CEffect* effect : g_effects) n += dynamic_cast<CGlaciation*>(effect) != nullptr;
        return n;
    };
    EXPECT_EQ(glaciations(), 1u);
    Run(1, 0.02);  // passes 2.4
    EXPECT_EQ(glaciations(), 0u);
}

// A pinned engine replays the spikes' draws in the order the recipe names
// them: width, segment bit, texture slide, two glows, then the cross flash.
TEST_F(GlaciationTest, PinnedEngineGivesTheSpikesTheirDrawsInOrder) {
    const xorshift128_t start = vessik::core::global_random_state();
    new CGlaciation(kAt, 1, 1.0, 0);
    Run(1, 0);
    // Times 0.015, 0.025 and 0.035: one 0.01 s tick each, away from the
    // rounding of tick boundaries.
    Run(1, 0.015);
    Run(2, 0.01);
    const std::vector<CEffectModel*> spikes = Spikes();
    ASSERT_EQ(spikes.size(), 3u);

    vessik::core::global_random_state() = start;
    const auto u = [] { return random_uniform_float(kUnitFloatRange); };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float w = 3 * (0.8f + 0.4f * u());
        const std::uint32_t segments = 3 + (random_u32() & 1);
        const float u0 = 0.1f * u();
        const float v0 = 0.1f + 0.2f * u();
        for (int draw = 0; draw < 2 + 2 + 4; ++draw) u();  // glows, flash
        EXPECT_FLOAT_EQ(spikes[i]->scaleChannel.argA[0], w);
        EXPECT_EQ(spikes[i]->mesh.segments, segments);
        EXPECT_FLOAT_EQ(spikes[i]->uvRectChannel.argA[0], u0);
        EXPECT_FLOAT_EQ(spikes[i]->uvRectChannel.argA[1], v0);
        EXPECT_NEAR(spikes[i]->life, 1.0 - 0.015 - 0.01 * double(i), 1e-12);
        const std::array<float, 3>& d = CGlaciation::SpikeDirections()[i];
        EXPECT_EQ(spikes[i]->axis, d);
    }
    // Entries 1 to 3: elevation 67.5 degrees, bearings 0, 120, 240.
    const std::array<float, 3>& first = CGlaciation::SpikeDirections()[1];
    EXPECT_NEAR(first[0], std::cos(1.1780972f), 1e-6);
    EXPECT_NEAR(first[1], std::sin(1.1780972f), 1e-6);
    EXPECT_NEAR(first[2], 0, 1e-6);
}

}  // namespace
