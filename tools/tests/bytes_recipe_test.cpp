// The bytes tool: fields at their offsets and table rows as little-endian
// records with code page 932 texts, and bad recipes naming their line.
#include "tools/bytes_recipe.h"

#include <gtest/gtest.h>

namespace {

// Runs recipe texts through WriteBytesRecipe and compares the whole result, either the bytes or
// the exact error message. Two recipe forms are covered: records, whose fields name their offsets,
// and a layout, whose rows fill fixed columns in order. Each form has one test for good input and
// one for bad.
TEST(BytesRecipeTest, FieldsLandAtTheirOffsets) {
    std::string error;
    const auto bytes = tools::WriteBytesRecipe(
        "record 12\ni32 0 -2\nf32 4 1.5\nu8 8 0x43\ntext 9 3 ab\nrecord 4\ni32 0 0x01020304\n",
        error);
    ASSERT_TRUE(bytes) << error;
    // -2 is FE FF FF FF and 1.5 is 0x3FC00000, low byte first. The text ab leaves one zero in its
    // 3 bytes. Offsets start again at 0 in the second record, so its value lands at byte 12.
    const std::vector<std::uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                                0x43, 'a',  'b',  0,    4,    3,    2,    1};
    EXPECT_EQ(*bytes, expected);
}

TEST(BytesRecipeTest, FieldsThatDoNotFitAreErrors) {
    const struct {
        const char* recipe;
        const char* error;
    } cases[] = {
        {"i32 0 1\n", "line 1: a field before the first record"},
        {"record 4\ni32 1 1\n", "line 2: offset outside the record: 1"},
        {"record 4\ntext 0 3 abc\n", "line 2: the text does not fit its field: abc"},
        {"record 4\nu8 0 x\n", "line 2: bad value x"},
        {"record 4\nu8 0 256\n", "line 2: bad value 256"},
        {"record 0\n", "line 1: a record size must be positive"},
    };
    // Several cases sit just past a limit: an i32 at offset 1 would end one byte after a 4-byte
    // record, and abc in 3 bytes leaves no room for a zero.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(tools::WriteBytesRecipe(c.recipe, error)) << c.recipe;
        EXPECT_EQ(error, c.error);
    }
}

TEST(BytesRecipeTest, TextTableRowsAreFixedSizeLittleEndianRecords) {
    std::string error;
    const auto bytes = tools::WriteBytesRecipe(
        "# two records of 4 + 2 + 4 bytes\n"
        "layout text4 i16 u32\n"
        "row \"ab\" -2 0x11223344\n"
        "row \"\xE3\x83\x95\" 7 -1\n",  // one kana: two bytes in code page 932
        error);
    ASSERT_TRUE(bytes) << error;
    // Each row takes 4 + 2 + 4 = 10 bytes, with short texts padded by zeros. The u32 column also
    // accepts -1, as four FF bytes.
    EXPECT_EQ(*bytes,
              (std::vector<std::uint8_t>{'a',  'b',  0, 0, 0xFE, 0xFF, 0x44, 0x33, 0x22, 0x11,
                                         0x83, 0x74, 0, 0, 7,    0,    0xFF, 0xFF, 0xFF, 0xFF}));
    // A layout without rows is an empty file.
    EXPECT_EQ(tools::WriteBytesRecipe("layout u8\n", error), std::vector<std::uint8_t>{});
}

TEST(BytesRecipeTest, BadTextTablesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"layout\n", "line 1: a layout needs at least one column"},
        {"layout text0\n", "line 1: unknown column text0"},
        {"layout q32\n", "line 1: unknown column q32"},
        {"layout u8 u8\nrow 1\n", "line 2: expected row and 2 values"},
        {"layout u8\nrecord 1\n", "line 2: expected row and 1 values"},
        {"layout text4\nrow abcd\n", "line 2: text does not fit its column: abcd"},
        {"layout u8\nrow 256\n", "line 2: bad value 256"},
        {"layout f32\nrow x\n", "line 2: bad value x"},
    };
    // The record case shows that the two forms do not mix: after a layout, a line must be a row
    // with one value per column.
    for (const auto& [recipe, message] : cases) {
        std::string error;
        EXPECT_FALSE(tools::WriteBytesRecipe(recipe, error)) << recipe;
        EXPECT_EQ(error, message) << recipe;
    }
}

}  // namespace
