// The effect, sound, shake and screen-effect sub-orders: an effect by number
// over an area, a sound, a camera shake, a "btSingly" presentation (and the
// unit flash), the alert, anacoustic, loss and darkness screens, and the
// start of a time stop, each at its moment of a skill action.
#include <memory>
#include <utility>
#include <vector>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/motion_commands.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

// Keeps the corner order x0, y0, x1, y1 and drops the volume's unit, which singly_so passes on
// separately.
rect_t rect_of(const Interface::rs_volume_t& volume) {
    return {volume.x0, volume.y0, volume.x1, volume.y1};
}

// Delays are counted from the start of the pair's second timing.
driver::node_ptr at(timing_pair_t& pair, double delay) {
    return suborder_timing_wait(pair.second, delay);
}

}  // namespace

void effect_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The offset moves the effect either way: with hit_end at 1.0, an offset of -0.2 plays it at
    // 0.8.
    const driver::node_ptr wait = at(pair, (late ? times.motion_end : times.hit_end) + offset);
    // The effect aims at the centre of its own area, and hits there.
    const stratum::float_point_t centre = stratum::grid_rect_center(area);
    Interface::effect_targets_t targets;
    // Both point lists hold the address of the local `centre`, which lives only until this play
    // returns.
    targets.points = {&centre};
    targets.second_points = {&centre};
    // The same centre as a grid cell, so the cell target and the point targets agree.
    targets.cells = {stratum::float_to_grid(centre)};
    wait->push(Interface::play_effect(ui.implement(), effect, {area, kind, 0}, direction, targets));
}

void sound_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // Here `late` means after_hit, while for effects and singly presentations it means motion_end.
    play_sound(ui, at(pair, late ? times.after_hit : times.hit_end), sound.c_str(), volume);
}

void shake_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // `lead` is the share of the shake that runs before the chosen moment. With hit_end 1.0, lead
    // 0.5 and duration 0.4 the camera starts at 0.8 and is halfway through at the hit's end; lead
    // 0 starts it on the moment.
    const double moment = (late ? times.after_hit : times.hit_end) - lead * duration;
    shake_camera(ui, at(pair, moment), static_cast<float>(amplitude), duration);
}

void singly_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // Only the target rectangle comes with a unit; the source is passed as a bare area.
    at(pair, (late ? times.motion_end : times.hit_end) + offset)
        ->push(ui.singly(singly_id, rect_of(from), to.unit, rect_of(to)));
}

void show_alert_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    ui.push(Interface::role_t::presentation,
            Interface::indicator_command(command_kind_t::alert, on), at(pair, times.hit_end));
}

void show_anacoustic_so::play(Interface::interface_t& ui, timing_pair_t& pair,
                              const times_t& times) {
    ui.push(Interface::role_t::presentation,
            Interface::indicator_command(command_kind_t::anacoustic, on), at(pair, times.hit_end));
}

void show_loss_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    Interface::command_t loss = Interface::nothing_command();
    loss.kind = command_kind_t::loss;
    // The switch travels as an integer, 1 for on and 0 for off, in the first of two slots.
    loss.ints = {on ? 1 : 0, 0};
    ui.push(Interface::role_t::presentation, std::move(loss), at(pair, times.hit_end));
}

void show_dark_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    show_dark(ui, at(pair, times.hit_end), level, source);
}

void the_world_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    // The callback may run long after this play, so it gets a weak reference and does not keep the
    // battle alive by waiting in the queue. Without a system the reference is empty and the
    // callback does nothing.
    const std::weak_ptr<core::core_t> battle =
        system != nullptr ? system->weak_self() : std::weak_ptr<core::core_t>();
    Interface::command_t stop = Interface::nothing_command();
    stop.kind = command_kind_t::stw;
    // Runs when the presentation hands over its handle. Storing that handle in the floor's time
    // stop record ties the life of the presentation to the record.
    stop.present = [battle](std::shared_ptr<const void> handle) {
        // The locked pointer is held for the whole callback, so the battle cannot be destroyed
        // between the checks and the store.
        const std::shared_ptr<core::core_t> alive = battle.lock();
        auto* held = dynamic_cast<system_t*>(alive.get());
        // Nothing is stored when there is no handle, when the battle is gone or is not a system_t,
        // or when the floor has no time stop record at this moment.
        if (!handle || held == nullptr || !held->floor_state.stw) return;
        held->floor_state.stw->presentation = std::move(handle);
    };
    ui.push(Interface::role_t::presentation, std::move(stop), at(pair, times.end));
}

}  // namespace vessik::battle::act
