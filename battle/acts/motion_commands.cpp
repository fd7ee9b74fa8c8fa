/*
 * Builds driver nodes for figure, camera, sound and effect commands and links them behind a given
 * node. Functions that take `after` push onto it themselves and, apart from push_effect, return a
 * node to chain on; play_motion_named, play_motion_number, recoil and release_command return a
 * node the caller still has to push. Arguments are fixed when the function is called, while the
 * bodies of callbacks run later, when the driver reaches the node. That is why the figure or the
 * scene is looked up inside the callback and its absence is tolerated there.
 */
#include "battle/acts/motion_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/range_cells.h"
#include "figure/anime.h"
#include "figure/figure.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_motion.h"
#include "interface/actors/actor_registry.h"
#include "interface/aura/effect_presentation.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle::act {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Special target choices of an effect step.
constexpr std::int32_t kAllSubjects = 0x220000f3;
constexpr std::int32_t kAreaCentre = 0x220000f1;
// Both values choose the same targets in push_effect: the struck subjects whose flag bit 1 (mask
// 2) is set.
constexpr std::int32_t kFlaggedStruck = 0x220000f8;
constexpr std::int32_t kFlaggedStruckToo = 0x220000fc;

// For these references the effect's targets are simply the hit points. A value that neither this
// test nor the constants above recognise is taken as a range id by push_effect, so a new special
// value has to be added to one of them.
bool hits_as_targets(std::int32_t reference) {
    return reference == 0x220000f4 || reference == 0x220000f6 || reference == 0x220000f7 ||
           reference == 0x220000fd;
}

// The unit's centre through its cache.
stratum::float_point_t centre_of(pre_unit_t& unit) {
    // The cache does not notice a changed cell. Whoever needs the present centre clears
    // `centre_valid` first, as push_effect does for the subjects.
    if (!unit.centre_valid) {
        unit.centre = stratum::grid_rect_center(unit.cell);
        unit.centre_valid = true;
    }
    return unit.centre;
}

// The pointer is borrowed from the actor and may be null, so callers test it and use it only while
// they hold the actor.
puppet::implement_t* figure_of(Interface::actor_t& actor) {
    return actor.figure() != nullptr ? actor.figure()->raw : nullptr;
}

}  // namespace

std::array<double, 5> motion_key_times(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                       const std::string& motion) {
    // The shared pointer keeps the actor alive while its raw figure is used below.
    const std::shared_ptr<Interface::actor_t> actor = ui.implement().actors().find_actor(unit);
    puppet::implement_t* figure = actor ? figure_of(*actor) : nullptr;
    // `{}` fills all five entries with 0.0, so a missing figure, an empty name and an unknown
    // motion look the same to the caller.
    if (figure == nullptr || motion.empty()) return {};
    const std::shared_ptr<puppet::anime_inf_t> found = figure->find_anime(motion, false);
    if (!found) return {};
    return {found->l_time, found->h_time, found->d_time, found->length, found->has_hd ? 1.0 : 0.0};
}

driver::node_ptr play_motion_named(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                   const std::string& motion, double duration) {
    // The name and duration are copied into the callback because it outlives this call. A negative
    // duration becomes 0.0, and so does NaN, since std::max keeps its first argument when the
    // comparison fails.
    return ui.actor_callback(unit, [motion, duration](Interface::actor_t& actor) {
        if (puppet::implement_t* figure = figure_of(actor))
            figure->play(motion, -1, std::max(0.0, duration));
    });
}

// The number is turned into a name now, not when the command runs. The row's mode is not passed
// on, unlike in hold_motion.
driver::node_ptr play_motion_number(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                    std::int32_t number) {
    return play_motion_named(ui, unit,
                             Interface::actor_motion(static_cast<std::uint32_t>(number)).name);
}

driver::node_ptr hold_motion(Interface::interface_t& ui, const driver::node_ptr& after,
                             gameid::UNIT_ID unit, std::int32_t number,
                             const std::shared_ptr<int>& token, bool fresh) {
    const Interface::actor_motion_t& row =
        Interface::actor_motion(static_cast<std::uint32_t>(number));
    // The hold does not exist until the start callback runs, so both callbacks share this outer
    // pointer: the first fills the inner one, the last empties it. Without a figure the inner one
    // stays null and the reset does nothing.
    auto held = std::make_shared<std::shared_ptr<void>>();
    const driver::node_ptr start = after->push(ui.actor_callback(
        unit, [held, name = row.name, mode = row.mode, number, fresh](Interface::actor_t& actor) {
            if (puppet::implement_t* figure = figure_of(actor))
                *held = figure->hold_motion(name, mode, number, false, fresh);
        }));
    // The release hangs behind the wait on the token. Returning `start` instead of this tail lets
    // later commands run while the motion is still held.
    start->push(ui.unit_wait(unit, token))->push(ui.callback([held] { held->reset(); }));
    return start;
}

driver::node_ptr hide_actor(Interface::interface_t& ui, const driver::node_ptr& after,
                            gameid::UNIT_ID unit, std::shared_ptr<int> token) {
    // Taken before the token is moved into the callback below, which leaves the parameter empty.
    // Being weak, it lets the hide watch the token without keeping it alive.
    const std::weak_ptr<const void> watched = token;
    return after
        ->push(ui.actor_callback(
            unit, [token = std::move(token)](Interface::actor_t& actor) { actor.attach(token); }))
        ->push(ui.make_hides_command(
            unit,
            {.watched = watched, .mode = true, .setting = false, .priority = 0, .alpha = 0.0}));
}

driver::node_ptr recoil(Interface::interface_t& ui, gameid::UNIT_ID unit, const rect_t& home,
                        std::int32_t direction, double stay) {
    Interface::step_args_t args;
    args.centre = stratum::grid_rect_center(home);
    // Directions run clockwise from north, with y pointing south.
    args.yaw = direction >= 0 ? static_cast<float>(direction * std::numbers::pi / 4.0) : 0.0f;
    // Direction 2 gives a yaw of pi/2 (east) and 0.3 cells; -1 gives no distance, so the unit
    // stays in place but the step keeps its timing.
    args.distance = direction >= 0 ? 0.3f : 0.0f;
    args.heights[0] = args.heights[1] = kNaNf;
    args.times[0] = 0.1;
    args.times[1] = 0.2;
    args.hold = stay;
    return ui.step(unit, args);
}

driver::node_ptr play_sound(Interface::interface_t& ui, const driver::node_ptr& after,
                            const std::string& name, float volume) {
    Interface::command_t sound = Interface::nothing_command();
    sound.kind = Interface::command_kind_t::sound;
    sound.text = name;
    sound.reals = {volume};
    return ui.push(Interface::role_t::presentation, std::move(sound), after);
}

// The effect does not follow the user's figure yet (follow_user): the
// figure layer has no locater the effect could read.
void push_effect(Interface::interface_t& ui, const driver::node_ptr& after, action_t& action,
                 std::int32_t number, std::int32_t reference, bool from_start, bool) {
    // Subjects may have changed cells since their centres were cached, so the centres are measured
    // again for this effect.
    for (subject_t& s : action.subjects) s.centre_valid = false;
    std::vector<stratum::float_point_t> hits;
    for (subject_t* s : action.struck) hits.push_back(centre_of(*s));
    std::vector<stratum::float_point_t> targets;
    // The base rectangle for the centre and range cases: the action's area, or the cell the user
    // occupies now.
    const rect_t& area = from_start ? action.area_rect : action.user.cell;
    if (hits_as_targets(reference)) {
        targets = hits;
    } else if (reference == kAllSubjects) {
        for (subject_t& s : action.subjects) targets.push_back(centre_of(s));
    } else if (reference == kFlaggedStruck || reference == kFlaggedStruckToo) {
        for (subject_t* s : action.struck)
            if ((s->flags & 2u) != 0) targets.push_back(centre_of(*s));
    } else if (reference == 0 || reference == kAreaCentre) {
        targets.push_back(stratum::grid_rect_center(area));
    } else {
        // Range cells come as offsets from the area's first corner, chosen by its width and the
        // user's facing: with x0 = 4 an offset of 2 gives x = 6.
        for (const auto& offset :
             logic::range_cells_of_id(reference, area.x1 - area.x0, action.user.user_dir)) {
            // One missing coordinate makes the whole point NaN. The entry is still added, so later
            // cells keep their index in the list.
            const bool none = offset.x == stratum::grid_none || offset.y == stratum::grid_none;
            targets.push_back(none
                                  ? stratum::float_point_t{std::nanf(""), std::nanf("")}
                                  : stratum::float_point_t{static_cast<float>(area.x0 + offset.x),
                                                           static_cast<float>(area.y0 + offset.y)});
        }
    }
    // The list stores addresses into `targets` and `hits`. Both vectors must be complete by now,
    // as a later push_back could move their elements, and the loops must bind by reference, or the
    // addresses would be those of loop copies.
    Interface::effect_targets_t list;
    for (const auto& point : targets) list.points.push_back(&point);
    for (const auto& point : hits) list.second_points.push_back(&point);
    const Interface::effect_source_t source{action.user.cell, action.user.kind, 0};
    // play_effect is called here, not inside a callback, while both local vectors still exist.
    after->push(Interface::play_effect(ui.implement(), number, source, action.user.user_dir, list));
}

// The returned node is the wait itself, so pushing a command onto the result delays that command
// by `seconds`.
driver::node_ptr push_wait(Interface::interface_t& ui, const driver::node_ptr& after,
                           double seconds) {
    return ui.push(Interface::role_t::presentation, Interface::wait_command(seconds), after);
}

driver::node_ptr push_lift(Interface::interface_t& ui, const driver::node_ptr& after,
                           gameid::UNIT_ID unit, float height) {
    Interface::command_t lift =
        Interface::actor_command(Interface::command_kind_t::lift_actor, unit);
    lift.reals = {height};
    return ui.push(Interface::role_t::presentation, std::move(lift), after);
}

driver::node_ptr push_subside(Interface::interface_t& ui, const driver::node_ptr& after,
                              gameid::UNIT_ID unit, double speed) {
    Interface::command_t fall = Interface::actor_command(Interface::command_kind_t::subside, unit);
    // The `seconds` field carries the speed for this kind: 2.0 is a time scale, not a duration.
    fall.seconds = speed;
    return ui.push(Interface::role_t::presentation, std::move(fall), after);
}

// Nothing here makes the erase wait for a lift or a fall; the caller sets that order through
// `after`.
driver::node_ptr push_erase(Interface::interface_t& ui, const driver::node_ptr& after,
                            gameid::UNIT_ID unit) {
    return ui.push(Interface::role_t::presentation,
                   Interface::actor_command(Interface::command_kind_t::erase_actor, unit), after);
}

driver::node_ptr push_log(Interface::interface_t& ui, const driver::node_ptr& after,
                          const std::string& line) {
    Interface::command_t log = Interface::nothing_command();
    log.kind = Interface::command_kind_t::log;
    log.text = line;
    return ui.push(Interface::role_t::presentation, std::move(log), after);
}

driver::node_ptr release_camera(Interface::interface_t& ui, const driver::node_ptr& after) {
    return ui.push(Interface::role_t::command,
                   Interface::actor_command(Interface::command_kind_t::camera_stop, 0), after);
}

driver::node_ptr look_at_rect(Interface::interface_t& ui, const driver::node_ptr& after,
                              gameid::UNIT_ID unit, const rect_t& rect, float height) {
    // The look is chained behind the stop, so an earlier camera follow has ended before the new
    // look begins.
    const driver::node_ptr stop = release_camera(ui, after);
    // Only x and z of this point are used; the height comes from the parameter, not from the 0.0
    // given here.
    const gpu::Vector3 at = stratum::grid_point_to_world_at(stratum::grid_rect_center(rect), 0.0f);
    Interface::command_t look = Interface::actor_command(Interface::command_kind_t::look_at, unit);
    look.reals = {at.x, height, at.z};
    return ui.push(Interface::role_t::command, std::move(look), stop);
}

driver::node_ptr shake_camera(Interface::interface_t& ui, const driver::node_ptr& after,
                              float amplitude, double duration) {
    // The interface's implementation is captured by reference and must outlive the node. The scene
    // is fetched when the callback runs, and without one the shake is dropped.
    return after->push(ui.callback([&implement = ui.implement(), amplitude, duration] {
        if (core::scene_3d_t* scene = implement.scene_3d()) scene->add_shake(amplitude, duration);
    }));
}

driver::node_ptr show_dark(Interface::interface_t& ui, const driver::node_ptr& after, float level,
                           std::int32_t source) {
    // The level belongs to its source, so a darkening has to be lifted with the same source
    // number, as dark_t does with a second call at 0.
    return after->push(ui.callback([&cockpit = ui.implement().cockpit(), level, source] {
        cockpit.set_darkness(static_cast<std::uint32_t>(source), level);
    }));
}

driver::node_ptr release_command(Interface::interface_t& ui, std::shared_ptr<void> held) {
    // `mutable` is needed because reset changes the captured pointer. The node owns its share
    // until it runs; the object lives on if others still hold it.
    return ui.callback([held = std::move(held)]() mutable { held.reset(); });
}

driver::node_ptr singly_targets(Interface::interface_t& ui, const driver::node_ptr& after,
                                std::int32_t id, const rect_t& source,
                                const std::vector<std::pair<gameid::UNIT_ID, rect_t>>& targets) {
    driver::node_ptr last = after;
    // Each command is pushed onto the one before it, not onto `after`: targets A, B, C give after,
    // A, B, C in a row, and C is returned.
    for (const auto& [unit, rect] : targets) last = last->push(ui.singly(id, source, unit, rect));
    return last;
}

driver::node_ptr push_speech(Interface::interface_t& ui, const driver::node_ptr& after,
                             const std::vector<speech_entry_t>& speech) {
    std::vector<Interface::voice_request_t> voices;
    voices.reserve(speech.size());
    for (const speech_entry_t& entry : speech)
        voices.push_back({static_cast<std::int32_t>(entry.first),
                          static_cast<std::int32_t>(entry.second), entry.kind});
    // An empty list still pushes a voice command, so the caller gets a node to chain on either
    // way.
    return after->push(ui.play_voices(std::move(voices), {}));
}

}  // namespace vessik::battle::act
