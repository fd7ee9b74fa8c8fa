// Stand figures on the recording device: cross-fades at a taken position,
// moves between positions, poses kept in place, fading out and the picture
// variants for either half of the screen.
#include "scenario/layers/stand_figures.h"

#include <gtest/gtest.h>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "vlib/path_table.h"

namespace {

// The tests put figures on the screen with ShowStand, or with the script function stand, and read
// the outcome from the returned layer, from FindLayer and from the entries of scenario_layers.
// Four small white pictures are the only figures that SetUp supplies. Moves and fades are commands
// queued on a layer, so their effect shows once Play or AdvanceLayers lets time pass. Replacing
// one picture by another is visible at once, because the old layer goes and an entry named FADE
// takes its place.
class StandFiguresTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        // s_fc01l is there only with its trailing l, so a request for s_fc01 can succeed only
        // through the side variant.
        for (const char* name : {"s_fa01", "s_fa02", "s_fb01", "s_fc01l"})
            AddFile(
                CPathTable::Get(path_category::kPicture, (std::string("stand\\") + name).c_str()),
                Png(std::vector<std::uint32_t>(8 * 16, 0xFFFFFFFFu), 8, 16));
    }
    // The zero-length step comes ahead of the timed one. With it a one-second move from 640 to 960
    // stands at 800 after Play(0.5).
    static void Play(double seconds) {
        AdvanceLayers(0.0);
        AdvanceLayers(seconds);
    }
    // Returns null for a name without an entry. The pointer leads into the list itself, so look it
    // up again after a call that may add or remove layers.
    static const scenario_layer_t* Entry(const char* name) {
        for (const scenario_layer_t& entry : scenario_layers())
            if (entry.name == name) return &entry;
        return nullptr;
    }
};

TEST_F(StandFiguresTest, TakenPositionCrossFadesToTheNewFigure) {
    ASSERT_NE(ShowStand("s_fa01", 4, 0.5, 0), nullptr);
    CLayer* fb = ShowStand("s_fb01", 4, 0.5, 0);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(FindLayer("s_fa01"), nullptr);
    const scenario_layer_t* fade = Entry("FADE");
    ASSERT_NE(fade, nullptr) << "the old figure fades out as a capture";
    // The capture ranks far above the new figure's 108.
    EXPECT_EQ(fade->priority, 199);
    // Position 4 is a quarter of the 1280 pixel width; positions 3 and 5 lie at 640 and 960.
    EXPECT_EQ(fb->position[0], 320.0f);
    EXPECT_EQ(fb->position[1], 324.0f);
    EXPECT_EQ(fb->scale[0], 0.8f);
    EXPECT_EQ(Entry("s_fb01")->priority, 108);
    EXPECT_EQ(Entry("s_fb01")->kind, 1);
    EXPECT_TRUE(fb->commands.empty()) << "no fade-in under the capture";
}

TEST_F(StandFiguresTest, ChangedPositionMovesAndScalesWithoutACrossFade) {
    CLayer* fa = ShowStand("s_fa01", 3, 0.0, 0);
    ASSERT_NE(fa, nullptr);
    // The same pointer comes back, so a move keeps the layer and whatever refers to it stays
    // valid.
    EXPECT_EQ(ShowStand("s_fa01", 5, 1.0, 0), fa);
    EXPECT_EQ(Entry("FADE"), nullptr);
    Play(0.5);
    EXPECT_FLOAT_EQ(fa->position[0], 800.0f) << "half way from 640 to 960";
    Play(0.0);
    // The steps add up to 1.1 seconds, past the end of the one-second move, and x must stop at
    // exactly 960.
    AdvanceLayers(0.6);
    EXPECT_EQ(fa->position[0], 960.0f);
    EXPECT_EQ(Entry("s_fa01")->priority, 109);
    // Position 2 differs in size and height too: scale 1.0 and y 403.2, where position 4 has 0.8
    // and 324.
    EXPECT_EQ(ShowStand("s_fa01", 2, 1.0, 0), fa);
    Play(1.0);
    EXPECT_EQ(fa->scale[0], 1.0f);
    EXPECT_EQ(fa->position[1], 720 * 0.56f);
}

TEST_F(StandFiguresTest, KeptPositionShowsAnotherPoseInPlace) {
    ASSERT_NE(ShowStand("s_fa01", 4, 0.5, 0), nullptr);
    // Position 1 means the place the figure already has: the new pose takes over slot 4 and its x
    // of 320.
    CLayer* pose = ShowStand("s_fa02", 1, 0.5, 0);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(FindLayer("s_fa01"), nullptr) << "the same figure's other pose goes";
    EXPECT_EQ(pose->position[0], 320.0f);
    EXPECT_EQ(pose->stand_slot, 4);
    // Unlike a mere move, a change of picture does leave a capture.
    EXPECT_NE(Entry("FADE"), nullptr);
}

// A figure already standing where it is asked to (its own position, or
// position 1), named whole or by the start of its name, stays as it is:
// no cross-fade, no reload, its colour and queued commands kept.
TEST_F(StandFiguresTest, AFigureAskedForWhereItStandsIsLeftAlone) {
    struct Case {
        const char* name;
        std::int32_t position;
    };
    const Case cases[] = {{"s_fa01", 4}, {"s_fa01", 1}, {"s_fa", 1}, {"s_fa", 4}};
    for (const Case& c : cases) {
        CLayer* fa = ShowStand("s_fa01", 4, 0.0, 0);
        ASSERT_NE(fa, nullptr);
        // The colour and the queued command are markers that a reloaded layer would not carry.
        fa->colour = 0x80FF0000u;
        std::vector<layer_command_t> fading = {
            MakeTweenCommand(layer_command_kind::kAlpha, {.integer = 40}, 2.0)};
        SetLayerCommands(fa, fading, /*mode=*/0);
        EXPECT_EQ(ShowStand(c.name, c.position, 0.5, 0, c.name), fa) << c.name << c.position;
        EXPECT_EQ(FindLayer("s_fa01"), fa);
        EXPECT_EQ(Entry("FADE"), nullptr) << c.name << c.position;
        EXPECT_EQ(fa->colour, 0x80FF0000u);
        ASSERT_EQ(fa->commands.size(), 1u);
        EXPECT_EQ(fa->commands[0].a.integer, 40);
        EXPECT_EQ(fa->stand_slot, 4);
        // Without this the next case would find the figure already standing and would not start
        // from a new layer.
        RemoveLayers(nullptr);
    }
    // The empty name at position 1 forgets the remembered layer.
    scenario_functions::stand("s_fa01", 4, 0.0, 0);
    EXPECT_EQ(scenario_functions::default_layer_name(), "s_fa01");
    scenario_functions::stand("", 1, 0.0, 0);
    EXPECT_EQ(scenario_functions::default_layer_name(), "");
}

TEST_F(StandFiguresTest, EmptyNameFadesTheFigureOutThenRemovesIt) {
    ASSERT_NE(ShowStand("s_fa01", 5, 0.0, 0), nullptr);
    // Null is returned although the layer lives on until its 0.5 second fade has run out.
    EXPECT_EQ(ShowStand("", 5, 0.5, 0), nullptr);
    Play(0.3);
    ASSERT_NE(FindLayer("s_fa01"), nullptr);
    EXPECT_LT(FindLayer("s_fa01")->colour >> 24, 255u);
    // Now 0.6 seconds have passed, more than the fade takes, and the layer removes itself.
    AdvanceLayers(0.3);
    EXPECT_EQ(FindLayer("s_fa01"), nullptr);

    ASSERT_NE(ShowStand("s_fa01", 5, 0.0, 0), nullptr);
    ShowStand("", 5, 0.0, 0);
    EXPECT_EQ(FindLayer("s_fa01"), nullptr) << "without a fade it goes at once";
}

TEST_F(StandFiguresTest, NewFigureFadesInUnlessEffectsAreOffAndFindsItsSideVariant) {
    CLayer* fc = ShowStand("s_fc01", 4, 0.5, 0);
    ASSERT_NE(fc, nullptr) << "the left-half picture s_fc01l stands in";
    // The last of the two commands brings the alpha to 255 within the time asked for.
    ASSERT_EQ(fc->commands.size(), 2u);
    EXPECT_EQ(fc->commands[1].a.integer, 255);
    EXPECT_EQ(fc->commands[1].duration, 0.5);
    // Position 5 lies in the right half, yet the layer with the left-half picture is kept.
    EXPECT_EQ(ShowStand("s_fc01", 5, 0.0, 0), fc) << "moved, not reloaded";
    settings_values().AdvEffectEnable = 0;
    // Position 3 is free, so there is no capture either: with effects off the figure is simply
    // there.
    CLayer* fb = ShowStand("s_fb01", 3, 0.5, 0);
    ASSERT_NE(fb, nullptr);
    EXPECT_TRUE(fb->commands.empty());
}

TEST_F(StandFiguresTest, StandWithoutPictureTakesEveryFigureAwayBehindACapture) {
    scenario_functions::stand("s_fa01", 4, 0.5, 0);
    scenario_functions::stand("s_fb01", 5, -1.0, 0);
    EXPECT_EQ(scenario_functions::default_layer_name(), "s_fb01");
    ASSERT_NE(FindLayer("s_fb01"), nullptr);
    EXPECT_EQ(FindLayer("s_fb01")->commands.back().duration, 0.3) << "a negative time is 0.3 s";
    // An empty name at position 1 clears positions 4 and 5 together, whereas ShowStand with an
    // empty name at position 5 is used to remove the figure there.
    scenario_functions::stand("", 1, 0.5, 0);
    EXPECT_EQ(FindLayer("s_fa01"), nullptr);
    EXPECT_EQ(FindLayer("s_fb01"), nullptr);
    EXPECT_NE(FindLayer("FADE"), nullptr);
}

}  // namespace
