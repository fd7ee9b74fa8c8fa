// The bodies of the orders that put words, sounds and whole-screen states
// into a turn: speech, log lines, btSingly presentations, the alert,
// anacoustic, loss and darkness effects, and the mirror image.
#include <utility>
#include <vector>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/motion_commands.h"
#include "battle/acts/order_attach.h"
#include "interface/commands/implement.h"
#include "interface/commands/scene_music.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

constexpr std::int32_t kMirrorSingly = 46;
constexpr const char* kMirrorSound = "ef906";
constexpr double kMirrorHold = 0.5;

rect_t rect_of(const Interface::rs_volume_t& volume) {
    return {volume.x0, volume.y0, volume.x1, volume.y1};
}

driver::node_ptr attach_flag(Interface::interface_t& ui, const body_place_t& after,
                             command_kind_t kind, bool on) {
    return attach(ui, after, Interface::indicator_command(kind, on));
}

}  // namespace

driver::node_ptr speak_t::body(Interface::interface_t& ui, const body_after_t& after) {
    if (speech) push_speech(ui, place_node(ui, after), *speech);
    return same_place(after);
}

driver::node_ptr se_speak_t::body(Interface::interface_t& ui, const body_after_t& after) {
    if (!sound.empty()) attach_sound(ui, after, sound.c_str(), 1.0);
    if (!speech.empty()) push_speech(ui, place_node(ui, after), speech);
    return same_place(after);
}

driver::node_ptr log_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // The two words are the one show-log stamp, low word first: the log
    // sorts the line by it.
    const std::uint64_t stamp = static_cast<std::uint32_t>(depth) |
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(sequence))
                                    << 32;
    attach(delayed(ui, after, delay),
           ui.callback([&cockpit = ui.implement().cockpit(), stamp, line = text,
                        owner = std::weak_ptr<const void>(watched)] {
               cockpit.add_log_line(stamp, line, owner);
           }));
    return same_place(after);
}

driver::node_ptr singly_od::body(Interface::interface_t& ui, const body_after_t& after) {
    attach(delayed(ui, after, delay), ui.singly(singly_id, rect_of(from), to.unit, rect_of(to)));
    return same_place(after);
}

driver::node_ptr show_alert_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach_flag(ui, after, command_kind_t::alert, on);
    return same_place(after);
}

driver::node_ptr show_anacoustic_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach_flag(ui, after, command_kind_t::anacoustic, on);
    return same_place(after);
}

driver::node_ptr show_loss_t::body(Interface::interface_t& ui, const body_after_t& after) {
    Interface::command_t loss = Interface::nothing_command();
    loss.kind = command_kind_t::loss;
    loss.ints = {on ? 1 : 0, /*at_once=*/0};
    attach(ui, after, std::move(loss));
    return same_place(after);
}

driver::node_ptr show_dark_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // A level above 0 holds the source at it; 0 or less removes the source.
    Interface::command_t dark = Interface::nothing_command();
    dark.kind = command_kind_t::darkness;
    dark.reals = {level};
    dark.ints = {source};
    attach(ui, after, std::move(dark));
    return same_place(after);
}

driver::node_ptr restore_the_world_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // The floor's music comes back after the time stop silenced it.
    attach(after, Interface::music_command(
                      ui, static_cast<std::int32_t>(Interface::music_mode_t::restore)));
    return same_place(after);
}

driver::node_ptr mirror_t::body(Interface::interface_t& ui, const body_after_t& after) {
    if (builder != nullptr) {
        // The next busy or action step waits on the main container and does
        // not continue an earlier action.
        builder->last_kind = 0;
        builder->last_key = 0;
        builder->last_after.reset();
        builder->main_wait = static_cast<std::int32_t>(target);
        builder->busy_ids.clear();
    }
    attach_sound(ui, after, kMirrorSound, 1.0);
    attach(after, ui.singly(kMirrorSingly, rect_of(volume), target, rect_of(volume)));
    return attach_wait(ui, after, kMirrorHold);
}

}  // namespace vessik::battle::act
