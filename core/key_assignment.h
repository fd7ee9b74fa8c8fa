// Key assignments and the keys that give directions: the stacks of direction
// and diagonal keys that the battle pushes, the direction keys read from a key
// table under the assignment in force, and the pad's trigger test. The skip
// key stack and the other-side key test are in core/skip_input.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace vessik {

// Four virtual keys: a direction table is left, up, right, down; a diagonal
// table up-left, up-right, down-right, down-left.
using key_table4_t = std::array<std::uint8_t, 4>;

// One entry of a key-assignment stack: its id and the table in force while it
// is the last entry (owned by the pusher; it outlives the entry).
template <class Table>
struct basic_key_assignment_t {
    std::uint32_t id = 0;
    const Table* table = nullptr;
};

// Ascending ids; the last entry is in force; empty = the default keys.
template <class Table>
using basic_key_assignment_stack_t = std::vector<basic_key_assignment_t<Table>>;

using key_assignment_t = basic_key_assignment_t<key_table4_t>;
using key_assignment_stack_t = basic_key_assignment_stack_t<key_table4_t>;

key_assignment_stack_t& direction_key_assignments();
key_assignment_stack_t& diagonal_key_assignments();

// Appends an entry with id 1 on an empty stack, else the last id + 1, and
// returns the id that erases it.
template <class Table>
std::uint32_t push_key_assignment(basic_key_assignment_stack_t<Table>& stack, const Table* table) {
    const std::uint32_t id = stack.empty() ? 1 : stack.back().id + 1;
    stack.push_back(basic_key_assignment_t<Table>{id, table});
    return id;
}

// Removes the entry with that id (found by binary search, the later entries
// moving down); false when there is none.
template <class Table>
bool erase_key_assignment(basic_key_assignment_stack_t<Table>& stack, std::uint32_t id) {
    const auto found = std::lower_bound(stack.begin(), stack.end(), id,
                                        [](const basic_key_assignment_t<Table>& entry,
                                           std::uint32_t value) { return entry.id < value; });
    if (found == stack.end() || found->id != id) return false;
    stack.erase(found);
    return true;
}

// Bit 0 while the XInput left trigger is pressed, bit 1 for the right one;
// 0 without an XInput pad (asked of the input layer). Callers ignore the pad's
// buttons while non-zero.
unsigned mouse_capture_flags();

// The direction keys held in one key table: the arrow part (opposite keys
// cancel) and the eight-way part (empty when more than one is held or an
// arrow key is held). Bytes are 0x80 (held) or 0.
struct direction_keys_t {
    std::uint16_t up = 0;
    std::uint16_t right = 0;
    std::uint16_t down = 0;
    std::uint16_t left = 0;
    // up, up-right, right, down-right, down, down-left, left, up-left
    std::array<std::uint8_t, 8> eight{};
};

direction_keys_t read_direction_keys(const std::array<std::uint8_t, 256>& keys);

void reset_key_assignments_for_testing();

}  // namespace vessik
