// The scripts' selected item laid on the floor or given to an enemy.
#include "battle/system/selected_item_uses.h"

#include "battle/ai/ai_traits.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/floor_items.h"
#include "battle/units/held_items.h"
#include "battle/units/spawn_cells.h"
#include "data/items/item_selection.h"
#include "data/records/master_tables.h"
#include "dungeon/grid.h"
#include "dungeon/script_cell.h"

namespace vessik::battle {

bool _BTL_AddSelectItem(std::int32_t x, std::int32_t z) {
    system_t* system = current_system();
    const data::item_t* selected = data::item_selection().get();
    if (system == nullptr || selected == nullptr) return false;
    // The copy is laid: the selected entry stays where it is.
    const data::item_t item = *selected;
    const info::unitinf_t record = info::find_unitinf(item.id);
    if (!record) return false;
    stratum::point_t cell{stratum::grid_from_script(x), stratum::grid_from_script(z)};
    std::int32_t facing = 4;
    if (!place_object(*system, record, cell, facing, /*margin=*/0, /*avoid_player_room=*/false,
                      /*balance=*/0.0))
        return false;
    // A given cell off the floor lays nothing: an item there could never be
    // reached or shown.
    if (stratum::grid_index(cell) < 0) return false;
    return add_item(*system, record, {cell.x, cell.y}, kSelectItem, item, nullptr).object !=
           nullptr;
}

bool _BTL_CarryEnemy(std::int32_t unit) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    const auto found = system->units.find(static_cast<std::uint32_t>(unit));
    if (found == system->units.end()) return false;
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(found->second.get());
    if (enemy == nullptr) return false;
    if (!logic::is_boss(*enemy) &&
        !unit::holds_items(enemy->base_record(), enemy->current_record()))
        return false;
    const data::item_t* selected = data::item_selection().get();
    if (selected == nullptr) return false;
    enemy->carry(*selected);
    data::item_selection().clear();
    return true;
}

}  // namespace vessik::battle
