// The presentation builders that read the battle logic's state.
#include "battle/acts/presentation_builders.h"

#include <memory>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_unit.h"
#include "battle/logic/logic_defeat.h"
#include "battle/resolver/action_services.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kTrapKind = 4;
constexpr std::int32_t kBossDefeatCause = 0;

// The first enemy of the unit map that is a boss or not, as asked.
std::shared_ptr<unit::unit_t> first_enemy(system_t& system, bool boss) {
    // Units that are not enemies fail the cast and are passed over. The result shares ownership,
    // so the enemy outlives its removal from the map.
    for (const auto& [id, object] : system.units) {
        auto enemy = std::dynamic_pointer_cast<unit::enemy_unit_t>(object);
        if (enemy && ((enemy->flags() & unit::kBossFlag) != 0) == boss) return enemy;
    }
    return nullptr;
}

// Searches from the start each round, because erasing the enemy changes the map being walked. The
// loop ends only because each round takes its enemy out of the map.
void defeat_each(system_t& system, bool boss, act::act_list_t& acts) {
    while (const std::shared_ptr<unit::unit_t> enemy = first_enemy(system, boss)) {
        // The change counter moves only when an entry really went. `enemy` still holds the unit,
        // which the defeat orders below read.
        if (system.units.erase(enemy->id()) != 0) ++system.unit_map_changes;
        auto anime = std::make_shared<act::dead_anime_t>();
        anime->wait_for_actors = false;
        anime->target = enemy->id();
        // The animation goes into the list ahead of the same enemy's defeat orders.
        acts.push_back(std::move(anime));
        defeat_orders(acts, /*killer=*/nullptr, *enemy, boss ? kBossDefeatCause : kRemovalCause,
                      /*source=*/nullptr, /*reason=*/0, /*instant=*/false);
    }
}

}  // namespace

player_place_t active_player_place(system_t& system) {
    player_place_t place;
    // Without an active player the place keeps its defaults, so callers can test for id 0.
    if (const auto player = active_player(system)) {
        place.id = player->id();
        place.area = act::rect_of(*player);
    }
    return place;
}

std::vector<std::int32_t> remove_floor_traps(system_t& system) {
    // Ids are gathered first and removed afterwards, so the list does not change while it is
    // walked. Three traps removed still bump the counter once, and none leaves it alone.
    std::vector<std::int32_t> removed;
    for (const auto& [cell, object] : system.lowers)
        if (object && object->base_record().kind() == kTrapKind)
            removed.push_back(static_cast<std::int32_t>(object->id()));
    for (const std::int32_t id : removed) system.lowers.remove(static_cast<std::uint32_t>(id));
    if (!removed.empty()) system.lowers.bump();
    return removed;
}

void remove_floor_traps_acts(system_t& system, act::act_list_t& acts) {
    // The traps are already off the floor when the orders are built, so each order carries just
    // the id.
    for (const std::int32_t id : remove_floor_traps(system))
        acts.push_back(make_del_unit_actor(static_cast<gameid::UNIT_ID>(id)));
}

act::act_list_t defeat_all_enemies(system_t& system) {
    act::act_list_t acts;
    remove_floor_traps_acts(system, acts);
    defeat_each(system, /*boss=*/false, acts);
    defeat_each(system, /*boss=*/true, acts);
    return acts;
}

}  // namespace vessik::battle::logic
