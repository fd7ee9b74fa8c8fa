// The record tool's text tables: fixed-size little-endian records with code
// page 932 texts, and bad tables naming their line.
#include <gtest/gtest.h>

#include "tools/record_recipe.h"

namespace {

using tools::WriteRecordRecipe;

TEST(RecordRecipe, TextTableRowsAreFixedSizeLittleEndianRecords) {
    std::string error;
    const auto bytes = WriteRecordRecipe(
        "# two records of 4 + 2 + 4 bytes\n"
        "layout text4 i16 u32\n"
        "row \"ab\" -2 0x11223344\n"
        "row \"\xE3\x83\x95\" 7 -1\n",  // one kana: two bytes in code page 932
        error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes,
              (std::vector<std::uint8_t>{'a',  'b',  0, 0, 0xFE, 0xFF, 0x44, 0x33, 0x22, 0x11,
                                         0x83, 0x74, 0, 0, 7,    0,    0xFF, 0xFF, 0xFF, 0xFF}));
    // A layout without rows is an empty file.
    EXPECT_EQ(WriteRecordRecipe("layout u8\n", error), std::vector<std::uint8_t>{});
}

TEST(RecordRecipe, BadTextTablesNameTheirLine) {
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
    for (const auto& [recipe, message] : cases) {
        std::string error;
        EXPECT_FALSE(WriteRecordRecipe(recipe, error)) << recipe;
        EXPECT_EQ(error, message) << recipe;
    }
}

}  // namespace
