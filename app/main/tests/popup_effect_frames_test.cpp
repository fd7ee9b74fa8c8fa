// A pop-up number in the running program, off-screen: the sample title's
// effect test starts effect 704 over the player, and its "0" shows over
// the scene where the camera projects it while it rises.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "graphics/device/d3d_application.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

// The pop-ups' draw layer.
constexpr std::size_t kPopupLayer = 8;

// The glyphs that the vertex manager of the pop-ups' layer holds.
std::vector<const CBillboard*> Glyphs() {
    std::vector<const CBillboard*> out;
    if (const CVertexMgr* manager = g_vertexMgrs[kPopupLayer])
        for (const CBillboard* b : manager->billboards())
            if (b != nullptr) out.push_back(b);
    return out;
}

TEST_F(EffectTestRunTest, EffectSevenHundredFourShowsAZeroRisingOverThePlayer) {
    // Eight units over the player, value 0.
    RunEffectTest(0, "", [&](double& at) {
        ClearAllEffects();  // the script's own pop-up and sparks
        RunFrameAt(at += 1.0 / 30);
        ASSERT_TRUE(StartEffect(704, "0, 8, 0, 1, false, 0, 0, 0, 0, 0, 0, 0"));
        app::captured_picture_t shown;
        shown = FramesAt(at, 3, 1.0 / 30);
        const std::vector<const CBillboard*> glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 1u) << "one digit: 0";
        const std::array<float, 3> point = glyphs[0]->position;
        EXPECT_GT(point[1], glyphs[0]->param.position[1]) << "it rises";
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_704_popup.png");

        // The same frame without the effects: what the digit drew changes.
        const float aside[3] = {point[0] + 30, point[1] + 30, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(point.data()), 12), 20)
            << "the digit over the player";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 12), 5)
            << "far beside the digit nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
