// Message templates filled by the text builder, markup reduction, pad and key
// names and the bounded wide formatting.
#include "data/records/text_markup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audio_input/key_names.h"
#include "audio_input/tests/input_fixture.h"
#include "data/records/text_table.h"
#include "tools/doc_json_reader.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

using namespace vessik::data;

// Drives the text builder, the markup reducer, the pad and key names and the bounded formatters,
// and compares their results with literal texts. The fixture writes a small document as
// data/btText.dat and unloads the shared text table, so the first lookup of a test loads exactly
// these texts. Names that the builder fills in come from group 1 of the document, message
// templates from group 2. The later tests use plain functions and need no document; the pad test
// takes its devices from the input fixture.
class TextMarkupTest : public vlib_test::VlibTest {
protected:
    void SetUp() override {
        VlibTest::SetUp();
        std::vector<std::uint8_t> bytes;
        std::string error;
        // Group 1 is keyed by whole ids written in decimal: 16777217 is 0x01000001, 268435457 is
        // 0x10000001 and 33554433 is 0x02000001, the ids that set_name receives below. A
        // conversion error ends the set-up here, before a half-made file is written.
        ASSERT_TRUE(json_to_doc(R"({
            "1": {"10": "Ren", "11": "Slime", "16777217": "Pit", "268435457": "Fire",
                  "33554433": "Herb", "33554434": "Rope"},
            "2": {"1": "<wabc>def<d><s1><item>", "2": ["zero", "<i>one<w two>"]}})",
                                json_to_doc_options_t{}, bytes, error))
            << error;
        WriteLoose("data/btText.dat", std::string(bytes.begin(), bytes.end()));
        // The table outlives a single test, so without this a text loaded earlier would answer
        // instead of the file just written.
        text_table().unload();
    }
    void TearDown() override {
        text_table().unload();
        VlibTest::TearDown();
    }
};

// One template with the calls that fill it. The count covers calls for the item slot, not replaced
// tags, and stays 0 unless a case names it.
struct BuildCase {
    const char* name;
    std::wstring text;
    std::function<void(text_builder_t&)> build;
    std::wstring expected;
    int item_count = 0;
};

TEST_F(TextMarkupTest, TemplatesFillTheirPlaceholders) {
    // Longer than the 4095 characters a replacement may have, so that the last case has something
    // to cut.
    const std::wstring kLong(5000, L'x');
    // Two cases need tracing. In "$& costs $$5" the "$&" stands for the matched tag and "$$" for
    // one dollar sign, which gives "<str> costs $5"; the tag put back is not filled again. In the
    // cut case the colour prefix takes 8 of the 4095 characters, so 4087 letters remain and the
    // closing "[]" is lost.
    const std::vector<BuildCase> cases = {
        {"first item fills <item>, later ones <item2>", L"<item>+<item2>,<item2>",
         [](text_builder_t& b) {
             // A takes <item>, B takes both <item2> tags, and C finds no tag left. The third call
             // still counts, hence 3.
             b.set_slot(kSlotItem, L"A").set_slot(kSlotItem, L"B").set_slot(kSlotItem, L"C");
         },
         L"A+B,B", 3},
        {"one call fills every tag of its slot", L"<unit> hits <unit>",
         [](text_builder_t& b) { b.set_unit_by_kind(10); }, L"[80ffff]Ren[] hits [80ffff]Ren[]"},
        {"other units take the unit colour", L"<unit>",
         [](text_builder_t& b) { b.set_unit_by_kind(11); }, L"[ff8000]Slime[]"},
        {"slot 8 and band 0x20 change nothing", L"<unit><item>",
         [](text_builder_t& b) { b.set_slot(8, L"x").set_slot(-1, L"x").set_name(0x20000001); },
         L"<unit><item>"},
        {"bands choose slot and colour", L"<trap>/<skill>/<item>/<unit>",
         [](text_builder_t& b) {
             // The high byte of the id picks the slot and the colour, and a small id such as 11 is
             // a unit. Only the 0x02 name counts as an item, so the expected count is 1.
             b.set_name(0x01000001).set_name(0x10000001).set_name(0x02000001).set_name(11);
         },
         L"[40ff40]Pit[]/[ff80ff]Fire[]/[ffff40]Herb[]/[ff8000]Slime[]", 1},
        {"band 0x12 is a skill, an absent name is empty but coloured", L"<skill>",
         [](text_builder_t& b) { b.set_name(0x12000005); }, L"[ff80ff][]"},
        {"numbers, texts and colours go in without colour", L"<col><num> <str>",
         [](text_builder_t& b) {
             b.set_number(-12).set_text(kSlotText, basic_string_t<char>("gold", -1));
             // The colour text goes in as it stands and no closing "[]" follows, unlike the
             // coloured names above.
             b.set_colour(L"[123456]");
         },
         L"[123456]-12 gold"},
        {"null texts are empty", L"[<str>][<col>]",
         [](text_builder_t& b) { b.set_slot(kSlotText, nullptr).set_colour(nullptr); }, L"[][]"},
        {"dollar sequences expand", L"<str>!",
         [](text_builder_t& b) { b.set_slot(kSlotText, L"$& costs $$5"); }, L"<str> costs $5!"},
        {"a long coloured replacement is cut at 4095 characters", L"<str>",
         [&kLong](text_builder_t& b) { b.set_slot(kSlotText, kLong.c_str(), L"[ffffff]"); },
         L"[ffffff]" + std::wstring(4095 - 8, L'x')},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each case, because filling changes the text and moves the count.
        text_builder_t builder(c.text);
        c.build(builder);
        EXPECT_EQ(builder.text(), c.expected);
        EXPECT_EQ(builder.item_count(), c.item_count);
    }
}

TEST_F(TextMarkupTest, PlainRemovesControlTagsAndKeepsPlaceholders) {
    // The result is again a builder, so its surviving <item> tag can still be filled two lines on.
    // Reducing the markup does not touch the item count.
    text_builder_t built = text_table().plain(1);
    EXPECT_EQ(built.text(), L"abcdef<item>");
    EXPECT_EQ(built.item_count(), 0);
    EXPECT_EQ(std::string(built.set_name(0x02000002).to_text().c_str()), "abcdef[ffff40]Rope[]");
    // Index 1 picks the second alternative, "<i>one<w two>": the <i> tag vanishes and the <w> tag
    // leaves its content " two", with the space.
    EXPECT_EQ(text_table().plain(2, 1).text(), L"one two");
    // An id the document lacks gives an empty builder instead of an error.
    EXPECT_EQ(text_table().plain(3).text(), L"");
}

TEST(ReduceMarkupTest, ControlTagsGoAndWrappedTextStays) {
    // In "<wa<b>c>" the tag runs up to the first '>', so its content is "a<b" and the remaining
    // "c>" is ordinary text; together they read "a<bc>". Anything that does not match a control
    // tag completely is left as written, including an opening '<' without its end.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"<wabc>def<d><s1><item>", L"abcdef<item>"},
        {L"<w>x<i>", L"x"},              // no content: a control tag
        {L"<wa<b>c>", L"a<bc>"},         // the content ends at the first '>'
        {L"<i12><wabc", L"<i12><wabc"},  // too long, unterminated
        {L"<s", L"<s"},
        {L"<unit><num><str>", L"<unit><num><str>"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(reduce_markup(text), expected) << text;
    // A tag as long as a file can make it.
    const std::wstring kLong(200000, L'a');
    // Wrapped content comes back whole; the 4095 character cut of the builder's replacements does
    // not apply here.
    EXPECT_EQ(reduce_markup(L"<w" + kLong + L">"), kLong);
}

TEST(InputKeyNameTest, NamesComeFromTheChosenTable) {
    struct Case {
        int index, kind;
        const char* expected;
    };
    // Index -1 is empty for each kind tried, while other indices outside a table fall back to
    // their decimal number. Kind 1 has names for 0 to 19, so 20 gives "20"; kind 2 stops after 9,
    // so 10 gives "10". An unknown kind such as 7 has no names and gives the number at once.
    const Case cases[] = {
        {-1, 0, ""},
        {-1, 1, ""},
        {-1, 2, ""},
        {-1, 7, ""},
        {25, 1, "25"},
        {3, 7, "3"},
        {0, 1, "①"},
        {19, 1, "⑳"},
        {20, 1, "20"},
        {0, 2, "[67ff00]Ａ[]"},
        {9, 2, "右アナログ押込"},
        {10, 2, "10"},
        {-2, 1, "-2"},
        // Without an input layer kind 0 takes the XInput names.
        {7, 0, "Start"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(input_key_name(c.index, c.kind).c_str()), c.expected)
            << c.index << "," << c.kind;
    }
}

class PadKindTest : public InputTest {};

// Kind 0 is resolved at the time of the call, so the same index 0 changes its name once another
// pad is in use.
TEST_F(PadKindTest, KindZeroFollowsThePadTheInputLayerOpened) {
    UseXInputPad();
    EXPECT_EQ(std::string(input_key_name(0, 0).c_str()), "[67ff00]Ａ[]");
    // The first controller is dropped before the joystick is selected, so that it is no longer
    // there to be preferred.
    pads_.controllers[0].reset();
    UseJoystick();
    EXPECT_EQ(std::string(input_key_name(0, 0).c_str()), "①");
    // The circled numbers count from one, so index 12 is ⑬. The XInput names end at index 9 and
    // would have given "12".
    EXPECT_EQ(std::string(input_key_name(12, 0).c_str()), "⑬");
}

TEST(KeyNameCompactTest, KeyNamesLoseTheirWhiteSpace) {
    // Shows that the uncompacted name does contain a space, without which the next check would
    // prove nothing.
    EXPECT_EQ(GetVkName(0x14), "Caps Lock");
    EXPECT_EQ(std::string(key_name_compact(0x14).c_str()), "CapsLock");
    EXPECT_EQ(std::string(key_name_compact(0x91).c_str()), "ScrollLock");
    EXPECT_EQ(std::string(key_name_compact(0x20).c_str()), "スペース");
}

TEST(FormatWideTest, ResultsAreCutToTheBuffer) {
    wchar_t small[64];
    // In a wide format %S takes a narrow string. The result counts characters without the
    // terminator: 4 + 1 + 6 = 11.
    EXPECT_EQ(format_wide_64(small, L"%s=%S", L"wide", "narrow"), 11);
    EXPECT_STREQ(small, L"wide=narrow");
    const std::wstring kLong(100, L'y');
    // A result that does not fit is cut, and the length actually stored is returned, not -1: 63
    // characters and the terminator fill the 64 places.
    EXPECT_EQ(format_wide_64(small, L"%s", kLong.c_str()), 63);
    EXPECT_EQ(std::wstring(small), kLong.substr(0, 63));
    // The function gets a bare pointer here, so the caller has to provide all 4096 elements; the
    // last one holds the terminator.
    std::vector<wchar_t> large(4096);
    const std::wstring kLonger(5000, L'z');
    EXPECT_EQ(format_wide_4096(large.data(), L"%s", kLonger.c_str()), 4095);
    EXPECT_EQ(large[4095], L'\0');
    // -1 is kept for a missing format or a missing buffer.
    EXPECT_EQ(format_wide_64(small, nullptr), -1);
    EXPECT_EQ(format_wide_64(nullptr, L"x"), -1);
}

TEST(TextFromCstrTest, NullIsEmpty) {
    EXPECT_EQ(text_from_cstr(nullptr), L"");
    // The multibyte character must become one wide character; widening byte by byte would give
    // several.
    EXPECT_EQ(text_from_cstr("剣"), L"剣");
}

}  // namespace
