// Ice spike bursts and the ice line: spikes, their companions and sounds,
// the falling icicles, and the line's steps, lives and closing sounds.
#include "effect/ice_wind_stone/ice_spikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/ice_wind_stone/ice_line.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

using effect_testing::Particles;

// Checks spike bursts and falling icicles straight after they are spawned, and steps the ice line
// through UpdateAllEffects. The line builds itself over time: it starts with no spikes, adds
// twelve at each mark 0.01 s apart until it has made six steps, and then waits until 0.8 s to play
// its closing sounds and leave. Spikes are read in list order, which is the order they were made
// in. Sounds are seen in two places: those already played in g_soundThrottle, those still waiting
// as effects in the list.
constexpr float kAt[3] = {1, 2, 10};

std::vector<CEffectModel*> Models() {
    std::vector<CEffectModel*> out;
    for (CEffect* effect : g_effects)
        if (auto* model = dynamic_cast<CEffectModel*>(effect)) out.push_back(model);
    return out;
}

std::vector<std::string> DelayedSounds() {
    // A vector keeps list order and repeats, so the expected names must be given in the order they
    // were queued.
    std::vector<std::string> out;
    for (CEffect* effect : g_effects)
        if (auto* sound = dynamic_cast<CSoundEffect*>(effect)) out.push_back(sound->name);
    return out;
}

class IceSpikesTest : public effect_testing::EffectDeviceTest {};

TEST_F(IceSpikesTest, AClusterOfNoSpikesStillPlaysItsSounds) {
    struct Case {
        std::int32_t count, extra;
        std::size_t spikes;
        std::vector<std::string> later;
    };
    // A count of zero or below makes no spikes but leaves the sounds alone. The last argument,
    // when 1, adds ef806 to the waiting sounds, even for a count of -2.
    const Case cases[] = {{0, 0, 0, {"ef095", "ef376"}},
                          {-2, 1, 0, {"ef095", "ef376", "ef806"}},
                          {5, 0, 5, {"ef095", "ef376"}},
                          {9, 1, 9, {"ef095", "ef376", "ef806"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        reset_effect_list_for_testing();
        SpawnEffect336(kAt, c.count, 6, c.extra);
        EXPECT_EQ(Models().size(), c.spikes);
        // ef376 is expected twice over: played at once here, and waiting in the list below.
        EXPECT_TRUE(g_soundThrottle.contains("ef376"));
        EXPECT_TRUE(g_soundThrottle.contains("ef051"));
        EXPECT_EQ(DelayedSounds(), c.later);
    }
}

TEST_F(IceSpikesTest, ASpikeWithoutAMeshKeepsItsSwirlsGlowsAndFlash) {
    gpu::Device* device = d3d_app->device;
    d3d_app->device = nullptr;  // no buffer can be made
    const float lean[3] = {0, 0, 0};
    SpawnEffect488(kAt, lean, 1);
    // The device is put back before any check, so that whatever runs next finds it again.
    d3d_app->device = device;
    EXPECT_TRUE(Models().empty());
    EXPECT_EQ(Particles(2).size(), 4u) << "two pairs of swirls";
    EXPECT_EQ(Particles(5).size(), 3u + 2u) << "three glows, the flash's star and ring";
}

TEST_F(IceSpikesTest, TheFirstIcicleFallsFromTwentyAtTheCentreAndIsTheLargest) {
    SpawnEffect667(kAt, 6, 0);  // d = 1
    const std::vector<CEffectModel*> icicles = Models();
    ASSERT_EQ(icicles.size(), 5u);
    const CEffectModel& first = *icicles[0];
    EXPECT_FLOAT_EQ(first.param.position[0], kAt[0]);
    EXPECT_FLOAT_EQ(first.param.position[1], kAt[1] + 20);
    EXPECT_FLOAT_EQ(first.param.position[2], kAt[2]);
    // The channel's end value is the ground height, so the icicle falls the full 20, from y = 22
    // to y = 2.
    EXPECT_FLOAT_EQ(first.positionChannel.argA[1], kAt[1]);
    EXPECT_FLOAT_EQ(first.scaleChannel.argA[1], 12 * 1.4f);
    for (std::size_t c = 1; c < 5; ++c) {
        const CEffectModel& icicle = *icicles[c];
        EXPECT_FLOAT_EQ(icicle.scaleChannel.argA[1], 12 * 0.8f) << c;
        // Both sides are compared as truth values, so this also requires the even icicles not to
        // be left of the centre.
        EXPECT_EQ(icicle.param.position[0] < kAt[0], c % 2 == 1) << "odd ones on the left";
        EXPECT_GE(icicle.param.position[1] - kAt[1], 14) << c;
        EXPECT_LT(icicle.param.position[1] - kAt[1], 18) << c;
        EXPECT_DOUBLE_EQ(icicle.life, 1.6 - 0.1 * double(c));
    }
    for (const CEffectModel* icicle : icicles) {
        EXPECT_GE(icicle->param.scale[1], 0);
        // The bound is a full turn in radians. This entry is not the length checked above, which
        // at 9.6 or 16.8 would exceed it.
        EXPECT_LT(icicle->param.scale[1], 2 * 3.14159265f);
    }
}

TEST_F(IceSpikesTest, OneLongFrameBuildsTheWholeLineAndNoMore) {
    SpawnEffect535(kAt, 0, 0.6f, 5.5f);
    // A zero-length update makes no spikes: the first step needs its mark to be passed.
    UpdateAllEffects(0);
    EXPECT_TRUE(Models().empty());
    // All six steps fall into this one frame, and the line is then 0.5 s old. Each spike gets what
    // is left until 0.8 s, hence a life of 0.3 for all 72.
    UpdateAllEffects(0.5);  // fifty marks
    auto* line = dynamic_cast<efEffect::CIce*>(g_effects[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->step, 6);
    const std::vector<CEffectModel*> spikes = Models();
    ASSERT_EQ(spikes.size(), 72u);
    for (const CEffectModel* spike : spikes) EXPECT_NEAR(spike->life, 0.3, 1e-9);
    // The last step's middle lane stands six spacings along the direction.
    EXPECT_FLOAT_EQ(spikes[60]->param.position[2], kAt[2] + 6 * 5.5f);
    UpdateAllEffects(0.1);
    EXPECT_EQ(Models().size(), 72u) << "no seventh step";
}

// Frames that each pass one mark: every spike's life runs out when the line
// is 0.8 s old, whichever step made it.
TEST_F(IceSpikesTest, AllSeventyTwoSpikesEndTogetherAtPointEight) {
    SpawnEffect535(kAt, 1, 0.45f, 4.5f);
    UpdateAllEffects(0);
    double t = 0;
    std::size_t seen = 0;
    // The first frame ends halfway between two marks, at 0.015 s. Each later 0.01 s frame then
    // passes exactly one, and rounding cannot push a mark into the wrong frame.
    for (const double dt : {0.015, 0.01, 0.01, 0.01, 0.01, 0.01}) {
        UpdateAllEffects(dt);
        t += dt;
        const std::vector<CEffectModel*> spikes = Models();
        // Only the spikes new in this frame are checked, since life is counted from the moment a
        // spike is made. The first twelve get 0.785 s at t = 0.015, the last twelve 0.735 s at t =
        // 0.065.
        for (std::size_t i = seen; i < spikes.size(); ++i)
            EXPECT_NEAR(spikes[i]->life + t, 0.8, 1e-9) << i;
        EXPECT_EQ(spikes.size(), seen + 12) << t;
        seen = spikes.size();
    }
    EXPECT_EQ(seen, 72u);
}

TEST_F(IceSpikesTest, TheLinesSizeAddsItsClosingSounds) {
    struct Case {
        float size, spacing;
        bool heavy, heaviest;
    };
    // Size 0.45 adds neither extra sound, 0.6 adds ef806, and 0.75 adds ef806 and ef803.
    for (const Case& c : {Case{0.45f, 4.5f, false, false}, Case{0.6f, 5.5f, true, false},
                          Case{0.75f, 6.5f, true, true}}) {
        SCOPED_TRACE(c.size);
        reset_effect_list_for_testing();
        SpawnEffect535(kAt, 0, c.size, c.spacing);
        UpdateAllEffects(0);
        UpdateAllEffects(0.5);
        UpdateAllEffects(0.29);
        // At 0.79 s the record of played sounds is emptied, so whatever is found after the next
        // update was played by the line's end and not by its building.
        g_soundThrottle.clear();
        UpdateAllEffects(0.02);  // passes 0.8
        bool lineLeft = true;
        for (CEffect* effect : g_effects)
            lineLeft &= dynamic_cast<efEffect::CIce*>(effect) == nullptr;
        EXPECT_TRUE(lineLeft);
        EXPECT_TRUE(g_soundThrottle.contains("ef095"));
        EXPECT_TRUE(g_soundThrottle.contains("ef376"));
        EXPECT_EQ(g_soundThrottle.contains("ef806"), c.heavy);
        EXPECT_EQ(g_soundThrottle.contains("ef803"), c.heaviest);
    }
}

}  // namespace
