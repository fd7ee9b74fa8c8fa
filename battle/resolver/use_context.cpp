/*
 * Builds the context of one use, leaving whatever that sort of use does not set at the header's
 * defaults. The factories start from the private two-argument constructor and add where the use
 * came from: an entry index, a weak reference to a floor item, or that reference with an owned
 * item copy.
 */
#include "battle/resolver/use_context.h"

#include "battle/units/unit_object.h"

namespace vessik::battle {

use_context_t::use_context_t(const info::skillinf_t& skill, std::int32_t value,
                             std::int32_t /*ignored*/, const std::weak_ptr<void>& link,
                             bool caller_flag)
    : skill(skill), caller_flag(caller_flag), link(link), value(value) {}

use_context_t use_context_t::for_entry(std::int32_t index, const info::skillinf_t& skill,
                                       std::int32_t value) {
    use_context_t context(skill, value);
    context.item_id = skill ? skill.id() : 0;
    context.entry_index = index;
    // Returning by value relies on the defaulted move constructor, as copying is deleted.
    return context;
}

use_context_t use_context_t::for_floor_item(const std::shared_ptr<unit::lower_t>& floor_item,
                                            const data::item_t& carried,
                                            const info::skillinf_t& skill, std::int32_t value) {
    use_context_t context(skill, value);
    context.item_id = carried.id;
    // Held weakly, the floor item may be gone when it is needed, so a reader must lock and check
    // it. `item` stays null here, unlike in from_item, and note_noticed_step tells uses apart by
    // it.
    context.item_source = floor_item;
    return context;
}

use_context_t use_context_t::from_item(const std::shared_ptr<unit::lower_t>& floor_item,
                                       const data::item_t& carried, const info::skillinf_t& skill,
                                       const info::skillinf_t& second_skill,
                                       std::shared_ptr<void>&& keep) {
    use_context_t context(skill, 0);
    context.second_skill = second_skill;
    context.item_id = carried.id;
    context.item_source = floor_item;
    auto copy = std::make_shared<data::item_t>();
    copy->id = carried.id;
    copy->master = carried.master;
    copy->flags = carried.flags;
    copy->count_or_owner = carried.count_or_owner;
    copy->extra = carried.extra;
    if ((carried.flags & data::kItemEquipment) != 0) copy->append = carried.append;
    context.item = std::move(copy);
    context.keep_b = std::move(keep);
    return context;
}

}  // namespace vessik::battle
