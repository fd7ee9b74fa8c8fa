// The actor, sound and effect commands that the timed steps and the skill
// action timeline push, made from the screen interface's own commands: a
// figure motion by name or number, a motion held while a token lives, the
// hide of a fallen actor, a recoil, a sound by name and an effect by number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/acts/act_unit.h"
#include "core/driver.h"
#include "interface/commands/interface.h"

namespace vessik::battle::act {

class action_t;
struct speech_entry_t;

// The five key times (hit, hit end, follow, length, high-definition flag) of
// the named motion on the unit's actor's figure; zeros without an actor or
// without the motion.
std::array<double, 5> motion_key_times(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                       const std::string& motion);

// Plays the named motion on the unit's figure when the command runs; with a
// duration above 0 the motion lasts at least that long.
driver::node_ptr play_motion_named(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                   const std::string& motion, double duration = 0.0);
// The motion of an actor motion number (5 "DAMAGE", 6 "DEAD", 10 to 109
// "DAMAGE", 110 "RUN" ...).
driver::node_ptr play_motion_number(Interface::interface_t& ui, gameid::UNIT_ID unit,
                                    std::int32_t number);
// After `after`: the motion of `number` held on the figure while `token`
// lives, its chain holding the unit's actor as long. `fresh` asks for a new
// request even when the same one is held. Returns the motion's start.
driver::node_ptr hold_motion(Interface::interface_t& ui, const driver::node_ptr& after,
                             gameid::UNIT_ID unit, std::int32_t number,
                             const std::shared_ptr<int>& token, bool fresh);
// After `after`: the actor hidden at once; it keeps `token` from then on.
// Returns the hide.
driver::node_ptr hide_actor(Interface::interface_t& ui, const driver::node_ptr& after,
                            gameid::UNIT_ID unit, std::shared_ptr<int> token);
// The recoil of a hit unit: 0.3 cells away from `home`'s centre toward
// `direction` (-1: none) in 0.1 s, a stay, and back in 0.2 s.
driver::node_ptr recoil(Interface::interface_t& ui, gameid::UNIT_ID unit, const rect_t& home,
                        std::int32_t direction, double stay);
// A sound effect by name after `after`.
driver::node_ptr play_sound(Interface::interface_t& ui, const driver::node_ptr& after,
                            const std::string& name, float volume);
// A wait of `seconds` after `after`, pushed through the interface.
driver::node_ptr push_wait(Interface::interface_t& ui, const driver::node_ptr& after,
                           double seconds);
// After `after`: the actor lifted to `height` (a moment command), its fall
// under gravity (`speed` scales time), its erase.
driver::node_ptr push_lift(Interface::interface_t& ui, const driver::node_ptr& after,
                           gameid::UNIT_ID unit, float height);
driver::node_ptr push_subside(Interface::interface_t& ui, const driver::node_ptr& after,
                              gameid::UNIT_ID unit, double speed);
driver::node_ptr push_erase(Interface::interface_t& ui, const driver::node_ptr& after,
                            gameid::UNIT_ID unit);
// A log line after `after`.
driver::node_ptr push_log(Interface::interface_t& ui, const driver::node_ptr& after,
                          const std::string& line);
// The camera stops following after `after`.
driver::node_ptr release_camera(Interface::interface_t& ui, const driver::node_ptr& after);
// The camera stop, then a look at the centre of `rect` (at `height`; NaN
// keeps the point's own) naming `unit` (0: none), after `after`. Returns the
// look.
driver::node_ptr look_at_rect(Interface::interface_t& ui, const driver::node_ptr& after,
                              gameid::UNIT_ID unit, const rect_t& rect, float height);
// A camera shake of `amplitude` over `duration` seconds, a moment command.
driver::node_ptr shake_camera(Interface::interface_t& ui, const driver::node_ptr& after,
                              float amplitude, double duration);
// The darkness of `source` at `level` (0 or less removes the source), a
// moment command.
driver::node_ptr show_dark(Interface::interface_t& ui, const driver::node_ptr& after, float level,
                           std::int32_t source);
// A moment command that lets go of `held` when it runs.
driver::node_ptr release_command(Interface::interface_t& ui, std::shared_ptr<void> held);
// The "btSingly" presentation over several targets, one after another in
// one moment; returns the last (`after` for an empty list).
driver::node_ptr singly_targets(Interface::interface_t& ui, const driver::node_ptr& after,
                                std::int32_t id, const rect_t& source,
                                const std::vector<std::pair<gameid::UNIT_ID, rect_t>>& targets);

// The speech entries as the actors' voice requests (speaker, variant,
// kind), played after `after`.
driver::node_ptr push_speech(Interface::interface_t& ui, const driver::node_ptr& after,
                             const std::vector<speech_entry_t>& speech);

// The effect of `number` from the action's user toward the targets that
// `reference` chooses (a special target value or a range id), hit at the
// struck subjects' centres; pushed after `after`.
void push_effect(Interface::interface_t& ui, const driver::node_ptr& after, action_t& action,
                 std::int32_t number, std::int32_t reference, bool from_start, bool follow_user);

}  // namespace vessik::battle::act
