// What a unit's turn-end advance of its conditions did: the base record of
// every unit kind, and the player's, which also reports the floor's timed
// effects and the traps that ran down in the same turn end. The turn-end
// emission owns the record for the length of one unit's turn end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vessik::battle::unit {

class ltrap_t;

struct advance_conditions_result_t {
    advance_conditions_result_t() = default;
    advance_conditions_result_t(const advance_conditions_result_t&) = delete;
    advance_conditions_result_t& operator=(const advance_conditions_result_t&) = delete;
    virtual ~advance_conditions_result_t() = default;

    // Some entry of the unit's condition table went.
    bool changed = false;
    // The table's ids before the first removal (ascending, distinct); empty
    // when nothing went.
    std::vector<std::int32_t> ids_before;
    // For a party member: the report-flagged conditions that wore off
    // (ascending, distinct); empty for every other unit.
    std::vector<std::int32_t> reported;
};

struct advance_conditions_result_ex : advance_conditions_result_t {
    // Some timed floor effect ran out; the OR of every effect's flags just
    // before the first one went (0 when none did).
    bool floor_effects_expired = false;
    std::uint32_t old_floor_flags = 0;
    // Traps whose count reached 0 (now off the floor), and traps whose count
    // went down but stays above 0, each in floor order.
    bool traps_expired = false;
    std::vector<std::shared_ptr<ltrap_t>> expired_traps;
    std::vector<std::shared_ptr<ltrap_t>> ticking_traps;
};

}  // namespace vessik::battle::unit
