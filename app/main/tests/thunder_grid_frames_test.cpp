// The thunder grid in the running program, off-screen: the sample title's
// effect test strikes a grid of three far behind the player, and a grid
// started by number beside the player shows its bolts over its cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

// Collects by address the thunder balls now in the global effect list, so that two calls can be
// compared to tell new balls from old. The pointers are not owned and serve as identities only
// while no ball is deleted.
std::set<const CThunderBall*> Balls() {
    std::set<const CThunderBall*> out;
    for (CEffect* effect : g_effects)
        if (const auto* ball = dynamic_cast<const CThunderBall*>(effect)) out.insert(ball);
    return out;
}

TEST_F(EffectTestRunTest, EffectFiftyOneStrikesAThunderGridOfThree) {
    RunEffectTest(0, "", [&](double& at) {
        EXPECT_GE(CountEffects<CLightningVolt>(), 39) << "the sample's own grid: 13 cells of 3";
        app::captured_picture_t before;
        before = FramesAt(at, 40, 1.0 / 30);
        // Taken after the frames have run and right before the start: no frame comes between this
        // and the counts below, so an old ball or bolt that ends cannot skew the difference.
        const std::set<const CThunderBall*> old = Balls();
        const int boltsBefore = CountEffects<CLightningVolt>();

        // Fourteen units to the player's left.
        ASSERT_TRUE(StartEffect(51, "-14, 0, 0, 1, false")) << LogText();
        std::array<float, 3> centre{};
        int cells = 0;
        // Sums the positions of the new balls only; the sample's own grid may still stand.
        for (const CThunderBall* ball : Balls()) {
            if (old.contains(ball)) continue;
            ++cells;
            for (int k = 0; k < 3; ++k) centre[std::size_t(k)] += ball->position[std::size_t(k)];
        }
        // Rows of 1, 3, 5, 3 and 1 cells make 13, and three bolts each make 39. A wrong count ends
        // the body here, so the division by 13 below holds.
        ASSERT_EQ(cells, 13) << "a diamond of radius three";
        EXPECT_EQ(CountEffects<CLightningVolt>() - boltsBefore, 39);
        for (float& c : centre) c /= 13;

        const app::captured_picture_t shown = ShowFrames(at, 4, "effect_51_thunder_grid.png");
        for (const auto& [dx, dz] :
             {std::pair{0.0f, 0.0f}, std::pair{10.0f, 0.0f}, std::pair{-10.0f, 0.0f}}) {
            // Names the sideways offset in a failure, as the three points share the checks.
            SCOPED_TRACE(dx);
            const float above[3] = {centre[0] + dx, centre[1] + 10, centre[2] + dz};
            const gpu::Vector3 on = OnScreen(above);
            EXPECT_GT(on.x, 0);
            EXPECT_LT(on.x, float(shown.width));
            EXPECT_GT(ChangedAround(before, shown, on, 20), 60) << "bolts over the cell";
        }
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
