// The passive gate over a unit's candidate passive records.
#include "battle/damage/passive_gate.h"

#include <algorithm>

#include "battle/ai/ai_restrictions.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_ai.h"

namespace vessik::battle::logic {

std::int32_t candidate_passive_key(const info::passiveinf_t& record) {
    // Records of all other kinds share the key 0, so a set that contains 0 removes them together.
    switch (record.kind()) {
        case 87:
        case 116:
        case 130:
            return record.param(1);
        case 140:
        case 141:
            return record.param(0);
        default:
            return 0;
    }
}

void gate_candidate_passives(unit::unit_t& unit, std::vector<info::passiveinf_t>& list) {
    // Only computer units have their controller fetched; for any other unit it stays null, which
    // the last filter relies on.
    ai_t* controller =
        dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr ? &unit_ai_get(unit) : nullptr;
    // Both sets are built once, before anything is removed, so the two passes judge by the same
    // restrictions.
    const restriction_sets_t sets = restriction_sets(unit, controller);
    std::erase_if(list, [&](const info::passiveinf_t& record) {
        return sets.blocked.contains(candidate_passive_key(record));
    });
    // Tracking is switched on even when no record is held back.
    if (controller != nullptr) controller->tracking_used_skills = true;
    std::erase_if(list, [&](const info::passiveinf_t& record) {
        const std::int32_t key = candidate_passive_key(record);
        return sets.once.contains(key) &&
               (controller == nullptr || controller->used_skills.contains(key));
    });
}

}  // namespace vessik::battle::logic
