/*
 * Turns HP values into commands on a graph of driver nodes. The push functions hang a command on
 * the node they are given, so the caller sets the order by choosing that node: commands given the
 * same node are siblings, not a sequence. show_hp_change combines them for one unit, with the
 * gauges on side branches and the immediate number on the branch that later commands follow.
 */
#include "battle/acts/hp_change_display.h"

#include <cmath>
#include <utility>

#include "battle/acts/act_hp_change.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/hp_gauge_command.h"
#include "battle/acts/motion_commands.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle::act {
namespace {

constexpr double kShownLater = 0.4;

}  // namespace

driver::node_ptr push_player_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                                double hp, double hp_max) {
    Interface::command_t gauge = Interface::nothing_command();
    gauge.kind = Interface::command_kind_t::show_hp;
    gauge.reals = {hp, hp_max, 0.0};
    return ui.push(Interface::role_t::presentation, std::move(gauge), after);
}

driver::node_ptr push_valet_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                               gameid::UNIT_ID unit, double hp, double hp_max) {
    // The HP values are captured by copy, so the panel shows the figures known when the node was
    // built, not those current when it runs. The cockpit is captured by reference and must outlive
    // the node.
    return after->push(ui.callback([&cockpit = ui.implement().cockpit(), unit, hp, hp_max] {
        cockpit.show_valet_hp(unit, hp, hp_max, false);
    }));
}

driver::node_ptr push_actor_hp(Interface::interface_t& ui, const driver::node_ptr& after,
                               gameid::UNIT_ID unit, double hp, double hp_max,
                               std::int32_t footer_arg) {
    // The footer's own name; the argument picks the in-danger set.
    return ui.push(Interface::role_t::presentation,
                   hp_gauge_command(unit, hp, hp_max, footer_arg != 0), after);
}

driver::node_ptr push_footer(Interface::interface_t& ui, const driver::node_ptr& after,
                             gameid::UNIT_ID unit, const footer_value_t& footer) {
    return ui.push(
        Interface::role_t::presentation,
        hp_gauge_command(unit, footer.hp, footer.hp_max, footer.flag != 0, footer.name.c_str()),
        after);
}

driver::node_ptr push_condition_icons(Interface::interface_t& ui, const driver::node_ptr& after,
                                      gameid::UNIT_ID unit, const std::vector<std::int32_t>& marks,
                                      const std::vector<condition_effect_t>& effects) {
    Interface::command_t icons =
        Interface::actor_command(Interface::command_kind_t::actor_condition, unit);
    icons.ints = marks;
    // The effects are flattened into three reals each, in the order id, factor1, factor2, so two
    // effects append six values.
    for (const condition_effect_t& effect : effects)
        icons.reals.insert(icons.reals.end(),
                           {static_cast<double>(effect.id), static_cast<double>(effect.factor1),
                            static_cast<double>(effect.factor2)});
    return ui.push(Interface::role_t::presentation, std::move(icons), after);
}

void push_side_hp(Interface::interface_t& ui, const driver::node_ptr& after, std::int32_t side,
                  gameid::UNIT_ID unit, double hp, double hp_max) {
    // The player bit wins: a side of 3 updates only the gauge, and a side with neither bit pushes
    // nothing.
    if ((side & kSidePlayer) != 0)
        push_player_hp(ui, after, hp, hp_max);
    else if ((side & kSidePanel) != 0)
        push_valet_hp(ui, after, unit, hp, hp_max);
}

std::int32_t display_value(const hp_ex& record) {
    // The field names cross over here: the record's total fills amount, its flag fills total, and
    // its reference serves as the maximum HP.
    return hp_change_t{.hp_before = record.hp_before,
                       .hp_after = record.hp_after,
                       .hp_max = record.reference,
                       .amount = record.total,
                       .total = record.flag}
        .display_value();
}

double hp_change_now(const hp_ex& record, double shown) {
    double v = display_value(record);
    // A display value of 30 with 12 shown leaves 18; 12 with 12.3 shown leaves -0.3, which becomes
    // 0. A zero, negative or NaN shown leaves the value untouched.
    if (shown > 0.0) {
        v -= shown;
        if (std::fabs(v) < 0.5) v = 0.0;
    }
    return v;
}

driver::node_ptr show_hp_change(Interface::interface_t& ui, const driver::node_ptr& after,
                                gameid::UNIT_ID unit, std::int32_t side, const rect_t& first,
                                const rect_t& second, const hp_ex* record, bool zero_as_loss,
                                double shown) {
    driver::node_ptr node = after;
    if (record != nullptr) {
        // The nodes returned for the gauge and the footer are dropped, so the number hangs beside
        // them and doesn't wait for either.
        push_side_hp(ui, node, side, unit, record->hp_after, record->reference);
        push_actor_hp(ui, node, unit, record->hp_after, record->reference, record->tag);
        const double v = hp_change_now(*record, shown);
        if (!std::isnan(v))
            node =
                node->push(Interface::hp_change_command(ui, first, second, unit, v, zero_as_loss));
    }
    // This branch starts after the immediate number, or straight after the given node when there
    // is no record. Its end isn't stored in node, so the unit's later commands don't wait out the
    // delay. With a display value of 30 and 12 shown, 18 appears first and 12 follows.
    if (shown > 0.0)
        push_wait(ui, node, kShownLater)
            ->push(Interface::hp_change_command(ui, first, second, unit, shown, false));
    return node;
}

}  // namespace vessik::battle::act
