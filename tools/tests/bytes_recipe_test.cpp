// The bytes tool: fields at their offsets in little-endian order, and the
// errors of fields that do not fit.
#include "tools/bytes_recipe.h"

#include <gtest/gtest.h>

namespace {

TEST(BytesRecipeTest, FieldsLandAtTheirOffsets) {
    std::string error;
    const auto bytes = tools::WriteBytesRecipe(
        "record 12\ni32 0 -2\nf32 4 1.5\nu8 8 0x43\ntext 9 3 ab\nrecord 4\ni32 0 0x01020304\n",
        error);
    ASSERT_TRUE(bytes) << error;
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
        {"record 4\nu8 0 x\n", "line 2: not an integer: x"},
        {"record 0\n", "line 1: a record size must be positive"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(tools::WriteBytesRecipe(c.recipe, error)) << c.recipe;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
