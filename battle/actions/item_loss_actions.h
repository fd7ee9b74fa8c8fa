// The actions that take items from the party during a battle: carried items
// scattered around a struck party member, some fragile ones breaking as
// they fall (kind 32); equipment dropped onto the floor (kind 68); the
// taking off of equipment (kind 70, unequip_t of battle/damage/hit_tests.h) is
// carried out here too. The draws come from
// the dungeon record's streams (battle/resolver/action_streams.h), so a saved and
// reloaded game repeats them. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// The stream that orders the scattered items, and the one of the breakage.
inline constexpr std::size_t kScatterStream = 7;
inline constexpr std::size_t kBreakageStream = 8;
// The fragile item (master kinds 6 to 10) that may break as it falls.
inline constexpr std::int32_t kFragileItem = 0x21000061;

// Removes the party item at `index` (the ones after it move down by one) and
// lowers by one every entry of `indices` above `index`.
void erase_party_item(std::int32_t index, std::vector<std::int32_t>& indices);

// How many of `units` fragile pieces break: 0 for none or when the chance
// of configuration real 226 fails on the breakage stream; 1 for a single
// piece; else at most `units`, a count 1, 2 or 3 drawn with the weights of
// configuration reals 227 to 229 (1 when all three are 0).
std::int32_t breakage_count(std::int32_t units);

// Scatters the struck party member's unequipped items around it (parameter
// 1 items, or a count between parameters 1 and 2; 0 or less: all). An item
// for which no free cell is found is lost. A member with passive 12 keeps
// everything (parameter 3 0 also turns the hit into a block).
class drop_items_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The first party member among the targets drops its equipment of the
// slots in parameter 1's bits: onto its own cell (parameters 2 and 3 both
// 0; one piece at most) or scattered over the floor, nearest rings first.
// Reports true.
class drop_equip_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace vessik::battle::logic
