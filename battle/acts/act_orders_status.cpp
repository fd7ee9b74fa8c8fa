// The bodies of the orders that bring a unit's numbers and looks up to
// date: HP, TP, DP and level with their gauges, footers and pop-ups,
// condition icons, auras, shape changes and the end of a hug.
#include <limits>
#include <utility>

#include "battle/acts/act_orders.h"
#include "battle/acts/hp_change_display.h"
#include "battle/acts/order_attach.h"
#include "battle/acts/tp_display.h"
#include "data/rules/config.h"
#include "interface/actors/actor.h"
#include "interface/aura/effect_presentation.h"
#include "interface/aura/unit_effect.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "platform/gpu/math.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

// btConfig value: the TP fraction at or below which a unit looks hungry.
constexpr std::int32_t kLowTpConfig = 27;
// The actor motion of the low-TP pose ("HUNGRY").
constexpr std::uint32_t kHungryMotion = 2;
constexpr std::int32_t kLevelUpSingly = 81;
// Wait after the camera has been sent to the unit, so the view is on the spot before the level-up
// presentation starts.
constexpr double kLevelUpLook = 0.5;
constexpr double kLevelUpHold = 0.75;
// The btSingly presentations of a shape change, in order, and its sound.
constexpr std::int32_t kShapeSinglies[] = {40, 41, 42, 43};
constexpr const char* kShapeSound = "sc112";
// Wait between the presentations with their sound and the modify command; the settle time below
// follows the new HP or footer instead.
constexpr double kShapeWait = 0.5;
constexpr double kShapeSettle = 0.3;
// A fast shape change still waits, for the shortest time there is.
constexpr double kShortestWait = std::numeric_limits<double>::min();
// camera_unit -1: camera work without following a unit afterwards.
constexpr gameid::UNIT_ID kNoFollow = 0xFFFFFFFFu;
// The "btEffect" record a unit's flash plays at its actor.
constexpr std::int32_t kFlashEffect = 25;

// The HP change number over `rect`: 705 for a loss, 704 otherwise.
void attach_pop_number(Interface::interface_t& ui, const body_place_t& after, const rect_t& rect,
                       gameid::UNIT_ID unit, std::int32_t value, bool zero_as_loss) {
    attach(after, Interface::hp_change_command(ui, rect, unit, value, zero_as_loss));
}

}  // namespace

// The upper bound is tested first, so a tp above tp_max shows tp_max and a negative tp shows 0:
// with tp_max 100, 120 gives 100 and -5 gives 0.
std::int32_t shown_tp(std::int32_t tp, std::int32_t tp_max) {
    if (tp_max < tp) return tp_max;
    return tp < 0 ? 0 : tp;
}

// Both sides are cut to whole percent before they are compared, and equality counts as low: with
// ratio 0.25 a tp of 25 is low and 30 is not. Dividing and multiplying by 100 is not a no-op in
// floating point: 29 becomes 28.999... and is cut to 28, so simplifying the expression would move
// the threshold for some values.
bool tp_is_low(std::int32_t tp, float ratio) {
    const auto percent = static_cast<std::int32_t>((tp / 100.0) * 100.0);
    return percent <= static_cast<std::int32_t>(static_cast<double>(ratio) * 100.0);
}

// The gauge, the actor's HP and the pop-up number all hang on the one delayed node, so they start
// together. The method returns the place it was given, not that node, so the delay does not carry
// over to what follows. The party gauge takes precedence over the valet panel, while the actor's
// HP is pushed in either case.
driver::node_ptr change_hp_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const driver::node_ptr node = place_node(ui, delayed(ui, after, delay));
    if (party_gauge)
        push_player_hp(ui, node, hp.hp_after, hp.hp_max);
    else if (valet_panel)
        push_valet_hp(ui, node, target, hp.hp_after, hp.hp_max);
    push_actor_hp(ui, node, target, hp.hp_after, hp.hp_max, footer_arg);
    if (pop) {
        const std::int32_t value = hp.display_value();
        // A change that displays as 0 shows no number here; pop_hp_t makes no such test and passes
        // its value on whatever it is.
        if (value != 0) attach_pop_number(ui, node, pop_rect, target, value, hp.amount < 0.0);
    }
    return same_place(after);
}

driver::node_ptr pop_hp_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach_pop_number(ui, delayed(ui, after, delay), pop_rect, target, hp.display_value(),
                      zero_as_loss);
    return same_place(after);
}

// The numbers are copied into the callback, but the threshold and the actor are looked up only
// when it runs, so an actor made or removed in the meantime is handled as it then stands. The
// gauge gets the clamped TP, the low test the raw one.
driver::node_ptr change_tp_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach(after, ui.callback([&implement = ui.implement(), unit = target, tp = tp, tp_max = tp_max,
                               restart = restart_pose] {
        implement.cockpit().show_tp(shown_tp(tp, tp_max), tp_max);
        const bool low = tp_is_low(tp, battle_config().get_float(kLowTpConfig, 0.0f));
        const std::shared_ptr<Interface::actor_t> actor = implement.actors().find_actor(unit);
        // The gauge is already up to date by now; without an actor only the pose is skipped.
        if (!actor) return;
        // A restart first lets go of the pose under the same request and motion, then the next
        // line sets it again if TP is still low. Swapping the two would leave a hungry unit
        // without its pose.
        if (restart) actor->hold_motion(false, actor->hungry_request(), kHungryMotion);
        actor->hold_motion(low, actor->hungry_request(), kHungryMotion);
    }));
    return same_place(after);
}

driver::node_ptr change_dp_t::body(Interface::interface_t& ui, const body_after_t& after) {
    Interface::command_t show = Interface::nothing_command();
    show.kind = command_kind_t::show_dp;
    show.ints = {dp};
    show.flag = false;
    attach(ui, after, std::move(show));
    return same_place(after);
}

// Nothing is shown for this order; it only hands its place on, so the chain runs through it
// unchanged.
driver::node_ptr change_valet_turn_t::body(Interface::interface_t&, const body_after_t& after) {
    return same_place(after);
}

// One of three openings is chosen: the player's panel, a valet's panel, or a camera move for
// another unit with a nonzero camera_unit. The opening moves the chain forward, and the actor's
// HP, the presentation and its hold follow from there. Unlike change_hp_t, it returns the end of
// that chain, so later orders wait. For a unit reached by the camera the waits add up to 0.5 +
// 0.75 = 1.25 seconds.
driver::node_ptr change_lv_t::body(Interface::interface_t& ui, const body_after_t& after) {
    body_place_t chain = after;
    bool camera_moved = false;
    if (is_pc) {
        const driver::node_ptr level_shown =
            attach(chain, ui.callback([&cockpit = ui.implement().cockpit(), level = level] {
                cockpit.show_player_number(level);
            }));
        chain = push_player_hp(ui, level_shown, hp_after, hp_max);
        if (gained > 0)
            attach(chain, Interface::effect_701_command(ui, focus_rect, target, with_sound));
    } else if (is_valet) {
        const driver::node_ptr level_shown =
            attach(chain, ui.callback([&cockpit = ui.implement().cockpit(), unit = target,
                                       level = level] { cockpit.show_valet_value(unit, level); }));
        chain = push_valet_hp(ui, level_shown, target, hp_after, hp_max);
        if (gained > 0)
            attach(chain, Interface::effect_701_command(ui, focus_rect, target, with_sound));
    } else if (camera_unit != 0) {
        // The camera is stopped before it is told where to look, so the two commands run in that
        // order on one chain.
        const driver::node_ptr released =
            attach(ui, chain, Interface::actor_command(command_kind_t::camera_stop, 0));
        const gpu::Vector3 at =
            stratum::grid_point_to_world_at(stratum::grid_rect_center(focus_rect), 0.0f);
        Interface::command_t look = Interface::actor_command(command_kind_t::look_at, 0);
        // No height: the look keeps the point's own height.
        look.reals = {at.x, std::numeric_limits<double>::quiet_NaN(), at.z};
        chain = attach_wait(ui, attach(ui, released, std::move(look)), kLevelUpLook);
        camera_moved = true;
    }
    push_actor_hp(ui, place_node(ui, chain), target, hp_after, hp_max, footer_arg);
    // This depends on camera_unit alone, so a player or valet with a nonzero camera_unit gets the
    // presentation too, without the camera move.
    if (camera_unit != 0)
        chain = attach_wait(
            ui, attach(chain, ui.singly(kLevelUpSingly, focus_rect, target, focus_rect)),
            kLevelUpHold);
    // Following resumes only if this order moved the camera itself, and only after the hold.
    // kNoFollow is nonzero, so it still gets the move and the presentation but no follow
    // afterwards.
    if (camera_moved && camera_unit != kNoFollow)
        attach(chain, ui.callback([&implement = ui.implement(), unit = camera_unit] {
            implement.follow(unit);
        }));
    return place_node(ui, chain);
}

driver::node_ptr flash_unit_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach(after, Interface::unit_effect_command(ui.implement(), kFlashEffect, target));
    return same_place(after);
}

driver::node_ptr actor_condition_t::body(Interface::interface_t& ui, const body_after_t& after) {
    push_condition_icons(ui, place_node(ui, after), target, old_conditions, new_conditions);
    return same_place(after);
}

driver::node_ptr change_aura_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // The aura of the kind replaces the actor's, with the order's factors.
    Interface::command_t aura = Interface::actor_command(command_kind_t::change_aura, target);
    aura.ints = {aura_kind};
    aura.reals = {static_cast<double>(aura_a), static_cast<double>(aura_b)};
    aura.flag = true;
    attach(ui, after, std::move(aura));
    return same_place(after);
}

driver::node_ptr footer_t::body(Interface::interface_t& ui, const body_after_t& after) {
    push_footer(ui, place_node(ui, after), target, footer);
    return same_place(after);
}

// Builds one chain: the optional presentations with sound and wait, then the modify command, then
// the footer or HP. Later orders do not wait for it, since the original place is returned.
driver::node_ptr modify_actor_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const gameid::UNIT_ID unit = volume.unit;
    // Decided when the order is built into the chain, not when the chain plays. skip_show beats
    // force_show, and the shape check is consulted only when neither is set; a true result
    // suppresses the show.
    const bool show = !skip_show && (force_show || !ui.actor_shape_check(unit));
    body_place_t chain = after;
    if (show) {
        const rect_t rect{volume.x0, volume.y0, volume.x1, volume.y1};
        // Each presentation is attached to the one before it, so the order of the table is the
        // order of play.
        for (const std::int32_t singly : kShapeSinglies)
            chain = attach(chain, ui.singly(singly, rect, unit, rect));
        chain = attach_sound(ui, chain, kShapeSound, 1.0);
        chain = attach_wait(ui, chain, fast ? kShortestWait : kShapeWait);
    }
    Interface::command_t modify = Interface::actor_command(command_kind_t::modify_actor, unit);
    modify.ints = {static_cast<std::int32_t>(shape), shape_flag ? 1 : 0,
                   static_cast<std::int32_t>(marker)};
    modify.reals = {size_a, size_b};
    const driver::node_ptr modified = attach(ui, chain, std::move(modify));
    // Hung on the modify command so that the figures are set after the new shape. A footer that is
    // present replaces the plain HP update; only one of them is pushed.
    const driver::node_ptr shown =
        footer.present() ? push_footer(ui, modified, unit, footer)
                         : push_actor_hp(ui, modified, unit, hp_after, hp_max, footer_arg);
    // Nothing is attached behind this wait; it only lengthens the order's own chain.
    if (show) attach_wait(ui, shown, fast ? kShortestWait : kShapeSettle);
    return same_place(after);
}

// The unit is put on its cell, then turned, and only then is the hug ended. The last node is
// returned, so what follows comes after all three steps.
driver::node_ptr end_hug_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const driver::node_ptr placed = attach(after, ui.place_actor(target, cell));
    const driver::node_ptr turned = placed->push(ui.orient_actor(target, facing, false, false));
    return attach(ui, turned, Interface::actor_command(command_kind_t::end_hug, target));
}

}  // namespace vessik::battle::act
