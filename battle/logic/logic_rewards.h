// What a defeat earns: the experience of the defeated unit and its shares
// for the player and the companions, youkon for the companions, the stock
// an enemy carried, and items dropped beside the fallen unit. Every visible
// consequence goes to the callbacks of the active presentation flavour.
#pragma once

#include <cstdint>

#include "battle/logic/logic_levels.h"
#include "battle/units/floor_items.h"
#include "data/items/item.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The reports of the reward routines; the order and the sub-order flavour
// each implement them.
class reward_callbacks_i {
public:
    virtual ~reward_callbacks_i() = default;
    virtual void exp_gained(const unit::unit_t& receiver, const unit::unit_t& earner,
                            std::int32_t amount) = 0;
    virtual void youkon_gained(std::int32_t companion, const unit::unit_t& holder,
                               std::int32_t amount) = 0;
    virtual void stock_gained(const unit::unit_t& unit, std::int32_t amount) = 0;
    virtual void level_changed(const unit::unit_t& unit, const unit::unit_t& other,
                               const level_result_t& result, std::int32_t level_before,
                               bool first) = 0;
    // `item` holds the new floor item and its actor's node.
    virtual void item_dropped(const unit::unit_t& unit, const added_item_t& item) = 0;
};

// The experience a defeated enemy is worth on the current floor (0 on a
// floor whose difficulty withholds experience).
double defeat_exp(system_t& system, const unit::unit_t& enemy);
// Shares the value (times the floor's experience rate) out to the player and
// every companion; `earner` may be null.
void grant_defeat_exp(system_t& system, const unit::unit_t& defeated, const unit::unit_t* earner,
                      double value, reward_callbacks_i& callbacks);
// The player's or a present companion's share: the line, then the
// experience within the level cap and the level change. `first` is the
// first-report flag, cleared by the first level report.
void grant_unit_exp(unit::unit_t& receiver, const unit::unit_t& earner, std::int32_t amount,
                    reward_callbacks_i& callbacks, bool& first);
// Youkon rolls for the companions (every one on a boss defeat, else the
// companions on the floor); `holder` is reported with each gain.
void grant_youkon(system_t& system, const unit::unit_t& defeated, const unit::unit_t& holder,
                  reward_callbacks_i& callbacks);
// Takes the stock the enemy carried into integer variable 3, within
// btConfig integer 9.
void take_enemy_stock(unit::unit_t& enemy, reward_callbacks_i& callbacks);
// The sum of the first reals of the unit's passive effects of `kind` (its
// own lists and appended conditions), counting an effect whose condition is
// 0 or whose condition's presence among the unit's own conditions is what
// the effect asks for (an inverting effect asks for its absence).
double passive_sum(const unit::unit_t& unit, std::int32_t kind);

// Lays the item on the best free cell beside the unit (its own cell when
// none) with the placement mode (4 loot, 5 carried objects).
void drop_item(system_t& system, const unit::unit_t& unit, const data::item_t& item,
               std::int32_t mode, reward_callbacks_i& callbacks);

}  // namespace vessik::battle::logic
