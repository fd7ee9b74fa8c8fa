// The clear-out of a floor after its last boss.
#include "battle/system/floor_clearing.h"

#include <utility>
#include <vector>

#include "battle/actions/reservation_steps.h"
#include "battle/acts/act_factories.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/presentation_builders.h"
#include "battle/logic/logic_defeat.h"
#include "battle/system/system.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {

namespace {

// Tested against the rank byte, not the whole flag word: flags 0x0200 give rank 0x02, a boss.
constexpr std::uint32_t kBossRank = 0x02;

std::uint32_t rank_flags(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

// The enemy-side units of the unit map, in map order; taken first, as
// their removal changes the map.
std::vector<std::shared_ptr<unit::unit_t>> enemy_side(const system_t& system) {
    // The shared pointers matter: callers erase each enemy from the map and go on using it for its
    // orders and drops.
    std::vector<std::shared_ptr<unit::unit_t>> enemies;
    for (const auto& [id, object] : system.units) {
        auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
        // Any rank bit puts a unit on the enemy side. HP is not looked at, so a fallen enemy that
        // is still registered is included.
        if (unit && rank_flags(*unit) != 0) enemies.push_back(std::move(unit));
    }
    return enemies;
}

// The unit's last act target record, else its bystander view.
act::unit_t& act_record_of(act::action_t& action, const unit::unit_t& unit) {
    const auto found = find_last_by_id(action.subjects.begin(), action.subjects.end(), unit);
    if (found != action.subjects.end()) return *found;
    // try_emplace builds a view only when the id has none, so an existing bystander view is
    // returned unchanged.
    return action.bystanders.try_emplace(static_cast<std::int32_t>(unit.id()), unit).first->second;
}

// Carries out (fires and erases) the reservations `concerned` picks, each
// firing appending its orders to `acts`.
template <typename Concerned>
void carry_out_reservations(act::act_list_t& acts, system_t& system, const unit::unit_t* killer,
                            Concerned&& concerned) {
    // Entries without a record and those not picked stay in the map.
    auto& map = data::dung2_instance().reservations;
    for (auto at = map.begin(); at != map.end();) {
        const data::reserve_t<0>* record = at->second.get();
        if (record == nullptr || !concerned(*record)) {
            ++at;
            continue;
        }
        // The entry is fired before it is erased because `record` points into the map. A picked
        // reservation of another kind is erased without adding orders; `killer` matters only to
        // the position kind.
        if (const auto* release = dynamic_cast<const data::reserve_t<2>*>(record))
            fire_release(*release, acts, system, {});
        else if (const auto* hold = dynamic_cast<const data::reserve_t<3>*>(record))
            fire_position(*hold, acts, system, killer, {});
        at = map.erase(at);
    }
}

}  // namespace

bool boss_remains(const system_t& system) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        // HP is a fraction-capable value, so a boss at 0.5 HP no longer holds the floor.
        if (unit != nullptr && (rank_flags(*unit) & kBossRank) != 0 && unit->hp() >= 1.0)
            return true;
    }
    return false;
}

// boss_remains is also false on a floor that never had a boss, so this must be called only when
// the floor is really meant to be cleared.
void clear_floor_after_bosses(act::action_t& action, unit::unit_t& unit,
                              const unit_id_set_t& fallen) {
    system_t* system = unit.system();
    if (system == nullptr) return;
    if (boss_remains(*system)) {
        // While a boss lives the floor stays as it is, apart from the reservations of the units in
        // `fallen`.
        release_reservations_in(fallen, action);
        return;
    }
    release_all_reservations(action);
    std::vector<std::int32_t> traps = remove_floor_traps(*system);
    push_erase_actors(action, std::vector<gameid::UNIT_ID>(traps.begin(), traps.end()));
    // Taken after the reservations and traps are dealt with, so the list reflects the unit map as
    // they left it.
    for (const std::shared_ptr<unit::unit_t>& enemy : enemy_side(*system)) {
        act::unit_t& record = act_record_of(action, *enemy);
        record.home = {act::kNoCell, act::kNoCell, act::kNoCell, act::kNoCell};
        auto hide = std::make_unique<act::dead_to_hide_like_so>();
        hide->unit = enemy->id();
        hide->kind = enemy->base_record().id();
        hide->with_token = true;
        action.suborders.push_back(std::move(hide));
        // The change count rises only for a real removal, so an id already gone from the map does
        // not count.
        if (system->units.erase(enemy->id()) != 0) ++system->unit_map_changes;
        // Comes after the hiding suborder, and works on an enemy the map no longer holds; the list
        // from enemy_side keeps it alive.
        drop_carried_suborders(action, *enemy);
    }
}

void clear_floor_orders(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* killer,
                        double time_stamp) {
    system_t* system = unit.system();
    if (system == nullptr) return;
    // The id is copied so that the filter below compares plain values; a reservation belongs to
    // the fallen unit when its `first` equals this id.
    const std::uint32_t fallen = unit.id();
    if (boss_remains(*system)) {
        carry_out_reservations(acts, *system, killer, [fallen](const data::reserve_t<0>& record) {
            return static_cast<std::uint32_t>(record.first) == fallen;
        });
        return;
    }
    // The same sequence as in clear_floor_after_bosses: reservations, traps, then enemies, each
    // appending to `acts` in that order.
    carry_out_reservations(acts, *system, killer, [](const data::reserve_t<0>&) { return true; });
    remove_floor_traps_acts(*system, acts);
    for (const std::shared_ptr<unit::unit_t>& enemy : enemy_side(*system)) {
        if (system->units.erase(enemy->id()) != 0) ++system->unit_map_changes;
        auto hide = make_unit_pair_order<act::dead_to_hide_like_t>(*enemy, killer);
        hide->lane = killer != nullptr ? 2 : 1;
        hide->target = enemy->id();
        hide->kind = enemy->base_record().id();
        // Every enemy gets the same delay, so they disappear together instead of one after
        // another.
        hide->delay = time_stamp;
        acts.push_back(std::move(hide));
        drop_carried_orders(acts, *enemy);
    }
}

}  // namespace vessik::battle::logic
