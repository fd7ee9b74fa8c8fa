// The floor's units as scripts ask about them.
#include "battle/system/unit_queries.h"

#include "battle/ai/ai_traits.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "dungeon/grid.h"
#include "dungeon/script_cell.h"

namespace vessik::battle {
namespace {

// Answers script questions from the current battle, which is looked up anew on each call, so
// nothing is kept between calls. The player's cell and facing come from the active player unit,
// and a fixed "none" value stands in when there is no such unit. The enemy questions share one
// walk over the battle's unit map, which a visitor can stop early by answering true.
std::shared_ptr<unit::player_unit_t> player() {
    system_t* system = current_system();
    return system != nullptr ? active_player(*system) : nullptr;
}

// Calls `visit` with each unit that counts as an enemy (its enemy flag
// byte not 0) until it answers true; whether one did.
template <typename Visit>
bool any_enemy(const system_t& system, Visit&& visit) {
    for (const auto& [id, object] : system.units) {
        // The map can hold objects that are not units; the cast gives null for them and they are
        // skipped.
        const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
        if (fighter != nullptr && logic::enemy_side_flags(*fighter) != 0 && visit(*fighter))
            return true;
    }
    return false;
}

}  // namespace

std::int32_t BTL_GetPlayerX() {
    const auto unit = player();
    return unit ? stratum::script_from_grid(unit->area().x0) : stratum::grid_none;
}

std::int32_t BTL_GetPlayerZ() {
    const auto unit = player();
    return unit ? stratum::script_from_grid(unit->area().y0) : stratum::grid_none;
}

std::int32_t BTL_GetPlayerDir() {
    const auto unit = player();
    return unit ? unit->direction() : stratum::kNoDir;
}

bool BTL_IsStayEnemy() {
    const system_t* system = current_system();
    if (system == nullptr) return false;
    // With the counter at 0 or 1 the answer is true even on a floor without a single enemy.
    if (system->turn.second_counter < 2) return true;
    return any_enemy(*system, [](const unit::unit_t& enemy) { return enemy.hp() >= 1.0; });
}

std::int32_t BTL_GetEnemyCount() {
    const system_t* system = current_system();
    if (system == nullptr) return 0;
    std::int32_t count = 0;
    // Answering false each time keeps the walk going to the end, so every enemy is counted.
    any_enemy(*system, [&count](const unit::unit_t&) {
        ++count;
        return false;
    });
    return count;
}

}  // namespace vessik::battle
