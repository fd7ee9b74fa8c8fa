// A unit's turn-end HP changes: collected per cause from its passive
// effects, the floor under it, the unit it holds and the stop objects it
// stands on, turned into whole amounts with one log line per cause, then
// applied to the unit with the HP orders, the floating numbers and, when
// the unit falls, its death line, last words and death animation.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The record one collection fills and one application settles.
struct hp_change_t {
    // The unit's maximum HP, read when first needed (NaN until then).
    double max_hp = std::numeric_limits<double>::quiet_NaN();
    // The sum of `amounts`, positive for healing.
    std::int32_t total = 0;
    // Each whole amount in the order its line was made.
    std::vector<std::int32_t> amounts;
    // The cause code and detail of the first damage line; -1 while none.
    std::int32_t first_damage_cause = -1;
    std::array<std::int32_t, 2> first_damage_detail{};
    // Seconds before the numbers show: raised by a reflected-damage line
    // (lead) and by the regeneration-damage line (extra).
    double lead_delay = 0.0;
    double extra_delay = 0.0;

    bool empty() const { return total == 0 && amounts.empty(); }
};

// The sources a collection reads (its `flags`).
inline constexpr std::uint32_t kHpFromPassives = 0x1;
inline constexpr std::uint32_t kHpFromStops = 0x2;
inline constexpr std::uint32_t kHpFromAll = kHpFromPassives | kHpFromStops;

// Collects the unit's turn-end HP changes into `record`, appending each
// cause's line (and its sound or mirror order) to `acts`, addressed to the
// unit or to the pair with `partner`. `code` is the caller's stage (0 for
// the player's turn end); `skip` returns at once. Least body: the stop
// objects' source (kHpFromStops) adds nothing yet, since the floor objects'
// records do not yet say which effect a stop object applies nor which
// value bounds its level; and the regeneration-damage and drain lines
// carry the detail 0, the dungeon record's two detail values being unnamed.
void collect_hp_changes(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* partner,
                        hp_change_t& record, std::int32_t code, std::uint32_t flags, bool skip);

// Where one cause's line goes.
struct hp_line_context_t {
    act::act_list_t& acts;
    const unit::unit_t& unit;
    const unit::unit_t* partner;
    hp_change_t& record;
};
// A heal of `amount` (nothing for 0 or less): at least 1 after rounding
// half to even; text 0 changes the record without a line.
void emit_heal_line(hp_line_context_t& context, std::int32_t text_id, double amount);
// A damage of `amount` (nothing for 0 or more): at most -1 after rounding
// half to even; the first damage line keeps its cause and detail.
void emit_damage_line(hp_line_context_t& context, std::int32_t text_id, std::int32_t cause,
                      const std::array<std::int32_t, 2>& detail, double amount);

// n = trunc(btConfig real 106 x a x -1000 x b), saturated; the unit's drain
// accumulator is reset first when its sign opposes n's, then n is added.
// Returns n.
std::int32_t accumulate_drain(unit::unit_t& unit, double a, double b);

// Writes the record's total into the unit's HP, appends the HP change and
// one floating number per amount (0.25 s apart, after the record's delays)
// and, when the unit's HP is then below 1.0, takes it off the battle's unit
// map with its death line, last words and death animation. True when the
// unit died.
bool apply_hp_change(act::act_list_t& acts, unit::unit_t& unit, hp_change_t& record,
                     const unit::unit_t* partner);

}  // namespace vessik::battle::logic
