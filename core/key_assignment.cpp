// Key-assignment stacks and the direction keys.
#include "core/key_assignment.h"

#include <algorithm>

#include "core/input_device.h"

namespace vessik {
namespace {

// Turns a table of virtual keys into direction flags, using whichever key tables were pushed last.
// The two stacks are shared by the whole process and hold pointers only, so a table must stay
// alive while its entry is in place. read_direction_keys looks the tables up on each call, so a
// push or erase takes effect at the next read.
key_assignment_stack_t g_direction;
key_assignment_stack_t g_diagonal;

constexpr key_table4_t kDefaultDirections = {0x25, 0x26, 0x27, 0x28};  // left, up, right, down
constexpr key_table4_t kKeypadDiagonals = {0x67, 0x69, 0x63, 0x61};    // 7, 9, 3, 1
constexpr key_table4_t kKeypadDirections = {0x64, 0x68, 0x66, 0x62};   // 4, 8, 6, 2

// An entry whose table is null has the same effect as an empty stack: the reader falls back to the
// default keys.
const key_table4_t* in_force(const key_assignment_stack_t& stack) {
    return stack.empty() ? nullptr : stack.back().table;
}

}  // namespace

key_assignment_stack_t& direction_key_assignments() {
    return g_direction;
}
key_assignment_stack_t& diagonal_key_assignments() {
    return g_diagonal;
}

unsigned mouse_capture_flags() {
    return core::input_device().mouse_capture_flags();
}

direction_keys_t read_direction_keys(const std::array<std::uint8_t, 256>& keys) {
    const auto key = [&](std::uint8_t vk) { return static_cast<std::uint8_t>(keys[vk] & 0x80); };
    const key_table4_t* assigned = in_force(g_direction);
    const key_table4_t& directions = assigned != nullptr ? *assigned : kDefaultDirections;

    direction_keys_t result;
    result.left = key(directions[0]);
    result.up = key(directions[1]);
    result.right = key(directions[2]);
    result.down = key(directions[3]);
    // Opposites cancel before the arrow test below, so left and right held together no longer
    // block a single keypad key.
    if (result.left != 0 && result.right != 0) result.left = result.right = 0;
    if (result.up != 0 && result.down != 0) result.up = result.down = 0;

    const key_table4_t* assigned_diagonals = in_force(g_diagonal);
    const key_table4_t& diagonals =
        assigned_diagonals != nullptr ? *assigned_diagonals : kKeypadDiagonals;
    // Assigned direction keys replace the keypad's straight keys only when diagonals are assigned
    // too; otherwise 4, 8, 6 and 2 stay in use.
    const key_table4_t& orthogonals =
        assigned != nullptr && assigned_diagonals != nullptr ? directions : kKeypadDirections;
    // Reorders the tables clockwise from up: straight keys 1, 2, 3, 0 alternate with diagonals 1,
    // 2, 3, 0.
    result.eight = {key(orthogonals[1]), key(diagonals[1]), key(orthogonals[2]), key(diagonals[2]),
                    key(orthogonals[3]), key(diagonals[3]), key(orthogonals[0]), key(diagonals[0])};

    const auto count = std::count_if(result.eight.begin(), result.eight.end(),
                                     [](std::uint8_t value) { return value != 0; });
    const bool arrow = result.up != 0 || result.right != 0 || result.down != 0 || result.left != 0;
    // Two keys are not combined: keypad 8 with 6 clears all eight entries and does not become
    // up-right.
    if (count > 1 || arrow) result.eight.fill(0);
    return result;
}

void reset_key_assignments_for_testing() {
    g_direction.clear();
    g_diagonal.clear();
}

}  // namespace vessik
