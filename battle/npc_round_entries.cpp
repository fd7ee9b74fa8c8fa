// Least bodies of the round upkeep entries (see the header).
#include "battle/npc_round_entries.h"

namespace vessik::battle::logic {

void announce_unit_round(act::act_list_t& /*acts*/, unit::unit_t& /*unit*/,
                         unit::unit_t* /*partner*/, std::int32_t /*stage*/, bool /*announce*/) {}

void settle_slowed_unit(act::act_list_t& /*acts*/, unit::unit_t& /*unit*/, bool /*skip*/) {}

}  // namespace vessik::battle::logic
