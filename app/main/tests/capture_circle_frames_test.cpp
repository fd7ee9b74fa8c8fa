// The capture circle in the running program, off-screen: the sample title's
// effect test lays grey capture rings (604, no kind) near the front, far on
// the player's left, and they turn on the floor round their point in the
// game picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/marks/capture_circle.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectSixHundredFourLaysGreyCaptureRingsOnTheFloor) {
    RunEffectTest(0, "", [&](double& at) {
        std::vector<const efEffect::CHokaku*> rings;
        for (CEffect* effect : g_effects)
            if (const auto* ring = dynamic_cast<const efEffect::CHokaku*>(effect))
                rings.push_back(ring);
        ASSERT_EQ(rings.size(), 2u)
            << "the sample's own circle, inner and outer, started with the scene";
        std::sort(rings.begin(), rings.end(), [](auto* a, auto* b) { return a->size > b->size; });
        EXPECT_EQ(rings[0]->colour, 0x32787878u) << "the outer ring: grey at half alpha";
        EXPECT_EQ(rings[1]->colour, 0x64787878u);
        EXPECT_FLOAT_EQ(rings[0]->size, 5.2f);
        EXPECT_FLOAT_EQ(rings[1]->size, 4);
        const std::array<float, 3> centre = rings[0]->position;

        // A ring every 0.1 s of each, half a second's life: after 0.3 s
        // several lie on the floor.
        const app::captured_picture_t shown = ShowFrames(at, 9, "effect_604_capture_circle.png");
        const float floor[3] = {centre[0], centre[1] + 0.3f, centre[2]};
        const float rim[3] = {centre[0] + 4, centre[1] + 0.3f, centre[2]};
        // On the floor in front, to the right, where no other effect of the
        // scene draws: their rays cross the air above the circle at random.
        const float aside[3] = {centre[0] + 15, centre[1] + 0.3f, centre[2] - 15};
        const gpu::Vector3 at_floor = OnScreen(floor);
        ASSERT_GT(at_floor.x, 0);
        ASSERT_LT(at_floor.x, shown.width);
        ASSERT_GT(at_floor.y, 0);
        ASSERT_LT(at_floor.y, shown.height);
        const gpu::Vector3 at_aside = OnScreen(aside);
        ASSERT_GT(at_aside.x, 0);
        ASSERT_LT(at_aside.x, shown.width);
        ASSERT_GT(at_aside.y, 0);
        ASSERT_LT(at_aside.y, shown.height);
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(rim), 12), 20) << "the rings on the rim";
        EXPECT_LT(ChangedAround(shown, bare, at_aside, 10), 10)
            << "far beside the circle nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
