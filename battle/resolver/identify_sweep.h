// The identification of items in bulk: every unidentified item of the
// floor whose id a rule accepts becomes identified, the items lying on the
// floor and those the enemies carry. Three forms differ only in what they
// do for an identified floor item: the caller's own handling, a footer
// inside the skill action, or a footer appended to a given sub-order list.
#pragma once

#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "data/items/item.h"

namespace vessik::battle {
class system_t;
namespace unit {
class litem_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The rule: whether an item id is to be identified. Only unidentified items
// are offered (id 0 counts as unidentified and is offered too).
class identify_rule_i {
public:
    virtual bool identifies(std::int32_t item_id) const = 0;

protected:
    ~identify_rule_i() = default;
};

// What the caller does with an accepted floor item.
class identified_floor_item_i {
public:
    virtual void identified(const unit::litem_t& floor_item, const data::item_t& item) = 0;

protected:
    ~identified_floor_item_i() = default;
};

// Floor items in floor-object order, then the enemies' carried items in
// unit-map order. An accepted item with an id becomes identified (its
// other flag bits kept); an accepted floor item, id 0 included, is then
// handed to `handler`. Carried items are identified silently.
void identify_matching_items(system_t& system, identified_floor_item_i& handler,
                             const identify_rule_i& rule);
// Each accepted floor item gets a `footer_so` (its object id, its label)
// in the action's sub-orders.
void identify_matching_items_so(system_t& system, act::action_t& action,
                                const identify_rule_i& rule);
// The same footers appended to `list`.
void identify_matching_items_into(system_t& system, act::suborder_list_t& list,
                                  const identify_rule_i& rule);

}  // namespace vessik::battle::logic
