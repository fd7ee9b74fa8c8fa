// The bonus a unit's worn equipment adds as a set: the ids of its weapon,
// armour and accessory (master kinds 7, 8 and 9) select which of the items'
// bonus passives apply, and those add to stat 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "data/items/item.h"
#include "data/records/passive_table.h"
#include "data/rules/unit_passives.h"

namespace vessik::data {

// The equipment an owner wears as a set, with an item tried on.
struct equipment_set_t {
    // The ids of the gathered items of master kind 7, 8 and 9 (the last of a
    // kind counts; 0 for none).
    std::array<std::int32_t, 3> ids{};
    // The gathered items' passives of the bonus kind, counted per record.
    unordered_multimap_ex::sums_t bonuses;
};

// Gathers the owner's equipped items of `items`: without a candidate all of
// them; with a candidate and `replace`, those whose master kind differs
// from the candidate's, then the candidate (as if it replaced the item of
// its kind); with a candidate and no `replace`, all but the candidate.
// `bonus_kind` is the passive kind whose records carry the set pattern (its
// three first parameters) and the additive and multiplier reals; the battle
// and the camp views name it, the tables themselves do not.
equipment_set_t collect_equipment_bonuses(std::int32_t owner, std::span<const item_t> items,
                                          const item_t* candidate, bool replace,
                                          info::passive bonus_kind);

// Four stats of which only stat 1 can be non-zero: every counted bonus
// record whose pattern matches the set's ids (match_signed_triple) adds
// (multiplier x v + additive) x count.
stats4_t equipment_bonus(double v, std::int32_t owner, std::span<const item_t> items,
                         const item_t* candidate, bool replace, info::passive bonus_kind);

}  // namespace vessik::data
