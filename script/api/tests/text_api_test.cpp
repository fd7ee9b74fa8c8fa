// The text script functions: clear colour, fonts, speaker names, page texts,
// the page end, the window pictures and the effect commands.
#include <gtest/gtest.h>

#include <string>

#include "graphics/sprites/layer.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/messages/message_window.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

using TextApiTest = ScenarioApiTest;

// Each part is cut to its low 8 bits and the alpha byte is set to 0xFF. 256 + 10 = 266 leaves
// 0x0A, -1 leaves 0xFF and 0 stays 0, which packs to 0xFF0AFF00 in alpha, red, green, blue order.
TEST_F(TextApiTest, ClearColourKeepsTheLowByteOfEachPart) {
    ASSERT_TRUE(Run("_setbgcolor(256 + 10, -1, 0)"));
    EXPECT_EQ(scene_background_colour(), 0xFF0AFF00u);
}

TEST_F(TextApiTest, FontsFollowTheSettingsOrTakeTheGivenFace) {
    // The base size has to be set before _font runs, because the height is worked out from it
    // during the call. Scale 0.5 gives 13 and scale 1.0 gives 26, so the height is proportional to
    // the scale but is not simply base times scale, which would be 12 and 24.
    script_hooks::text_settings().base_font_size = 24;
    message_window_t& window = message_window(0);
    ASSERT_TRUE(Run("_font(0.5, 700, true, false, true, 'Face', 1, 2, 3)"));
    EXPECT_EQ(window.font.log_font.height, 13);
    EXPECT_EQ(window.font.log_font.weight, 700);
    EXPECT_EQ(window.font.log_font.italic, 1);
    EXPECT_EQ(window.font.log_font.underline, 0);
    EXPECT_EQ(window.font.log_font.strike_out, 1);
    EXPECT_STREQ(window.font.log_font.face_name, "Face");
    EXPECT_EQ(window.font.flags, 3u) << "a weight other than the selected font's";
    EXPECT_FALSE(window.font_follows_default);
    EXPECT_EQ(window.text_colour, 0xFF010203u);

    // A weight of -1 stands for the weight of the default message font, so the test compares with
    // MessageFontDescription() and not with a number.
    ASSERT_TRUE(Run("_font(1.0, -1, false, false, false, '', 255, 255, 255)"));
    EXPECT_EQ(window.font.log_font.height, 26);
    EXPECT_EQ(window.font.log_font.weight, MessageFontDescription().log_font.weight);
    EXPECT_TRUE(window.font_follows_default);
    EXPECT_EQ(window.text_colour, 0xFFFFFFFFu);
}

TEST_F(TextApiTest, NamesTakeGlobalWordsAndLastUntilThePageEnds) {
    // The words "#0" and "#2" below read this value in two ways: signed as -5, and as an unsigned
    // 32-bit number, 4294967296 - 5 = 4294967291.
    ASSERT_TRUE(Run("SetVar('Result', -5)"));
    struct Case {
        const char* name;
        const char* shown;
    };
    // A name that starts with "*" shows nothing, a plain name shows as it stands, and an unknown
    // word number gives an empty name plus a log line.
    for (const Case& c : {Case{"#0", "-5"}, Case{"#2", "4294967291"}, Case{"*Fa", ""},
                          Case{"Fa", "Fa"}, Case{"#9", ""}}) {
        ASSERT_TRUE(Run(std::string("_name('") + c.name + "')"));
        EXPECT_EQ(message_window(0).speaker_name, c.shown) << c.name;
    }
    EXPECT_TRUE(Logged("GetGlobalWord: error. no(9)"));
    ASSERT_TRUE(Run("_name('Fa') _page(-1, 0, true)"));
    EXPECT_EQ(message_window(0).speaker_name, "");
}

TEST_F(TextApiTest, TextsWaitForThePageWhichSetsItsWaits) {
    EXPECT_EQ(Eval("_text('one')"), "true");
    ASSERT_TRUE(Run("_text('two')"));
    EXPECT_EQ(message_window(0).pending_texts, (std::vector<std::string>{"one", "two"}));
    // The page time of 2 is in seconds. It goes into script_wait unchanged and into auto_wait as
    // at least 2000 milliseconds; the third argument turns on the wait for a click.
    ASSERT_TRUE(Run("_page(-1, 2, true)"));
    EXPECT_TRUE(message_window(0).pending_texts.empty());
    EXPECT_EQ(replay_state().page_counter, 1u);
    EXPECT_EQ(scenario_frame_state().script_wait, 2.0);
    EXPECT_GE(scenario_frame_state().auto_wait, 2000u);
    EXPECT_TRUE(scenario_frame_state().click_wait);
}

// The page turns its own time after the last of its characters appears:
// eight characters at 0.125 s each, the last at 1 s.
TEST_F(TextApiTest, APageTimeWaitsAfterTheTypedText) {
    for (int character = 1; character <= 8; ++character) {
        typing_entry_t entry;
        // Eighths of a second are exact in binary, so the sum in milliseconds below can be
        // compared without a tolerance.
        entry.time = 0.125 * character;
        typing_queue().entries.push_back(entry);
    }
    ASSERT_TRUE(Run("_SetTextDrawTime(0.125) _page(-1, 2, false)"));
    // The typing share is the last entry's 1 s less one draw step of 0.125 s, so 875 ms, and the
    // page's own 2 s come on top.
    EXPECT_EQ(scenario_frame_state().auto_wait, 875u + 2000u);
    ASSERT_TRUE(Run("_page(-1, 0, false)"));
    EXPECT_EQ(scenario_frame_state().auto_wait, 0u) << "no page time outside the auto mode";
}

TEST_F(TextApiTest, FramePicturesChangeOnlyWhenTheNamesDoOrWhenForced) {
    ASSERT_TRUE(Run("_frame('a', 'b', false)"));
    EXPECT_EQ(message_window(0).frame_name, "a");
    EXPECT_EQ(message_window(0).background_name, "b");
    // This position is a marker. Setting the frame again moves it back to {0, 0}, so a surviving
    // {5, 5} proves that the call stopped early. It sits in window 1 to show that the change
    // reaches more than window 0.
    message_window(1).text = {5, 5};
    ASSERT_TRUE(Run("_frame('a', 'b', false)"));
    EXPECT_EQ(message_window(1).text, (message_point_t{5, 5})) << "unchanged names do nothing";
    ASSERT_TRUE(Run("_frame('a', 'b', true)"));
    EXPECT_EQ(message_window(1).text, (message_point_t{0, 0}));
    EXPECT_EQ(message_window(1).frame_plane, (message_point_t{-1, -1}));
}

TEST_F(TextApiTest, EffectsGatherUntilKindZeroHandsThemToALayer) {
    ASSERT_EQ(CreateColourLayer("BG", 0xFF000000u, 0, 8, 8), gpu::kOk);
    ASSERT_TRUE(Run("_effect(4, 0.5, 0, 0, 0, 0, 0, '', 1000, 1000)"));
    ASSERT_EQ(scenario_functions::pending_layer_commands().size(), 1u);
    // Taken by value, since the later _effect calls change and empty the pending list.
    const layer_command_t alpha = scenario_functions::pending_layer_commands()[0];
    EXPECT_EQ(alpha.kind, 4);
    // 0.5 * 255 = 127.5, with the fraction dropped. The time and ease of 1000 given in the call
    // both end up as 0 in the command.
    EXPECT_EQ(alpha.a.integer, 127);
    EXPECT_EQ(alpha.duration, 0.0);
    EXPECT_EQ(alpha.ease, 0);

    ASSERT_TRUE(
        Run("_effect(16, 0, 0, 255, 10, 20, 30, '', 1, 0)"
            "_effect(0, 0, 0, 0, 0, 0, 0, 'BG', 0, 0)"));
    EXPECT_TRUE(scenario_functions::pending_layer_commands().empty());
    // Two commands arrive: the alpha command still pending from the first call and the colour
    // command. Kind 0 itself is not stored; it only names the layer that receives them.
    ASSERT_EQ(FindLayer("BG")->commands.size(), 2u);
    // Alpha 255, red 10, green 20 and blue 30 pack to 0xFF0A141E. The top bit is set, so the
    // signed command field holds a negative number and the expected value is cast to match.
    EXPECT_EQ(FindLayer("BG")->commands[1].a.integer, static_cast<std::int32_t>(0xFF0A141Eu));

    ASSERT_TRUE(
        Run("_effect(4, 1, 0, 0, 0, 0, 0, '', 1, 0)"
            "_effect(0, 3, 0, 0, 0, 0, 0, 'BG', 0, 0)"));
    EXPECT_TRUE(scenario_functions::pending_layer_commands().empty());
    EXPECT_EQ(FindLayer("BG")->commands.size(), 2u) << "mode 3 drops the commands";
}

}  // namespace
