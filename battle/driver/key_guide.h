// The battle driver's view of the key configuration: which binding serves
// each of the driver's inputs, and the driver's registration of its skip key
// and its two direction-key tables with the input layer's assignment stacks.
#pragma once

#include <cstdint>

#include "core/key_assignment.h"
#include "core/skip_input.h"
#include "data/keys/key_config.h"

namespace vessik::battle {

// The bindings by the driver's inputs (ids of the key configuration in
// brackets).
struct key_guide_t {
    explicit key_guide_t(data::KEYCFG& config) : config(config) {}

    data::overlapable_t& skip() { return config.group_a[0]; }              // 1
    data::overlapable_t& confirm() { return config.group_a[1]; }           // 2
    data::overlapable_t& act_confirm() { return config.group_a[2]; }       // 3
    data::overlapable_t& act() { return config.group_a[3]; }               // 4
    data::overlapable_t& diagonal() { return config.group_a[4]; }          // 5
    data::overlapable_t& turn_in_place() { return config.group_a[5]; }     // 6 of group A
    data::overlapable_t& next_target() { return config.group_b[0]; }       // 6 of group B
    data::overlapable_t& menu() { return config.group_b[1]; }              // 7
    data::overlapable_t& radar_back() { return config.group_b[2]; }        // 8
    data::overlapable_t& radar_forward() { return config.group_b[3]; }     // 9
    data::overlapable_t& log_back() { return config.group_b[4]; }          // 10
    data::overlapable_t& log_forward() { return config.group_b[5]; }       // 11
    data::overlapable_t& command(int k) { return config.group_b[6 + k]; }  // 12 to 14
    data::overlapable_t& shortcut(int k) { return config.numbers[k]; }     // 100 to 109

    // Every binding whose key or button is held now counts as used until
    // it is released, so that a key held into the player's phase does not
    // act there. The pad only with the keyboard and no capture.
    void mark_held_used(bool keyboard) { config.consume_all(keyboard); }

    data::KEYCFG& config;
};

// The driver's entries in the skip-key stack and the two direction-key
// stacks; an id of 0 is not registered. The tables live here, so the
// stacks' pointers stay valid until unregister.
class key_registration_t {
public:
    key_registration_t() = default;
    key_registration_t(const key_registration_t&) = delete;
    key_registration_t& operator=(const key_registration_t&) = delete;
    ~key_registration_t() { unregister_keys(); }

    // Registers what is missing, taking the keys from the guide as they are
    // now.
    void register_keys(key_guide_t& guide);
    void unregister_keys();
    bool complete() const { return skip_id_ != 0 && direction_id_ != 0 && diagonal_id_ != 0; }
    std::uint32_t skip_id() const { return skip_id_; }

private:
    core::key_assign_t skip_{};
    key_table4_t directions_{};
    key_table4_t diagonals_{};
    std::uint32_t skip_id_ = 0;
    std::uint32_t direction_id_ = 0;
    std::uint32_t diagonal_id_ = 0;
};

}  // namespace vessik::battle
