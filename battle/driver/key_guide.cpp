// The driver's key registration.
#include "battle/driver/key_guide.h"

namespace vessik::battle {
namespace {

// The lowest byte comes first: 0x04030201 becomes {1, 2, 3, 4}.
key_table4_t table_of(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

}  // namespace

// Each id is checked on its own, so a repeated call adds only the missing entries. An entry
// already registered keeps its old keys until unregister_keys() has run.
void key_registration_t::register_keys(key_guide_t& guide) {
    if (skip_id_ == 0) {
        // The pad byte counts buttons from 1, as the skip stack does.
        const std::int8_t pad = guide.skip().pad;
        // `pad` is signed; without the clamp a value of -1 would turn into button 255.
        skip_ = {guide.skip().key, static_cast<std::uint8_t>(pad > 0 ? pad : 0)};
        skip_id_ = push_key_assignment(core::skip_key_assignments(), &skip_);
    }
    if (direction_id_ == 0) {
        directions_ = table_of(guide.config.direction_words[0]);
        direction_id_ = push_key_assignment(direction_key_assignments(), &directions_);
    }
    if (diagonal_id_ == 0) {
        diagonals_ = table_of(guide.config.direction_words[1]);
        diagonal_id_ = push_key_assignment(diagonal_key_assignments(), &diagonals_);
    }
}

// Zeroing the ids makes a second call, such as the destructor's, do nothing, and lets
// register_keys() register afresh.
void key_registration_t::unregister_keys() {
    if (skip_id_ != 0) erase_key_assignment(core::skip_key_assignments(), skip_id_);
    if (direction_id_ != 0) erase_key_assignment(direction_key_assignments(), direction_id_);
    if (diagonal_id_ != 0) erase_key_assignment(diagonal_key_assignments(), diagonal_id_);
    skip_id_ = direction_id_ = diagonal_id_ = 0;
}

}  // namespace vessik::battle
