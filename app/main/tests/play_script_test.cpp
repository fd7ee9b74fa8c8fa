// Play scripts: the reader of their format, and the sample game played from
// its scripts in app/main/tests/plays/ on the fixed frame clock.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "app/main/tests/play_script.h"
#include "app/main/tests/play_script_fixture.h"

namespace {

using solvenk::testing::ParsePlayScript;
using solvenk::testing::play_kind_t;
using solvenk::testing::play_script_t;

std::optional<play_script_t> Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    return ParsePlayScript(in, error);
}

// A tap and a click are a press at their frame and a release at the next,
// which goes among the next frame's own lines after the ones before it.
TEST(PlayScriptFormatTest, TapsAndClicksReleaseOnTheNextFrame) {
    std::string error;
    const auto script = Parse(
        "# the title\n"
        "10 tap Enter   # decide\n"
        "11 shot title\n"
        "11 click 640 360\n"
        "12 log camp: result 1\n"
        "13 end\n",
        error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->end_frame, 13);
    const auto& c = script->commands;
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].frame, 10);
    EXPECT_TRUE(c[0].kind == play_kind_t::kKey && c[0].down);
    EXPECT_EQ(c[0].key.make_code, 0x1C);
    EXPECT_EQ(c[0].key.virtual_key, 0x0D);
    // Frame 11: the Enter's release, then the lines of frame 11 in order.
    EXPECT_TRUE(c[1].frame == 11 && c[1].kind == play_kind_t::kKey && !c[1].down);
    EXPECT_TRUE(c[2].kind == play_kind_t::kShot && c[2].text == "title");
    EXPECT_TRUE(c[3].kind == play_kind_t::kMove && c[3].x == 640 && c[3].y == 360);
    EXPECT_TRUE(c[4].kind == play_kind_t::kButton && c[4].down && c[4].frame == 11);
    EXPECT_TRUE(c[5].kind == play_kind_t::kButton && !c[5].down && c[5].frame == 12);
    EXPECT_TRUE(c[6].kind == play_kind_t::kLog && c[6].text == "camp: result 1");
    EXPECT_EQ(c[7].kind, play_kind_t::kEnd);
}

// Arrows carry the E0 prefix and their own virtual keys; letters, digits
// and function keys come from their keyboard rows.
TEST(PlayScriptFormatTest, KeysGiveTheirScanCodesAndVirtualKeys) {
    struct expected_t {
        const char* name;
        int make_code;
        bool extended;
        int virtual_key;
    };
    const expected_t cases[] = {
        {"Up", 0x48, true, 0x26},     {"Left", 0x4B, true, 0x25}, {"Escape", 0x01, false, 0x1B},
        {"Space", 0x39, false, 0x20}, {"1", 0x02, false, '1'},    {"0", 0x0B, false, '0'},
        {"Z", 0x2C, false, 'Z'},      {"P", 0x19, false, 'P'},    {"F1", 0x3B, false, 0x70},
        {"F12", 0x58, false, 0x7B},
    };
    for (const expected_t& e : cases) {
        const auto key = solvenk::testing::PlayKey(e.name);
        ASSERT_TRUE(key) << e.name;
        EXPECT_EQ(key->make_code, e.make_code) << e.name;
        EXPECT_EQ(key->extended, e.extended) << e.name;
        EXPECT_EQ(key->virtual_key, e.virtual_key) << e.name;
    }
    for (const char* unknown : {"", "up", "F0", "F13", "F01", "Enterr"})
        EXPECT_FALSE(solvenk::testing::PlayKey(unknown)) << unknown;
}

// Pad buttons by their names go to their places in the window system's
// controller record (A, B, X, Y, back, guide, start, the sticks pressed in,
// the shoulders, then the D-pad's up, down, left and right); the stick keeps
// its +y up; a script with pad lines says it uses a pad.
TEST(PlayScriptFormatTest, PadLinesPressButtonsAndHoldTheStick) {
    std::string error;
    const auto script = Parse(
        "3 pad Down down\n"
        "4 pad Down up\n"
        "5 stick -32767 12000\n"
        "6 end\n",
        error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->UsesPad());
    const auto& c = script->commands;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c[0].kind == play_kind_t::kPad && c[0].down && c[0].button == 12);
    EXPECT_TRUE(c[1].kind == play_kind_t::kPad && !c[1].down && c[1].button == 12);
    EXPECT_TRUE(c[2].kind == play_kind_t::kStick && c[2].x == -32767 && c[2].y == 12000);
    const std::pair<const char*, int> places[] = {
        {"A", 0},  {"B", 1},  {"X", 2},   {"Y", 3},   {"Back", 4},  {"Start", 6},  {"LS", 7},
        {"RS", 8}, {"LB", 9}, {"RB", 10}, {"Up", 11}, {"Left", 13}, {"Right", 14},
    };
    for (const auto& [name, place] : places)
        EXPECT_EQ(solvenk::testing::PlayPadButton(name), place) << name;
    for (const char* unknown : {"", "Guide", "a", "Enter"})
        EXPECT_FALSE(solvenk::testing::PlayPadButton(unknown)) << unknown;
    const auto keys_only = Parse("3 tap Enter\n6 end\n", error);
    ASSERT_TRUE(keys_only) << error;
    EXPECT_FALSE(keys_only->UsesPad());
}

// A faulty script is refused with its line named, never played in part.
TEST(PlayScriptFormatTest, AFaultyScriptNamesItsLine) {
    struct case_t {
        const char* text;
        const char* error;
    };
    const case_t cases[] = {
        {"5 tap Enter\n", "no \"end\""},
        {"x tap Enter\n9 end\n", "line 1: not a frame number"},
        {"-1 tap Enter\n9 end\n", "line 1: not a frame number"},
        {"5 tap Enter\n4 end\n", "line 2: a frame before the previous line's"},
        {"5 jump\n9 end\n", "line 1: an unknown command"},
        {"5 key Enter sideways\n9 end\n", "line 1: neither down nor up"},
        {"5 tap Enterr\n9 end\n", "line 1: an unknown key"},
        {"5 click 1280 10\n9 end\n", "line 1: not a point of the screen"},
        {"5 move 10\n9 end\n", "line 1: not a point of the screen"},
        {"5 button middle down\n9 end\n", "line 1: neither left nor right"},
        {"5 wheel 0\n9 end\n", "line 1: not a number of notches"},
        {"5 pad Guide down\n9 end\n", "line 1: an unknown pad button"},
        {"5 pad A\n9 end\n", "line 1: neither down nor up"},
        {"5 stick 0 32768\n9 end\n", "line 1: not a place of the stick"},
        {"5 stick 10\n9 end\n", "line 1: not a place of the stick"},
        {"5 shot ../title\n9 end\n", "line 1: no picture name"},
        {"5 log   \n9 end\n", "line 1: no text to look for"},
        {"5 tap Enter Enter\n9 end\n", "line 1: more words than the command takes"},
        {"9 end\n10 tap Enter\n", "line 2: a command after \"end\""},
        {"9 tap Enter\n9 end\n", "line 1: released after \"end\""},
    };
    for (const case_t& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

}  // namespace

namespace {

class SamplePlayScriptTest : public solvenk::testing::PlayScriptTest {};

// The title's "dungeon", the walk to the nearest rat, strikes until it
// falls, the walk back to the stairs and their "yes", back on the title.
TEST_F(SamplePlayScriptTest, TheFirstFightByKeysEndsOnTheTitle) {
    Play("app/main/tests/plays/first_fight.play");
}

// The title's "camp", the village shop by its digit, its wares and the
// first one asked for, the shop left by Escape, the camp's choice again and
// its way back to the title; the camp's saved file equals the stored one.
TEST_F(SamplePlayScriptTest, TheShopVisitByMouseAndKeysEndsOnTheTitle) {
    Play("app/main/tests/plays/shop_visit.play");
}

// The title's cursor moved by the pad's D-pad to "load" and chosen by its
// A button, the load menu closed by its B button, back on the title.
TEST_F(SamplePlayScriptTest, ThePadMovesTheTitlesCursorAndOpensTheLoadMenu) {
    Play("app/main/tests/plays/pad_title.play");
}

// The whole sample: the cave's first floor fought until the hero rises a
// level, the stairs, the imp beside the party on the second floor captured
// by the hero's skill from the menu, the stairs, the cave lord felled on
// the last floor, the ending and the staff roll, the title's camp with a
// purchase at the shop and youkon grown on the fox at the barn, a save into
// the first slot from the camp's save row, the title, the load menu with
// that slot, whose load opens the camp again, the camp's way back to the
// title, and the title's "start": the opening scene, its choice, the
// departure and the staff roll, after which the title returns; the saved
// slot equals the stored one.
TEST_F(SamplePlayScriptTest, TheWholeSamplePlayedThroughEndsOnTheTitle) {
    Play("app/main/tests/plays/whole_sample.play");
}

}  // namespace
