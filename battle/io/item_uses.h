// Item use from the camp's menus over a running battle: a belonging or the
// item under the player becomes a use of its skill record by the player,
// handed to the battle driver like a menu skill; the appraisal, combining
// and converting uses carry the items the menu chose. Also the battle's
// identification of items: the appraisal menu's, and the passives that
// identify the belongings (kind 143) and what the player picks up (kind
// 144). Every operation looks the active player up anew; without one, with
// an index outside the belongings or without the floor item, it answers
// -1, false or 0 before anything changes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "data/items/item.h"

namespace vessik::inputter {
struct state_t;
}

namespace vessik::battle {
class system_t;
class main_t;
struct use_context_t;
namespace unit {
class unit_t;
class litem_t;
}  // namespace unit
}  // namespace vessik::battle

namespace vessik::battle::io_ops {

// The passives that identify items by themselves.
inline constexpr std::int32_t kIdentifyBelongingsPassive = 143;
inline constexpr std::int32_t kIdentifyPickedPassive = 144;
// The presentation id an appraisal takes once it identified everything.
inline constexpr std::int32_t kWideAppraisalEffect = 0x23000009;
// The battle configuration value of the appraisal's wide identification
// chance (a real; 0.0 when absent).
inline constexpr std::int32_t kWideAppraisalChanceConfig = 76;

// The items a menu's item use hands over with it, kept in the use
// context's `keep_b`: the appraisal's identified set and whether its wide
// identification happened, the combined pair (a, then b) or the converted
// item.
struct menu_items_t {
    std::vector<data::item_t> items;
    bool success = false;
};

// The floor item under the active player that carries `item`: one equal in
// every field first, else one that differs only in the stack count.
// Identification compares as shown (no state reads by the master's known
// bit). Empty without a player or a match.
std::shared_ptr<unit::litem_t> floor_item_for(system_t& system, const data::item_t& item);

bool can_use_item(system_t& system, const data::item_t& item);
// 1 usable now, -1 not now, 0 not a usable item (equipment among them).
std::int32_t item_usability(system_t& system, std::int32_t index);

// Belongings entry `index` used at once; `a` and `b` are the items the menu
// chose (null: none). 6, or -1.
std::int32_t use_entry(system_t& system, main_t& driver, std::int32_t index,
                       const inputter::state_t& state, const data::item_t* a,
                       const data::item_t* b);
// The floor item under the player used at once, when the skill-and-cost
// test passes. 6, or -1.
std::int32_t use_underfoot(system_t& system, main_t& driver, const data::item_t& item,
                           const inputter::state_t& state, const data::item_t* a,
                           const data::item_t* b);
// The targeted forms: the player picks the target on the floor; `value`
// goes with the use. Whether the entry's use is possible is left to the
// driver; the floor item's must pass the skill-and-cost test.
std::int32_t use_entry_targeted(system_t& system, main_t& driver, std::int32_t index,
                                std::int32_t value, const inputter::state_t& state);
std::int32_t use_underfoot_targeted(system_t& system, main_t& driver, const data::item_t& item,
                                    std::int32_t value, const inputter::state_t& state);

// Applies the item's use kind to `use` (1 the appraisal with `b`, 3 the
// pair a and b, 6 the single item b), then hands it to the use executor.
void perform_item_use(main_t& driver, const std::shared_ptr<unit::unit_t>& player,
                      const data::item_t& item, use_context_t& use, const inputter::state_t& state,
                      const data::item_t* a, const data::item_t* b);

// Marks `item` identified and identifies its id everywhere; id 0 changes
// nothing.
void identify_item(data::item_t& item);
// With the kind-143 passive on the player: every unidentified belonging's
// id is identified once any entry is unidentified (an empty entry counts).
void refresh_identification(system_t& system);
// With the kind-144 passive on the player: each unidentified item with an
// id is identified, its own record too.
void identify_on_pickup(system_t& system, std::span<data::item_t> items);

}  // namespace vessik::battle::io_ops
