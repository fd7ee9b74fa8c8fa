// The snow storm: streaks and flakes per 0.01 s tick, its end, its presets,
// its carrier's rectangle and its standstill while its group is masked.
#include "effect/ice_wind_stone/blizzard.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

using efEffect::CBlizzard;
using effect_testing::AllParticles;
using effect_testing::Particles;

constexpr float kAt[3] = {0, 0, 10};

// Streaks are drawn from the first quarter of their picture; flakes whole.
bool IsStreak(const CBillboard* particle) {
    // Exact float comparison is fine here, since 0.25 has an exact binary form.
    return particle->param.uvRect[2] == 0.25f;
}

// Finds only storms registered in g_effects, in list order; the presets test relies on that order
// to pair storm i with reach i and ring i.
std::vector<CBlizzard*> Storms() {
    std::vector<CBlizzard*> out;
    for (CEffect* effect : g_effects)
        if (auto* storm = dynamic_cast<CBlizzard*>(effect)) out.push_back(storm);
    return out;
}

class BlizzardTest : public effect_testing::EffectDeviceTest {};

TEST_F(BlizzardTest, EachTickCrossedEmitsFourStreaksFromTheLeftAndOneFlake) {
    new CBlizzard(kAt, 8, 12, true, true, 3.0, 0);
    UpdateAllEffects(0);
    EXPECT_EQ(AllParticles(), 0u);
    // Three ticks give 3 x 4 = 12 streaks and 3 flakes; stopping at 0.035, midway between ticks,
    // keeps rounding from changing the count.
    UpdateAllEffects(0.035);  // crosses 0.01, 0.02 and 0.03
    std::vector<CBillboard*> streaks, flakes;
    for (CBillboard* particle : Particles(5))
        (IsStreak(particle) ? streaks : flakes).push_back(particle);
    ASSERT_EQ(streaks.size(), 12u);
    EXPECT_EQ(flakes.size(), 3u);
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        // Sides alternate, starting on the left. The two angles are 70 and -110 degrees, half a
        // turn apart, so the streaks of the two sides point in opposite directions.
        const bool left = i % 2 == 0;
        EXPECT_NEAR(streaks[i]->param.angle, left ? 1.2217305f : -1.9198622f, 1e-6) << i;
        EXPECT_EQ(streaks[i]->param.position[0] <= kAt[0], left) << i;
    }
    UpdateAllEffects(0.004);  // 0.035 to 0.039: no tick
    // Still 12 + 3: nothing was added and nothing has expired.
    EXPECT_EQ(AllParticles(), 15u);
}

TEST_F(BlizzardTest, ARegisteredStormEndsOnTheFirstUpdateAtItsDuration) {
    new CBlizzard(kAt, 8, 12, true, true, 3.0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(2.5);
    EXPECT_EQ(Storms().size(), 1u);
    // 2.5 + 0.5 is exactly 3.0 in binary, so the storm must end on reaching its duration, not only
    // after passing it.
    UpdateAllEffects(0.5);
    EXPECT_TRUE(Storms().empty());
}

TEST_F(BlizzardTest, AMaskedStormNeitherSnowsNorEnds) {
    new CBlizzard(kAt, 8, 12, true, true, 3.0, 0);
    UpdateAllEffects(0);
    vessik::core::effect_group_selector() = 0;
    // Longer than the 3 s duration and hundreds of ticks long, so an unmasked storm would both
    // snow and end in this step.
    UpdateAllEffects(5.0);
    vessik::core::effect_group_selector() = -1;
    EXPECT_EQ(Storms().size(), 1u);
    EXPECT_EQ(AllParticles(), 0u);
}

TEST_F(BlizzardTest, PresetsMakeTheirStormsRingsAndSounds) {
    struct Case {
        void (*spawn)(const float*, float);
        std::vector<float> reaches;
        std::size_t rings;
        std::vector<const char*> sounds;
    };
    // The reaches follow list order: 15.6 is 1.3 x 12, and 21.45 is 1.3 x 16.5.
    const Case cases[] = {
        {SpawnBlizzard, {12, 15.6f}, 2, {"ef077b", "ef117c", "ef121"}},
        {SpawnBlizzard2, {12, 16.5f, 15.6f, 21.45f}, 4, {"ef077b", "ef117c", "ef121", "ef075"}},
        {SpawnBlizzard3, {12, 16.5f, 15.6f, 21.45f}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaches.size());
        reset_effect_list_for_testing();
        c.spawn(kAt, 1);
        const std::vector<CBlizzard*> storms = Storms();
        ASSERT_EQ(storms.size(), c.reaches.size());
        for (std::size_t i = 0; i < storms.size(); ++i) {
            EXPECT_FLOAT_EQ(storms[i]->reach, c.reaches[i]);
            EXPECT_EQ(storms[i]->layer, 16);
            EXPECT_EQ(storms[i]->carrier, nullptr);
        }
        // No update has run since the spawn, so no snow is mixed in with the rings.
        const std::vector<CBillboard*> rings = Particles(5);
        ASSERT_EQ(rings.size(), c.rings);
        // Bounded by the rings, not the storms, because the third preset has four storms and no
        // ring.
        for (std::size_t i = 0; i < rings.size(); ++i)
            EXPECT_FLOAT_EQ(rings[i]->sizeChannel.argA[0], storms[i]->size)
                << "ring of storm " << i;
        if (!rings.empty()) {
            // The loop only compares ring with storm; this pins the actual size at scale 1.
            EXPECT_FLOAT_EQ(rings[0]->sizeChannel.argA[0], 8);
        }
        // An equal count plus each name found rules out extra sounds, and demands silence from the
        // third preset.
        EXPECT_EQ(g_soundThrottle.size(), c.sounds.size());
        for (const char* sound : c.sounds) EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    }
}

TEST_F(BlizzardTest, AHeldStormReportsItsCarrierAndEndsWithIt) {
    // With the first flag false the storm stays out of g_effects, so UpdateAllEffects can't reach
    // it: the test must advance and delete it itself.
    auto* storm = new CBlizzard(kAt, 4, 6, false, true, 1.0, 0);
    EXPECT_TRUE(g_effects.empty()) << "not registered";
    EXPECT_EQ(storm->layer, 5);
    const auto advance = [&](double dt) {
        // Time moves before Update, which then sees the new time.
        storm->time += dt;
        return storm->Update(dt);
    };
    ASSERT_TRUE(advance(0));
    ASSERT_TRUE(advance(0.5));
    std::vector<SEffectRect> records;
    storm->CollectRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].x1 - records[0].x0, 0);
    // At most twice the 4 passed to the constructor.
    EXPECT_LE(records[0].x1 - records[0].x0, 8);
    // 0.5 + 0.6 = 1.1 s, past the 1.0 s life; false reports the end but leaves the object to be
    // deleted below.
    EXPECT_FALSE(advance(0.6)) << "the carrier's life of 1 s is over";
    delete storm;

    // A registered storm reports nothing.
    auto* registered = new CBlizzard(kAt, 4, 6, true, true, 1.0, 0);
    records.clear();
    registered->CollectRecords(records);
    EXPECT_TRUE(records.empty());
}

}  // namespace
