// The controller marks of conditions (see condition_marks.h).
#include "battle/damage/condition_marks.h"

#include <algorithm>

#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_services.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "data/rules/config.h"

namespace vessik::battle::logic {
namespace {

// The turns 0x24000012 starts its giver's counter at.
constexpr std::int32_t kCounterTurnsConfig = 179;
constexpr std::int32_t kCounterTurnsDefault = 12;

// The player test comes first, so the companion flag is asked of other units only. The numbers are
// compared for equality and carry no order.
std::int32_t side_of(const unit::unit_t& unit) {
    if (is_player_unit(unit)) return 0;
    return is_companion(unit) ? 1 : 2;
}

// The binary search relies on `ids` being in ascending order.
bool holds(const condition_ids_t& ids, std::int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

}  // namespace

std::int32_t shortened_turns(const unit::unit_t& victim, std::int32_t turns) {
    // A gain of 3 turns becomes 2 and a gain of 1 becomes 0. unit_gain_condition keeps the endless
    // mark away from this call, since taking one off would turn it into a plain count.
    if (turns <= 0 || dynamic_cast<const unit::valet_unit_t*>(&victim) == nullptr) return turns;
    // A companion without a controller yet has no flag set.
    const auto& controller = victim.controllers().ai;
    return controller && controller->shortened_conditions ? turns - 1 : turns;
}

void mark_condition_giver(unit::unit_t& source, std::int32_t condition_id) {
    if (condition_id != kCounterCondition || !unit::is_npc(source)) return;
    // Giving the condition again restarts the counter instead of adding to it.
    unit_ai_get(source).condition_counter =
        ::battle_config().get_int(kCounterTurnsConfig, kCounterTurnsDefault);
}

void mark_condition_taker(unit::unit_t& victim, const unit::unit_t* user, std::int32_t condition_id,
                          const condition_ids_t& before) {
    // `before` has to be taken before the add; a condition that was merely renewed leaves the
    // marks alone.
    if (!unit::is_npc(victim) || holds(before, condition_id)) return;
    if (condition_id != kDoubledCondition && condition_id != kSideFlagCondition) return;
    // The ids are read afresh because the add may have failed, and a mark must not be set for a
    // condition the unit does not hold.
    if (!holds(condition_ids(victim), condition_id)) return;
    if (condition_id == kDoubledCondition) {
        unit_ai_get(victim).condition_value = 0;
    } else if (user != nullptr && side_of(*user) == side_of(victim)) {
        unit_ai_get(victim).condition_flag = true;
    }
}

}  // namespace vessik::battle::logic
