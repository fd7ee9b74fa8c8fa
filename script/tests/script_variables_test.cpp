// The variable stores' views, the memory variable list and the saved block.
#include "script/script_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class ScriptVariablesTest : public ::testing::Test {
protected:
    // The stores are global and outlive a test, so each test has to leave them empty for the next.
    void TearDown() override { reset_script_variables_for_testing(); }
};

// Takes ints so that characters and numbers can be mixed in one list; each is cut to a byte.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// A cell is two 32-bit halves. Writing the integer -1 fills the low half and sets the high half to
// 0, with no sign extension. The double 0.5 has all its set bits in the high half, so its integer
// view is 0. The integer 1 sets only the lowest bit, which as a double is the smallest denormal.
TEST_F(ScriptVariablesTest, ViewsShareTheSameEightBytes) {
    SetScriptVar("a", -1);
    EXPECT_EQ(GetScriptVarCell("a"), (script_var_cell_t{-1, 0}));
    script_variables()["b"] = RealAsCell(0.5);
    EXPECT_EQ(GetScriptVar("b"), 0);
    EXPECT_DOUBLE_EQ(GetVarF("b"), 0.5);
    SetScriptVar("c", 1);
    EXPECT_EQ(GetVarF("c"), std::numeric_limits<double>::denorm_min());
    // Absent names read as 0 and are not created; names are case-sensitive.
    EXPECT_EQ(GetScriptVar("A"), 0);
    EXPECT_EQ(GetVarF("missing"), 0.0);
    EXPECT_FALSE(script_variables().contains("A"));
}

// "Extra" keeps its place ahead of the system names, the second define adds nothing, and "mazeid"
// counts as a new name because case matters.
TEST_F(ScriptVariablesTest, MemoryNamesAreAddedOnceInOrder) {
    _AddMemoryVerName("Extra");
    DefineSystemMemoryVars();
    DefineSystemMemoryVars();
    _AddMemoryVerName("mazeid");
    EXPECT_EQ(memory_var_names(), (std::vector<std::string>{"Extra", "SystemFlag", "CompleteFlag",
                                                            "MazeClear", "MazeID", "mazeid"}));
}

TEST_F(ScriptVariablesTest, BlockRoundTripsInNameOrder) {
    const script_var_map_t map = {{"a", {1, 2}}, {"B", {-1, -2}}, {"", {7, 0}}};
    const std::vector<std::uint8_t> block = WriteScriptVariables(map);
    // "" < "B" < "a" byte-wise; 12 + (1 + 8) + (2 + 8) + (2 + 8) bytes.
    ASSERT_EQ(block.size(), 41u);
    // The head takes 12 bytes and holds the total size at offset 8. Each entry is a name, its
    // ending zero and an 8-byte cell: the empty name has just its zero at 12, so "B" starts at 21
    // and "a" at 31.
    EXPECT_EQ(block[8], 41);
    EXPECT_EQ(block[12], 0);
    EXPECT_EQ(block[21], 'B');
    EXPECT_EQ(block[31], 'a');
    // The stale entry shows that loading replaces the map's contents and does not merge into them.
    script_var_map_t read = {{"stale", {}}};
    ASSERT_TRUE(LoadScriptVariables(read, block));
    EXPECT_EQ(read, map);
}

// The walk stops at the stored size or at the real end of the bytes, whichever comes first, and
// entries read before that are kept. With size 22 only "x" fits: 12 for the head, 2 for the name
// and 8 for the cell. A rejected head also leaves the map empty, without the stale entry.
TEST_F(ScriptVariablesTest, BrokenBlocksAreReadWithinTheirBounds) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        bool ok;
        std::size_t count;
    };
    const Case cases[] = {
        {"empty block", Bytes({'S', 'C', 'R', ' ', 1, 0, 0, 0, 12, 0, 0, 0}), true, 0},
        {"wrong magic", Bytes({'S', 'C', 'R', 'X', 1, 0, 0, 0, 12, 0, 0, 0}), false, 0},
        {"shorter than its head", Bytes({'S', 'C', 'R', ' ', 1}), false, 0},
        // The stored size claims more than the bytes given: the entry whose
        // cell would cross the end stops the walk.
        {"cell past the end", Bytes({'S', 'C', 'R', ' ', 1, 0, 0, 0, 99, 0,   0, 0, 'x',
                                     0,   5,   0,   0,   0, 0, 0, 0, 0,  'y', 0, 1}),
         true, 1},
        {"name without its end", Bytes({'S', 'C', 'R', ' ', 1, 0, 0, 0, 99, 0, 0, 0, 'x', 'y'}),
         true, 0},
        // The stored size ends the walk before the bytes do.
        {"size before the bytes' end",
         Bytes({'S', 'C', 'R', ' ', 1, 0, 0,   0, 22, 0, 0, 0, 'x', 0, 5, 0,
                0,   0,   0,   0,   0, 0, 'y', 0, 1,  0, 0, 0, 0,   0, 0, 0}),
         true, 1},
        // A name met twice keeps its first value.
        {"repeated name", Bytes({'S', 'C', 'R', ' ', 1, 0, 0,   0, 32, 0, 0, 0, 'x', 0, 5, 0,
                                 0,   0,   0,   0,   0, 0, 'x', 0, 6,  0, 0, 0, 0,   0, 0, 0}),
         true, 1},
    };
    for (const Case& c : cases) {
        script_var_map_t map = {{"stale", {}}};
        EXPECT_EQ(LoadScriptVariables(map, c.block), c.ok) << c.name;
        ASSERT_EQ(map.size(), c.count) << c.name;
        // The single entry left is the first "x", whose value is 5; in the repeated-name case the
        // later one holds 6.
        if (c.count == 1) {
            EXPECT_EQ(map.begin()->second.low, 5) << c.name;
        }
    }
}

}  // namespace
