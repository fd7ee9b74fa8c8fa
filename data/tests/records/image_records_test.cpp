// The interface picture tables: image records by id, their names, and the
// glyph and kerning slots of the picture fonts.
#include "data/records/image_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/tests/data_test_support.h"
#include "tools/record_recipe.h"

namespace {

using data_test::Le;

// Writes small picture tables as loose data files and reads them back through the record
// accessors. Most files are built from a recipe text, in which a block opened by "record" becomes
// one record; one is put together byte by byte to reach a form the recipe writer refuses. A table
// file has to be in place before the first lookup, since that lookup loads it.
class ImageRecordsTest : public data_test::DataTest {};

TEST_F(ImageRecordsTest, ImagesAreFoundByIdWithTheirRectangleAndName) {
    std::string error;
    const auto bytes = tools::WriteRecordRecipe(
        "table btImage\n"
        "record\nid 1022\nleft 16\ntop 0\nright 32\nbottom 16\nname \"bt_buttons\"\n"
        "record\nid 7\norigin_x nan\norigin_y nan\nright nan\nbottom nan\nname "
        "\"..\\sprite\\digits\"\n",
        error);
    ASSERT_TRUE(bytes) << error;
    WriteLoose("data/btImage.dat", std::string(bytes->begin(), bytes->end()));
    const info::imageinf_t button = info::imageinf_t::find(1022);
    ASSERT_TRUE(button);
    EXPECT_EQ(button.left(), 16);
    EXPECT_EQ(button.bottom(), 16);
    EXPECT_EQ(button.name(), "bt_buttons");
    const info::imageinf_t whole = info::imageinf_t::find(7);
    ASSERT_TRUE(whole);
    // A nan in the recipe must arrive as a nan, not as 0, so that it stays distinct from a real
    // coordinate.
    EXPECT_TRUE(std::isnan(whole.origin_x()));
    EXPECT_TRUE(std::isnan(whole.right()));
    // The recipe text holds single backslashes, and they reach the name unchanged: the writer does
    // not treat them as escapes.
    EXPECT_EQ(whole.name(), "..\\sprite\\digits");
    EXPECT_FALSE(info::imageinf_t::find(8));
}

TEST_F(ImageRecordsTest, ANameWithoutAZeroByteEndsWithItsField) {
    // The record is 4 + 28 + 32 = 64 bytes, with the name in the last 32. No zero byte follows, so
    // the reader has to stop at the field's end.
    std::string record = Le(5, 4) + std::string(28, '\0') + std::string(32, 'x');
    WriteTable("btImage", info::imageinf_t::kRecordSize, record);
    EXPECT_EQ(info::imageinf_t::find(5).name(), std::string(32, 'x'));
}

TEST_F(ImageRecordsTest, CharacterCodeSlotsHoldGlyphsAndKerningPairs) {
    std::string error;
    const auto bytes = tools::WriteRecordRecipe(
        "table btChCode\n"
        "record\nfont 3\nindex[0] 1\nimage[0] 2001\noffset[0] 1.5\nadvance[0] 12\nextent[0] 13\n"
        "index[1] -1\nfirst[1] 1\nsecond[1] 2\noffset[1] -2\n",
        error);
    ASSERT_TRUE(bytes) << error;
    WriteLoose("data/btChCode.dat", std::string(bytes->begin(), bytes->end()));
    const auto records = info::charcode_table().equal_range(3);
    ASSERT_EQ(records.size(), 1u);
    const info::charcodeinf_t font = records[0];
    EXPECT_EQ(font.index(0), 1);
    EXPECT_EQ(font.image(0), 2001);
    EXPECT_EQ(font.offset(0), 1.5f);
    EXPECT_EQ(font.advance(0), 12);
    EXPECT_EQ(font.extent(0), 13);
    // Index -1 marks a kerning slot, whose first and second name the pair; slot 0 with index 1 is
    // a glyph.
    EXPECT_EQ(font.index(1), -1);
    EXPECT_EQ(font.first(1), 1);
    EXPECT_EQ(font.second(1), 2);
    EXPECT_EQ(font.offset(1), -2);
    EXPECT_EQ(font.index(2), 0);  // an empty slot
}

TEST(RecordRecipeText, RefusesATextThatLeavesNoZeroByte) {
    std::string error;
    // 32 letters fill the whole field. The reader accepts such a name, but the writer refuses it,
    // and counts recipe lines from 1 in its message.
    EXPECT_FALSE(tools::WriteRecordRecipe(
        "table btImage\nrecord\nname \"" + std::string(32, 'a') + "\"\n", error));
    EXPECT_EQ(error, "line 3: text too long for name");
}

}  // namespace
