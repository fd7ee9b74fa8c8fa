// The pick-up of floor items into the belongings.
#include "battle/io/floor_pick_up.h"

#include "battle/io/item_uses.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "core/skip_input.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/grid.h"

namespace vessik::battle {
namespace {

// Bit of a master record's flag byte 68: a picked item changes what the
// cached item views show.
constexpr std::uint8_t kDropItemViewsFlag = 0x40;
// Bit of a floor object record's flag byte 71: walkers ignore the object.
constexpr std::uint8_t kIgnoredByWalkers = 0x08;

}  // namespace

std::int32_t take_into_belongings(system_t& system, const data::item_t& item) {
    // Tested ahead of the list's own check, and on equipment only, since for other items the field
    // is a count.
    if (item.is_equipment() && item.count_or_owner != 0) return -1;
    data::item_list_t belongings(data::sections().items);
    if (belongings.can_add(item) != data::kItemAllowed) return -1;
    // Identification may change the item, so it works on a copy and the caller's floor item stays
    // as it was.
    data::item_t picked = item;
    io_ops::identify_on_pickup(system, {&picked, 1});
    const auto stored = belongings.add(picked);
    if (stored == belongings.end()) return -1;
    // The position is taken from the iterator that add returned, after end has been ruled out as a
    // refusal.
    const auto index = static_cast<std::int32_t>(stored - belongings.begin());
    const std::uint8_t* master = item.master;
    if (master != nullptr && (master[data::kMasterFlagByte] & kDropItemViewsFlag) != 0)
        data::invalidate_items();
    return index;
}

auto_pick_up_t auto_pick_up(unit::unit_t& unit) {
    auto_pick_up_t result;
    system_t* system = unit.system();
    if (system == nullptr) return result;
    const unit::area_t& area = unit.area();
    std::vector<std::shared_ptr<unit::litem_t>> found;
    system->lowers.visit_objects_in_rect(
        {area.x0, area.y0, area.x1, area.y1}, [&](unit::lower_t& object) {
            if (auto* item = dynamic_cast<unit::litem_t*>(&object)) {
                found.push_back(std::static_pointer_cast<unit::litem_t>(item->shared_from_this()));
                // Items never block: the visit goes on to gather them all, while the first other
                // object that walkers heed ends it.
                return false;
            }
            if ((object.current_record().flags71() & kIgnoredByWalkers) == 0) {
                result.blocked = true;
                return true;
            }
            return false;
        });
    // Items gathered before the blocking object turned up are dropped from the answer, so both
    // lists come back empty.
    if (result.blocked || system->driver.expired()) return {{}, {}, result.blocked};
    // An area without items returns before the last handled cell is touched.
    if (found.empty()) return result;
    const stratum::grid_no cell = stratum::grid_index({area.x0, area.y0});
    std::int32_t& last = driver_requests(*system).last_handled_cell;
    if (cell == last) return result;
    // Stored before the skip input is read, so a cell passed with skip held counts as handled and
    // releasing the input there takes nothing.
    last = cell;
    const bool skip = core::is_skip_held();
    // A refused item does not end the loop: of three items with the second refused, the first and
    // third are picked and the second is left.
    for (auto& item : found) {
        if (!skip && take_into_belongings(*system, item->item) >= 0) {
            system->lowers.remove(item->id());
            result.picked.push_back(std::move(item));
        } else {
            result.left.push_back(std::move(item));
        }
    }
    return result;
}

}  // namespace vessik::battle
