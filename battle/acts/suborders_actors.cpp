// The actor sub-orders: at their moment of a skill action units are taken
// off the field (with or without the death motion), erased with a fade or a
// puff of smoke, hidden, reshaped, lit, dashed to a cell, hugged and let go,
// given condition icons, auras and footers, and items fall to the floor.
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/hp_change_display.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/order_attach.h"
#include "data/records/master_tables.h"
#include "interface/commands/command_nodes.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

// Number of the motion that dead_actor plays and that motion_length measures below; both uses must
// name the same motion or the removal would be timed to the wrong one.
constexpr std::uint32_t kDeadMotion = 6;
// btUnit byte 0x46 bit 0x04: the unit is taken away once its "DEAD" motion
// has played.
constexpr std::uint8_t kDeadMotionFirst = 0x04;
// Added to the motion's own length: a death motion of 1.2 seconds puts the removal 1.7 seconds
// after motion_end.
constexpr double kAfterDeadMotion = 0.5;
constexpr const char* kIgniteSound = "sb050";
// Counted from the fade command, not from hit_end itself.
constexpr double kIgniteSoundDelay = 0.1;
// The lift of a dropped item and its fall.
constexpr float kDropHeight = 1.5f;
constexpr double kDropFall = 1.0;

// Waits are taken on the second half of the timing pair, so each delay passed here is counted from
// the start of that timing.
driver::node_ptr at(timing_pair_t& pair, double delay) {
    return suborder_timing_wait(pair.second, delay);
}

// A fade-out of the unit's actor held while `watched` lives.
driver::node_ptr push_fade_out(Interface::interface_t& ui, const driver::node_ptr& after,
                               gameid::UNIT_ID unit, std::weak_ptr<const void> watched,
                               bool option_a, bool option_b) {
    // The caller hands over only a weak reference, so something else must keep the watched object
    // alive for as long as the actor should stay faded.
    return attach_hide(ui, after, unit, std::move(watched), option_a, option_b, /*rank=*/-1,
                       /*opacity=*/0.0);
}

}  // namespace

// Takes the unit off the field at motion_end. The short form is one removal command; the token
// form also plays the death motion and hides the actor, and keeps the token until the removal has
// been issued.
void dead_to_hide_like_so::play(Interface::interface_t& ui, timing_pair_t& pair,
                                const times_t& times) {
    const driver::node_ptr wait = at(pair, times.motion_end);
    if (!with_token) {
        wait->push(ui.dead(unit, vanish));
        return;
    }
    // One token ties the death motion and the hiding together. It is passed on as a copy and given
    // up only by the release command at the end, so neither loses it before the unit is removed.
    auto token = make_token();
    driver::node_ptr anchor = wait;
    if (!vanish) {
        const driver::node_ptr dying =
            wait->push(ui.dead_actor(unit, kDeadMotion, token, nullptr, false));
        hide_actor(ui, dying, unit, token);
        const info::unitinf_t record = info::find_unitinf(kind);
        // Only a unit whose record carries the flag has its removal put off until the motion has
        // played. Without a record or the flag, `anchor` stays at `wait`, and the removal is
        // issued next to the motion instead of after it.
        if (record && (record.flags70() & kDeadMotionFirst) != 0)
            anchor = push_wait(ui, wait, ui.motion_length(unit, kDeadMotion) + kAfterDeadMotion);
    }
    // The release hangs from the removal, so the token cannot go before the removal command has
    // had its turn.
    anchor->push(ui.dead(unit, vanish))->push(release_command(ui, std::move(token)));
}

void erase_actor_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr wait = at(pair, late ? times.after_hit : times.hit_end);
    // Written as a negation so that a NaN time, like zero or a negative one, erases the unit at
    // once without a fade.
    if (!(time > 0.0)) {
        push_erase(ui, wait, unit);
        return;
    }
    // The fade only watches this token, while the release command behind the erase owns it. Were
    // the token let go earlier, the actor could come back into view before it is erased.
    auto token = make_token();
    push_erase(ui, push_wait(ui, push_fade_out(ui, wait, unit, token, false, false), time), unit)
        ->push(release_command(ui, std::move(token)));
}

void erase_actors_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    driver::node_ptr anchor = at(pair, late ? times.after_hit : times.hit_end);
    // The object is let go first and the release becomes the new anchor, so no unit is erased
    // before it. The move empties the sub-order's own member.
    if (object) anchor = anchor->push(release_command(ui, std::move(object)));
    // Units hang side by side from the same anchor and do not wait for one another. With smoke,
    // each erase follows that unit's own smoke command.
    for (const gameid::UNIT_ID unit : units) {
        if (smoke != 0)
            push_erase(ui, anchor->push(ui.smoke_actor(unit, smoke)), unit);
        else
            push_erase(ui, anchor, unit);
    }
}

void hide_actor_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr wait = at(pair, times.hit_end);
    // With its own token the sub-order hides the actor by itself and the fade watches that token;
    // otherwise the fade watches whatever object `watched` was given beforehand.
    if (own_token) {
        auto token = make_token();
        // Must come before the token is moved into the hide call, since the moved-from pointer
        // would leave `watched` empty.
        watched = token;
        act::hide_actor(ui, wait, unit, std::move(token));
    }
    push_fade_out(ui, wait, unit, watched, fade_opt_a, fade_opt_b);
}

void modify_actor_s::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr wait = at(pair, immediate ? 0.0 : times.hit_end);
    // The footer or HP update hangs from this command instead of the wait, so it comes after the
    // reshaping.
    const driver::node_ptr modified =
        wait->push(ui.modify_actor(volume.unit, static_cast<std::int32_t>(shape), size_a, size_b,
                                   static_cast<std::int32_t>(marker)));
    // A prepared footer takes the place of the plain HP update; the two are never both pushed.
    if (footer.present())
        push_footer(ui, modified, volume.unit, footer);
    else
        push_actor_hp(ui, modified, volume.unit, hp_after, hp_max, footer_arg);
}

void ignite_actor_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr lit = at(pair, times.hit_end)->push(ui.fade_actor(unit, fade_in, false));
    // The sound belongs to lighting up only: a fade the other way stays silent even when
    // `with_sound` is set.
    if (with_sound && fade_in)
        play_sound(ui, push_wait(ui, lit, kIgniteSoundDelay), kIgniteSound, 1.0f);
}

void dash_actor_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    driver::node_ptr anchor = at(pair, times.end);
    // The camera is sent first, to a rectangle one cell wide and high: cell (3, 5) gives {3, 5, 4,
    // 6}. The turn and the placement then follow the camera command.
    if (follow)
        anchor = look_at_rect(ui, anchor, target, {cell.x, cell.y, cell.x + 1, cell.y + 1},
                              std::numeric_limits<float>::quiet_NaN());
    anchor->push(ui.orient_actor(target, facing, false, false))->push(ui.place_actor(target, cell));
}

void begin_hug_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The clamp keeps a negative hit_end from asking for a moment before the timing starts; -0.2
    // becomes 0.
    at(pair, std::max(times.hit_end, 0.0))->push(ui.begin_hug(unit, partner, hug_flag));
}

void end_hug_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The order matters: the unit is put on its cell and turned while the hug still holds, and is
    // let go last.
    at(pair, times.hit_end)
        ->push(ui.place_actor(unit, cell))
        ->push(ui.orient_actor(unit, facing, false, false))
        ->push(ui.end_hug(unit));
}

void actor_condition_so::play(Interface::interface_t& ui, timing_pair_t& pair,
                              const times_t& times) {
    // `last` wins over `late`: with both set the icons change at motion_end, with `late` alone at
    // end, and with neither at after_hit.
    const double moment = last ? times.motion_end : late ? times.end : times.after_hit;
    push_condition_icons(ui, at(pair, moment), unit, old_conditions, new_conditions);
}

void change_aura_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The aura of the kind replaces the actor's, with the sub-order's
    // factors; `set_values` says whether it is switched on.
    at(pair, times.after_hit)
        ->push(ui.change_aura(
            unit, {aura_kind, static_cast<float>(aura_a), static_cast<float>(aura_b)}, set_values));
}

void footer_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    push_footer(ui, at(pair, times.motion_end), unit, footer);
}

void drop_items_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The shared object is let go once for the whole drop, and every item's fall waits for this
    // node.
    const driver::node_ptr release =
        at(pair, times.after_hit)->push(release_command(ui, std::move(object)));
    for (const drop_entry_t& entry : entries) {
        const std::shared_ptr<void> flight = entry.flight.lock();
        // The entry keeps its flight as an untyped weak pointer, so this cast is valid only if the
        // pointer was made from a driver node. An expired flight gives null, and the lift then
        // starts from the release.
        const auto flight_node = std::static_pointer_cast<driver::node_t>(flight);
        const driver::node_ptr target = flight_node ? flight_node : release;
        const driver::node_ptr lift = push_lift(ui, target, entry.unit, kDropHeight);
        // The fall waits for both the release and the item's lift. An item whose flight is over
        // early therefore stays up until after_hit, and one still in flight is not dropped early.
        auto both = make_empty_stopper();
        both->waits.push_back(release);
        both->waits.push_back(lift);
        push_subside(ui, ui.driver_b().push(both), entry.unit, kDropFall);
    }
}

}  // namespace vessik::battle::act
