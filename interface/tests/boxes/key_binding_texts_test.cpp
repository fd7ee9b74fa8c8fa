// The operation table's cell texts over a key configuration and a text table
// made by each test.
#include "interface/boxes/key_binding_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/keys/key_config.h"
#include "data/keys/key_input.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "tools/doc_json_reader.h"

namespace {

namespace Interface = vessik::Interface;
using vessik::data::KEYCFG;

// Cell texts come from two global objects, the key configuration and the text table. SetUp puts
// both into a known state, and TearDown empties them for the tests that follow.
class KeyBindingTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        vessik::data::reset_key_config_for_testing();
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The entries have different shapes on purpose. A list gives one text per column: two name
        // columns, then keyboard and pad. 313 lacks the last two, and 310 and 316 are a single
        // string used for whichever column is asked.
        ASSERT_TRUE(json_to_doc(R"({"0": {
            "308": ["Confirm", "What it does", "Enter key", "A button"],
            "310": "Dash",
            "312": ["Move", "Walk", "Arrows", "Stick"],
            "313": ["Turn", "Face a way"],
            "316": "Map"}})",
                                {}, bytes, error))
            << error;
        vessik::data::text_table().unload();
        vessik::data::text_table().read_document(bytes.data(), bytes.size());
        // No key bound anywhere, default move keys.
        KEYCFG& config = KEYCFG::instance();
        config.assign(KEYCFG());
        // One byte per direction, lowest byte first: 0x25 left, 0x26 up, 0x27 right, 0x28 down.
        // These are the arrow keys, and with them the move cell shows the table's own text.
        config.direction_words[0] = 0x28272625u;
    }
    void TearDown() override {
        vessik::data::reset_key_config_for_testing();
        vessik::data::text_table().unload();
    }
    // Changes only the actions it is given. Bindings from an earlier call stay, so a test that
    // needs a clean start has to run SetUp again.
    static void Bind(std::vector<std::pair<std::int32_t, std::uint8_t>> keys) {
        KEYCFG& config = KEYCFG::instance();
        config.for_each_binding([&](std::int32_t id, KEYCFG::overlapable_t& binding) {
            for (const auto& [action, key] : keys)
                if (action == id) binding.key = key;
        });
        // Overlaps are worked out from the keys, so they are rebuilt once after the last key has
        // changed.
        config.rebuild_overlaps();
    }
};

TEST_F(KeyBindingTextTest, CellsJoinBindingsOnceAndShowADashWithoutOne) {
    struct case_t {
        const char* name;
        std::vector<std::pair<std::int32_t, std::uint8_t>> keys;
        std::int32_t operation, column, mode;
        bool first_only;
        std::string text;
    };
    // Row 318 joins actions 12, 13 and 14: equal keys appear once, and an unbound one is skipped,
    // so A, none, C gives "A / C". Row 313 shows how the mode picks the second half of a
    // combination. Mode 1 takes row 312's name, "T + Move", mode 2 takes row 312's text from the
    // same column, "T + Arrows", and mode 0 adds nothing.
    const case_t cases[] = {
        {"three equal bindings once", {{12, 'A'}, {13, 'A'}, {14, 'A'}}, 318, 2, 1, false, "A"},
        {"two of three bindings", {{12, 'A'}, {14, 'C'}}, 318, 2, 1, false, "A / C"},
        {"first only", {{8, 'A'}, {9, 'B'}}, 319, 2, 1, true, "A"},
        {"both alternatives", {{8, 'A'}, {9, 'B'}}, 319, 2, 1, false, "A / B"},
        {"a single binding", {{2, 'E'}}, 308, 2, 1, false, "E"},
        {"no binding", {}, 314, 2, 1, false, "-"},
        {"no binding on the pad", {}, 320, 3, 1, false, "-"},
        {"the name column", {}, 308, 0, 1, false, "Confirm"},
        {"the second name column", {}, 313, 1, 1, false, "Face a way"},
        {"a column without a variant falls back", {}, 310, 1, 0, false, "Dash"},
        {"no text-table entry", {}, 321, 0, 1, false, "-"},
        {"a plain text cell in a key column", {}, 316, 2, 1, false, "Map"},
        {"dash: action 3 and the confirm name", {{3, 'D'}}, 310, 2, 1, false, "D + Confirm"},
        {"combined with the move row's name", {{1, 'T'}}, 313, 2, 1, false, "T + Move"},
        {"combined within the column", {{1, 'T'}}, 313, 2, 2, false, "T + Arrows"},
        {"mode 0 is not combined", {{1, 'T'}}, 313, 2, 0, false, "T"},
        {"default move keys: the table text", {}, 312, 2, 1, false, "Arrows"},
    };
    for (const case_t& c : cases) {
        // Runs the set-up again for each case, because Bind does not clear the keys of the case
        // before.
        SetUp();
        Bind(c.keys);
        EXPECT_EQ(Interface::key_binding_text(c.operation, c.column, c.mode, c.first_only), c.text)
            << c.name;
    }
}

TEST_F(KeyBindingTextTest, TheSwitchedDeviceNamesCombinationsTheOtherWay) {
    Bind({{1, 'S'}, {3, 'D'}, {4, 'F'}});
    EXPECT_EQ(Interface::key_binding_text(311, 2, 1, false), "S + Confirm");
    // The switch moves the combinations between rows. Row 311 read "S + Confirm" before it; now
    // row 309 does, and 311 reads "S + Dash". Row 310 changes from action 3 with the confirm name
    // to action 4 alone, which gives "F".
    KEYCFG::instance().device_switches[0] = 1;
    EXPECT_EQ(Interface::key_binding_text(309, 2, 1, false), "S + Confirm");
    EXPECT_EQ(Interface::key_binding_text(310, 2, 1, false), "F");
    EXPECT_EQ(Interface::key_binding_text(311, 2, 1, false), "S + Dash");
    EXPECT_EQ(Interface::key_binding_text(310, 3, 1, false), "-") << "the pad is not switched";
}

TEST_F(KeyBindingTextTest, MoveKeysOfOneCharacterMakeOneWord) {
    // Left, up, right, down.
    KEYCFG::instance().direction_words[0] = 'A' | 'W' << 8 | 'D' << 16 | 'S' << 24;
    // The bytes are stored left, up, right, down but shown up, left, down, right, so A, W, D, S
    // comes out as "WASD".
    EXPECT_EQ(Interface::key_binding_text(312, 2, 1, false), "WASD");
    EXPECT_EQ(Interface::key_binding_text(312, 3, 1, false), "Stick") << "the pad keeps its text";
    Bind({{1, 'T'}});
    EXPECT_EQ(Interface::key_binding_text(313, 2, 2, false), "T + WASD");
    // A double-byte key name is one character too.
    KEYCFG::instance().direction_words[0] = 'A' | 'W' << 8 | 'D' << 16 | 0x28 << 24;
    const std::string down = vessik::data::key_name_compact(0x28).c_str();
    // Guards the case itself: the name has to be two bytes long, or the next check would not show
    // that length is counted in characters and not in bytes.
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(Interface::key_binding_text(312, 2, 1, false), "WA" + down + "D");
    // Keys with longer names are joined, bracketed in a combined cell.
    KEYCFG::instance().direction_words[0] = 'A' | 'W' << 8 | 'D' << 16 | 0x13 << 24;
    const std::string pause = vessik::data::key_name_compact(0x13).c_str();
    EXPECT_EQ(Interface::key_binding_text(312, 2, 1, false), "W / A / " + pause + " / D");
    // The brackets keep "T +" in front of the whole group. Without them it would read as if T
    // belonged to W alone.
    EXPECT_EQ(Interface::key_binding_text(313, 2, 2, false), "T + (W / A / " + pause + " / D)");
}

// Small ids name an action directly, so 7 gives action 7's key. Ids 1006 and 2006 both lead to row
// 313. An action without a key gives no value here, unlike the table cells, which show a dash.
TEST_F(KeyBindingTextTest, ScriptIdsSelectActionsAndCells) {
    Bind({{1, 'T'}, {7, 'K'}});
    EXPECT_EQ(Interface::input_key_text(7, 2, false, false), "K");
    EXPECT_EQ(Interface::input_key_text(9, 2, false, false), std::nullopt) << "nothing bound";
    EXPECT_EQ(Interface::input_key_text(1006, 2, true, false), "T") << "313 alone";
    EXPECT_EQ(Interface::input_key_text(1006, 2, false, false), "T + Arrows") << "313 mode 2";
    EXPECT_EQ(Interface::input_key_text(2006, 2, true, true), "T + Arrows") << "313 mode 2";
}

TEST(PadNameRulesTest, NumberedButtonsTakeThePadNamesAndOtherTextStays) {
    // The expected names come from the same lookup the program uses, so the test checks the
    // replacement and does not depend on how the buttons are spelled.
    const std::string one = vessik::data::input_key_name(0, 1).c_str();
    const std::string two = vessik::data::input_key_name(1, 1).c_str();
    const std::string a = vessik::data::input_key_name(0, 2).c_str();
    const std::string b = vessik::data::input_key_name(1, 2).c_str();
    EXPECT_EQ(Interface::apply_pad_name_rules(one + " / " + two), a + " / " + b);
    // Brackets and dollar signs are plain text, never a pattern.
    EXPECT_EQ(Interface::apply_pad_name_rules("(" + one + ")$1 $&"), "(" + a + ")$1 $&");
    // Text without a numbered button comes back unchanged.
    EXPECT_EQ(Interface::apply_pad_name_rules("none"), "none");
}

}  // namespace
