// Key assignments and the keys that give directions: the stacks of direction
// and diagonal keys that the battle pushes, the direction keys read from a key
// table under the assignment in force, and the pad's trigger test. The skip
// key stack and the other-side key test are in core/skip_input.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vessik {

// Four virtual keys: a direction table is left, up, right, down; a diagonal
// table up-left, up-right, down-right, down-left.
using key_table4_t = std::array<std::uint8_t, 4>;

struct key_assignment_t {
    std::uint32_t id = 0;
    const key_table4_t* table = nullptr;  // owned by the pusher; outlives the entry
};

// Ascending ids; the last entry is in force; empty = the default keys.
using key_assignment_stack_t = std::vector<key_assignment_t>;

key_assignment_stack_t& direction_key_assignments();
key_assignment_stack_t& diagonal_key_assignments();

// Appends an entry with id 1 on an empty stack, else the last id + 1, and
// returns the id that erases it.
std::uint32_t push_key_assignment(key_assignment_stack_t& stack, const key_table4_t* table);

// Removes the entry with that id; false when there is none.
bool erase_key_assignment(key_assignment_stack_t& stack, std::uint32_t id);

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
