// The test kit's own promises that other tests lean on: the document bytes
// it writes are the format's (smallest size classes, array ends merged into
// the next tag) and read back through the document reader, and a drawn
// floor's letters stand on the cells they say.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/tests/logic_test_support.h"
#include "vlib/doc_reader.h"

namespace {

TEST(DocBytesTest, SmallestClassesAndMergedArrayEnds) {
    battle_test::doc_bytes_t doc;
    doc.Begin()
        .Begin()
        .Int(1)
        .End()
        .Int(2)
        .Uint(0xFFFFFFFFu)
        .Int(0)
        .Int(-200)
        .Uint64(0x0139408D00000000ull);
    doc.Bool(true).Begin().End().End();
    const std::vector<std::uint8_t> expected = {
        0x08, 0x08, 0x14, 0x01,        // [[1
        0x94, 0x02,                    // ], 2: the end merged into the tag
        0x35, 0xFF, 0xFF, 0xFF, 0xFF,  // 0xFFFFFFFF, four bytes
        0x04,                          // 0: no value bytes
        0x24, 0x38, 0xFF,              // -200: two bytes
        0x45, 0x00, 0x00, 0x00, 0x00, 0x8D, 0x40, 0x39, 0x01,
        0x03,        // true
        0x08, 0x80,  // [] and the lone end of the outer array
        0x80,
    };
    const std::vector<std::uint8_t> bytes = doc.Bytes();
    EXPECT_EQ(bytes, expected);

    const std::uint8_t* pos = bytes.data();
    const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
    ASSERT_EQ(root.size(), 8u);
    EXPECT_EQ(doc_get_int(root.at(0).at(0)), 1);
    EXPECT_EQ(doc_get_int(root.at(1)), 2);
    EXPECT_EQ(doc_get_int(root.at(2)), -1);
    EXPECT_EQ(doc_get_int(root.at(4)), -200);
    EXPECT_EQ(doc_get_uint64(root.at(5)), 0x0139408D00000000ull);
    EXPECT_EQ(root.at(7).size(), 0u);
    EXPECT_EQ(pos, bytes.data() + bytes.size());
}

TEST(AsciiFloorTest, LettersStandOnRoomOrCorridorCells) {
    const battle_test::ascii_floor_t floor = battle_test::ParseFloor({
        "#######",
        "#a12#b#",
        "#22+C+#",
        "#######",
    });
    EXPECT_EQ(floor.rows, (std::vector<std::string>{"#######", "#112#2#", "#22+++#", "#######"}));
    EXPECT_EQ(floor.marks.at('a'), (vessik::stratum::point_t{1, 1}));
    EXPECT_EQ(floor.marks.at('b'), (vessik::stratum::point_t{5, 1}));
    EXPECT_EQ(floor.marks.at('C'), (vessik::stratum::point_t{4, 2}));
}

}  // namespace
