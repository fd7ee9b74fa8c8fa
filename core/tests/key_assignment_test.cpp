// Direction keys under the key assignment in force, and the small key tests.
#include "core/key_assignment.h"

#include <gtest/gtest.h>

namespace {

using vessik::direction_keys_t;
using vessik::key_table4_t;

// Checks which held keys are read as directions, both with the default keys and with tables pushed
// on the two assignment stacks, and how the stack ids are handed out. Read builds a 256-entry key
// state in which only the listed keys are down, and Eight reduces the eight-way part of the result
// to one index. The stacks are reached through global accessors and outlive a test body, so
// TearDown resets them and each test starts from the default keys.
class KeyAssignmentTest : public ::testing::Test {
protected:
    void TearDown() override { vessik::reset_key_assignments_for_testing(); }

    direction_keys_t Read(std::initializer_list<int> held) {
        std::array<std::uint8_t, 256> keys{};
        for (int vk : held) keys[static_cast<std::size_t>(vk)] = 0x80;
        return vessik::read_direction_keys(keys);
    }

    // Gives the index of the first entry set in the eight-way part, or -1 when it is clear. The
    // indices run clockwise from up: keypad 8 is 0, keypad 9 is 1 and keypad 1 is 5.
    static int Eight(const direction_keys_t& keys) {
        for (int i = 0; i < 8; ++i) {
            if (keys.eight[static_cast<std::size_t>(i)] != 0) return i;
        }
        return -1;
    }
};

TEST_F(KeyAssignmentTest, DefaultKeys) {
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        std::uint16_t up, right, down, left;
        int eight;
    };
    const Case cases[] = {
        {"up", {0x26}, 0x80, 0, 0, 0, -1},
        {"up and down cancel", {0x26, 0x28}, 0, 0, 0, 0, -1},
        {"left and right cancel, up stays", {0x25, 0x27, 0x26}, 0x80, 0, 0, 0, -1},
        {"keypad 9 alone", {0x69}, 0, 0, 0, 0, 1},
        {"keypad 8", {0x68}, 0, 0, 0, 0, 0},
        {"keypad 1", {0x61}, 0, 0, 0, 0, 5},
        {"keypad 9 with keypad 8", {0x69, 0x68}, 0, 0, 0, 0, -1},
        {"arrow wins over keypad", {0x27, 0x69}, 0, 0x80, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const direction_keys_t keys = Read(c.held);
        EXPECT_EQ(keys.up, c.up);
        EXPECT_EQ(keys.right, c.right);
        EXPECT_EQ(keys.down, c.down);
        EXPECT_EQ(keys.left, c.left);
        EXPECT_EQ(Eight(keys), c.eight);
    }
}

TEST_F(KeyAssignmentTest, AssignedKeys) {
    // The two tables start from different directions: W, second in kWasd, is read as up, while E,
    // second in kDiagonals, is read as eight-way index 1, the same as keypad 9.
    static constexpr key_table4_t kWasd = {'A', 'W', 'D', 'S'};
    static constexpr key_table4_t kDiagonals = {'Q', 'E', 'C', 'Z'};
    vessik::push_key_assignment(vessik::direction_key_assignments(), &kWasd);
    EXPECT_EQ(Read({'W'}).up, 0x80);
    // An assigned table replaces the arrow keys instead of adding to them.
    EXPECT_EQ(Read({0x26}).up, 0);
    EXPECT_EQ(Eight(Read({0x68})), 0);  // only directions assigned: keypad orthogonals stay

    vessik::push_key_assignment(vessik::diagonal_key_assignments(), &kDiagonals);
    EXPECT_EQ(Eight(Read({'E'})), 1);    // an assigned diagonal alone
    EXPECT_EQ(Eight(Read({0x68})), -1);  // keypad orthogonals are no longer read
    EXPECT_EQ(Eight(Read({0x69})), -1);
    const direction_keys_t up = Read({'W'});  // an assigned orthogonal clears the eight-way part
    EXPECT_EQ(up.up, 0x80);
    EXPECT_EQ(Eight(up), -1);
}

TEST_F(KeyAssignmentTest, PushAndEraseById) {
    static constexpr key_table4_t kTable = {1, 2, 3, 4};
    auto& stack = vessik::direction_key_assignments();
    EXPECT_EQ(vessik::push_key_assignment(stack, &kTable), 1u);
    EXPECT_EQ(vessik::push_key_assignment(stack, &kTable), 2u);
    EXPECT_EQ(vessik::push_key_assignment(stack, &kTable), 3u);
    EXPECT_TRUE(vessik::erase_key_assignment(stack, 2));
    EXPECT_FALSE(vessik::erase_key_assignment(stack, 2));
    EXPECT_FALSE(vessik::erase_key_assignment(stack, 0xFFFFFFFF));
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].id, 1u);
    EXPECT_EQ(stack[1].id, 3u);
    // The freed id 2 is not handed out again while 1 and 3 are in use; the next id is 4. Numbering
    // restarts at 1 only after the stack has been emptied, as the last check shows.
    EXPECT_EQ(vessik::push_key_assignment(stack, &kTable), 4u);
    EXPECT_TRUE(vessik::erase_key_assignment(stack, 4));
    EXPECT_TRUE(vessik::erase_key_assignment(stack, 1));
    EXPECT_TRUE(vessik::erase_key_assignment(stack, 3));
    EXPECT_EQ(vessik::push_key_assignment(stack, &kTable), 1u);
}

}  // namespace
