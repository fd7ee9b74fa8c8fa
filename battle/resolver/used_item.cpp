/*
 * Handles the item behind an item use in two independent steps: one writes a log line from the
 * skill's text, the other takes one unit of the item away. Both return whether they did anything,
 * and a use without a fitting item passes through unchanged. Consumption picks its source from the
 * use's entry index, looking at the floor item only when there is no such index.
 */
#include "battle/resolver/used_item.h"

#include <cstddef>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/items/item_list.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kUnsetParam = INT32_MIN;

}  // namespace

bool log_used_item(act::action_t& act, const info::skillinf_t& skill, const use_context_t& use,
                   const unit::unit_t& user) {
    if (!skill || skill.effect_kind() != 1 || !use.item) return false;
    const std::int32_t text = skill.param(0);
    if (text == 0 || text == kUnsetParam) return false;
    data::text_builder_t line = data::text_table().plain(text);
    unit::append_colored_name(line, user);
    line.set_name(use.item->id);
    push_show_log<0>(act, line.to_text());
    return true;
}

bool consume_used_item(system_t& system, const use_context_t& use) {
    // An entry index commits the use to the belongings. With 3 entries the indexes 0 to 2 are
    // valid, and any other returns false without trying the floor.
    if (use.entry_index != kNoEntry) {
        data::item_list_t bag(data::sections().items);
        auto& items = bag.items();
        if (use.entry_index < 0 || static_cast<std::size_t>(use.entry_index) >= items.size())
            return false;
        bag.erase(&items[static_cast<std::size_t>(use.entry_index)], false);
        return true;
    }
    // The source is held weakly, so the lock gives null when the object is gone, and the cast
    // gives null when it is not a floor item.
    const auto floor_item = std::dynamic_pointer_cast<unit::litem_t>(use.item_source.lock());
    if (!floor_item) return false;
    // A stack of 3 becomes 2 and stays on the floor. A count of 1 or less skips this branch, and
    // the whole object is removed instead.
    if (floor_item->item.count() > 1) {
        --floor_item->item.count_or_owner;
        return true;
    }
    return system.lowers.remove(floor_item->id()) != 0;
}

}  // namespace vessik::battle::logic
