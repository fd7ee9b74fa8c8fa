/*
 * Turns the small timed steps of an act into interface commands. A step's play converts its timing
 * code into a delay, gets a wait node for it from the second member of the timing pair, and passes
 * that node to play_at, which hangs the step's command on it. The discard, show and hide steps
 * move their contents into the commands, so they take effect once and a second play finds nothing
 * left.
 */
#include "battle/acts/act_suborders.h"

#include "battle/acts/act_builder.h"
#include "battle/system/log_sequence.h"

namespace vessik::battle::act {

// An unlisted code, 0 included, means no delay. Code 8 lands a thirtieth of a second after the
// motion's end: a motion_end of 1.0 gives about 1.033.
double timing_delay(const times_t& times, std::int32_t timing) {
    switch (timing) {
        case 1:
            return times.hit;
        case 2:
            return times.release;
        case 3:
            return times.hit_end;
        case 4:
            return times.after_hit;
        case 5:
            return times.follow;
        case 6:
            return times.end;
        case 7:
            return times.motion_end;
        case 8:
            return times.motion_end + 1.0 / 30.0;
        default:
            return 0.0;
    }
}

// The serial is read when the step is built, not when it plays.
show_log_t<0>::show_log_t(basic_string_t<char> text, std::weak_ptr<void> owner, std::int32_t timing)
    : timing_suborder_t<0>(timing),
      serial(log_sequence()),
      text(std::move(text)),
      owner(std::move(owner)) {}

void timing_suborder_t<0>::play(Interface::interface_t& ui, timing_pair_t& pair,
                                const times_t& times) {
    play_at(ui, suborder_timing_wait(pair.second, timing_delay(times, timing)));
}

// The message log keeps only the line; the serial, owner and payload that
// order lines within one act are not read by the interface's log command.
void show_log_t<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    Interface::command_t line = Interface::nothing_command();
    line.kind = Interface::command_kind_t::log;
    line.text = text.c_str();
    ui.push(Interface::role_t::presentation, std::move(line), wait);
}

void discard_object_t<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    // From now on the command is this side's only holder: the object dies at
    // the moment unless others still hold it.
    wait->push(ui.callback([held = std::move(object)]() mutable { held.reset(); }));
    object.reset();
}

void discard_objects_t<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    wait->push(ui.callback([held = std::move(objects)]() mutable { held.clear(); }));
    // A moved-from container may still hold elements, so it is emptied explicitly.
    objects.clear();
}

void burn_item_t<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    Interface::command_t pop = Interface::nothing_command();
    pop.kind = Interface::command_kind_t::pop_any;
    // Any nonzero alt_style selects 2; zero selects 1.
    pop.ints = {item, alt_style != 0 ? 2 : 1};
    pop.reals = {static_cast<double>(cell.x), static_cast<double>(cell.y)};
    ui.push(Interface::role_t::presentation, std::move(pop), wait);
}

void shows_so<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    for (auto& [unit, watched] : entries) {
        // Skips entries whose watched object is gone. The exchange below leaves an empty weak
        // pointer, which also counts as expired, so an entry already played is passed over too.
        if (watched.expired()) continue;
        wait->push(
            ui.show_actors(unit, std::exchange(watched, {}), fade_opt_a, fade_opt_b, fade_arg));
    }
}

void hides_so<0>::play_at(Interface::interface_t& ui, const driver::node_ptr& wait) {
    for (auto& [unit, opacity, watched] : entries) {
        // The same rule as in shows_so; here the entry's opacity goes along as the alpha of the
        // hide.
        if (watched.expired()) continue;
        wait->push(ui.make_hides_command(unit, {.watched = std::exchange(watched, {}),
                                                .mode = fade_opt_a,
                                                .setting = fade_opt_b,
                                                .priority = fade_arg,
                                                .alpha = opacity}));
    }
}

// Both ends are the same unit and rectangle, so the presentation starts and ends in place.
flash_unit_so::flash_unit_so(gameid::UNIT_ID unit, const rect_t& rect) {
    singly_id = 25;
    from = {unit, rect.x0, rect.y0, rect.x1, rect.y1};
    to = from;
}

}  // namespace vessik::battle::act
