// The gauge, panel and level sub-orders: the HUD and the footers change at
// their moment of a skill action (the cost at the hit, the rest at the
// motion's end), and the order that adds a party member's panel.
#include <cmath>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/hp_change_display.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/order_attach.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

// The speech of a use's cost waits a little after the action's end.
constexpr double kCostSpeechDelay = 0.25;

// The value is not tied to a unit, so the command is built from the empty one and carries only the
// number.
driver::node_ptr push_dp(Interface::interface_t& ui, const driver::node_ptr& after,
                         std::int32_t dp) {
    Interface::command_t show = Interface::nothing_command();
    show.kind = command_kind_t::show_dp;
    show.ints = {dp};
    return ui.push(Interface::role_t::presentation, std::move(show), after);
}

driver::node_ptr push_tp(Interface::interface_t& ui, const driver::node_ptr& after,
                         gameid::UNIT_ID unit, std::int32_t tp, std::int32_t tp_max,
                         bool restart_pose) {
    // Unlike the DP and MP commands this one names its unit. The integers are read by position:
    // TP, maximum, then 1 or 0 for restarting the pose.
    Interface::command_t show = Interface::actor_command(command_kind_t::unit_display, unit);
    show.ints = {tp, tp_max, restart_pose ? 1 : 0};
    return ui.push(Interface::role_t::presentation, std::move(show), after);
}

driver::node_ptr push_mp(Interface::interface_t& ui, const driver::node_ptr& after, std::int32_t mp,
                         std::int32_t mp_max) {
    Interface::command_t show = Interface::nothing_command();
    show.kind = command_kind_t::show_mp;
    // Current value first, maximum second.
    show.ints = {mp, mp_max};
    return ui.push(Interface::role_t::presentation, std::move(show), after);
}

// The panel of a party member: its btUnit record, its level and its place
// in the panel stack.
Interface::command_t cockpit_command(gameid::UNIT_ID unit, std::int32_t kind, std::int32_t status,
                                     double hp, double hp_max, const panel_value_t& panel) {
    // Shared by the sub-order and the order that add a panel, so both send the same layout. The
    // slots have no names: a change of their order here must be matched where the command is
    // carried out.
    Interface::command_t cockpit = Interface::actor_command(command_kind_t::valet_cockpit, unit);
    cockpit.ints = {kind, status, panel.value, panel.flag ? 1 : 0};
    cockpit.reals = {hp, hp_max};
    return cockpit;
}

}  // namespace

void show_hp_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The side gauge and the unit's own HP display both hang from this one wait, so they change
    // together.
    const driver::node_ptr wait =
        suborder_timing_wait(pair.second, immediate ? 0.0 : times.motion_end);
    push_side_hp(ui, wait, side, unit, hp_after, hp_max);
    push_actor_hp(ui, wait, unit, hp_after, hp_max, footer_arg);
}

void show_dp_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    push_dp(ui, suborder_timing_wait(pair.second, times.motion_end), dp);
}

void show_tp_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The values were fixed when the sub-order was made; TP that changes before motion_end is not
    // read again here.
    push_tp(ui, suborder_timing_wait(pair.second, times.motion_end), unit, tp, tp_max,
            restart_pose);
}

void show_valet_turn_t::play(Interface::interface_t&, timing_pair_t&, const times_t&) {}

void show_consumed_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // An unset HP or DP is NaN and an unset MP or TP is kUnsetValue. NaN never equals anything,
    // itself included, so the first pair needs isnan instead of a comparison.
    const bool any = !std::isnan(hp) || mp != kUnsetValue || tp != kUnsetValue || !std::isnan(dp);
    if (any) {
        // The wait is made only when at least one cost is set, and all set costs hang from it side
        // by side.
        const driver::node_ptr wait = suborder_timing_wait(pair.second, times.hit);
        if (!std::isnan(hp)) push_player_hp(ui, wait, hp, hp_max);
        if (mp != kUnsetValue) push_mp(ui, wait, mp, mp_max);
        if (tp != kUnsetValue) push_tp(ui, wait, unit, tp, tp_max, false);
        // DP is kept as a real number but shown as a whole one, cut toward zero: 3.9 shows as 3.
        if (!std::isnan(dp)) push_dp(ui, wait, static_cast<std::int32_t>(std::trunc(dp)));
    }
    // Does not depend on the costs: a speech is shown even when none of the four values is set.
    if (speech)
        push_speech(ui, suborder_timing_wait(pair.second, times.end + kCostSpeechDelay), *speech);
}

void show_levelup_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr wait = suborder_timing_wait(pair.second, times.motion_end);
    // Stays at the plain wait when neither side bit is set, so the unit's HP display still has a
    // node to follow.
    driver::node_ptr chain = wait;
    // Runs the level callback, then the HP gauge, then the effect for gained levels. It is generic
    // because each branch passes a different closure, and it moves the outer `chain` on to the
    // gauge's node.
    const auto level_shown = [&](auto show_level) {
        chain = wait->push(ui.callback(std::move(show_level)));
        chain = (side & kSidePlayer) != 0 ? push_player_hp(ui, chain, hp_after, hp_max)
                                          : push_valet_hp(ui, chain, unit, hp_after, hp_max);
        // The effect branches off without becoming part of `chain`, so the HP display pushed last
        // does not wait for it.
        if (gained > 0) chain->push(Interface::effect_701_command(ui, rect, unit, with_sound));
    };
    // The callbacks keep this reference and run later, so the cockpit must outlive them. Level and
    // unit are copied into the closures, which then do not need the sub-order to be still there.
    Interface::cockpit_t& cockpit = ui.implement().cockpit();
    // The player bit is tested first: with both bits set only the player's number and gauge are
    // updated.
    if ((side & kSidePlayer) != 0)
        level_shown([&cockpit, level = level] { cockpit.show_player_number(level); });
    else if ((side & kSidePanel) != 0)
        level_shown(
            [&cockpit, unit = unit, level = level] { cockpit.show_valet_value(unit, level); });
    // Pushed for every side, after the gauge when there is one.
    push_actor_hp(ui, chain, unit, hp_after, hp_max, footer_arg);
}

void add_valet_cockpit_so::play(Interface::interface_t& ui, timing_pair_t& pair,
                                const times_t& times) {
    // The panel appears at after_hit, with the values stored in the sub-order.
    ui.push(Interface::role_t::presentation, cockpit_command(unit, kind, status, hp, hp_max, panel),
            suborder_timing_wait(pair.second, times.after_hit));
}

driver::node_ptr add_valet_cockpit_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // Sends the same panel command as the sub-order but attaches it to the running order, with no
    // wait on a skill's timing. The place returned is worked out from `after` alone, not from the
    // attached command.
    attach(ui, after, cockpit_command(unit, kind, status, hp, hp_max, panel));
    return same_place(after);
}

}  // namespace vessik::battle::act
