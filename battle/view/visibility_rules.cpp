// The sides' visibility rules: an enemy hides from the active player, a
// companion from any unit outside the party, each while that unit is within
// four cells; the companion's hide fades it to its kind-91 value.
#include <algorithm>

#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/valet_unit.h"
#include "battle/view/visibility_emission.h"

namespace vessik::battle::unit {

namespace {

constexpr info::passive kFadeKind = 91;
constexpr info::passive kBlindKind = 29;
constexpr std::uint32_t kPartySideMask = 0xFF;
// Byte 70 of the unit-table record, bit 1: an object, which never makes a
// companion hide.
constexpr std::uint8_t kObjectFlag = 0x02;

bool enemy_near(npc_unit_t& unit) {
    system_t* system = unit.system();
    if (system == nullptr) return false;
    const auto player = active_player(*system);
    return player && logic::within_visibility_reach(unit, *player);
}

bool valet_near(npc_unit_t& unit) {
    auto& valet = static_cast<valet_unit_t&>(unit);
    if (const auto met = valet.remembered_opponent.lock())
        if (logic::within_visibility_reach(valet, *met)) return true;
    system_t* system = valet.system();
    if (system == nullptr) return false;
    for (const auto& [id, object] : system->units) {
        const auto other = std::dynamic_pointer_cast<unit_t>(object);
        if (!other || (other->flags() & kPartySideMask) != 0 ||
            (other->current_record().flags70() & kObjectFlag) != 0 ||
            !logic::within_visibility_reach(valet, *other))
            continue;
        valet.remembered_opponent = other;
        return true;
    }
    return false;
}

}  // namespace

visibility_change_t enemy_unit_t::visibility_change(bool flag) {
    return logic::decide_visibility(*this, flag, &enemy_near);
}

visibility_change_t valet_unit_t::visibility_change(bool flag) {
    return logic::decide_visibility(*this, flag, &valet_near);
}

double valet_unit_t::npc_value() const {
    if (!tracked) return 0.0;
    if (system() != nullptr) {
        const auto player = active_player(*system());
        if (player && player->has_passive(kBlindKind)) return 0.0;
    }
    double value = 0.0;
    visit_passives(kFadeKind, [&](const info::passiveinf_t& record) {
        value = std::max(value, static_cast<double>(record.amount(0)));
        return false;
    });
    return value;
}

}  // namespace vessik::battle::unit
