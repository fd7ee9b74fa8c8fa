// The HP change display of an act unit and the HUD and footer commands it
// shares with the sub-orders: the player's HP gauge, a party member's panel
// HP, an actor's footer and condition icons, and the pop-up number of a
// change.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_unit.h"
#include "core/driver.h"

namespace vessik::Interface {
class interface_t;
}

namespace vessik::battle::act {

struct footer_value_t;

// Side word bits: the player character (the HUD gauges), a party member
// with a panel.
inline constexpr std::int32_t kSidePlayer = 1;
inline constexpr std::int32_t kSidePanel = 2;

// Each pushes its command after `after` and returns it.
driver::node_ptr push_player_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                                double hp, double hp_max);
driver::node_ptr push_valet_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                               gameid::UNIT_ID unit, double hp, double hp_max);
driver::node_ptr push_actor_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                               gameid::UNIT_ID unit, double hp, double hp_max,
                               std::int32_t footer_arg);
// The footer's name and HP.
driver::node_ptr push_footer(Interface::interface_t& ui, const driver::node_ptr& after,
                             gameid::UNIT_ID unit, const footer_value_t& footer);
// The condition icons from `marks` to `effects`.
driver::node_ptr push_condition_icons(Interface::interface_t& ui, const driver::node_ptr& after,
                                      gameid::UNIT_ID unit, const std::vector<std::int32_t>& marks,
                                      const std::vector<condition_effect_t>& effects);
// The player's gauge with bit 0 of `side`, else the panel with bit 1.
void push_side_hp(Interface::interface_t& ui, const driver::node_ptr& after, std::int32_t side,
                  gameid::UNIT_ID unit, double hp, double hp_max);

// The number shown for the record's change (hp_change_t::display_value).
std::int32_t display_value(const hp_ex& record);

// The number a change shows at once: the record's display value, less
// `shown` when that is above 0 (0 when less than half a point is left).
double hp_change_now(const hp_ex& record, double shown);

// After `after`: the gauge of `side` and the footer at the record's HP, and
// the change's number over the two rectangles' midpoint; with `shown` above
// 0 the number less `shown` (0 below half a point) at once and `shown` 0.4 s
// later. Returns the node the unit's later commands go after.
driver::node_ptr show_hp_change(Interface::interface_t& ui, const driver::node_ptr& after,
                                gameid::UNIT_ID unit, std::int32_t side, const rect_t& first,
                                const rect_t& second, const hp_ex* record, bool zero_as_loss,
                                double shown);

}  // namespace vessik::battle::act
