// The least bodies of the battle's item interface (see the header).
#include "battle/actions/item_io.h"

#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

// The pointer leads into the belongings' own list, so it holds only until that list is changed. A
// negative or too large index gives null.
const data::item_t* bag_entry(std::int32_t index) {
    const auto& items = data::sections().items.get().items;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<prepared_item_use_t> io_t::prepare_item_use(std::int32_t index) {
    const data::item_t* item = bag_entry(index);
    auto player = active_player(system_);
    if (item == nullptr || !player) return std::nullopt;
    const info::skillinf_t skill = info::skillinf_by_id(item->id);
    if (!skill) return std::nullopt;
    // The item is copied into the result, so the prepared use does not depend on the bag entry
    // staying where it is. The second skill starts empty.
    return prepared_item_use_t{std::move(player), *item, skill, {}};
}

bool item_use_allowed(system_t& system, std::int32_t index) {
    // The counter moves before any test, so a refused question advances it as well.
    advance_log_sequence();
    const data::item_t* item = bag_entry(index);
    return item != nullptr && active_player(system) && info::skillinf_by_id(item->id);
}

pick_up_result_t pick_up_at_player(system_t& system, unit::player_unit_t& player) {
    pick_up_result_t result;
    const unit::area_t& area = player.area();
    data::item_list_t bag(data::sections().items);
    for (const auto& object : system.lowers.objects_in_rect({area.x0, area.y0, area.x1, area.y1})) {
        // Other floor objects on the area are skipped and appear in neither list.
        auto item = std::dynamic_pointer_cast<unit::litem_t>(object);
        if (!item) continue;
        // Asked anew for each item, since the ones added before it have already changed the bag.
        if (bag.can_add(item->item) == data::kItemAllowed) {
            bag.add(item->item);
            // The object leaves the floor only after the bag has it; the shared pointer keeps it
            // alive for the result.
            system.lowers.remove(item->id());
            result.taken.push_back(std::move(item));
        } else {
            result.left.push_back(std::move(item));
        }
    }
    result.picked = !result.taken.empty();
    return result;
}

}  // namespace vessik::battle
