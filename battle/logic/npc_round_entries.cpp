// The round upkeep entries of the non-player phases (see the header).
#include "battle/logic/npc_round_entries.h"

#include "battle/logic/condition_results.h"
#include "battle/logic/hp_change.h"
#include "battle/logic/npc_upkeep.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/valet_unit.h"
#include "battle/view/visibility_emission.h"

namespace vessik::battle::logic {

// Class is tested before flags: a valet_unit_t gets the valet upkeep even with bit 0x01 set, as
// that bit is only read once both casts have failed. `announce` reaches the valet upkeep alone; an
// enemy's runs whatever it says.
void announce_unit_round(act::act_list_t& acts, unit::unit_t& unit, unit::unit_t* partner,
                         std::int32_t stage, bool announce) {
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit)) {
        valet_round_upkeep(*valet, acts, partner, stage, announce);
    } else if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit)) {
        enemy_round_upkeep(*enemy, acts, partner, stage);
    } else if ((unit.flags() & 0x01u) == 0) {
        emit_condition_results(acts, unit, partner, false);
    }
}

void settle_slowed_unit(act::act_list_t& acts, unit::unit_t& unit, bool skip) {
    // The collection fills this record and the settlement reads it, so their order is fixed.
    // Enemies have a settlement of their own; every other unit takes the general one.
    hp_change_t record;
    collect_hp_changes(unit, acts, nullptr, record, 2, kHpFromAll, skip);
    if (dynamic_cast<unit::enemy_unit_t*>(&unit) != nullptr)
        settle_enemy_hp_change(acts, unit, nullptr, record);
    else
        settle_hp_change(acts, unit, nullptr, record);
}

void recheck_visibility(act::act_list_t& acts, unit::npc_unit_t& unit) {
    visibility_emitter_t emitter(acts);
    unit.update_visibility(emitter, false, nullptr);
}

}  // namespace vessik::battle::logic
