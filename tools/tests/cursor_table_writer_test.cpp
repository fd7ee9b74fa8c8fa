// Cursor tables from their description: the record layout field by field,
// and descriptions that cannot make a table.
#include <gtest/gtest.h>

#include "platform/win/byte_order.h"
#include "tools/cursor_table_writer.h"

namespace {

// Parses cursor descriptions, writes the images as a table and checks the bytes at fixed offsets,
// so a change in the record layout shows up here. Bad input is checked at both stages: the parser
// must name the line, and the writer must refuse names that are too long. The text helper takes an
// explicit size so that terminating zeros are part of the comparison.
std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
    return std::string(bytes.begin() + at, bytes.begin() + at + size);
}

TEST(CursorTableWriter, RecordsFollowTheTableLayout) {
    std::string error;
    // The first image has no states and the second has two, so both empty and filled slots are
    // covered.
    const auto images = tools::ParseCursorTableDescription(
        "image \"Windows arrow\" * 32 32\n"
        // UTF-8 written as escapes: narrow literals are compiled to code page 932.
        "image \xE7\x9F\xA2\xE5\x8D\xB0 cursor_arrow 24 20\n"
        "state 1 3 4\n"
        "state 15 -1 7 4 100\n",
        error);
    ASSERT_TRUE(images) << error;
    const auto bytes = tools::WriteCursorTable(*images);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 2 * tools::kCursorRecordSize);

    // The length is given because a string built from the literal alone would stop at the zero.
    EXPECT_EQ(Text(*bytes, 0, 14), std::string("Windows arrow\0", 14));
    EXPECT_EQ(Text(*bytes, 64, 2), std::string("*\0", 2));
    // Bytes 104 to 359 hold the 16 state slots, all zero for an image without states.
    EXPECT_TRUE(std::all_of(bytes->begin() + 104, bytes->begin() + 360, [](auto b) { return !b; }));

    // State i has its hot spot at 104 + 8 * i and its frame count and interval at 232 + 8 * i.
    // Sixteen slots of 8 bytes fill 104 to 231 and 232 to 359, which makes the record 360 bytes.
    const std::uint8_t* second = bytes->data() + tools::kCursorRecordSize;
    EXPECT_EQ(Text(*bytes, 360, 5), "\x96\xEE\x88\xF3" + std::string(1, '\0'));  // code page 932
    EXPECT_EQ(Text(*bytes, 360 + 64, 13), std::string("cursor_arrow\0", 13));
    EXPECT_EQ(win::ReadLeI32(second + 96), 24);
    EXPECT_EQ(win::ReadLeI32(second + 100), 20);
    // State 1: its hot spot, one frame.
    EXPECT_EQ(win::ReadLeI32(second + 104 + 8), 3);
    EXPECT_EQ(win::ReadLeI32(second + 108 + 8), 4);
    // The description gave no frames or interval for this state, so they default to 1 and 0.
    EXPECT_EQ(win::ReadLeI32(second + 232 + 8), 1);
    EXPECT_EQ(win::ReadLeI32(second + 236 + 8), 0);
    // State 15, the last slot: four frames of 100 ms.
    EXPECT_EQ(win::ReadLeI32(second + 104 + 120), -1);
    EXPECT_EQ(win::ReadLeI32(second + 108 + 120), 7);
    EXPECT_EQ(win::ReadLeI32(second + 232 + 120), 4);
    EXPECT_EQ(win::ReadLeI32(second + 236 + 120), 100);
    // State 0 was not listed.
    EXPECT_EQ(win::ReadLeI32(second + 232), 0);
}

TEST(CursorTableWriter, NamesThatDoNotFitAreRefused) {
    tools::CursorImageRecord image;
    // These are the longest names that fit: the fields are 64 and 32 bytes, each with a
    // terminating zero. One more letter in the picture name must then fail.
    image.display_name = std::string(63, 'n');
    image.picture_name = std::string(31, 'p');
    EXPECT_TRUE(tools::WriteCursorTable({image}));
    image.picture_name += 'p';
    EXPECT_FALSE(tools::WriteCursorTable({image}));
}

TEST(CursorTableWriter, BadDescriptionsNameTheirLine) {
    // One byte more than the picture name may have.
    const std::string long_name(32, 'p');
    const std::pair<std::string, std::string> cases[] = {
        {"state 1 0 0\n", "line 1: a state before any image"},
        {"image a b 32\n", "line 1: expected image <display name> <picture> <width> <height>"},
        {"image a b 0 32\n", "line 1: expected image <display name> <picture> <width> <height>"},
        {"image a " + long_name + " 32 32\n", "line 1: the picture name is longer than 31 bytes"},
        {"image \"" + std::string(64, 'n') + "\" b 32 32\n",
         "line 1: the display name does not fit 63 bytes of code page 932"},
        {"image \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 b 32 32\n",  // an emoji has no code page 932
                                                                  // form
         "line 1: the display name does not fit 63 bytes of code page 932"},
        {"image a b 32 32\nstate 16 0 0\n", "line 2: the state index is not 0 to 15"},
        {"image a b 32 32\nstate 1 0\n",
         "line 2: expected state <index> <hot x> <hot y> [<frames> <interval>]"},
        {"image a b 32 32\nstate 1 0 0 4\n",
         "line 2: expected state <index> <hot x> <hot y> [<frames> <interval>]"},
        {"image a b 32 32\nstate 1 0 x\n",
         "line 2: expected state <index> <hot x> <hot y> [<frames> <interval>]"},
        {"image a b 32 32\nstate 1 0 0 0 100\n",
         "line 2: expected at least one frame and an interval of 0 or more"},
        {"cursor a b 32 32\n", "line 1: unknown command cursor"},
    };
    // The cases include values just past the limits, such as state 16 and a 64-byte display name,
    // and a frame count without its interval, since the two must come together.
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(tools::ParseCursorTableDescription(text, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

}  // namespace
